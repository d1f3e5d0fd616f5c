// Load-case reader (PROPAGAT). Not built yet: reads nothing.
#include "solver/control/command_readers.h"

namespace zeb {

void zebl19(const Name8&) {}

}  // namespace zeb
