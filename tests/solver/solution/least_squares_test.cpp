// The least-squares solution of an over-determined system (solcn) on systems whose rows are all weighted
// alike (no null-field origin): a random full-rank tall system against the solution of its normal
// equations, a square system, whose residual is exactly zero, a system whose mean residual is known, a
// right-hand side that is not a number, and a row whose weight cannot be formed; and the amplification of the
// rows' errors that judges a meridian's nodal null field, against R^-1 formed exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/named_arrays.h"
#include "solver/solution/solution.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/solution/solution_fixture.h"
#include "tests/support/listing.h"

using namespace zeb;
using zebtest::cd;

namespace {

class LeastSquares : public zebtest::SolutionTest {
protected:
    // N rows, M unknowns, one prescribed-displacement load case: A (column-major) and b random.
    void make(int32_t n, int32_t m, unsigned seed) {
        std::mt19937 gen(seed);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        a_.assign(static_cast<std::size_t>(n) * m, cd{});
        for (cd& v : a_) v = cd(u(gen), u(gen));
        b_.assign(static_cast<std::size_t>(n), cd{});
        for (cd& v : b_) v = cd(u(gen), u(gen));
        zebct3.formulation = kNullField;
        // Random rows are no body's: no geometry, so that the residual limits of a body's nodal pressures (a
        // three-dimensional body's or a meridian's) and of a Fourier series (a large residual refused) do not apply.
        zebct3.geometry = 0;
        zebct3.pressure_form = kQuadratic;
        zebct3.n = m;
        zebct3.rows = n;
        zebct3.unknowns = m;
        zebct3.nf_rows = 0;
        zebct3.coupled_rows = 0;
        cnuct3.norigins = 0;
        zebct3.load_cases = 1;
        zebct3.load_kind(1) = 2;
        getsvm(matri1, int64_t{n} * m, 16);
        std::copy(a_.begin(), a_.end(), matri1.ptr);
        getsvm(matri9.b, n, 16);
        matri9.ld = n;
        std::copy(b_.begin(), b_.end(), matri9.b.ptr);
    }

    // The solution of A^H A x = A^H b by Gaussian elimination with partial pivoting.
    std::vector<cd> normal_equations(int32_t n, int32_t m) const {
        std::vector<cd> g(static_cast<std::size_t>(m) * m), r(static_cast<std::size_t>(m));
        for (int32_t i = 0; i < m; ++i) {
            for (int32_t j = 0; j < m; ++j)
                for (int32_t k = 0; k < n; ++k) g[i * m + j] += std::conj(a_[i * n + k]) * a_[j * n + k];
            for (int32_t k = 0; k < n; ++k) r[i] += std::conj(a_[i * n + k]) * b_[k];
        }
        for (int32_t c = 0; c < m; ++c) {
            int32_t p = c;
            for (int32_t i = c + 1; i < m; ++i)
                if (std::abs(g[i * m + c]) > std::abs(g[p * m + c])) p = i;
            for (int32_t j = 0; j < m; ++j) std::swap(g[c * m + j], g[p * m + j]);
            std::swap(r[c], r[p]);
            for (int32_t i = c + 1; i < m; ++i) {
                const cd f = g[i * m + c] / g[c * m + c];
                for (int32_t j = c; j < m; ++j) g[i * m + j] -= f * g[c * m + j];
                r[i] -= f * r[c];
            }
        }
        std::vector<cd> x(static_cast<std::size_t>(m));
        for (int32_t i = m - 1; i >= 0; --i) {
            cd s = r[i];
            for (int32_t j = i + 1; j < m; ++j) s -= g[i * m + j] * x[j];
            x[i] = s / g[i * m + i];
        }
        return x;
    }

    // The residual figure printed for load case 1.
    double printed_residual() const { return zebtest::number_after(listing(), "mean least-squares residual"); }

    std::vector<cd> a_, b_;
};

TEST_F(LeastSquares, TallSystemMatchesTheNormalEquations) {
    const int32_t n = 40, m = 15;
    make(n, m, 11u);
    const std::vector<cd> x = normal_equations(n, m);
    solcn();
    double diff = 0.0, scale = 0.0;
    for (int32_t i = 1; i <= m; ++i) {
        diff = std::max(diff, std::abs(b(i, 1) - x[static_cast<std::size_t>(i - 1)]));
        scale = std::max(scale, std::abs(x[static_cast<std::size_t>(i - 1)]));
    }
    EXPECT_LT(diff / scale, 1e-10);
    EXPECT_GT(printed_residual(), 0.0);
}

TEST_F(LeastSquares, SquareSystemHasAResidualOfZero) {
    const int32_t n = 12;
    make(n, n, 5u);
    solcn();
    // The solution solves the system.
    double worst = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        cd s = -b_[static_cast<std::size_t>(i)];
        for (int32_t j = 0; j < n; ++j) s += a_[static_cast<std::size_t>(j) * n + i] * b(j + 1, 1);
        worst = std::max(worst, std::abs(s));
    }
    EXPECT_LT(worst, 1e-12);
    EXPECT_EQ(printed_residual(), 0.0) << zebtest::line_with(listing(), "mean least-squares residual");
}

// A meridian's nodal pressures are judged by their residual: rows that no pressure meets (random ones, a
// relative residual near 0.8) stop the run with SOLCN 10, under the null field and the coupled rows alike.
TEST_F(LeastSquares, AMeridiansNodalPressuresThatTheRowsDoNotHoldStopTheRun) {
    make(40, 15, 5u);  // once: each run is in a child, which leaves the rows as they are here
    for (const int32_t formulation : {kNullField, kCoupling}) {
        zebct3.geometry = kGeometryAxi;
        zebct3.formulation = formulation;
        EXPECT_EXIT(solcn(), ::testing::ExitedWithCode(3), "") << formulation;
        EXPECT_NE(listing().find("do not hold the solved nodal"), std::string::npos) << listing();
    }
}

// The mean residual is that of every row, not of the first M: three equations x = 1, 2, 3 in one unknown
// give x = 2 and the residuals -1, 0, 1, whose root-mean-square is sqrt(2/3) (the first row alone said 1).
TEST_F(LeastSquares, MeanResidualAveragesEveryRow) {
    make(3, 1, 1u);
    a_ = {1.0, 1.0, 1.0};
    b_ = {1.0, 2.0, 3.0};
    std::copy(a_.begin(), a_.end(), matri1.ptr);
    std::copy(b_.begin(), b_.end(), matri9.b.ptr);
    solcn();
    EXPECT_NEAR(b(1, 1).real(), 2.0, 1e-14);
    EXPECT_NEAR(printed_residual(), std::sqrt(2.0 / 3.0), 1e-4) << zebtest::line_with(listing(), "mean least");
}

// A right-hand side that holds a term that is not a number makes every figure of its fit one, which every
// comparison would pass: the fit is refused whatever the geometry.
TEST_F(LeastSquares, AFitThatIsNotANumberStopsTheRun) {
    make(40, 15, 11u);
    matri9.b.ptr[7] = cd(std::nan(""), 0.0);
    EXPECT_EXIT(solcn(), ::testing::ExitedWithCode(3), "");
    EXPECT_NE(listing().find("the least-squares solution is not a finite number"), std::string::npos) << listing();
    EXPECT_NE(terminal().find("the least-squares solution is not a finite number"), std::string::npos);
}

// A null-field row whose weight cannot be formed (the size of its wave function overflows: degree 80 at
// k R = 1e-6) keeps the weight 1 as assembled, and the listing says so.
TEST_F(LeastSquares, ARowLeftUnweightedIsSaidOnTheListing) {
    const int32_t n = 40, m = 15;
    make(n, m, 3u);
    zebct3.nf_rows = n;
    cnuct3.norigins = 1;
    for (int32_t l = 1; l <= n; ++l) {
        cnuct3.ideg(l) = l == 1 ? 80 : 1;
        cnuct3.iord(l) = 0;
    }
    for (int32_t c = 1; c <= 3; ++c) cnuct2.orig(c, 1) = 0.0f;
    for (int32_t i = 1; i <= m; ++i) {
        xyzpt1.xyz(1, i) = 1.0f;
        xyzpt1.xyz(2, i) = xyzpt1.xyz(3, i) = 0.0f;
    }
    zebct2.k = 1.0e-6;
    solcn();
    EXPECT_NE(listing().find(" Warning: 1 null-field rows of origin 1 keep the weight 1"), std::string::npos)
        << listing();
    EXPECT_NE(listing().find("is not a finite number"), std::string::npos);
}

// The amplification of the rows' errors against the longest row of R^-1, formed exactly, times the longest
// column of R: a column seen little (a small diagonal), a dependent pair of columns, a well-conditioned
// factor, and the same factors scaled (the figure does not depend on the system's scale).
TEST(ErrorAmplification, MatchesTheExactInverseOfSmallFactors) {
    struct Case {
        const char* what;
        int32_t m;
        std::vector<cd> r;  // column-major, upper triangular
    };
    const Case cases[] = {
        {"identity", 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"a column seen little", 3, {1, 0, 0, 0, 1e-3, 0, 0, 0, 1}},
        {"two nearly dependent columns", 2, {1, 0, cd(1, 0.5), cd(0, 1e-4)}},
        {"a full factor", 3, {2, 0, 0, cd(0.5, 1), cd(0, 0.1), 0, -1, cd(0.3, -0.2), cd(0.02, 0.01)}},
    };
    for (const Case& c : cases) {
        for (const double scale : {1.0, 1e-6}) {
            SCOPED_TRACE(testing::Message() << c.what << ", scale " << scale);
            std::vector<cd> r = c.r;
            for (cd& v : r) v *= scale;
            // R^-1 column by column (back substitution on the unit vectors).
            double longest_row = 0.0, longest_column = 0.0;
            std::vector<double> row(static_cast<std::size_t>(c.m), 0.0);
            for (int32_t k = 0; k < c.m; ++k) {
                std::vector<cd> x(static_cast<std::size_t>(c.m), cd{});
                x[static_cast<std::size_t>(k)] = 1.0;
                for (int32_t i = c.m - 1; i >= 0; --i) {
                    cd s = x[static_cast<std::size_t>(i)];
                    for (int32_t j = i + 1; j < c.m; ++j) s -= r[i + j * c.m] * x[static_cast<std::size_t>(j)];
                    x[static_cast<std::size_t>(i)] = s / r[i + i * c.m];
                }
                for (int32_t i = 0; i < c.m; ++i)
                    row[static_cast<std::size_t>(i)] += std::norm(x[static_cast<std::size_t>(i)]);
                double column = 0.0;
                for (int32_t i = 0; i <= k; ++i) column += std::norm(r[i + k * c.m]);
                longest_column = std::max(longest_column, std::sqrt(column));
            }
            for (const double v : row) longest_row = std::max(longest_row, std::sqrt(v));
            const double exact = longest_row * longest_column;
            EXPECT_NEAR(error_amplification(r.data(), c.m, c.m), exact, 0.1 * exact);
        }
    }
}

}  // namespace
