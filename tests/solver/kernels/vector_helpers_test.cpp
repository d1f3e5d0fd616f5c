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

TEST(Dnull, ClearsExactlyTheMatrix) {
    std::vector<double> a(8, 7.0);
    zeb::dnull(a.data(), 2, 3);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(a[i], 0.0);
    EXPECT_EQ(a[6], 7.0);
    std::vector<double> b(2, 7.0);
    zeb::dnull(b.data(), 0, 5);
    zeb::dnull(b.data(), -1, 2);
    EXPECT_EQ(b[0], 7.0);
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

TEST(Cmtmul, PlainProduct) {
    // One by one: a complex product.
    const cplx a1[] = {{1, 2}}, b1[] = {{3, -1}};
    cplx c1[1];
    zeb::cmtmul(c1, a1, b1, 1, 1, 1, 1);
    EXPECT_EQ(c1[0], cplx(5, 5));
    // K = 0 stores zeros.
    c1[0] = {9, 9};
    zeb::cmtmul(c1, a1, b1, 1, 0, 1, 1);
    EXPECT_EQ(c1[0], cplx(0, 0));
    // 2 x 3 times 3 x 2, shared leading dimension 3, neither transposed nor conjugated.
    const cplx a[] = {{1, 0}, {0, 1}, {0, 0}, {2, 0}, {1, 1}, {0, 0}, {0, -1}, {3, 0}, {0, 0}};
    const cplx b[] = {{1, 0}, {1, 0}, {0, 1}, {0, 2}, {1, 0}, {2, 0}};
    cplx c[6];
    for (auto& v : c) v = {7, 7};
    zeb::cmtmul(c, a, b, 2, 3, 2, 3);
    EXPECT_EQ(c[0], cplx(1, 0) + cplx(2, 0) + cplx(1, 0));  // 1*1 + 2*1 + (-i)(i)
    EXPECT_EQ(c[1], cplx(0, 1) + cplx(1, 1) + cplx(0, 3));
    EXPECT_EQ(c[2], cplx(7, 7));  // row 3 of the leading dimension is left alone
    EXPECT_EQ(c[3], cplx(0, 2) + cplx(2, 0) + cplx(0, -2));
    EXPECT_EQ(c[4], cplx(-2, 0) + cplx(1, 1) + cplx(6, 0));
}

TEST(Actbc, DistinctBlockCounts) {
    const int32_t len[] = {300, 512, 256, 513};
    int32_t ndist = 0, distv[4] = {}, map[4] = {}, nb[4] = {};
    zeb::actbc(4, len, ndist, distv, map, nb, 256);
    EXPECT_EQ(std::vector<int32_t>(nb, nb + 4), (std::vector<int32_t>{2, 2, 1, 3}));
    EXPECT_EQ(ndist, 3);
    EXPECT_EQ(std::vector<int32_t>(distv, distv + 3), (std::vector<int32_t>{2, 1, 3}));
    EXPECT_EQ(std::vector<int32_t>(map, map + 4), (std::vector<int32_t>{1, 1, 2, 3}));
}

TEST(Actbc, RepeatsMapToTheirFirstAppearance) {
    const int32_t len[] = {5, 10, 4, 11, 1};
    int32_t ndist = 0, distv[5] = {}, map[5] = {}, nb[5] = {};
    zeb::actbc(5, len, ndist, distv, map, nb, 5);
    EXPECT_EQ(std::vector<int32_t>(nb, nb + 5), (std::vector<int32_t>{1, 2, 1, 3, 1}));
    EXPECT_EQ(ndist, 3);
    EXPECT_EQ(std::vector<int32_t>(map, map + 5), (std::vector<int32_t>{1, 2, 1, 3, 1}));
}

}  // namespace
