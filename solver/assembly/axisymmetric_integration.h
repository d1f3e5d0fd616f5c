// Integration of the 3-node meridian elements of axisymmetric bodies against every collocation node.
#pragma once

#include <cstdint>

#include "solver/kernels/element_data.h"

namespace zeb {

// The meridian element of nodes NODES(1..3) at radii X and axial coordinates Z, load values DEP.
void eiwaxi(const int32_t* nodes, const float* x, const float* z, const ElementLoads& dep, int32_t iel);

}  // namespace zeb
