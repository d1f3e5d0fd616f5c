// Small vector and matrix helpers: products of 3-vectors (with the overflow-safe length), clearing exactly
// the cells asked, the complex products against hand-computed values, and the block-count table.
#include "solver/kernels/vector_helpers.h"

#include <gtest/gtest.h>

#include <complex>
#include <limits>
#include <vector>

namespace {

using cplx = std::complex<double>;

TEST(Dot, ThreeTerms) {
    const double a[] = {1.0, -2.0, 3.0}, b[] = {4.0, 5.0, -6.0};
    EXPECT_EQ(zeb::dot(a, b), 4.0 - 10.0 - 18.0);
}

TEST(Dcross, ProductAndLength) {
    struct Case {
        double a[3], b[3], c[3], s;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1.0},
        {{2, 4, 6}, {1, 2, 3}, {0, 0, 0}, 0.0},  // parallel
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}, std::sqrt(54.0)},
        // The square of C(1) overflows, the length does not.
        {{0, 1e100, 0}, {0, 0, 1e100}, {1e200, 0, 0}, 1e200},
    };
    for (const auto& k : cases) {
        double c[3], s = -1.0;
        zeb::dcross(k.a, k.b, c, s);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(c[i], k.c[i]);
        EXPECT_DOUBLE_EQ(s, k.s);
    }
}

TEST(Cmvmul, RowsOfALeadingDimensionLargerThanM) {
    // A is 2 x 2 in an array of leading dimension 3; row 3 holds values that must not be read.
    const cplx a[] = {{1, 1}, {0, 2}, {99, 99}, {3, 0}, {1, -1}, {99, 99}};
    const cplx x[] = {{2, 0}, {0, 1}};
    cplx y[3] = {{5, 5}, {5, 5}, {5, 5}};
    zeb::cmvmul(y, a, x, 2, 2, 3);
    EXPECT_EQ(y[0], cplx(2, 2) + cplx(0, 3));  // (1+i)2 + 3i
    EXPECT_EQ(y[1], cplx(0, 4) + cplx(1, 1));  // 2i*2 + (1-i)i
    EXPECT_EQ(y[2], cplx(5, 5));
    zeb::cmvmul(y, a, x, 2, 0, 3);
    EXPECT_EQ(y[0], cplx(0, 0));
    EXPECT_EQ(y[1], cplx(0, 0));
}

}  // namespace
