// The LINPACK routines as published on the level-1 BLAS, kept here as the oracle that the solver's dense
// linear algebra (LAPACK's blocked routines behind the same interfaces, solver/kernels/linpack.h) is
// compared with: same argument lists and job codes; the same LU to rounding (L stored negated and with its
// earlier rows unexchanged), pivots, solutions, determinant and inverse; a QR that differs by the phase of
// each row of R and column of Q, and so the same least-squares answers. Header-only so that any test can
// use it.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <utility>

#include "solver/kernels/blas.h"
#include "solver/kernels/complex_arith.h"
#include "solver/kernels/matrix_view.h"

namespace zebtest::linpack_oracle {

using cplx = std::complex<double>;
using zeb::cabs1;
using zeb::cdiv;
using zeb::MatrixView;
using zeb::VectorView;
namespace blas = zeb::blas;

// |a| carried with the direction of b (LINPACK's csign1); b is not zero.
inline cplx csign1(cplx a, cplx b) { return cabs1(a) * (b / cabs1(b)); }

// |a| carried with the direction of b (LINPACK's csign); b is not zero.
inline cplx csign(cplx a, cplx b) { return std::abs(a) * (b / std::abs(b)); }

// One Householder transformation, stored with its leading element qraux in place of x(j, j), applied to
// the column segment v(j..n): v -= (x^H v / x(j, j)) x.
inline void apply_householder(MatrixView<cplx> x, int32_t n, int32_t j, cplx* v) {
    const cplx t = -cdiv(blas::zdotc(n - j + 1, x.ptr(j, j), 1, v, 1), x(j, j));
    blas::zaxpy(n - j + 1, t, x.ptr(j, j), 1, v, 1);
}

inline void zgefa(cplx* a_, int32_t lda, int32_t n, int32_t* ipvt_, int32_t& info) {
    MatrixView<cplx> a(a_, lda);
    VectorView<int32_t> ipvt(ipvt_);
    info = 0;
    if (n < 1) return;  // nothing to factor, and no IPVT(N) to set
    for (int32_t k = 1; k <= n - 1; ++k) {
        // Pivot: the element of largest |Re| + |Im| on or below the diagonal.
        const int32_t l = blas::izamax(n - k + 1, a.ptr(k, k), 1) + k - 1;
        ipvt(k) = l;
        if (cabs1(a(l, k)) == 0.0) {
            // The column is already triangular.
            info = k;
            continue;
        }
        if (l != k) std::swap(a(l, k), a(k, k));
        // Multipliers.
        blas::zscal(n - k, -cdiv(1.0, a(k, k)), a.ptr(k + 1, k), 1);
        // Row elimination with column indexing.
        for (int32_t j = k + 1; j <= n; ++j) {
            const cplx t = a(l, j);
            if (l != k) {
                a(l, j) = a(k, j);
                a(k, j) = t;
            }
            blas::zaxpy(n - k, t, a.ptr(k + 1, k), 1, a.ptr(k + 1, j), 1);
        }
    }
    ipvt(n) = n;
    if (cabs1(a(n, n)) == 0.0) info = n;
}

inline void zgeco(cplx* a_, int32_t lda, int32_t n, int32_t* ipvt_, double& rcond, cplx* z_) {
    MatrixView<cplx> a(a_, lda);
    VectorView<int32_t> ipvt(ipvt_);
    VectorView<cplx> z(z_);

    // 1-norm of A.
    double anorm = 0.0;
    for (int32_t j = 1; j <= n; ++j) anorm = std::max(anorm, blas::dzasum(n, a.ptr(1, j), 1));

    int32_t info = 0;
    zgefa(a_, lda, n, ipvt_, info);

    // RCOND = 1/(norm(A) * (estimate of norm(inverse(A)))), the estimate being norm(z)/norm(y) where
    // A z = y and A^H y = e. The components of e are chosen to cause maximum local growth in the elements
    // of w where U^H w = e; the vectors are rescaled often to avoid overflow.

    // Solve U^H w = e.
    cplx ek = 1.0;
    for (int32_t j = 1; j <= n; ++j) z(j) = 0.0;
    for (int32_t k = 1; k <= n; ++k) {
        if (cabs1(z(k)) != 0.0) ek = csign1(ek, -z(k));
        if (cabs1(ek - z(k)) > cabs1(a(k, k))) {
            const double s = cabs1(a(k, k)) / cabs1(ek - z(k));
            blas::zdscal(n, s, z.ptr(1), 1);
            ek = cplx(s, 0.0) * ek;
        }
        cplx wk = ek - z(k);
        cplx wkm = -ek - z(k);
        double s = cabs1(wk);
        double sm = cabs1(wkm);
        if (cabs1(a(k, k)) != 0.0) {
            wk = cdiv(wk, std::conj(a(k, k)));
            wkm = cdiv(wkm, std::conj(a(k, k)));
        } else {
            wk = 1.0;
            wkm = 1.0;
        }
        if (k + 1 <= n) {
            for (int32_t j = k + 1; j <= n; ++j) {
                sm = sm + cabs1(z(j) + wkm * std::conj(a(k, j)));
                z(j) = z(j) + wk * std::conj(a(k, j));
                s = s + cabs1(z(j));
            }
            if (s < sm) {
                const cplx t = wkm - wk;
                wk = wkm;
                for (int32_t j = k + 1; j <= n; ++j) z(j) = z(j) + t * std::conj(a(k, j));
            }
        }
        z(k) = wk;
    }
    blas::zdscal(n, 1.0 / blas::dzasum(n, z.ptr(1), 1), z.ptr(1), 1);

    // Solve L^H y = w.
    for (int32_t k = n; k >= 1; --k) {
        if (k < n) z(k) = z(k) + blas::zdotc(n - k, a.ptr(k + 1, k), 1, z.ptr(k + 1), 1);
        if (cabs1(z(k)) > 1.0) blas::zdscal(n, 1.0 / cabs1(z(k)), z.ptr(1), 1);
        const int32_t l = ipvt(k);
        std::swap(z(l), z(k));
    }
    blas::zdscal(n, 1.0 / blas::dzasum(n, z.ptr(1), 1), z.ptr(1), 1);

    double ynorm = 1.0;

    // Solve L v = y.
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t l = ipvt(k);
        const cplx t = z(l);
        z(l) = z(k);
        z(k) = t;
        if (k < n) blas::zaxpy(n - k, t, a.ptr(k + 1, k), 1, z.ptr(k + 1), 1);
        if (cabs1(z(k)) > 1.0) {
            const double s = 1.0 / cabs1(z(k));
            blas::zdscal(n, s, z.ptr(1), 1);
            ynorm = s * ynorm;
        }
    }
    double s = 1.0 / blas::dzasum(n, z.ptr(1), 1);
    blas::zdscal(n, s, z.ptr(1), 1);
    ynorm = s * ynorm;

    // Solve U z = v.
    for (int32_t k = n; k >= 1; --k) {
        if (cabs1(z(k)) > cabs1(a(k, k))) {
            const double sk = cabs1(a(k, k)) / cabs1(z(k));
            blas::zdscal(n, sk, z.ptr(1), 1);
            ynorm = sk * ynorm;
        }
        if (cabs1(a(k, k)) != 0.0) z(k) = cdiv(z(k), a(k, k));
        if (cabs1(a(k, k)) == 0.0) z(k) = 1.0;
        blas::zaxpy(k - 1, -z(k), a.ptr(1, k), 1, z.ptr(1), 1);
    }
    // Make norm(z) 1.
    s = 1.0 / blas::dzasum(n, z.ptr(1), 1);
    blas::zdscal(n, s, z.ptr(1), 1);
    ynorm = s * ynorm;

    rcond = anorm != 0.0 ? ynorm / anorm : 0.0;
}

inline void zgesl(const cplx* a_, int32_t lda, int32_t n, const int32_t* ipvt_, cplx* b_, int32_t job) {
    MatrixView<const cplx> a(a_, lda);
    VectorView<const int32_t> ipvt(ipvt_);
    VectorView<cplx> b(b_);
    if (job == 0) {
        // A x = b: first L y = b.
        for (int32_t k = 1; k <= n - 1; ++k) {
            const int32_t l = ipvt(k);
            const cplx t = b(l);
            if (l != k) {
                b(l) = b(k);
                b(k) = t;
            }
            blas::zaxpy(n - k, t, a.ptr(k + 1, k), 1, b.ptr(k + 1), 1);
        }
        // Then U x = y.
        for (int32_t k = n; k >= 1; --k) {
            b(k) = cdiv(b(k), a(k, k));
            blas::zaxpy(k - 1, -b(k), a.ptr(1, k), 1, b.ptr(1), 1);
        }
        return;
    }
    // A^H x = b: first U^H y = b.
    for (int32_t k = 1; k <= n; ++k) {
        const cplx t = blas::zdotc(k - 1, a.ptr(1, k), 1, b.ptr(1), 1);
        b(k) = cdiv(b(k) - t, std::conj(a(k, k)));
    }
    // Then L^H x = y.
    for (int32_t k = n - 1; k >= 1; --k) {
        b(k) = b(k) + blas::zdotc(n - k, a.ptr(k + 1, k), 1, b.ptr(k + 1), 1);
        const int32_t l = ipvt(k);
        if (l != k) std::swap(b(l), b(k));
    }
}

inline void zgesll(const cplx* a_, int32_t lda, int32_t n, const int32_t* ipvt_, cplx* b_, int32_t nrhs, int32_t ldb,
                   int32_t job) {
    MatrixView<const cplx> a(a_, lda);
    VectorView<const int32_t> ipvt(ipvt_);
    MatrixView<cplx> b(b_, ldb);
    if (nrhs <= 0) return;
    if (job == 0) {
        // A X = B: first L Y = B, one row exchange across all columns per step.
        for (int32_t k = 1; k <= n - 1; ++k) {
            const int32_t l = ipvt(k);
            if (l != k) blas::zswap(nrhs, b.ptr(l, 1), ldb, b.ptr(k, 1), ldb);
            for (int32_t j = 1; j <= nrhs; ++j) blas::zaxpy(n - k, b(k, j), a.ptr(k + 1, k), 1, b.ptr(k + 1, j), 1);
        }
        // Then U X = Y.
        for (int32_t k = n; k >= 1; --k) {
            for (int32_t j = 1; j <= nrhs; ++j) b(k, j) = cdiv(b(k, j), a(k, k));
            for (int32_t j = 1; j <= nrhs; ++j) blas::zaxpy(k - 1, -b(k, j), a.ptr(1, k), 1, b.ptr(1, j), 1);
        }
        return;
    }
    // A^H X = B: first U^H Y = B.
    for (int32_t k = 1; k <= n; ++k) {
        for (int32_t j = 1; j <= nrhs; ++j) {
            const cplx t = blas::zdotc(k - 1, a.ptr(1, k), 1, b.ptr(1, j), 1);
            b(k, j) = cdiv(b(k, j) - t, std::conj(a(k, k)));
        }
    }
    // Then L^H X = Y.
    for (int32_t k = n - 1; k >= 1; --k) {
        const int32_t l = ipvt(k);
        for (int32_t j = 1; j <= nrhs; ++j) {
            b(k, j) = b(k, j) + blas::zdotc(n - k, a.ptr(k + 1, k), 1, b.ptr(k + 1, j), 1);
            if (l != k) std::swap(b(l, j), b(k, j));
        }
    }
}

inline void zgedi(cplx* a_, int32_t lda, int32_t n, const int32_t* ipvt_, cplx* det, cplx* work_, int32_t job) {
    MatrixView<cplx> a(a_, lda);
    VectorView<const int32_t> ipvt(ipvt_);
    VectorView<cplx> work(work_);
    constexpr double ten = 10.0;
    if (job / 10 != 0) {
        // Determinant, kept as det[0] * 10**Re(det[1]) with 1 <= cabs1(det[0]) < 10.
        det[0] = 1.0;
        det[1] = 0.0;
        for (int32_t i = 1; i <= n; ++i) {
            if (ipvt(i) != i) det[0] = -det[0];
            det[0] = a(i, i) * det[0];
            if (cabs1(det[0]) == 0.0) break;
            while (cabs1(det[0]) < 1.0) {
                det[0] = cplx(ten, 0.0) * det[0];
                det[1] = det[1] - 1.0;
            }
            while (cabs1(det[0]) >= ten) {
                det[0] = cdiv(det[0], cplx(ten, 0.0));
                det[1] = det[1] + 1.0;
            }
        }
    }
    if (job % 10 == 0) return;
    // Inverse of U.
    for (int32_t k = 1; k <= n; ++k) {
        a(k, k) = cdiv(1.0, a(k, k));
        blas::zscal(k - 1, -a(k, k), a.ptr(1, k), 1);
        for (int32_t j = k + 1; j <= n; ++j) {
            const cplx t = a(k, j);
            a(k, j) = 0.0;
            blas::zaxpy(k, t, a.ptr(1, k), 1, a.ptr(1, j), 1);
        }
    }
    // inverse(U) * inverse(L).
    for (int32_t k = n - 1; k >= 1; --k) {
        for (int32_t i = k + 1; i <= n; ++i) {
            work(i) = a(i, k);
            a(i, k) = 0.0;
        }
        for (int32_t j = k + 1; j <= n; ++j) blas::zaxpy(n, work(j), a.ptr(1, j), 1, a.ptr(1, k), 1);
        const int32_t l = ipvt(k);
        if (l != k) blas::zswap(n, a.ptr(1, k), 1, a.ptr(1, l), 1);
    }
}

inline void dgefa(double* a_, int32_t lda, int32_t n, int32_t* ipvt_, int32_t& info) {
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

inline void dgesl(const double* a_, int32_t lda, int32_t n, const int32_t* ipvt_, double* b_, int32_t job) {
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

inline void dgedi(double* a_, int32_t lda, int32_t n, const int32_t* ipvt_, double* det, double* work_, int32_t job) {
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

inline void zqrdc(cplx* x_, int32_t ldx, int32_t n, int32_t p, cplx* qraux_, int32_t* jpvt_, cplx* work_, int32_t job) {
    MatrixView<cplx> x(x_, ldx);
    VectorView<cplx> qraux(qraux_);
    VectorView<int32_t> jpvt(jpvt_);
    VectorView<cplx> work(work_);
    int32_t pl = 1;
    int32_t pu = 0;
    if (job != 0) {
        // Pivoting: move the initial columns (JPVT > 0) to the front and the final ones (JPVT < 0) to the
        // back; the free columns in between take part in the pivoting.
        for (int32_t j = 1; j <= p; ++j) {
            const bool swapj = jpvt(j) > 0;
            const bool negj = jpvt(j) < 0;
            jpvt(j) = negj ? -j : j;
            if (swapj) {
                if (j != pl) blas::zswap(n, x.ptr(1, pl), 1, x.ptr(1, j), 1);
                jpvt(j) = jpvt(pl);
                jpvt(pl) = j;
                pl = pl + 1;
            }
        }
        pu = p;
        for (int32_t j = p; j >= 1; --j) {
            if (jpvt(j) >= 0) continue;
            jpvt(j) = -jpvt(j);
            if (j != pu) {
                blas::zswap(n, x.ptr(1, pu), 1, x.ptr(1, j), 1);
                std::swap(jpvt(pu), jpvt(j));
            }
            pu = pu - 1;
        }
    }
    // Norms of the free columns.
    for (int32_t j = pl; j <= pu; ++j) {
        qraux(j) = cplx(blas::dznrm2(n, x.ptr(1, j), 1), 0.0);
        work(j) = qraux(j);
    }
    // Householder reduction of X.
    const int32_t lup = std::min(n, p);
    for (int32_t l = 1; l <= lup; ++l) {
        if (l == n) break;  // the last row needs no transformation
        if (l >= pl && l < pu) {
            // Bring the free column of largest norm into the pivot position.
            double maxnrm = 0.0;
            int32_t maxj = l;
            for (int32_t j = l; j <= pu; ++j) {
                if (qraux(j).real() > maxnrm) {
                    maxnrm = qraux(j).real();
                    maxj = j;
                }
            }
            if (maxj != l) {
                blas::zswap(n, x.ptr(1, l), 1, x.ptr(1, maxj), 1);
                qraux(maxj) = qraux(l);
                work(maxj) = work(l);
                std::swap(jpvt(maxj), jpvt(l));
            }
        }
        qraux(l) = 0.0;
        // Householder transformation of column l.
        cplx nrmxl = cplx(blas::dznrm2(n - l + 1, x.ptr(l, l), 1), 0.0);
        if (cabs1(nrmxl) == 0.0) continue;
        if (cabs1(x(l, l)) != 0.0) nrmxl = csign(nrmxl, x(l, l));
        blas::zscal(n - l + 1, cdiv(1.0, nrmxl), x.ptr(l, l), 1);
        x(l, l) = 1.0 + x(l, l);
        // Apply it to the remaining columns, downdating the norms.
        for (int32_t j = l + 1; j <= p; ++j) {
            apply_householder(x, n, l, x.ptr(l, j));
            if (j < pl || j > pu) continue;
            if (cabs1(qraux(j)) == 0.0) continue;
            const double ratio = std::abs(x(l, j)) / qraux(j).real();
            double tt = std::max(1.0 - ratio * ratio, 0.0);
            const cplx t = cplx(tt, 0.0);
            const double growth = qraux(j).real() / work(j).real();
            tt = 1.0 + 0.05 * tt * (growth * growth);
            if (tt != 1.0) {
                qraux(j) = qraux(j) * std::sqrt(t);
            } else {
                // The downdated norm has lost its accuracy: compute it again.
                qraux(j) = cplx(blas::dznrm2(n - l, x.ptr(l + 1, j), 1), 0.0);
                work(j) = qraux(j);
            }
        }
        // Save the transformation.
        qraux(l) = x(l, l);
        x(l, l) = -nrmxl;
    }
}

inline void zqrsl(cplx* x_, int32_t ldx, int32_t n, int32_t k, const cplx* qraux_, const cplx* y_, cplx* qy_,
                  cplx* qty_, cplx* b_, cplx* rsd_, cplx* xb_, int32_t job, int32_t& info) {
    MatrixView<cplx> x(x_, ldx);
    VectorView<const cplx> qraux(qraux_);
    VectorView<const cplx> y(y_);
    VectorView<cplx> qy(qy_), qty(qty_), b(b_), rsd(rsd_), xb(xb_);

    info = 0;
    // What is to be computed, from the decimal digits of JOB.
    const bool cqy = job / 10000 != 0;
    const bool cqty = job % 10000 != 0;
    const bool cb = (job % 1000) / 100 != 0;
    const bool cr = (job % 100) / 10 != 0;
    const bool cxb = job % 10 != 0;
    const int32_t ju = std::min(k, n - 1);

    if (ju == 0) {
        // One row.
        if (cqy) qy(1) = y(1);
        if (cqty) qty(1) = y(1);
        if (cxb) xb(1) = y(1);
        if (cb) {
            if (cabs1(x(1, 1)) == 0.0)
                info = 1;
            else
                b(1) = cdiv(y(1), x(1, 1));
        }
        if (cr) rsd(1) = 0.0;
        return;
    }

    // Runs the transformations j, putting qraux(j) in place of x(j, j) for the time of the product.
    auto transform = [&](int32_t j, cplx* v) {
        const cplx temp = x(j, j);
        x(j, j) = qraux(j);
        apply_householder(x, n, j, v);
        x(j, j) = temp;
    };

    if (cqy) blas::zcopy(n, y.ptr(1), 1, qy.ptr(1), 1);
    if (cqty) blas::zcopy(n, y.ptr(1), 1, qty.ptr(1), 1);
    if (cqy) {
        // Q y.
        for (int32_t j = ju; j >= 1; --j)
            if (cabs1(qraux(j)) != 0.0) transform(j, qy.ptr(j));
    }
    if (cqty) {
        // Q^H y.
        for (int32_t j = 1; j <= ju; ++j)
            if (cabs1(qraux(j)) != 0.0) transform(j, qty.ptr(j));
    }
    // Set up b, rsd and xb.
    if (cb) blas::zcopy(k, qty.ptr(1), 1, b.ptr(1), 1);
    if (cxb) blas::zcopy(k, qty.ptr(1), 1, xb.ptr(1), 1);
    if (cr && k < n) blas::zcopy(n - k, qty.ptr(k + 1), 1, rsd.ptr(k + 1), 1);
    if (cxb)
        for (int32_t i = k + 1; i <= n; ++i) xb(i) = 0.0;
    if (cr)
        for (int32_t i = 1; i <= k; ++i) rsd(i) = 0.0;
    if (cb) {
        // b: back substitution with R.
        for (int32_t j = k; j >= 1; --j) {
            if (cabs1(x(j, j)) == 0.0) {
                info = j;
                break;
            }
            b(j) = cdiv(b(j), x(j, j));
            if (j != 1) blas::zaxpy(j - 1, -b(j), x.ptr(1, j), 1, b.ptr(1), 1);
        }
    }
    if (cr || cxb) {
        // rsd and xb: back through Q.
        for (int32_t j = ju; j >= 1; --j) {
            if (cabs1(qraux(j)) == 0.0) continue;
            if (cr) transform(j, rsd.ptr(j));
            if (cxb) transform(j, xb.ptr(j));
        }
    }
}

}  // namespace zebtest::linpack_oracle
