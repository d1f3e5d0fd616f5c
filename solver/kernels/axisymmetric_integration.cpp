// The axisymmetric element integration. Not built yet: the entry does nothing.
#include "solver/kernels/axisymmetric_integration.h"

namespace zeb {

void eiwaxi(const int32_t*, const float*, const float*, const ElementLoads&, int32_t) {}

}  // namespace zeb
