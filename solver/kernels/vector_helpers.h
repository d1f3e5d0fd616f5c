// Small vector and matrix helpers used across the solver: scalar and cross products of 3-vectors and the
// plain complex matrix-vector product of the paged block solver (the BLAS's zgemv). Arrays are column-major,
// indices from 1.
#pragma once

#include <complex>
#include <cstdint>

namespace zeb {

// A(1) B(1) + A(2) B(2) + A(3) B(3).
double dot(const double* a, const double* b);

// C := A x B and S := |C|, the length formed as |(|(C1, C2)|, C3)| so that no square overflows.
void dcross(const double* a, const double* b, double* c, double& s);

// Y(i) := sum over j = 1..N of A(i, j) X(j) for i = 1 to M (A with leading dimension LDA >= M); Y := 0 when
// N <= 0.
void cmvmul(std::complex<double>* y, const std::complex<double>* a, const std::complex<double>* x, int32_t m, int32_t n,
            int32_t lda);

}  // namespace zeb
