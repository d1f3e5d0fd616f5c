// Complex QR: least squares of an over-determined system against the normal equations, the residual,
// the JOB digits, the one-row case, a zero column of R, column pivoting reproducing A P = Q R, and rows
// added to a factor that two systems share solving each as a factorisation of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "solver/kernels/linpack.h"
#include "solver/kernels/matrix_view.h"
#include "tests/solver/kernels/random_matrix.h"

namespace {

using zebtest::random_matrix;
using cplx = std::complex<double>;
const cplx kMark{123, 456};  // left in arrays that must not be written

TEST(Zqrsl, LeastSquaresMatchesTheNormalEquations) {
    constexpr int n = 6, p = 3, ldx = 7;
    const auto x0 = random_matrix(ldx, p, 3);
    const auto y = random_matrix(n, 1, 4);
    zeb::MatrixView<const cplx> a(x0.data(), ldx);

    // Normal equations A^H A c = A^H y, solved by LU.
    std::vector<cplx> g(p * p), h(p);
    for (int i = 1; i <= p; ++i) {
        for (int j = 1; j <= p; ++j)
            for (int k = 1; k <= n; ++k) g[(j - 1) * p + (i - 1)] += std::conj(a(k, i)) * a(k, j);
        for (int k = 1; k <= n; ++k) h[i - 1] += std::conj(a(k, i)) * y[k - 1];
    }
    int32_t ipvt[p], info = -1;
    zeb::zgefa(g.data(), p, p, ipvt, info);
    ASSERT_EQ(info, 0);
    zeb::zgesl(g.data(), p, p, ipvt, h.data(), 0);

    auto x = x0;
    std::vector<cplx> qraux(p), work(p, kMark);
    int32_t jpvt[p] = {0, 0, 0};
    zeb::zqrdc(x.data(), ldx, n, p, qraux.data(), jpvt, work.data(), 0);
    EXPECT_EQ(work[0], kMark);  // no pivoting: neither the norms nor JPVT are touched
    EXPECT_EQ(jpvt[0], 0);

    std::vector<cplx> qy(n, kMark), qty(n), b(p), rsd(n), xb(n, kMark);
    zeb::zqrsl(x.data(), ldx, n, p, qraux.data(), y.data(), qy.data(), qty.data(), b.data(), rsd.data(), xb.data(), 110,
               info);
    EXPECT_EQ(info, 0);
    for (int i = 0; i < p; ++i) EXPECT_NEAR(std::abs(b[i] - h[i]), 0.0, 1e-13) << i;
    // JOB 110 asks neither Q y nor X b.
    EXPECT_EQ(qy[0], kMark);
    EXPECT_EQ(xb[0], kMark);
    // The residual is y - A b and is orthogonal to every column of A.
    for (int k = 1; k <= n; ++k) {
        cplx r = y[k - 1];
        for (int j = 1; j <= p; ++j) r -= a(k, j) * b[j - 1];
        EXPECT_NEAR(std::abs(rsd[k - 1] - r), 0.0, 1e-14) << k;
    }
    for (int j = 1; j <= p; ++j) {
        cplx s = 0.0;
        for (int k = 1; k <= n; ++k) s += std::conj(a(k, j)) * rsd[k - 1];
        EXPECT_NEAR(std::abs(s), 0.0, 1e-14) << j;
    }
    // X is given back as zqrdc left it.
    auto again = x;
    zeb::zqrsl(x.data(), ldx, n, p, qraux.data(), y.data(), qy.data(), qty.data(), b.data(), rsd.data(), xb.data(),
               11111, info);
    EXPECT_EQ(x, again);
    // Q y, Q^H y and X b: |Q^H y| = |y|, and X b + rsd = y.
    double ny = 0.0, nqty = 0.0, nqy = 0.0;
    for (int k = 0; k < n; ++k) {
        ny += std::norm(y[k]);
        nqty += std::norm(qty[k]);
        nqy += std::norm(qy[k]);
        EXPECT_NEAR(std::abs(xb[k] + rsd[k] - y[k]), 0.0, 1e-14);
    }
    EXPECT_NEAR(nqty, ny, 1e-13);
    EXPECT_NEAR(nqy, ny, 1e-13);
}

TEST(Zqrsl, ZeroDiagonalOfR) {
    // Second column zero: R(2, 2) = 0, reported when the solution is asked.
    constexpr int n = 4, p = 2;
    auto x = random_matrix(n, p, 8);
    std::fill(x.begin() + n, x.end(), cplx(0.0));
    std::vector<cplx> qraux(p), work(p), y(n, 1.0), qty(n), b(p), rsd(n);
    int32_t jpvt[p] = {}, info = -1;
    zeb::zqrdc(x.data(), n, n, p, qraux.data(), jpvt, work.data(), 0);
    EXPECT_EQ(qraux[1], cplx(0.0));
    zeb::zqrsl(x.data(), n, n, p, qraux.data(), y.data(), nullptr, qty.data(), b.data(), rsd.data(), nullptr, 110,
               info);
    EXPECT_EQ(info, 2);
}

TEST(Zqrsl, OneRow) {
    cplx x[] = {{0, 2}}, qraux[1], work[1];
    int32_t jpvt[1] = {0}, info = -1;
    zeb::zqrdc(x, 1, 1, 1, qraux, jpvt, work, 0);
    EXPECT_EQ(x[0], cplx(0, 2));  // a single row needs no transformation
    const cplx y[] = {{4, 0}};
    cplx qty[1], b[1], rsd[1] = {kMark};
    zeb::zqrsl(x, 1, 1, 1, qraux, y, nullptr, qty, b, rsd, nullptr, 110, info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(qty[0], y[0]);
    EXPECT_EQ(b[0], cplx(0, -2));
    EXPECT_EQ(rsd[0], cplx(0.0));
    x[0] = 0.0;
    zeb::zqrsl(x, 1, 1, 1, qraux, y, nullptr, qty, b, rsd, nullptr, 110, info);
    EXPECT_EQ(info, 1);
}

TEST(Zqrdc, ColumnPivotingGivesAPEqualsQR) {
    constexpr int n = 6, p = 4;
    auto x0 = random_matrix(n, p, 21);
    // Column norms in increasing order so that the free columns are all moved.
    for (int j = 0; j < p; ++j)
        for (int i = 0; i < n; ++i) x0[j * n + i] *= (j + 1);
    for (int32_t first : {0, 3}) {
        SCOPED_TRACE(testing::Message() << "column 3 initial: " << first);
        auto x = x0;
        std::vector<cplx> qraux(p), work(p);
        // Column 3 is either free or initial (moved to the front); column 2 is final (moved to the back).
        int32_t jpvt[p] = {0, -1, first == 3 ? 1 : 0, 0};
        zeb::zqrdc(x.data(), n, n, p, qraux.data(), jpvt, work.data(), 1);
        std::vector<int32_t> order(jpvt, jpvt + p);
        if (first == 3) {
            EXPECT_EQ(order, (std::vector<int32_t>{3, 4, 1, 2}));
        } else {
            EXPECT_EQ(order, (std::vector<int32_t>{4, 3, 1, 2}));  // free columns by decreasing norm
        }
        zeb::MatrixView<const cplx> r(x.data(), n), a(x0.data(), n);
        for (int j = 1; j <= p; ++j) {
            // Column j of R, through Q, is column JPVT(j) of A.
            std::vector<cplx> col(n, 0.0), qy(n);
            for (int i = 1; i <= j; ++i) col[i - 1] = r(i, j);
            int32_t info = -1;
            zeb::zqrsl(x.data(), n, n, p, qraux.data(), col.data(), qy.data(), nullptr, nullptr, nullptr, nullptr,
                       10000, info);
            for (int i = 1; i <= n; ++i) EXPECT_NEAR(std::abs(qy[i - 1] - a(i, jpvt[j - 1])), 0.0, 1e-13);
        }
    }
}

// Two systems [H; N] and [H; N2] that share their first rows H: H factored once (zqrdc), its triangle copied
// for the second system, and each system's last rows added to its triangle (zqrad). Each least-squares
// solution and residual must be those of a factorisation of the whole system: the first system's rows added
// in place must leave H's transformations whole below the diagonal for the second. Shapes with H square and
// tall, fewer and more added rows than columns, more columns than a block of transformations, and N2 = 0
// (the shared rows alone).
TEST(Zqrad, RowsAddedToASharedFactorSolveAsAFactorisationOfTheirOwn) {
    struct Shape {
        int h, nf, p;
        bool second_zero;
    };
    const Shape shapes[] = {{5, 3, 5, false},   {7, 4, 5, false}, {3, 8, 3, false},
                            {40, 9, 40, false}, {6, 2, 6, true},  {4, 1, 4, false}};
    unsigned seed = 100;
    for (const Shape& sh : shapes) {
        SCOPED_TRACE(testing::Message() << "H " << sh.h << " x " << sh.p << ", rows added " << sh.nf);
        const int rows = sh.h + sh.nf, p = sh.p;
        const auto a0 = random_matrix(rows, p, ++seed);
        auto n2 = random_matrix(sh.nf, p, ++seed);
        if (sh.second_zero) std::fill(n2.begin(), n2.end(), cplx(0.0));
        const auto y = random_matrix(rows, 1, ++seed);

        // The reference: each whole system factored and solved by itself.
        auto fresh = [&](const std::vector<cplx>& stacked, std::vector<cplx>& b, double& residual) {
            auto x = stacked;
            std::vector<cplx> qraux(p), qty(rows), rsd(rows);
            int32_t jpvt = 0, info = -1;
            b.assign(p, 0.0);
            zeb::zqrdc(x.data(), rows, rows, p, qraux.data(), &jpvt, nullptr, 0);
            zeb::zqrsl(x.data(), rows, rows, p, qraux.data(), y.data(), nullptr, qty.data(), b.data(), rsd.data(),
                       nullptr, 110, info);
            ASSERT_EQ(info, 0);
            residual = 0.0;
            for (const cplx& r : rsd) residual += std::norm(r);
            residual = std::sqrt(residual);
        };
        auto second = a0;
        for (int j = 0; j < p; ++j)
            for (int i = 0; i < sh.nf; ++i) second[j * rows + sh.h + i] = n2[j * sh.nf + i];
        std::vector<cplx> b1, b2;
        double r1 = 0.0, r2 = 0.0;
        fresh(a0, b1, r1);
        fresh(second, b2, r2);

        // The shared route.
        auto a = a0;
        std::vector<cplx> qraux(p), r(p * p, 0.0), v = n2;
        std::vector<cplx> t1(zeb::kQrRowsBlock * p, kMark), t2(zeb::kQrRowsBlock * p, kMark);
        int32_t jpvt = 0, info = -1;
        zeb::zqrdc(a.data(), rows, sh.h, p, qraux.data(), &jpvt, nullptr, 0);
        for (int j = 0; j < p; ++j)
            for (int i = 0; i <= j && i < sh.h; ++i) r[j * p + i] = a[j * rows + i];
        zeb::zqrad(r.data(), p, p, v.data(), sh.nf, sh.nf, t2.data());
        zeb::zqrad(a.data(), rows, p, a.data() + sh.h, rows, sh.nf, t1.data());
        auto qty = y;
        zeb::zqrsl(a.data(), rows, sh.h, p, qraux.data(), qty.data(), nullptr, qty.data(), nullptr, nullptr, nullptr,
                   1000, info);
        auto solve = [&](const cplx* rr, int ldr, const cplx* vv, int ldv, const std::vector<cplx>& t,
                         const std::vector<cplx>& ref, double ref_residual) {
            auto z = qty;
            int32_t inf = -1;
            zeb::zqrasl(rr, ldr, p, vv, ldv, sh.nf, t.data(), z.data(), z.data() + sh.h, 1, inf);
            EXPECT_EQ(inf, 0);
            double scale = 0.0;
            for (const cplx& c : ref) scale = std::max(scale, std::abs(c));
            for (int i = 0; i < p; ++i) EXPECT_NEAR(std::abs(z[i] - ref[i]), 0.0, 1e-12 * scale) << i;
            double residual = 0.0;
            for (int i = p; i < rows; ++i) residual += std::norm(z[i]);
            EXPECT_NEAR(std::sqrt(residual), ref_residual, 1e-12 * (1.0 + ref_residual));
        };
        solve(a.data(), rows, a.data() + sh.h, rows, t1, b1, r1);
        solve(r.data(), p, v.data(), sh.nf, t2, b2, r2);
    }
}

}  // namespace
