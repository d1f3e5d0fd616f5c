// The LINPACK routines for double complex matrices: LU factorisation with and without condition estimate,
// solution, determinant and inverse, as published on the level-1 BLAS; and zgesll, the solution of several
// right-hand sides with the same factors, which the in-memory solver uses for all load cases at once.
#include <algorithm>
#include <complex>
#include <utility>

#include "solver/kernels/blas.h"
#include "solver/kernels/complex_arith.h"
#include "solver/kernels/linpack.h"
#include "solver/kernels/matrix_view.h"

namespace zeb {

using cplx = std::complex<double>;

namespace {

// |a| carried with the direction of b (LINPACK's csign1); b is not zero.
cplx csign1(cplx a, cplx b) { return cabs1(a) * (b / cabs1(b)); }

}  // namespace

void zgefa(cplx* a_, int32_t lda, int32_t n, int32_t* ipvt_, int32_t& info) {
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

void zgeco(cplx* a_, int32_t lda, int32_t n, int32_t* ipvt_, double& rcond, cplx* z_) {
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

void zgesl(const cplx* a_, int32_t lda, int32_t n, const int32_t* ipvt_, cplx* b_, int32_t job) {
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

void zgesll(const cplx* a_, int32_t lda, int32_t n, const int32_t* ipvt_, cplx* b_, int32_t nrhs, int32_t ldb,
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

void zgedi(cplx* a_, int32_t lda, int32_t n, const int32_t* ipvt_, cplx* det, cplx* work_, int32_t job) {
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

}  // namespace zeb
