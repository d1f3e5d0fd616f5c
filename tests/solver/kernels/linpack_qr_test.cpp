// Complex QR: least squares of an over-determined system against the normal equations, the residual,
// the JOB digits, the one-row case, a zero column of R, and column pivoting reproducing A P = Q R.
#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace
