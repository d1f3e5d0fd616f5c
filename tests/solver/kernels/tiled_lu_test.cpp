// The tiled LU: LAPACK's factorisation (same pivots, factors to rounding, same INFO) whose bits do not
// depend on the threads that run it.
#include "solver/kernels/tiled_lu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstring>
#include <vector>

#include "solver/kernels/blas.h"
#include "tests/solver/kernels/random_matrix.h"

namespace {

using cplx = std::complex<double>;

struct Factors {
    std::vector<cplx> a;
    std::vector<int32_t> ipiv;
    int32_t info = 0;
};

Factors tiled(std::vector<cplx> a, int32_t n, int32_t threads, int32_t panel) {
    Factors f{std::move(a), std::vector<int32_t>(static_cast<std::size_t>(n)), 0};
    f.info = zeb::tiled_zgetrf(n, f.a.data(), n, f.ipiv.data(), threads, panel);
    return f;
}

Factors lapack(std::vector<cplx> a, int32_t n) {
    Factors f{std::move(a), std::vector<int32_t>(static_cast<std::size_t>(n)), 0};
    f.info = zeb::lapack::zgetrf(n, n, f.a.data(), n, f.ipiv.data());
    return f;
}

// Orders and panels: one panel, a last panel narrower than the others, panels of one column, the
// product's default.
struct Shape {
    int32_t n, panel;
};
const Shape kShapes[] = {{7, 16}, {70, 16}, {33, 1}, {300, zeb::kLuPanel}};

TEST(TiledLu, SameBitsOnOneTwoThreeAndEightThreads) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(testing::Message() << "n " << s.n << " panel " << s.panel);
        const std::vector<cplx> a = zebtest::random_matrix(s.n, s.n, 5);
        const Factors one = tiled(a, s.n, 1, s.panel);
        for (int32_t threads : {2, 3, 8}) {
            const Factors f = tiled(a, s.n, threads, s.panel);
            EXPECT_EQ(std::memcmp(f.a.data(), one.a.data(), f.a.size() * sizeof(cplx)), 0) << threads << " threads";
            EXPECT_EQ(f.ipiv, one.ipiv) << threads << " threads";
        }
    }
}

TEST(TiledLu, GivesLapacksPivotsAndFactors) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(testing::Message() << "n " << s.n << " panel " << s.panel);
        const std::vector<cplx> a = zebtest::random_matrix(s.n, s.n, 9);
        const Factors ours = tiled(a, s.n, 3, s.panel), theirs = lapack(a, s.n);
        EXPECT_EQ(ours.info, 0);
        EXPECT_EQ(ours.ipiv, theirs.ipiv);
        double most = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(ours.a[i] - theirs.a[i]));
        EXPECT_LT(most, 1e-11);
    }
}

TEST(TiledLu, ReportsTheFirstZeroPivotAsLapackDoes) {
    // Zero columns 4 and 13 (they stay zero through the elimination): U(4, 4) is the first zero pivot, in
    // the first panel of 8 columns, U(13, 13) another in the second.
    constexpr int32_t n = 20;
    std::vector<cplx> a = zebtest::random_matrix(n, n, 3);
    for (int32_t j : {4, 13}) std::fill_n(a.begin() + (j - 1) * n, n, cplx(0.0));
    const Factors ours = tiled(a, n, 2, 8), theirs = lapack(a, n);
    EXPECT_EQ(theirs.info, 4);
    EXPECT_EQ(ours.info, theirs.info);
}

}  // namespace
