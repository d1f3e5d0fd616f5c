// Element terms into the matrices beside matzeb: matbfd puts the single-layer terms of the rigid baffle into
// the system matrix of the exchange and interpolation work-flows; mhtzeb subtracts an element's real terms
// from the time-domain influence matrix "H" and adds its solid angle to the node's free term.
#pragma once

#include <complex>
#include <cstdint>

namespace zeb {

// Row I, columns NODES(1..NNE): A(I, NODES(k)) += G(k) in MEMORY storage, ACOL8(I, k) = G(k) otherwise. No
// fluid-side sign and no free term.
void matbfd(int32_t i, int32_t nne, const int32_t* nodes, const std::complex<double>* g);

// Row I of "H": for the nodes k with F1(k) = 1, H(I, NODES(k)) -= D2(k), and -= D2(k) + D1(k) / c / dt when
// also F2(k) = 1 (the collocation node itself); nothing when ACTIVE is 0. On the last storage page the free
// term of node I gains ALPHA whatever ACTIVE.
void mhtzeb(int32_t i, int32_t nne, const int32_t* nodes, const double* d1, const double* d2, double alpha,
            const int32_t* f1, int32_t active, const int32_t* f2);

}  // namespace zeb
