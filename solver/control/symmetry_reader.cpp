// Symmetry reader and image tables (SYMMETRY). Not built yet: reads nothing.
#include "solver/control/command_readers.h"

namespace zeb {

void zebl5() {}

}  // namespace zeb
