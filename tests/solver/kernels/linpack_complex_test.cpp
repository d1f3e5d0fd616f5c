// Complex LINPACK routines and zgesll on small fixtures: solutions of A x = b and A^H x = b against known
// ones, the condition estimate of the identity, of a singular and of a zero matrix, the determinant in its
// power-of-ten form, the inverse, and zgesll equal, bit for bit, to zgesl applied column by column.
#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "solver/kernels/blas.h"
#include "solver/kernels/linpack.h"
#include "solver/kernels/matrix_view.h"
#include "tests/solver/kernels/random_matrix.h"

namespace {

using zebtest::random_matrix;
using cplx = std::complex<double>;

// A 3 x 3 complex matrix, stored with leading dimension 3.
std::vector<cplx> fixture() { return {{1, 1}, {0, 0}, {0, 1}, {2, 0}, {3, -1}, {0, 0}, {0, 0}, {1, 0}, {2, 2}}; }

cplx det3(const std::vector<cplx>& v) {
    zeb::MatrixView<const cplx> a(v.data(), 3);
    return a(1, 1) * (a(2, 2) * a(3, 3) - a(2, 3) * a(3, 2)) - a(1, 2) * (a(2, 1) * a(3, 3) - a(2, 3) * a(3, 1)) +
           a(1, 3) * (a(2, 1) * a(3, 2) - a(2, 2) * a(3, 1));
}

TEST(BlasBinding, ComplexResultsComeBackByValue) {
    // zdotc conjugates its first vector: conj(1+2i)(3+4i) + conj(i)(2) = 11 - 2i - 2i.
    const cplx x[] = {{1, 2}, {0, 1}}, y[] = {{3, 4}, {2, 0}};
    EXPECT_EQ(zeb::blas::zdotc(2, x, 1, y, 1), cplx(11, 0) + cplx(0, -2) + cplx(0, -2));
    EXPECT_EQ(zeb::blas::zdotu(2, x, 1, y, 1), cplx(-5, 10) + cplx(0, 2));
}

TEST(Zgeco, SolvesBothSystemsOfTheFixture) {
    const auto original = fixture();
    const cplx x[] = {{1, 0}, {0, 1}, {1, -1}};
    zeb::MatrixView<const cplx> m(original.data(), 3);
    cplx b[3], c[3];
    for (int i = 1; i <= 3; ++i) {
        b[i - 1] = 0.0;
        c[i - 1] = 0.0;
        for (int j = 1; j <= 3; ++j) {
            b[i - 1] += m(i, j) * x[j - 1];
            c[i - 1] += std::conj(m(j, i)) * x[j - 1];  // A^H x
        }
    }
    auto a = original;
    int32_t ipvt[3];
    double rcond = -1.0;
    cplx z[3];
    zeb::zgeco(a.data(), 3, 3, ipvt, rcond, z);
    EXPECT_GT(rcond, 0.05);
    EXPECT_LE(rcond, 1.0);
    zeb::zgesl(a.data(), 3, 3, ipvt, b, 0);
    zeb::zgesl(a.data(), 3, 3, ipvt, c, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(std::abs(b[i] - x[i]), 0.0, 1e-14) << i;
        EXPECT_NEAR(std::abs(c[i] - x[i]), 0.0, 1e-14) << i;
    }
}

TEST(Zgeco, ConditionOfIdentitySingularAndZero) {
    std::vector<cplx> id(16, 0.0);
    for (int i = 0; i < 4; ++i) id[i * 4 + i] = 1.0;
    int32_t ipvt[4];
    double rcond = -1.0;
    cplx z[4];
    zeb::zgeco(id.data(), 4, 4, ipvt, rcond, z);
    EXPECT_DOUBLE_EQ(rcond, 1.0);

    // Third column the sum of the first two.
    std::vector<cplx> s = {{1, 0}, {2, 1}, {0, 1}, {0, 2}, {1, 0}, {3, 0}, {1, 2}, {3, 1}, {3, 1}};
    zeb::zgeco(s.data(), 3, 3, ipvt, rcond, z);
    EXPECT_EQ(1.0 + rcond, 1.0);  // singular to working precision

    std::vector<cplx> zero(4, 0.0);
    zeb::zgeco(zero.data(), 2, 2, ipvt, rcond, z);
    EXPECT_EQ(rcond, 0.0);
}

TEST(Zgeco, EstimateOfAnIllConditionedMatrix) {
    // diag(1, 1e-8i): the 1-norm condition number is 1e8; the estimate of norm(inverse(A)) never exceeds
    // the true norm, so RCOND is at least 1e-8, and here within a few parts in 1e8 of it.
    cplx a[] = {{1, 0}, {0, 0}, {0, 0}, {0, 1e-8}};
    int32_t ipvt[2];
    double rcond = -1.0;
    cplx z[2];
    zeb::zgeco(a, 2, 2, ipvt, rcond, z);
    EXPECT_GE(rcond, 1e-8);
    EXPECT_LT(rcond, 1.0000001e-8);
}

TEST(Zgefa, ReportsAZeroPivot) {
    // Exact zero after elimination needs exact arithmetic: a rank-one matrix of small integers.
    std::vector<cplx> r = {{1, 0}, {2, 0}, {2, 0}, {4, 0}};
    int32_t ipvt[2], info = -1;
    zeb::zgefa(r.data(), 2, 2, ipvt, info);
    EXPECT_EQ(info, 2);
    std::vector<cplx> one = {{0, 3}};
    zeb::zgefa(one.data(), 1, 1, ipvt, info);
    EXPECT_EQ(info, 0);
}

TEST(Zgedi, DeterminantAndInverse) {
    const auto original = fixture();
    auto a = original;
    int32_t ipvt[3], info = -1;
    zeb::zgefa(a.data(), 3, 3, ipvt, info);
    ASSERT_EQ(info, 0);
    cplx det[2], work[3];
    zeb::zgedi(a.data(), 3, 3, ipvt, det, work, 11);
    const cplx expected = det3(original);
    EXPECT_GE(std::abs(det[0].real()) + std::abs(det[0].imag()), 1.0);
    EXPECT_LT(std::abs(det[0].real()) + std::abs(det[0].imag()), 10.0);
    EXPECT_EQ(det[1].imag(), 0.0);
    EXPECT_NEAR(std::abs(det[0] * std::pow(10.0, det[1].real()) - expected), 0.0, 1e-13);
    zeb::MatrixView<const cplx> inv(a.data(), 3), m(original.data(), 3);
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            cplx s = 0.0;
            for (int k = 1; k <= 3; ++k) s += inv(i, k) * m(k, j);
            EXPECT_NEAR(std::abs(s - (i == j ? 1.0 : 0.0)), 0.0, 1e-14) << i << "," << j;
        }
    }
}

TEST(Zgedi, DeterminantPowerOfTen) {
    // diag(300i, 0.5 + 0.5i): determinant -150 + 150i, mantissa -1.5 + 1.5i (|Re| + |Im| = 3), power 2.
    cplx a[] = {{0, 300}, {0, 0}, {0, 0}, {0.5, 0.5}};
    int32_t ipvt[2], info = -1;
    zeb::zgefa(a, 2, 2, ipvt, info);
    cplx det[2], work[2];
    zeb::zgedi(a, 2, 2, ipvt, det, work, 10);
    EXPECT_NEAR(det[0].real(), -1.5, 1e-15);
    EXPECT_NEAR(det[0].imag(), 1.5, 1e-15);
    EXPECT_EQ(det[1], cplx(2.0, 0.0));
}

TEST(Zgesll, EqualsZgeslColumnByColumn) {
    constexpr int n = 7, lda = 9, nrhs = 4, ldb = 8;
    auto a = random_matrix(lda, n, 11);
    int32_t ipvt[n];
    double rcond = 0.0;
    cplx z[n];
    zeb::zgeco(a.data(), lda, n, ipvt, rcond, z);
    bool exchanged = false;
    for (int k = 0; k < n; ++k) exchanged = exchanged || ipvt[k] != k + 1;
    ASSERT_TRUE(exchanged);  // the fixture exercises the row exchanges
    for (int job : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "job " << job);
        const auto b0 = random_matrix(ldb, nrhs, 5 + job);
        auto all = b0;
        zeb::zgesll(a.data(), lda, n, ipvt, all.data(), nrhs, ldb, job);
        for (int j = 0; j < nrhs; ++j) {
            std::vector<cplx> col(b0.begin() + j * ldb, b0.begin() + j * ldb + n);
            zeb::zgesl(a.data(), lda, n, ipvt, col.data(), job);
            for (int i = 0; i < n; ++i) EXPECT_EQ(all[j * ldb + i], col[i]) << i << "," << j;
            for (int i = n; i < ldb; ++i) EXPECT_EQ(all[j * ldb + i], b0[j * ldb + i]);  // rows beyond N
        }
    }
}

TEST(Zgesll, OneRowAndNoColumns) {
    cplx a[] = {{0, 2}};
    int32_t ipvt[] = {1};
    cplx b[] = {{4, 0}, {0, 2}, {9, 9}};
    zeb::zgesll(a, 1, 1, ipvt, b, 2, 1, 0);
    EXPECT_EQ(b[0], cplx(0, -2));
    EXPECT_EQ(b[1], cplx(1, 0));
    b[0] = {4, 0};
    b[1] = {0, 2};
    zeb::zgesll(a, 1, 1, ipvt, b, 2, 1, 1);  // divided by conj(2i) = -2i
    EXPECT_EQ(b[0], cplx(0, 2));
    EXPECT_EQ(b[1], cplx(-1, 0));
    zeb::zgesll(a, 1, 1, ipvt, b, 0, 1, 0);
    EXPECT_EQ(b[0], cplx(0, 2));
    EXPECT_EQ(b[2], cplx(9, 9));
}

}  // namespace
