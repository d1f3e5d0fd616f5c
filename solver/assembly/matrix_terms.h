// Element terms into the matrices beside matzeb: matbfd puts the single-layer terms of the rigid baffle into
// the system matrix of the exchange and interpolation work-flows; mhtzeb subtracts an element's current-step
// terms from the time-domain influence matrix "H" and adds its solid angle to the node's free term.
#pragma once

#include <complex>
#include <cstdint>

namespace zeb {

// Row I, columns NODES(1..NNE): A(I, NODES(k)) += G(k) in MEMORY storage, ACOL8(I, k) = G(k) otherwise. No
// fluid-side sign and no free term.
void matbfd(int32_t i, int32_t nne, const int32_t* nodes, const std::complex<double>* g);

// Row I of "H": H(I, NODES(k)) -= C0(k), the terms of the element's node k at the current step (lag 0 of
// ikaxi_lags). On the last storage page the free term of node I gains ALPHA.
void mhtzeb(int32_t i, int32_t nne, const int32_t* nodes, const double* c0, double alpha);

}  // namespace zeb
