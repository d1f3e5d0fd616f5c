// Gauss-Legendre rules: known points and weights, the point order, the exactness of every rule on the
// polynomials it must integrate, and which tables each geometry fills.
#include "solver/kernels/gauss_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "solver/kernels/math_functions.h"
#include "solver/kernels/matrix_view.h"
#include "solver/state/gauss_blocks.h"

namespace {

using zeb::gauss2;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct KnownRule {
    int order;
    std::vector<double> x;  // in table order
    std::vector<double> w;
};

TEST(Ingaus, ThreeDimensionalTableHoldsTheKnownRules) {
    zeb::ingaus(1, 0, nullptr, nullptr);
    const double r10[] = {0.1488743389816312, 0.4333953941292472, 0.6794095682990244, 0.8650633666889845,
                          0.9739065285171717};
    const double w10[] = {0.2955242247147529, 0.2692667193099963, 0.2190863625159820, 0.1494513491505806,
                          0.0666713443086881};
    std::vector<double> x10, ww10;
    for (int j = 0; j < 5; ++j) {
        x10.insert(x10.end(), {r10[j], -r10[j]});
        ww10.insert(ww10.end(), {w10[j], w10[j]});
    }
    const KnownRule known[] = {
        {1, {0.0}, {2.0}},
        {2, {0.5773502691896257, -0.5773502691896257}, {1.0, 1.0}},
        {3, {-0.0, 0.7745966692414834, -0.7745966692414834}, {8.0 / 9.0, 5.0 / 9.0, 5.0 / 9.0}},
        {4,
         {0.3399810435848563, -0.3399810435848563, 0.8611363115940526, -0.8611363115940526},
         {0.6521451548625461, 0.6521451548625461, 0.3478548451374538, 0.3478548451374538}},
        {10, x10, ww10},
    };
    for (const auto& rule : known) {
        for (int i = 1; i <= rule.order; ++i) {
            SCOPED_TRACE(testing::Message() << "rule " << rule.order << " point " << i);
            EXPECT_NEAR(gauss2.x(i, rule.order), rule.x[i - 1], 2e-16);
            EXPECT_NEAR(gauss2.w(i, rule.order), rule.w[i - 1], 1e-15);
        }
    }
    // The middle point of an odd rule is zero stored with its sign bit set, the even rules start positive.
    EXPECT_TRUE(std::signbit(gauss2.x(1, 3)));
    EXPECT_TRUE(std::signbit(gauss2.x(1, 9)));
    EXPECT_EQ(gauss2.x(1, 9), 0.0);
    EXPECT_FALSE(std::signbit(gauss2.x(1, 1)));
}

// Weights sum to 2; the rule integrates the highest even and odd powers it must (x^(2n-2), x^(2n-1)) and its
// points are the roots of P_n, middle first and then pairs outwards, positive before negative.
void check_rule(zeb::MatrixView<const double> x, zeb::MatrixView<const double> w, int n) {
    SCOPED_TRACE(testing::Message() << "rule " << n);
    double sum = 0.0, even = 0.0, odd = 0.0;
    for (int i = 1; i <= n; ++i) {
        sum += w(i, n);
        even += w(i, n) * std::pow(x(i, n), 2 * n - 2);
        odd += w(i, n) * std::pow(x(i, n), 2 * n - 1);
        double pnm1 = 0.0;
        // P_n is steep near the ends (slope up to n(n+1)/2), so its value at a rounded root grows with n.
        EXPECT_LT(std::fabs(zeb::pleg(n, x(i, n), pnm1)), 1e-15 + 1e-16 * n * n);
        EXPECT_GT(w(i, n), 0.0);
    }
    // The recurrence for P_(n-1) loses about n roundings, and the end weights carry the cancellation in
    // 1 - x**2 of roots within 1/n**2 of 1: the tolerances grow accordingly.
    EXPECT_NEAR(sum, 2.0, 1e-15 * n);
    EXPECT_NEAR(even, 2.0 / (2 * n - 1), 1e-15 * n * n * (2.0 / (2 * n - 1)));
    EXPECT_NEAR(odd, 0.0, 1e-15);
    const int first_pair = n % 2 == 0 ? 1 : 2;
    double previous = n % 2 == 0 ? -1.0 : 0.0;
    if (n % 2 == 1) {
        EXPECT_EQ(x(1, n), 0.0);
    }
    for (int i = first_pair; i < n; i += 2) {
        EXPECT_GT(x(i, n), previous);  // strictly outwards: no root found twice
        EXPECT_EQ(x(i + 1, n), -x(i, n));
        EXPECT_EQ(w(i + 1, n), w(i, n));
        previous = x(i, n);
    }
    EXPECT_LT(previous, 1.0);
}

TEST(Ingaus, EveryThreeDimensionalRuleIsExact) {
    zeb::ingaus(1, 0, nullptr, nullptr);
    zeb::MatrixView<const double> x(gauss2.x.data(), 10), w(gauss2.w.data(), 10);
    for (int n = 1; n <= 10; ++n) check_rule(x, w, n);
}

TEST(Ingaus, AxisymmetricRulesUpTo300) {
    constexpr int nmax = 300;
    std::vector<double> xs(nmax * nmax, kNaN), ws(nmax * nmax, kNaN);
    zeb::ingaus(2, nmax, xs.data(), ws.data());
    zeb::MatrixView<const double> x(xs.data(), nmax), w(ws.data(), nmax);
    for (int n = 1; n <= nmax; ++n) check_rule(x, w, n);
    // Entries beyond the points of a rule are never written.
    EXPECT_TRUE(std::isnan(x(2, 1)));
    EXPECT_TRUE(std::isnan(w(300, 299)));
}

TEST(Ingaus, EachGeometryFillsOnlyItsTables) {
    constexpr int nmax = 12;
    std::vector<double> xs(nmax * nmax, kNaN), ws(nmax * nmax, kNaN);
    gauss2 = {};
    zeb::ingaus(3, nmax, xs.data(), ws.data());
    EXPECT_EQ(gauss2.x(2, 2), 0.0);  // the three-dimensional table is left alone
    EXPECT_EQ(gauss2.w(1, 1), 0.0);

    // The same computation fills both kinds of table: the first ten rules agree to the bit.
    zeb::ingaus(1, 0, nullptr, nullptr);
    zeb::MatrixView<const double> x(xs.data(), nmax), w(ws.data(), nmax);
    for (int n = 1; n <= 10; ++n) {
        for (int i = 1; i <= n; ++i) {
            EXPECT_EQ(x(i, n), gauss2.x(i, n));
            EXPECT_EQ(w(i, n), gauss2.w(i, n));
        }
    }

    // An axisymmetric stage bounded at 2 builds rules 1 and 2 only.
    std::vector<double> x2(4, kNaN), w2(4, kNaN);
    zeb::ingaus(2, 2, x2.data(), w2.data());
    EXPECT_EQ(x2[0], 0.0);
    EXPECT_EQ(w2[0], 2.0);
    EXPECT_TRUE(std::isnan(x2[1]));  // point 2 of rule 1
    EXPECT_NEAR(x2[2], 0.5773502691896257, 2e-16);
    EXPECT_NEAR(x2[3], -0.5773502691896257, 2e-16);
}

}  // namespace

namespace {

// The log-weighted rules: int_0^1 t^j (-ln t) dt = 1 / (j + 1)^2 for every power below 2n, points inside
// (0, 1) and positive weights; and on a smooth factor times ln t, where Gauss-Legendre keeps a first-order
// error, the rule converges at once: int_0^1 cos(t) ln t dt = -Si(1).
TEST(LogWeightRule, ExactOnPolynomialsAndConvergesOnTheLogarithm) {
    for (int n : {1, 2, 5, 16, 40, 64}) {
        const zeb::LogWeightRule& rule = zeb::log_weight_rule(n);
        ASSERT_EQ(rule.t.size(), std::size_t(n));
        for (int i = 0; i < n; ++i) {
            EXPECT_GT(rule.t[std::size_t(i)], 0.0);
            EXPECT_LT(rule.t[std::size_t(i)], 1.0);
            EXPECT_GT(rule.w[std::size_t(i)], 0.0);
        }
        for (int j = 0; j < 2 * n; ++j) {
            double sum = 0.0;
            for (int i = 0; i < n; ++i) sum += rule.w[std::size_t(i)] * std::pow(rule.t[std::size_t(i)], j);
            EXPECT_NEAR(sum, 1.0 / ((j + 1.0) * (j + 1.0)), 1e-13) << "n " << n << " power " << j;
        }
    }
    constexpr double kSi1 = 0.9460830703671830;
    const zeb::LogWeightRule& eight = zeb::log_weight_rule(8);
    double sum = 0.0;
    for (std::size_t i = 0; i < eight.t.size(); ++i) sum -= eight.w[i] * std::cos(eight.t[i]);
    EXPECT_NEAR(sum, -kSi1, 1e-15);
    // Orders above the largest give the largest.
    EXPECT_EQ(zeb::log_weight_rule(300).t.size(), std::size_t(zeb::kLogRuleMaxPoints));
}

}  // namespace
