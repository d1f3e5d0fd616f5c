// The frequency phase of the two-frequency interpolation: the matrices stored at the bound frequencies f1
// and f2 interpolated linearly at the working frequency f, M(f) = t M(f2) + (1 - t) M(f1) with
// t = (f - f1) / (f2 - f1), and the products of the axisymmetric coupling matrices with the node vectors.
#pragma once

#include <cstdint>

namespace zeb {

// Interpolation weight t of the run's frequency between the bounds (extrapolates outside them).
double interpolation_weight();

// Stops the run (INTFRQ 5, exit 3) unless MATAF1, MATAF2 and the B bound files that the run reads hold
// MATRICES matrices of the case's n columns of n values each: a file of another mesh, of another ring
// count or cut short is refused before anything is read from it.
void check_bound_sizes(int32_t matrices);

// Three dimensions: Ã and, when radiation load cases exist, B̃x, B̃y, B̃z interpolated and written to the
// block files MATA, MATBX, MATBY, MATBZ (record q = column q, 16 n bytes), left open on luunit word 2 and
// luiff words 1-3. A holds the last matrix interpolated.
void intfrq();

// Axisymmetric body: the system matrix of ring index M (1..NMODE, in order) interpolated into A.
void inxfra(int32_t m, int32_t nmode);
// The same for coupling component IC (1 x, 2 z).
void inxfrb(int32_t m, int32_t nmode, int32_t ic);

// B(., L) += S A D(., L) for every radiation load case L, D the x (IC = 1) or z (IC = 2) node vector of
// the case, S = 1 for point sources and rho omega^2 for prescribed displacements; other cases receive
// nothing. Then the transfer block file of the component (luiff word 1 or 3) is closed and deleted.
void multxz(int32_t ic);

}  // namespace zeb
