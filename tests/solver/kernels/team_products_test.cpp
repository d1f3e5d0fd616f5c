// Products and triangular solutions in fixed pieces on a team: the product of one BLAS call to rounding,
// and the same bits whatever the team's size.
#include "solver/kernels/team_products.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstring>
#include <vector>

#include "solver/kernels/blas.h"
#include "tests/solver/kernels/random_matrix.h"

namespace {

using cplx = std::complex<double>;

// Compares the raw bytes, so it also tells apart values that compare equal, such as 0.0 and -0.0;
// vectors of different sizes never match.
bool same_bits(const std::vector<cplx>& a, const std::vector<cplx>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(cplx)) == 0;
}

// Largest modulus of the elementwise difference, 0 for empty vectors; it reads b at every index of
// a, so b must be at least as long.
double largest_difference(const std::vector<cplx>& a, const std::vector<cplx>& b) {
    double most = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(a[i] - b[i]));
    return most;
}

// Shapes: within one piece, a last piece narrower than the others in both directions, a single column,
// the transposed operands of the skyline's products, a block of the out-of-core stores.
struct ProductShape {
    // BLAS operation codes: 'N' uses the operand as stored, 'T' transposed, 'C' conjugate
    // transposed.
    char transa, transb;
    int32_t m, n, k;
};
const ProductShape kProducts[] = {
    {'N', 'N', 40, 20, 30},    {'N', 'N', 130, 70, 50}, {'N', 'N', 97, 1, 64},
    {'T', 'N', 128, 128, 300}, {'C', 'T', 65, 33, 17},  {'N', 'N', 256, 256, 256},
};

TEST(TeamProducts, ZgemmInPiecesIsOneCallsProductWithTheSameBitsOnAnyTeam) {
    for (const ProductShape& s : kProducts) {
        SCOPED_TRACE(testing::Message() << s.transa << s.transb << " " << s.m << "x" << s.n << "x" << s.k);
        const bool a_normal = s.transa == 'N', b_normal = s.transb == 'N';
        // Each leading dimension is padded past the stored rows, so a kernel that ignores it reads
        // the wrong cells; for example 'T' with m = 128 and k = 300 stores A as 300 rows plus 3 of
        // padding, lda = 303.
        const int32_t lda = (a_normal ? s.m : s.k) + 3, ldb = (b_normal ? s.k : s.n) + 2, ldc = s.m + 5;
        const std::vector<cplx> a = zebtest::random_matrix(lda, a_normal ? s.k : s.m, 3);
        const std::vector<cplx> b = zebtest::random_matrix(ldb, b_normal ? s.n : s.k, 4);
        const std::vector<cplx> c0 = zebtest::random_matrix(ldc, s.n, 5);
        // With beta 1 the product is added onto c0, so a piece of C that is skipped or added twice
        // shows in the difference.
        const cplx alpha(-1.0, 0.25), beta(1.0, 0.0);
        std::vector<cplx> whole = c0;
        zeb::blas::zgemm(s.transa, s.transb, s.m, s.n, s.k, alpha, a.data(), lda, b.data(), ldb, beta, whole.data(),
                         ldc);
        // The result of the first team size tried, which each later team size must reproduce bit
        // for bit.
        std::vector<cplx> first;
        for (int32_t threads : {1, 2, 3, 8}) {
            std::vector<cplx> c = c0;
            {
                // The team lives only in this block, so it is destroyed before the result is
                // checked.
                const zeb::Team team(threads);
                zeb::team_zgemm(team, s.transa, s.transb, s.m, s.n, s.k, alpha, a.data(), lda, b.data(), ldb, beta,
                                c.data(), ldc);
            }
            // The bound grows with k, the length of each inner sum: k = 300 allows 3e-10.
            EXPECT_LT(largest_difference(c, whole), 1e-12 * s.k) << threads << " threads";
            if (first.empty())
                first = c;
            else
                EXPECT_TRUE(same_bits(c, first)) << threads << " threads";
        }
    }
}

TEST(TeamProducts, TriangularSolutionInColumnPiecesSolvesWithTheSameBitsOnAnyTeam) {
    constexpr int32_t m = 90, n = 75, ld = 96;
    std::vector<cplx> a = zebtest::random_matrix(ld, m, 6);
    for (int32_t i = 0; i < m; ++i) a[i + static_cast<std::size_t>(i) * ld] += 8.0;  // well conditioned
    const std::vector<cplx> b0 = zebtest::random_matrix(ld, n, 7);
    // A copy of A with everything below the diagonal zeroed, padding rows included, so that the
    // zgemm below multiplies by the upper triangle alone.
    std::vector<cplx> upper = a;
    for (int32_t j = 0; j < m; ++j)
        for (int32_t i = j + 1; i < ld; ++i) upper[i + static_cast<std::size_t>(j) * ld] = 0.0;
    for (const char trans : {'N', 'T'}) {
        SCOPED_TRACE(trans);
        std::vector<cplx> first;
        for (int32_t threads : {1, 2, 8}) {
            std::vector<cplx> x = b0;
            {
                const zeb::Team team(threads);
                // Upper, non-unit diagonal, alpha 1: x is overwritten by the solution of op(U) x =
                // b0.
                zeb::team_ztrsm_left(team, 'U', trans, 'N', m, n, 1.0, a.data(), ld, x.data(), ld);
            }
            // b - op(U) x, U the upper triangle of A.
            std::vector<cplx> r = b0;
            zeb::blas::zgemm(trans, 'N', m, n, m, -1.0, upper.data(), ld, x.data(), ld, 1.0, r.data(), ld);
            double most = 0.0;
            // Only the m by n block is checked; the padding rows of r are left as copied from b0.
            for (int32_t j = 0; j < n; ++j)
                for (int32_t i = 0; i < m; ++i)
                    most = std::max(most, std::abs(r[i + static_cast<std::size_t>(j) * ld]));
            EXPECT_LT(most, 1e-12) << threads << " threads";
            if (first.empty())
                first = x;
            else
                EXPECT_TRUE(same_bits(x, first)) << threads << " threads";
        }
    }
}

}  // namespace
