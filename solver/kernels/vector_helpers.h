// Small vector and matrix helpers used across the solver: scalar and cross products of 3-vectors, clearing
// a real array, the plain complex matrix-vector and matrix-matrix products of the paged block solver (the
// BLAS's zgemv and zgemm), and the block-count table of the square-block (DISKSTOR) storage. Arrays are column-major,
// indices from 1.
#pragma once

#include <complex>
#include <cstdint>

namespace zeb {

// A(1) B(1) + A(2) B(2) + A(3) B(3).
double dot(const double* a, const double* b);

// C := A x B and S := |C|, the length formed as |(|(C1, C2)|, C3)| so that no square overflows.
void dcross(const double* a, const double* b, double* c, double& s);

// Clears the N by M matrix A(1) to A(N*M); nothing when N*M <= 0.
void dnull(double* a, int32_t n, int32_t m);

// Y(i) := sum over j = 1..N of A(i, j) X(j) for i = 1 to M (A with leading dimension LDA >= M); Y := 0 when
// N <= 0.
void cmvmul(std::complex<double>* y, const std::complex<double>* a, const std::complex<double>* x, int32_t m, int32_t n,
            int32_t lda);

// C := A B, the M x K by K x N product without transposition or conjugation; A, B and C share the leading
// dimension LD >= max(M, K); C := 0 when K <= 0.
void cmtmul(std::complex<double>* c, const std::complex<double>* a, const std::complex<double>* b, int32_t m, int32_t k,
            int32_t n, int32_t ld);

// NB(i) := ceiling(LEN(i) / block) for i = 1 to N (N >= 1), block being the DISKSTOR block dimension
// (zebct3 word 26); DISTV(1..NDIST) := the distinct values of NB in order of first appearance and MAP(i)
// := the position of NB(i) in DISTV.
void actbc(int32_t n, const int32_t* len, int32_t& ndist, int32_t* distv, int32_t* map, int32_t* nb, int32_t block);

}  // namespace zeb
