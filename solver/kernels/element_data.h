// The per-element data that the assembly hands to the element integration: the load values of the element's
// nodes per load case, and the element terms seen from one collocation point.
#pragma once

#include <complex>
#include <cstdint>

#include "solver/state/run_blocks.h"

namespace zeb {

// DEP(k, L), the prescribed normal pressure gradient at local node k (1 to 8) for load case L (1 to 10);
// eight rows whatever the element's node count.
struct ElementLoads {
    dcomplex v[kMaxLoadCases][kMaxElementNodes];  // DEP(k, L) at v[L-1][k-1]

    dcomplex& operator()(int32_t k, int32_t l) { return v[l - 1][k - 1]; }
    const dcomplex& operator()(int32_t k, int32_t l) const { return v[l - 1][k - 1]; }
};

// The element terms of one element seen from one collocation point: G(k) and H(k), the single- and
// double-layer terms per local node (k from 1), and ALPHA, the solid-angle term.
using NodeTerms = dcomplex[kMaxElementNodes];

}  // namespace zeb
