// An LU factorisation with partial pivoting whose bits do not depend on the number of threads that run it:
// the factorisation of LAPACK's zgetrf (the same pivots to rounding, the same form of the factors and the
// same INFO) on a fixed tiling of the matrix, every tile's work a one-thread BLAS call, the tiles handed
// out to the threads as they come free. A thread that the system holds back takes fewer tiles and delays
// the others by one tile at most, so the count can follow a machine's load with the results unchanged.
#pragma once

#include <complex>
#include <cstdint>

namespace zeb {

// The width of a panel and of a column tile of the trailing update: fixed, so that the tiling and with it
// every rounding depends on the order alone.
constexpr int32_t kLuPanel = 96;

// Factors the N x N matrix A(LDA, N) as zgetrf does, on THREADS OpenMP threads (at least one), in panels of
// PANEL columns (the tests take narrow ones); IPIV(N) the pivot rows; returns LAPACK's INFO (0, or the first k with
// U(k, k) = 0). The BLAS runs on one thread meanwhile (its count is restored on return), and each panel is factored by
// one thread, in order: step k updates the column tiles right of panel k, the first handed out being the next panel,
// which its thread then factors while the others update the rest (a look-ahead of one panel).
int32_t tiled_zgetrf(int32_t n, std::complex<double>* a, int32_t lda, int32_t* ipiv, int32_t threads,
                     int32_t panel = kLuPanel);

}  // namespace zeb
