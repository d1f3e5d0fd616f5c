// The BLAS and LAPACK routines the solver calls, declared once: the Fortran routines with their calling
// convention (trailing underscore, every argument by reference, 32-bit INTEGER, double complex as
// std::complex<double>, and for each CHARACTER argument the hidden length that gfortran passes by value as
// a size_t after the other arguments), the complex dot products through the C interface (a Fortran
// function returning a complex value has no portable C binding), and thin by-value forms in namespace
// zeb::blas and zeb::lapack so that callers read like the formulas.
#pragma once

#include <cblas.h>

#include <atomic>
#include <complex>
#include <cstddef>
#include <cstdint>

extern "C" {
// Level 1, double complex (the dot products are cblas_zdotc_sub / cblas_zdotu_sub from <cblas.h>).
void zaxpy_(const int32_t* n, const std::complex<double>* za, const std::complex<double>* zx, const int32_t* incx,
            std::complex<double>* zy, const int32_t* incy);
void zscal_(const int32_t* n, const std::complex<double>* za, std::complex<double>* zx, const int32_t* incx);
void zdscal_(const int32_t* n, const double* da, std::complex<double>* zx, const int32_t* incx);
void zcopy_(const int32_t* n, const std::complex<double>* zx, const int32_t* incx, std::complex<double>* zy,
            const int32_t* incy);
void zswap_(const int32_t* n, std::complex<double>* zx, const int32_t* incx, std::complex<double>* zy,
            const int32_t* incy);
double dzasum_(const int32_t* n, const std::complex<double>* zx, const int32_t* incx);
double dznrm2_(const int32_t* n, const std::complex<double>* zx, const int32_t* incx);
int32_t izamax_(const int32_t* n, const std::complex<double>* zx, const int32_t* incx);

// Level 1, 64-bit real.
void daxpy_(const int32_t* n, const double* da, const double* dx, const int32_t* incx, double* dy, const int32_t* incy);
double ddot_(const int32_t* n, const double* dx, const int32_t* incx, const double* dy, const int32_t* incy);
void dscal_(const int32_t* n, const double* da, double* dx, const int32_t* incx);
void dswap_(const int32_t* n, double* dx, const int32_t* incx, double* dy, const int32_t* incy);
int32_t idamax_(const int32_t* n, const double* dx, const int32_t* incx);

// Levels 2 and 3, double complex.
void zgemv_(const char* trans, const int32_t* m, const int32_t* n, const std::complex<double>* alpha,
            const std::complex<double>* a, const int32_t* lda, const std::complex<double>* x, const int32_t* incx,
            const std::complex<double>* beta, std::complex<double>* y, const int32_t* incy, std::size_t trans_len);
void zgemm_(const char* transa, const char* transb, const int32_t* m, const int32_t* n, const int32_t* k,
            const std::complex<double>* alpha, const std::complex<double>* a, const int32_t* lda,
            const std::complex<double>* b, const int32_t* ldb, const std::complex<double>* beta,
            std::complex<double>* c, const int32_t* ldc, std::size_t transa_len, std::size_t transb_len);
void ztrsm_(const char* side, const char* uplo, const char* transa, const char* diag, const int32_t* m,
            const int32_t* n, const std::complex<double>* alpha, const std::complex<double>* a, const int32_t* lda,
            std::complex<double>* b, const int32_t* ldb, std::size_t side_len, std::size_t uplo_len,
            std::size_t transa_len, std::size_t diag_len);
void ztrsv_(const char* uplo, const char* trans, const char* diag, const int32_t* n, const std::complex<double>* a,
            const int32_t* lda, std::complex<double>* x, const int32_t* incx, std::size_t uplo_len,
            std::size_t trans_len, std::size_t diag_len);

// LAPACK, double complex: LU, the 1-norm and the estimator of the 1-norm of an inverse, inverse; QR with
// and without column pivoting, the product with Q, the triangular solution.
void zgetrf_(const int32_t* m, const int32_t* n, std::complex<double>* a, const int32_t* lda, int32_t* ipiv,
             int32_t* info);
void zgetrs_(const char* trans, const int32_t* n, const int32_t* nrhs, const std::complex<double>* a,
             const int32_t* lda, const int32_t* ipiv, std::complex<double>* b, const int32_t* ldb, int32_t* info,
             std::size_t trans_len);
void zlaswp_(const int32_t* n, std::complex<double>* a, const int32_t* lda, const int32_t* k1, const int32_t* k2,
             const int32_t* ipiv, const int32_t* incx);
void zgetri_(const int32_t* n, std::complex<double>* a, const int32_t* lda, const int32_t* ipiv,
             std::complex<double>* work, const int32_t* lwork, int32_t* info);
double zlange_(const char* norm, const int32_t* m, const int32_t* n, const std::complex<double>* a, const int32_t* lda,
               double* work, std::size_t norm_len);
void zgecon_(const char* norm, const int32_t* n, const std::complex<double>* a, const int32_t* lda, const double* anorm,
             double* rcond, std::complex<double>* work, double* rwork, int32_t* info, std::size_t norm_len);
void zlacn2_(const int32_t* n, std::complex<double>* v, std::complex<double>* x, double* est, int32_t* kase,
             int32_t* isave);
void zgeqrf_(const int32_t* m, const int32_t* n, std::complex<double>* a, const int32_t* lda, std::complex<double>* tau,
             std::complex<double>* work, const int32_t* lwork, int32_t* info);
void zgeqp3_(const int32_t* m, const int32_t* n, std::complex<double>* a, const int32_t* lda, int32_t* jpvt,
             std::complex<double>* tau, std::complex<double>* work, const int32_t* lwork, double* rwork, int32_t* info);
void zunmqr_(const char* side, const char* trans, const int32_t* m, const int32_t* n, const int32_t* k,
             const std::complex<double>* a, const int32_t* lda, const std::complex<double>* tau,
             std::complex<double>* c, const int32_t* ldc, std::complex<double>* work, const int32_t* lwork,
             int32_t* info, std::size_t side_len, std::size_t trans_len);
void ztrtrs_(const char* uplo, const char* trans, const char* diag, const int32_t* n, const int32_t* nrhs,
             const std::complex<double>* a, const int32_t* lda, std::complex<double>* b, const int32_t* ldb,
             int32_t* info, std::size_t uplo_len, std::size_t trans_len, std::size_t diag_len);
// The QR factorisation of a triangle R stacked on a block of rows B (triangular-pentagonal, blocked by NB),
// and the product of its Q or Q^H with a pair of blocks [A; B].
void ztpqrt_(const int32_t* m, const int32_t* n, const int32_t* l, const int32_t* nb, std::complex<double>* a,
             const int32_t* lda, std::complex<double>* b, const int32_t* ldb, std::complex<double>* t,
             const int32_t* ldt, std::complex<double>* work, int32_t* info);
void ztpmqrt_(const char* side, const char* trans, const int32_t* m, const int32_t* n, const int32_t* k,
              const int32_t* l, const int32_t* nb, const std::complex<double>* v, const int32_t* ldv,
              const std::complex<double>* t, const int32_t* ldt, std::complex<double>* a, const int32_t* lda,
              std::complex<double>* b, const int32_t* ldb, std::complex<double>* work, int32_t* info,
              std::size_t side_len, std::size_t trans_len);

// LAPACK, 64-bit real: LU and inverse.
void dgetrf_(const int32_t* m, const int32_t* n, double* a, const int32_t* lda, int32_t* ipiv, int32_t* info);
void dgetrs_(const char* trans, const int32_t* n, const int32_t* nrhs, const double* a, const int32_t* lda,
             const int32_t* ipiv, double* b, const int32_t* ldb, int32_t* info, std::size_t trans_len);
void dgetri_(const int32_t* n, double* a, const int32_t* lda, const int32_t* ipiv, double* work, const int32_t* lwork,
             int32_t* info);
// LAPACK, 64-bit real: eigenvalues and eigenvectors of a symmetric tridiagonal matrix.
void dstev_(const char* jobz, const int32_t* n, double* d, double* e, double* z, const int32_t* ldz, double* work,
            int32_t* info, std::size_t jobz_len);
}

namespace zeb {

// OpenBLAS's OpenMP build takes its thread count from OpenMP's (omp_get_max_threads) at every call made
// outside a parallel region, and OpenMP's count is the loops', which may follow the load. While one lives,
// OpenMP's count is the BLAS's (set_blas_threads), so that the BLAS rounds by its own count alone. Every
// call below holds one; nothing on another build, or before a count is set.
extern std::atomic<int32_t> openmp_blas_count;  // the BLAS's count on the OpenMP build, 0 elsewhere
class BlasCallThreads {
public:
    BlasCallThreads() {
        if (openmp_blas_count.load(std::memory_order_relaxed) > 0) enter();
    }
    ~BlasCallThreads() {
        if (saved_ > 0) leave();
    }
    BlasCallThreads(const BlasCallThreads&) = delete;
    BlasCallThreads& operator=(const BlasCallThreads&) = delete;

private:
    void enter();
    void leave() const;
    int32_t saved_ = 0;  // OpenMP's count to give back
};

}  // namespace zeb

namespace zeb::blas {

using cplx = std::complex<double>;

inline void zaxpy(int32_t n, cplx a, const cplx* x, int32_t incx, cplx* y, int32_t incy) {
    const BlasCallThreads threads;
    zaxpy_(&n, &a, x, &incx, y, &incy);
}
// x^H y.
inline cplx zdotc(int32_t n, const cplx* x, int32_t incx, const cplx* y, int32_t incy) {
    const BlasCallThreads threads;
    cplx r;
    cblas_zdotc_sub(n, x, incx, y, incy, &r);
    return r;
}
// x^T y.
inline cplx zdotu(int32_t n, const cplx* x, int32_t incx, const cplx* y, int32_t incy) {
    const BlasCallThreads threads;
    cplx r;
    cblas_zdotu_sub(n, x, incx, y, incy, &r);
    return r;
}
inline void zscal(int32_t n, cplx a, cplx* x, int32_t incx) {
    const BlasCallThreads threads;
    zscal_(&n, &a, x, &incx);
}
inline void zdscal(int32_t n, double a, cplx* x, int32_t incx) {
    const BlasCallThreads threads;
    zdscal_(&n, &a, x, &incx);
}
inline void zcopy(int32_t n, const cplx* x, int32_t incx, cplx* y, int32_t incy) {
    const BlasCallThreads threads;
    zcopy_(&n, x, &incx, y, &incy);
}
inline void zswap(int32_t n, cplx* x, int32_t incx, cplx* y, int32_t incy) {
    const BlasCallThreads threads;
    zswap_(&n, x, &incx, y, &incy);
}
inline double dzasum(int32_t n, const cplx* x, int32_t incx) {
    const BlasCallThreads threads;
    return dzasum_(&n, x, &incx);
}
inline double dznrm2(int32_t n, const cplx* x, int32_t incx) {
    const BlasCallThreads threads;
    return dznrm2_(&n, x, &incx);
}
inline int32_t izamax(int32_t n, const cplx* x, int32_t incx) {
    const BlasCallThreads threads;
    return izamax_(&n, x, &incx);
}

inline void daxpy(int32_t n, double a, const double* x, int32_t incx, double* y, int32_t incy) {
    const BlasCallThreads threads;
    daxpy_(&n, &a, x, &incx, y, &incy);
}
inline double ddot(int32_t n, const double* x, int32_t incx, const double* y, int32_t incy) {
    const BlasCallThreads threads;
    return ddot_(&n, x, &incx, y, &incy);
}
inline void dscal(int32_t n, double a, double* x, int32_t incx) {
    const BlasCallThreads threads;
    dscal_(&n, &a, x, &incx);
}
inline void dswap(int32_t n, double* x, int32_t incx, double* y, int32_t incy) {
    const BlasCallThreads threads;
    dswap_(&n, x, &incx, y, &incy);
}
inline int32_t idamax(int32_t n, const double* x, int32_t incx) {
    const BlasCallThreads threads;
    return idamax_(&n, x, &incx);
}

// y := alpha op(A) x + beta y, op 'N', 'T' or 'C'.
inline void zgemv(char trans, int32_t m, int32_t n, cplx alpha, const cplx* a, int32_t lda, const cplx* x, int32_t incx,
                  cplx beta, cplx* y, int32_t incy) {
    const BlasCallThreads threads;
    zgemv_(&trans, &m, &n, &alpha, a, &lda, x, &incx, &beta, y, &incy, 1);
}
// C := alpha op(A) op(B) + beta C.
inline void zgemm(char transa, char transb, int32_t m, int32_t n, int32_t k, cplx alpha, const cplx* a, int32_t lda,
                  const cplx* b, int32_t ldb, cplx beta, cplx* c, int32_t ldc) {
    const BlasCallThreads threads;
    zgemm_(&transa, &transb, &m, &n, &k, &alpha, a, &lda, b, &ldb, &beta, c, &ldc, 1, 1);
}

// B := alpha op(A)^-1 B (SIDE 'L') or alpha B op(A)^-1 (SIDE 'R'), A triangular.
inline void ztrsm(char side, char uplo, char transa, char diag, int32_t m, int32_t n, cplx alpha, const cplx* a,
                  int32_t lda, cplx* b, int32_t ldb) {
    const BlasCallThreads threads;
    ztrsm_(&side, &uplo, &transa, &diag, &m, &n, &alpha, a, &lda, b, &ldb, 1, 1, 1, 1);
}

// x := op(A)^-1 x, A triangular.
inline void ztrsv(char uplo, char trans, char diag, int32_t n, const cplx* a, int32_t lda, cplx* x, int32_t incx) {
    const BlasCallThreads threads;
    ztrsv_(&uplo, &trans, &diag, &n, a, &lda, x, &incx, 1, 1, 1);
}

}  // namespace zeb::blas

namespace zeb::lapack {

using cplx = std::complex<double>;

// Each returns LAPACK's INFO. The workspace sizes (LWORK) are the caller's: query with lwork = -1.
inline int32_t zgetrf(int32_t m, int32_t n, cplx* a, int32_t lda, int32_t* ipiv) {
    const BlasCallThreads threads;
    int32_t info = 0;
    zgetrf_(&m, &n, a, &lda, ipiv, &info);
    return info;
}
inline int32_t zgetrs(char trans, int32_t n, int32_t nrhs, const cplx* a, int32_t lda, const int32_t* ipiv, cplx* b,
                      int32_t ldb) {
    const BlasCallThreads threads;
    int32_t info = 0;
    zgetrs_(&trans, &n, &nrhs, a, &lda, ipiv, b, &ldb, &info, 1);
    return info;
}
// The row interchanges IPIV(K1..K2) applied to the N columns of A, forward (INCX 1) or backward (-1).
inline void zlaswp(int32_t n, cplx* a, int32_t lda, int32_t k1, int32_t k2, const int32_t* ipiv, int32_t incx) {
    const BlasCallThreads threads;
    zlaswp_(&n, a, &lda, &k1, &k2, ipiv, &incx);
}
inline int32_t zgetri(int32_t n, cplx* a, int32_t lda, const int32_t* ipiv, cplx* work, int32_t lwork) {
    const BlasCallThreads threads;
    int32_t info = 0;
    zgetri_(&n, a, &lda, ipiv, work, &lwork, &info);
    return info;
}
// The norm NORM ('1', 'I', 'M' or 'F') of the M x N matrix A; WORK(M) is used for 'I' only.
inline double zlange(char norm, int32_t m, int32_t n, const cplx* a, int32_t lda, double* work) {
    const BlasCallThreads threads;
    return zlange_(&norm, &m, &n, a, &lda, work, 1);
}
// RCOND from the LU factors and norm(A) in NORM '1' or 'I' (WORK(2N), RWORK(2N)); zgeco runs the same
// estimator with faster triangular solutions, and its tests compare the two.
inline int32_t zgecon(char norm, int32_t n, const cplx* a, int32_t lda, double anorm, double& rcond, cplx* work,
                      double* rwork) {
    const BlasCallThreads threads;
    int32_t info = 0;
    zgecon_(&norm, &n, a, &lda, &anorm, &rcond, work, rwork, &info, 1);
    return info;
}
// One step of the 1-norm estimator in reverse communication: on return KASE 1 asks X := B X, KASE 2
// X := B^H X, KASE 0 says EST holds the estimate of norm(B) (V = B W with EST = norm(V) / norm(W)).
inline void zlacn2(int32_t n, cplx* v, cplx* x, double& est, int32_t& kase, int32_t* isave) {
    const BlasCallThreads threads;
    zlacn2_(&n, v, x, &est, &kase, isave);
}
inline int32_t zgeqrf(int32_t m, int32_t n, cplx* a, int32_t lda, cplx* tau, cplx* work, int32_t lwork) {
    const BlasCallThreads threads;
    int32_t info = 0;
    zgeqrf_(&m, &n, a, &lda, tau, work, &lwork, &info);
    return info;
}
inline int32_t zgeqp3(int32_t m, int32_t n, cplx* a, int32_t lda, int32_t* jpvt, cplx* tau, cplx* work, int32_t lwork,
                      double* rwork) {
    const BlasCallThreads threads;
    int32_t info = 0;
    zgeqp3_(&m, &n, a, &lda, jpvt, tau, work, &lwork, rwork, &info);
    return info;
}
inline int32_t zunmqr(char side, char trans, int32_t m, int32_t n, int32_t k, const cplx* a, int32_t lda,
                      const cplx* tau, cplx* c, int32_t ldc, cplx* work, int32_t lwork) {
    const BlasCallThreads threads;
    int32_t info = 0;
    zunmqr_(&side, &trans, &m, &n, &k, a, &lda, tau, c, &ldc, work, &lwork, &info, 1, 1);
    return info;
}
inline int32_t ztrtrs(char uplo, char trans, char diag, int32_t n, int32_t nrhs, const cplx* a, int32_t lda, cplx* b,
                      int32_t ldb) {
    const BlasCallThreads threads;
    int32_t info = 0;
    ztrtrs_(&uplo, &trans, &diag, &n, &nrhs, a, &lda, b, &ldb, &info, 1, 1, 1);
    return info;
}
inline int32_t ztpqrt(int32_t m, int32_t n, int32_t l, int32_t nb, cplx* a, int32_t lda, cplx* b, int32_t ldb, cplx* t,
                      int32_t ldt, cplx* work) {
    const BlasCallThreads threads;
    int32_t info = 0;
    ztpqrt_(&m, &n, &l, &nb, a, &lda, b, &ldb, t, &ldt, work, &info);
    return info;
}
inline int32_t ztpmqrt(char side, char trans, int32_t m, int32_t n, int32_t k, int32_t l, int32_t nb, const cplx* v,
                       int32_t ldv, const cplx* t, int32_t ldt, cplx* a, int32_t lda, cplx* b, int32_t ldb,
                       cplx* work) {
    const BlasCallThreads threads;
    int32_t info = 0;
    ztpmqrt_(&side, &trans, &m, &n, &k, &l, &nb, v, &ldv, t, &ldt, a, &lda, b, &ldb, work, &info, 1, 1);
    return info;
}

inline int32_t dgetrf(int32_t m, int32_t n, double* a, int32_t lda, int32_t* ipiv) {
    const BlasCallThreads threads;
    int32_t info = 0;
    dgetrf_(&m, &n, a, &lda, ipiv, &info);
    return info;
}
inline int32_t dgetrs(char trans, int32_t n, int32_t nrhs, const double* a, int32_t lda, const int32_t* ipiv, double* b,
                      int32_t ldb) {
    const BlasCallThreads threads;
    int32_t info = 0;
    dgetrs_(&trans, &n, &nrhs, a, &lda, ipiv, b, &ldb, &info, 1);
    return info;
}
inline int32_t dgetri(int32_t n, double* a, int32_t lda, const int32_t* ipiv, double* work, int32_t lwork) {
    const BlasCallThreads threads;
    int32_t info = 0;
    dgetri_(&n, a, &lda, ipiv, work, &lwork, &info);
    return info;
}
inline int32_t dstev(char jobz, int32_t n, double* d, double* e, double* z, int32_t ldz, double* work) {
    const BlasCallThreads threads;
    int32_t info = 0;
    dstev_(&jobz, &n, d, e, z, &ldz, work, &info, 1);
    return info;
}

}  // namespace zeb::lapack
