// The LINPACK routines for 64-bit real matrices: LU factorisation, solution and determinant/inverse, as
// published (column-oriented elimination on the level-1 BLAS). The time-domain solution factors once and
// solves at every step with them.
#include <cmath>
#include <utility>

#include "solver/kernels/blas.h"
#include "solver/kernels/linpack.h"
#include "solver/kernels/matrix_view.h"

namespace zeb {

void dgefa(double* a_, int32_t lda, int32_t n, int32_t* ipvt_, int32_t& info) {
    MatrixView<double> a(a_, lda);
    VectorView<int32_t> ipvt(ipvt_);
    info = 0;
    if (n < 1) return;  // nothing to factor, and no IPVT(N) to set
    for (int32_t k = 1; k <= n - 1; ++k) {
        // Pivot: the largest element of column k on or below the diagonal.
        const int32_t l = blas::idamax(n - k + 1, a.ptr(k, k), 1) + k - 1;
        ipvt(k) = l;
        if (a(l, k) == 0.0) {
            // The column is already triangular.
            info = k;
            continue;
        }
        if (l != k) std::swap(a(l, k), a(k, k));
        // Multipliers.
        blas::dscal(n - k, -1.0 / a(k, k), a.ptr(k + 1, k), 1);
        // Row elimination with column indexing.
        for (int32_t j = k + 1; j <= n; ++j) {
            const double t = a(l, j);
            if (l != k) {
                a(l, j) = a(k, j);
                a(k, j) = t;
            }
            blas::daxpy(n - k, t, a.ptr(k + 1, k), 1, a.ptr(k + 1, j), 1);
        }
    }
    ipvt(n) = n;
    if (a(n, n) == 0.0) info = n;
}

void dgesl(const double* a_, int32_t lda, int32_t n, const int32_t* ipvt_, double* b_, int32_t job) {
    MatrixView<const double> a(a_, lda);
    VectorView<const int32_t> ipvt(ipvt_);
    VectorView<double> b(b_);
    if (job == 0) {
        // A x = b: first L y = b.
        for (int32_t k = 1; k <= n - 1; ++k) {
            const int32_t l = ipvt(k);
            const double t = b(l);
            if (l != k) {
                b(l) = b(k);
                b(k) = t;
            }
            blas::daxpy(n - k, t, a.ptr(k + 1, k), 1, b.ptr(k + 1), 1);
        }
        // Then U x = y.
        for (int32_t k = n; k >= 1; --k) {
            b(k) = b(k) / a(k, k);
            blas::daxpy(k - 1, -b(k), a.ptr(1, k), 1, b.ptr(1), 1);
        }
        return;
    }
    // A^T x = b: first U^T y = b.
    for (int32_t k = 1; k <= n; ++k) {
        const double t = blas::ddot(k - 1, a.ptr(1, k), 1, b.ptr(1), 1);
        b(k) = (b(k) - t) / a(k, k);
    }
    // Then L^T x = y.
    for (int32_t k = n - 1; k >= 1; --k) {
        b(k) = b(k) + blas::ddot(n - k, a.ptr(k + 1, k), 1, b.ptr(k + 1), 1);
        const int32_t l = ipvt(k);
        if (l != k) std::swap(b(l), b(k));
    }
}

void dgedi(double* a_, int32_t lda, int32_t n, const int32_t* ipvt_, double* det, double* work_, int32_t job) {
    MatrixView<double> a(a_, lda);
    VectorView<const int32_t> ipvt(ipvt_);
    VectorView<double> work(work_);
    constexpr double ten = 10.0;
    if (job / 10 != 0) {
        // Determinant, kept as det[0] * 10**det[1] with 1 <= |det[0]| < 10.
        det[0] = 1.0;
        det[1] = 0.0;
        for (int32_t i = 1; i <= n; ++i) {
            if (ipvt(i) != i) det[0] = -det[0];
            det[0] = a(i, i) * det[0];
            if (det[0] == 0.0) break;
            while (std::fabs(det[0]) < 1.0) {
                det[0] = ten * det[0];
                det[1] = det[1] - 1.0;
            }
            while (std::fabs(det[0]) >= ten) {
                det[0] = det[0] / ten;
                det[1] = det[1] + 1.0;
            }
        }
    }
    if (job % 10 == 0) return;
    // Inverse of U.
    for (int32_t k = 1; k <= n; ++k) {
        a(k, k) = 1.0 / a(k, k);
        blas::dscal(k - 1, -a(k, k), a.ptr(1, k), 1);
        for (int32_t j = k + 1; j <= n; ++j) {
            const double t = a(k, j);
            a(k, j) = 0.0;
            blas::daxpy(k, t, a.ptr(1, k), 1, a.ptr(1, j), 1);
        }
    }
    // inverse(U) * inverse(L).
    for (int32_t k = n - 1; k >= 1; --k) {
        for (int32_t i = k + 1; i <= n; ++i) {
            work(i) = a(i, k);
            a(i, k) = 0.0;
        }
        for (int32_t j = k + 1; j <= n; ++j) blas::daxpy(n, work(j), a.ptr(1, j), 1, a.ptr(1, k), 1);
        const int32_t l = ipvt(k);
        if (l != k) blas::dswap(n, a.ptr(1, k), 1, a.ptr(1, l), 1);
    }
}

}  // namespace zeb
