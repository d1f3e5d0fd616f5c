// Integration of one boundary element against every collocation node of the mesh: the double-layer and
// solid-angle terms into the node's row of the system matrix, the single-layer terms into the right-hand
// sides or, in the exchange and interpolation work-flows, into the element records of MATB.
#pragma once

#include <cstdint>

#include "solver/kernels/element_data.h"

namespace zeb {

// The element IEL of NNE nodes NODES (local order) at X, Y, Z with load values DEP; IMGNOD(j, K) at
// imgnod[K-1][j-1] and DEPIMG at depimg[K-1] describe its images through the free planes. eiwork hands a
// three-dimensional element to eiw3d and a meridian element to eiwaxi.
void eiwork(int32_t nne, const int32_t* nodes, const int32_t (*imgnod)[kMaxElementNodes], const float* x,
            const float* y, const float* z, const ElementLoads& dep, const ElementLoads* depimg, int32_t iel);
void eiw3d(int32_t nne, const int32_t* nodes, const int32_t (*imgnod)[kMaxElementNodes], const float* x, const float* y,
           const float* z, const ElementLoads& dep, const ElementLoads* depimg, int32_t iel);

}  // namespace zeb
