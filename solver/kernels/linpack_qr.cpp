// The LINPACK Householder QR routines for double complex matrices, as published: zqrdc factors (with
// optional column pivoting and the 0.05 downdating test of the column norms), zqrsl applies the factors.
// The over-determined null-field systems and the least-squares inverse are solved with them.
#include <complex>
#include <utility>

#include "solver/kernels/blas.h"
#include "solver/kernels/complex_arith.h"
#include "solver/kernels/linpack.h"
#include "solver/kernels/matrix_view.h"

namespace zeb {

using cplx = std::complex<double>;

namespace {

// |a| carried with the direction of b (LINPACK's csign); b is not zero.
cplx csign(cplx a, cplx b) { return std::abs(a) * (b / std::abs(b)); }

// One Householder transformation, stored with its leading element qraux in place of x(j, j), applied to
// the column segment v(j..n): v -= (x^H v / x(j, j)) x.
void apply_householder(MatrixView<cplx> x, int32_t n, int32_t j, cplx* v) {
    const cplx t = -cdiv(blas::zdotc(n - j + 1, x.ptr(j, j), 1, v, 1), x(j, j));
    blas::zaxpy(n - j + 1, t, x.ptr(j, j), 1, v, 1);
}

}  // namespace

void zqrdc(cplx* x_, int32_t ldx, int32_t n, int32_t p, cplx* qraux_, int32_t* jpvt_, cplx* work_, int32_t job) {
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

void zqrsl(cplx* x_, int32_t ldx, int32_t n, int32_t k, const cplx* qraux_, const cplx* y_, cplx* qy_, cplx* qty_,
           cplx* b_, cplx* rsd_, cplx* xb_, int32_t job, int32_t& info) {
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

}  // namespace zeb
