// Dense linear algebra of the solvers: the LINPACK routines for 64-bit real and double complex matrices
// (LU factorisation with condition estimate, solution, determinant and inverse, QR least squares) with
// their published argument lists and job codes, and zgesll, the solution of several right-hand sides.
// Matrices are column-major with a leading dimension; pivot indices are 1-based. The interfaces are fixed
// so that the inside of any routine can be replaced by a faster equivalent without touching its callers.
#pragma once

#include <complex>
#include <cstdint>

namespace zeb {

// LU factorisation of A(LDA, N) by Gaussian elimination with partial pivoting. On return A holds U and the
// multipliers of L, IPVT the pivot rows; INFO is 0, or the index of the last zero pivot (the factors are
// complete either way, but the solvers would divide by zero).
void dgefa(double* a, int32_t lda, int32_t n, int32_t* ipvt, int32_t& info);

// Solves A x = b (JOB 0) or A^T x = b (any other JOB) with the factors of dgefa; B(N) in, x out.
void dgesl(const double* a, int32_t lda, int32_t n, const int32_t* ipvt, double* b, int32_t job);

// With the factors of dgefa: JOB tens digit non-zero, the determinant DET(1) * 10.0**DET(2) with
// 1 <= |DET(1)| < 10 or DET(1) = 0; JOB units digit non-zero, the inverse in A (WORK(N) as scratch).
void dgedi(double* a, int32_t lda, int32_t n, const int32_t* ipvt, double* det, double* work, int32_t job);

// As dgefa, for double complex A; a pivot is zero when |Re| + |Im| is 0.
void zgefa(std::complex<double>* a, int32_t lda, int32_t n, int32_t* ipvt, int32_t& info);

// Factors A as zgefa does and estimates the reciprocal of its condition number in the 1-norm into RCOND
// (0 for a zero matrix; 1.0 + RCOND == 1.0 means singular to working precision). Z(N) is scratch; for a
// nearly singular A it returns an approximate null vector.
void zgeco(std::complex<double>* a, int32_t lda, int32_t n, int32_t* ipvt, double& rcond, std::complex<double>* z);

// Solves A x = b (JOB 0) or A^H x = b (any other JOB) with the factors of zgefa or zgeco.
void zgesl(const std::complex<double>* a, int32_t lda, int32_t n, const int32_t* ipvt, std::complex<double>* b,
           int32_t job);

// As zgesl for the NRHS columns of B(LDB, NRHS) at once; each column comes out as zgesl would leave it.
void zgesll(const std::complex<double>* a, int32_t lda, int32_t n, const int32_t* ipvt, std::complex<double>* b,
            int32_t nrhs, int32_t ldb, int32_t job);

// As dgedi for double complex A: DET(1) * 10.0**Re(DET(2)) with 1 <= |Re| + |Im| of DET(1) < 10.
void zgedi(std::complex<double>* a, int32_t lda, int32_t n, const int32_t* ipvt, std::complex<double>* det,
           std::complex<double>* work, int32_t job);

// Householder QR of X(LDX, P) with N rows: R in the upper triangle, the transformations below it and in
// QRAUX(P). JOB 0 pivots no column; any other JOB pivots with the initial/free/final marks of JPVT(P).
// WORK(P) is scratch when pivoting.
void zqrdc(std::complex<double>* x, int32_t ldx, int32_t n, int32_t p, std::complex<double>* qraux, int32_t* jpvt,
           std::complex<double>* work, int32_t job);

// With the output of zqrdc on the first K columns, forms what the decimal digits of JOB (ABCDE) ask:
// A Q y into QY; Q^H y into QTY whenever JOB mod 10000 is not 0; C the least-squares solution into B(K),
// D the residual into RSD, E the projection X b into XB. X is restored on return. INFO is 0, or the index of the first
// zero diagonal element of R when B is asked.
void zqrsl(std::complex<double>* x, int32_t ldx, int32_t n, int32_t k, const std::complex<double>* qraux,
           const std::complex<double>* y, std::complex<double>* qy, std::complex<double>* qty, std::complex<double>* b,
           std::complex<double>* rsd, std::complex<double>* xb, int32_t job, int32_t& info);

}  // namespace zeb
