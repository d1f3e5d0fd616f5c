// Entry of element terms into the system matrix: matzeb (declared with the assembly's entries) adds one
// row of an element's terms to the matrix "A" (MEMORY storage) or parks it in the element column buffer
// "ACOL8" (BLOCKS and SKYLINE storages), and the element's solid-angle term to the free term of the row's
// node. Row I, N terms VAL at the columns JCOL (the element's global nodes); VAL is negated in place for an
// interior fluid. IH is 0 from the element drivers; the axisymmetric storage pass passes its pass index,
// and only pass 1 at the upper bound frequency counts ALPHA there. The accessors address the two arrays;
// store_element_columns moves a parked element into its store.
#pragma once

#include <complex>
#include <cstdint>

#include "solver/assembly/assembly.h"

namespace zeb {

// A(I, J) of the MEMORY storage (leading dimension zebct3 word 5) and ACOL8(I, K), row I of the element's
// local column K in the buffered storages (leading dimension zebct3 word 2).
std::complex<double>& system_matrix(int32_t i, int32_t j);
std::complex<double>& acol8(int32_t i, int32_t k);

// The element's columns NODES(1..NNE), complete in "ACOL8" once every collocation row is entered, added into
// the BLOCKS store, or into the SKYLINE store on the pass of its last page (the earlier passes integrate
// nothing). Nothing in MEMORY storage, where matzeb added the rows into "A" already, nor in the work-flows that
// export their terms instead (generation and interpolation storage, which keep the matrix in memory).
void store_element_columns(int32_t nne, const int32_t* nodes);

}  // namespace zeb
