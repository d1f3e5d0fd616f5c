// The radiation fields of a radiator in a rigid baffle (not built yet).
#include "runtime/fatal.h"
#include "solver/results/field_completion.h"

namespace zeb {

void sbfd2() { unavailable_stage("sbfd2"); }

}  // namespace zeb
