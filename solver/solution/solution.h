// The linear solution and the frequency interpolation as the
// other stages call them.
#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

#include "solver/solution/memory_solver.h"
#include "solver/solution/solution_dispatch.h"
#include "solver/stores/stores.h"

namespace zeb {

void prefei();  // inversion of the pre-generation step
void preifr();  // storage of the matrices of the interpolation storage phase, three dimensions
void prepif();  // files of the interpolation phases
// The checks of the interpolation set-up, which create and delete nothing: a storage run is made at a
// bound frequency (PREPIF 14); the frequency phase finds every bound file it reads (PREPIF 1, 2, 7-13)
// and opens them for its reading. prepif runs them before it creates the storage phase's files.
void check_interpolation_inputs();

// The solvers of the other storage modes and formulations.
void solcn();  // least-squares solution of the null-field and coupled systems
// The weighted fit that solcn solves and invqr inverts: the columns of the nodes on antisymmetric load
// planes cleared in "A" (ROWS rows) but for their own row, then every row of "A" multiplied by its weight,
// which is returned (a right-hand side is weighted alike, a residual divided back).
std::vector<double> weigh_least_squares_rows(int32_t rows);
// How far the errors of the weighted rows can move the unknowns of the fit whose triangular factor is R (M
// columns, leading dimension LD): the longest row of R^-1 times the longest column of R, whatever the system's
// scale. solcn judges a meridian's nodal null field by it.
double error_amplification(const std::complex<double>* r, int64_t ld, int32_t m);
void solbc1();  // block elimination on the tiles of BLOCKS storage, priority SWAPPING
void solbc2();  // block elimination on the disk blocks of BLOCKS storage, priority DISKSTOR
void solca();   // factorisation and solution of the SKYLINE column segments

// The products of SKYLINE's active page with previous pages of few columns each are thin; consecutive
// previous pages are taken together, up to this many columns, so that each product is one larger zgemm.
// Their reads stay one page at a time, in the same order.
constexpr int32_t kSkylineGroupColumns = 128;
// The SKYLINE pages factorised in place into L U without pivoting, the pivots into W; then the NRHS
// columns of X (leading dimension LDX) solved with these factors.
void efacn(std::span<std::complex<double>> w);
void eblnew(std::span<const std::complex<double>> w, std::complex<double>* x, int32_t nrhs, int32_t ldx);

}  // namespace zeb
