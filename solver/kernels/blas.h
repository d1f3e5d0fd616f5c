// The BLAS routines the solver and the coupling programs call, declared once with their Fortran calling
// convention (trailing underscore, every argument by reference, 32-bit INTEGER, double complex as
// std::complex<double>), and thin by-value forms in namespace zeb so that callers read like the formulas.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>

extern "C" {
// Level 1, double complex.
void zaxpy_(const int32_t* n, const std::complex<double>* za, const std::complex<double>* zx, const int32_t* incx,
            std::complex<double>* zy, const int32_t* incy);
std::complex<double> zdotc_(const int32_t* n, const std::complex<double>* zx, const int32_t* incx,
                            const std::complex<double>* zy, const int32_t* incy);
std::complex<double> zdotu_(const int32_t* n, const std::complex<double>* zx, const int32_t* incx,
                            const std::complex<double>* zy, const int32_t* incy);
void zscal_(const int32_t* n, const std::complex<double>* za, std::complex<double>* zx, const int32_t* incx);
void zdscal_(const int32_t* n, const double* da, std::complex<double>* zx, const int32_t* incx);
void zcopy_(const int32_t* n, const std::complex<double>* zx, const int32_t* incx, std::complex<double>* zy,
            const int32_t* incy);
void zswap_(const int32_t* n, std::complex<double>* zx, const int32_t* incx, std::complex<double>* zy,
            const int32_t* incy);
double dzasum_(const int32_t* n, const std::complex<double>* zx, const int32_t* incx);
double dznrm2_(const int32_t* n, const std::complex<double>* zx, const int32_t* incx);
int32_t izamax_(const int32_t* n, const std::complex<double>* zx, const int32_t* incx);
double dcabs1_(const std::complex<double>* z);

// Level 1, 64-bit real.
void daxpy_(const int32_t* n, const double* da, const double* dx, const int32_t* incx, double* dy, const int32_t* incy);
double ddot_(const int32_t* n, const double* dx, const int32_t* incx, const double* dy, const int32_t* incy);
void dscal_(const int32_t* n, const double* da, double* dx, const int32_t* incx);
void dswap_(const int32_t* n, double* dx, const int32_t* incx, double* dy, const int32_t* incy);
int32_t idamax_(const int32_t* n, const double* dx, const int32_t* incx);

// Levels 2 and 3, double complex; the trailing lengths are the hidden lengths of the character arguments.
void zgemv_(const char* trans, const int32_t* m, const int32_t* n, const std::complex<double>* alpha,
            const std::complex<double>* a, const int32_t* lda, const std::complex<double>* x, const int32_t* incx,
            const std::complex<double>* beta, std::complex<double>* y, const int32_t* incy, std::size_t trans_len);
void zgemm_(const char* transa, const char* transb, const int32_t* m, const int32_t* n, const int32_t* k,
            const std::complex<double>* alpha, const std::complex<double>* a, const int32_t* lda,
            const std::complex<double>* b, const int32_t* ldb, const std::complex<double>* beta,
            std::complex<double>* c, const int32_t* ldc, std::size_t transa_len, std::size_t transb_len);
}

namespace zeb::blas {

using cplx = std::complex<double>;

inline void zaxpy(int32_t n, cplx a, const cplx* x, int32_t incx, cplx* y, int32_t incy) {
    zaxpy_(&n, &a, x, &incx, y, &incy);
}
inline cplx zdotc(int32_t n, const cplx* x, int32_t incx, const cplx* y, int32_t incy) {
    return zdotc_(&n, x, &incx, y, &incy);
}
inline cplx zdotu(int32_t n, const cplx* x, int32_t incx, const cplx* y, int32_t incy) {
    return zdotu_(&n, x, &incx, y, &incy);
}
inline void zscal(int32_t n, cplx a, cplx* x, int32_t incx) { zscal_(&n, &a, x, &incx); }
inline void zdscal(int32_t n, double a, cplx* x, int32_t incx) { zdscal_(&n, &a, x, &incx); }
inline void zcopy(int32_t n, const cplx* x, int32_t incx, cplx* y, int32_t incy) { zcopy_(&n, x, &incx, y, &incy); }
inline void zswap(int32_t n, cplx* x, int32_t incx, cplx* y, int32_t incy) { zswap_(&n, x, &incx, y, &incy); }
inline double dzasum(int32_t n, const cplx* x, int32_t incx) { return dzasum_(&n, x, &incx); }
inline double dznrm2(int32_t n, const cplx* x, int32_t incx) { return dznrm2_(&n, x, &incx); }
inline int32_t izamax(int32_t n, const cplx* x, int32_t incx) { return izamax_(&n, x, &incx); }

inline void daxpy(int32_t n, double a, const double* x, int32_t incx, double* y, int32_t incy) {
    daxpy_(&n, &a, x, &incx, y, &incy);
}
inline double ddot(int32_t n, const double* x, int32_t incx, const double* y, int32_t incy) {
    return ddot_(&n, x, &incx, y, &incy);
}
inline void dscal(int32_t n, double a, double* x, int32_t incx) { dscal_(&n, &a, x, &incx); }
inline void dswap(int32_t n, double* x, int32_t incx, double* y, int32_t incy) { dswap_(&n, x, &incx, y, &incy); }
inline int32_t idamax(int32_t n, const double* x, int32_t incx) { return idamax_(&n, x, &incx); }

}  // namespace zeb::blas
