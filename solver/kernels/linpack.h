// Dense linear algebra of the solvers, with the LINPACK argument lists and job codes the callers and the
// printed figures know (LU factorisation with condition estimate, solution, determinant and inverse, QR
// least squares) and zgesll, the solution of several right-hand sides. Inside, LAPACK's blocked level-3
// routines from the same BLAS library do the work; the LINPACK bodies stay in the tests as the oracle.
// Matrices are column-major with a leading dimension; pivot indices are 1-based (LINPACK's IPVT is the
// same row-interchange record as LAPACK's IPIV).
#pragma once

#include <complex>
#include <cstdint>

namespace zeb {

// LU factorisation of A(LDA, N) by Gaussian elimination with partial pivoting (dgetrf). On return A holds U
// and L below the diagonal in LAPACK's form (the multipliers with their sign, in rows exchanged as the pivots
// say; LINPACK kept them negated and unexchanged), IPVT the pivot rows; INFO is 0, or the index of the last
// zero pivot U(k, k) (the factors are complete either way, but the solvers would divide by zero).
void dgefa(double* a, int32_t lda, int32_t n, int32_t* ipvt, int32_t& info);

// Solves A x = b (JOB 0) or A^T x = b (any other JOB) with the factors of dgefa; B(N) in, x out.
void dgesl(const double* a, int32_t lda, int32_t n, const int32_t* ipvt, double* b, int32_t job);

// With the factors of dgefa: JOB tens digit non-zero, the determinant DET(1) * 10.0**DET(2) with
// 1 <= |DET(1)| < 10 or DET(1) = 0; JOB units digit non-zero, the inverse in A (dgetri; WORK(N) is not
// used, and a singular A is left as its factors).
void dgedi(double* a, int32_t lda, int32_t n, const int32_t* ipvt, double* det, double* work, int32_t job);

// As dgefa, for double complex A (zgetrf); a pivot is zero when |Re| + |Im| is 0.
void zgefa(std::complex<double>* a, int32_t lda, int32_t n, int32_t* ipvt, int32_t& info);

// Factors A as zgefa does and estimates the reciprocal of its condition number in the 1-norm into RCOND
// (zgecon on the factors, with the 1-norm of A taken before; 0 for a zero or exactly singular matrix,
// and 1.0 + RCOND == 1.0 means singular to working precision). Z(N) receives the vector A^-1 w of the
// estimator scaled to |Re| + |Im| sum 1: for a nearly singular A an approximate null vector, with
// norm(A z) about RCOND * norm(A).
void zgeco(std::complex<double>* a, int32_t lda, int32_t n, int32_t* ipvt, double& rcond, std::complex<double>* z);

// Solves A x = b (JOB 0) or A^H x = b (any other JOB) with the factors of zgefa or zgeco.
void zgesl(const std::complex<double>* a, int32_t lda, int32_t n, const int32_t* ipvt, std::complex<double>* b,
           int32_t job);

// As zgesl for the NRHS columns of B(LDB, NRHS) at once (one blocked solution for all of them); each column
// comes out as zgesl would leave it, and rows beyond N are left alone.
void zgesll(const std::complex<double>* a, int32_t lda, int32_t n, const int32_t* ipvt, std::complex<double>* b,
            int32_t nrhs, int32_t ldb, int32_t job);

// As dgedi for double complex A: DET(1) * 10.0**Re(DET(2)) with 1 <= |Re| + |Im| of DET(1) < 10; the
// inverse by zgetri.
void zgedi(std::complex<double>* a, int32_t lda, int32_t n, const int32_t* ipvt, std::complex<double>* det,
           std::complex<double>* work, int32_t job);

// Householder QR of X(LDX, P) with N rows: R in the upper triangle, the transformations below it and in
// QRAUX(P) (LAPACK's elementary reflectors: unit leading element implied, QRAUX the factors tau). There
// are min(N - 1, P) transformations: the last row needs none, and a single row is left as it is. JOB 0
// pivots no column (zgeqrf); any other JOB pivots (zgeqp3) with the marks of JPVT(P): a column with
// JPVT(j) > 0 is initial (moved to the front, in order, and not pivoted), JPVT(j) < 0 final (moved to
// the back and not pivoted), 0 free; the free columns are brought forward by decreasing norm of what is
// left of them, and on return JPVT(k) is the original index of the column in position k. WORK(P) is
// not used.
void zqrdc(std::complex<double>* x, int32_t ldx, int32_t n, int32_t p, std::complex<double>* qraux, int32_t* jpvt,
           std::complex<double>* work, int32_t job);

// With the output of zqrdc on the first K columns, forms what the decimal digits of JOB (ABCDE) ask:
// A Q y into QY; Q^H y into QTY whenever JOB mod 10000 is not 0; C the least-squares solution into B(K),
// D the residual into RSD, E the projection X b into XB. X is unchanged. INFO is 0, or, when B is asked,
// the largest index j with R(j, j) = 0 (B is then solved from K down to j + 1 only, as far as back
// substitution gets).
void zqrsl(std::complex<double>* x, int32_t ldx, int32_t n, int32_t k, const std::complex<double>* qraux,
           const std::complex<double>* y, std::complex<double>* qy, std::complex<double>* qty, std::complex<double>* b,
           std::complex<double>* rsd, std::complex<double>* xb, int32_t job, int32_t& info);

// Rows added to a QR factorisation, a block at a time (LINPACK's zchud adds one row by plane rotations):
// R(LDR, P) is the upper triangle of a factorisation of P columns, and the N rows X(LDX, P) are added to
// it. On return R holds the triangular factor of [R; X] (only its upper triangle is read or written), X the
// transformations that did it and T their block factors, kQrRowsBlock by P with that leading dimension
// (LAPACK's ztpqrt). The transformations leave R's rows as they found them below the diagonal, so a
// factorisation of further rows kept there by zqrdc stays whole: Q^H of the stacked system is that one's
// Q^H, then this one's.
inline constexpr int32_t kQrRowsBlock = 32;
void zqrad(std::complex<double>* r, int32_t ldr, int32_t p, std::complex<double>* x, int32_t ldx, int32_t n,
           std::complex<double>* t);

// With the output of zqrad: Q^H [Y1; Y2] in place, Y1 of P entries and Y2 of N (after it Y1 is in the frame
// of R and |Y2| is the residual of the fit of [R; X] to [Y1; Y2]); then, JOB not 0, the least-squares
// solution into Y1 by back substitution with R, which stops at a zero diagonal element as zqrsl's does:
// INFO is 0 or the largest index j with R(j, j) = 0.
void zqrasl(const std::complex<double>* r, int32_t ldr, int32_t p, const std::complex<double>* x, int32_t ldx,
            int32_t n, const std::complex<double>* t, std::complex<double>* y1, std::complex<double>* y2, int32_t job,
            int32_t& info);

}  // namespace zeb
