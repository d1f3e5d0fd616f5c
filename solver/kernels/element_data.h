// The per-element data that the assembly hands to the element integration: the load values of the element's
// nodes per load case, and the element terms seen from one collocation point.
#pragma once

#include <complex>
#include <cstdint>

#include "runtime/tables.h"
#include "solver/state/run_blocks.h"

namespace zeb {

// DEP(k, L), the prescribed normal pressure gradient at local node k (1 to 8) for load case L (1 to 10),
// read as dep(k, L); eight rows whatever the element's node count.
using ElementLoads = Table2<dcomplex, kMaxElementNodes, kMaxLoadCases>;

// The element terms of one element seen from one collocation point: G(k) and H(k), the single- and
// double-layer terms per local node (k from 1), and ALPHA, the solid-angle term.
using NodeTerms = dcomplex[kMaxElementNodes];

}  // namespace zeb
