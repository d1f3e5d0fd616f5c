// Harmonic driver: one pass per symmetry-decomposition case. Not built yet: does nothing.
#include "solver/control/harmonic_driver.h"

namespace zeb {

void zebhr() {}

}  // namespace zeb
