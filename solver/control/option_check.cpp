// Check of the combinations of the options read. Not built yet: does nothing.
#include "solver/control/option_check.h"

namespace zeb {

void veroc() {}

}  // namespace zeb
