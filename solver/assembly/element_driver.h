// Integration of one boundary element against every collocation node of the mesh: the double-layer and
// solid-angle terms into the node's row of the system matrix, the single-layer terms into the right-hand
// sides or, in the exchange and interpolation work-flows, into the element records of MATB.
#pragma once

#include <complex>
#include <cstdint>
#include <span>

#include "solver/kernels/element_data.h"

namespace zeb {

// The element IEL of NNE nodes NODES (local order) at X, Y, Z with load values DEP; IMGNOD(j, K) at
// imgnod[K-1][j-1] and DEPIMG at depimg[K-1] describe its images through the free planes. eiwork hands a
// three-dimensional element to eiw3d and a meridian element to eiwaxi.
void eiwork(int32_t nne, const int32_t* nodes, const int32_t (*imgnod)[kMaxElementNodes], const float* x,
            const float* y, const float* z, const ElementLoads& dep, const ElementLoads* depimg, int32_t iel);

// The threads of the element pass. An element's collocation nodes are shared among OpenMP's threads
// (OMP_NUM_THREADS sets their count), but each thread is given at least element_pass_grain integration
// points (kernel evaluations) of the element, so that a small element or mesh does not pay for threads
// that would have almost nothing to do: pass_threads(POINTS), the threads for an element of POINTS points
// in all. The results are the same whatever the count. element_pass_grain starts at kElementPassGrain; a
// test sets it to 1 to put every thread to work on a small mesh.
constexpr int64_t kElementPassGrain = 4096;
extern int64_t element_pass_grain;
int32_t pass_threads(int64_t points);

// Lists under the assembly's banner the most threads the element pass runs on (message ASSZEB 4).
void list_element_threads();

// The single-layer terms G of the last element that eiw3d integrated for MATB or the right-hand sides, of
// every collocation node I = 1 .. N at [(I - 1) NNE], as its records took them.
std::span<const dcomplex> element_single_layer_terms(int32_t n, int32_t nne);

void eiw3d(int32_t nne, const int32_t* nodes, const int32_t (*imgnod)[kMaxElementNodes], const float* x, const float* y,
           const float* z, const ElementLoads& dep, const ElementLoads* depimg, int32_t iel);

}  // namespace zeb
