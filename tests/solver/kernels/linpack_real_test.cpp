// Real LINPACK routines on small fixtures: solutions of A x = b and A^T x = b against known ones, the
// determinant in its mantissa and power-of-ten form, the inverse, and the report of a zero pivot.
#include <gtest/gtest.h>

#include <vector>

#include "solver/kernels/linpack.h"
#include "solver/kernels/matrix_view.h"

namespace {

// A = [2 1 1; 4 -6 0; -2 7 2], det(A) = -16, column-major in an array of leading dimension 4 (row 4 unused).
std::vector<double> fixture() { return {2, 4, -2, 99, 1, -6, 7, 99, 1, 0, 2, 99}; }

TEST(Dgefa, SolvesBothSystems) {
    auto a = fixture();
    int32_t ipvt[3], info = -1;
    zeb::dgefa(a.data(), 4, 3, ipvt, info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(ipvt[0], 2);  // the largest of 2, 4, -2
    EXPECT_EQ(ipvt[2], 3);
    EXPECT_EQ(a[3], 99.0);  // outside the matrix

    // A x = b with x = (1, 2, 3).
    double b[] = {7, -8, 18};
    zeb::dgesl(a.data(), 4, 3, ipvt, b, 0);
    EXPECT_NEAR(b[0], 1.0, 1e-14);
    EXPECT_NEAR(b[1], 2.0, 1e-14);
    EXPECT_NEAR(b[2], 3.0, 1e-14);

    // A^T x = c with x = (1, 2, 3): A^T x = (2+8-6, 1-12+21, 1+0+6).
    double c[] = {4, 10, 7};
    zeb::dgesl(a.data(), 4, 3, ipvt, c, 1);
    EXPECT_NEAR(c[0], 1.0, 1e-14);
    EXPECT_NEAR(c[1], 2.0, 1e-14);
    EXPECT_NEAR(c[2], 3.0, 1e-14);
}

TEST(Dgedi, DeterminantAndInverse) {
    const auto original = fixture();
    auto a = original;
    int32_t ipvt[3], info = -1;
    zeb::dgefa(a.data(), 4, 3, ipvt, info);
    double det[2], work[3];

    auto factors = a;
    zeb::dgedi(factors.data(), 4, 3, ipvt, det, work, 10);  // determinant only: A untouched
    EXPECT_NEAR(det[0], -1.6, 1e-14);
    EXPECT_EQ(det[1], 1.0);
    EXPECT_EQ(factors, a);

    zeb::dgedi(a.data(), 4, 3, ipvt, det, work, 11);
    EXPECT_NEAR(det[0], -1.6, 1e-14);
    zeb::MatrixView<const double> inv(a.data(), 4), m(original.data(), 4);
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            double s = 0.0;
            for (int k = 1; k <= 3; ++k) s += inv(i, k) * m(k, j);
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-14) << i << "," << j;
        }
    }
}

TEST(Dgedi, DeterminantScalesBothWays) {
    // diag(0.002, 0.5) has determinant 1.0e-3; diag(400, 300) has 1.2e5.
    struct Case {
        double d1, d2, mantissa, power;
    };
    for (const Case c : {Case{0.002, 0.5, 1.0, -3.0}, Case{400, 300, 1.2, 5.0}, Case{-1, 1, -1.0, 0.0}}) {
        double a[] = {c.d1, 0, 0, c.d2};
        int32_t ipvt[2], info = -1;
        zeb::dgefa(a, 2, 2, ipvt, info);
        double det[2], work[2];
        zeb::dgedi(a, 2, 2, ipvt, det, work, 10);
        EXPECT_NEAR(det[0], c.mantissa, 1e-14);
        EXPECT_EQ(det[1], c.power);
    }
}

TEST(Dgefa, ReportsTheLastZeroPivot) {
    // Second column twice the first: elimination leaves U(2, 2) = 0 and then U(3, 3) nonzero.
    double a[] = {1, 2, 3, 2, 4, 6, 0, 1, 5};
    int32_t ipvt[3], info = -1;
    zeb::dgefa(a, 3, 3, ipvt, info);
    EXPECT_EQ(info, 2);
    double det[2], work[3];
    zeb::dgedi(a, 3, 3, ipvt, det, work, 10);
    EXPECT_EQ(det[0], 0.0);

    double z[] = {0, 0, 0, 0};
    zeb::dgefa(z, 2, 2, ipvt, info);
    EXPECT_EQ(info, 2);
}

TEST(Dgefa, OneByOne) {
    double a[] = {4.0}, b[] = {2.0};
    int32_t ipvt[1], info = -1;
    zeb::dgefa(a, 1, 1, ipvt, info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(ipvt[0], 1);
    zeb::dgesl(a, 1, 1, ipvt, b, 0);
    EXPECT_EQ(b[0], 0.5);
}

}  // namespace
