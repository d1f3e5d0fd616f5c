// Special functions: the documented values and edge cases, and agreement with closed forms and the
// standard library's special functions over the ranges the callers use.
#include "solver/kernels/math_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = std::numbers::pi;

TEST(Dlep, WritesOnlyTheDegreesAsked) {
    std::vector<double> p(4, kNaN);
    zeb::dlep(p.data(), 0.3, 0);
    EXPECT_EQ(p[0], 1.0);
    EXPECT_TRUE(std::isnan(p[1]));
    zeb::dlep(p.data(), 0.3, 1);
    EXPECT_EQ(p[1], 0.3);
    EXPECT_TRUE(std::isnan(p[2]));
}

TEST(Dlep, AgreesWithPlegAndTheClosedForms) {
    for (double x : {-1.0, -0.7, 0.0, 0.3, 0.95, 1.0}) {
        std::vector<double> p(21);
        zeb::dlep(p.data(), x, 20);
        EXPECT_NEAR(p[2], (3 * x * x - 1) / 2, 1e-15);
        EXPECT_NEAR(p[5], (63 * std::pow(x, 5) - 70 * x * x * x + 15 * x) / 8, 1e-14);
        for (int l = 2; l <= 20; ++l) {
            double pnm1 = kNaN;
            EXPECT_NEAR(zeb::pleg(l, x, pnm1), p[l], 1e-14) << "x " << x << " l " << l;
            EXPECT_NEAR(pnm1, p[l - 1], 1e-14);
            EXPECT_NEAR(p[l], std::legendre(l, x), 1e-13);
        }
    }
}

TEST(Pleg, LowOrdersLeaveThePreviousValueAlone) {
    double pnm1 = 42.0;
    EXPECT_EQ(zeb::pleg(0, 0.4, pnm1), 1.0);
    EXPECT_EQ(zeb::pleg(-3, 0.4, pnm1), 1.0);
    EXPECT_EQ(zeb::pleg(1, 0.4, pnm1), 0.4);
    EXPECT_EQ(pnm1, 42.0);
    EXPECT_EQ(zeb::pleg(2, 0.5, pnm1), -0.125);
    EXPECT_EQ(pnm1, 0.5);
}

TEST(Ind, PacksDegreeAndOrder) {
    EXPECT_EQ(zeb::ind(0, 0), 1);
    EXPECT_EQ(zeb::ind(1, -1), 2);
    EXPECT_EQ(zeb::ind(1, 1), 4);
    EXPECT_EQ(zeb::ind(2, -2), 5);
    EXPECT_EQ(zeb::ind(2, 2), 9);
}

TEST(Dleg, DegreeOneAtTheEquator) {
    // (N + 1)(N + 3) = 8 values are written, P_2^1 included; nothing beyond.
    std::vector<double> p(9, kNaN);
    zeb::dleg(1, kPi / 2, p.data());
    EXPECT_EQ(p[zeb::ind(0, 0) - 1], 1.0);
    EXPECT_NEAR(p[zeb::ind(1, 0) - 1], 0.0, 1e-16);
    EXPECT_EQ(p[zeb::ind(1, 1) - 1], -1.0);
    EXPECT_EQ(p[zeb::ind(1, -1) - 1], 1.0);  // (-1)^m P_1^1, without the factor 1/2
    EXPECT_NEAR(p[8 - 1], 0.0, 1e-15);       // P_2^1
    EXPECT_TRUE(std::isnan(p[8]));
}

TEST(Dleg, MatchesTheAssociatedFunctionsWithTheirSign) {
    constexpr int n = 8;
    for (double theta : {0.0, 0.4, 1.3, kPi / 2, 2.5, kPi}) {
        std::vector<double> p((n + 1) * (n + 3), kNaN);
        zeb::dleg(n, theta, p.data());
        const double c = std::cos(theta);
        const double s = std::sin(theta);
        auto at = [&](int l, int m) { return p[zeb::ind(l, m) - 1]; };
        EXPECT_NEAR(at(2, 1), -3 * c * s, 1e-14);
        EXPECT_NEAR(at(2, 2), 3 * s * s, 1e-14);
        EXPECT_NEAR(at(3, 3), -15 * s * s * s, 1e-13);
        EXPECT_NEAR(at(2, -1), 3 * c * s, 1e-14);
        EXPECT_NEAR(at(3, -2), 15 * c * s * s, 1e-13);
        for (int l = 0; l <= n; ++l) {
            for (int m = 0; m <= l; ++m) {
                // The standard library's functions leave out the Condon-Shortley sign (-1)^m.
                const double expected = (m % 2 == 0 ? 1.0 : -1.0) * std::assoc_legendre(l, m, c);
                const double scale = std::max(1.0, std::fabs(expected));
                EXPECT_NEAR(at(l, m), expected, 1e-12 * scale) << "theta " << theta << " l " << l << " m " << m;
                if (m > 0) {
                    EXPECT_EQ(at(l, -m), (m % 2 == 0 ? 1.0 : -1.0) * at(l, m));
                }
            }
        }
        // P_(N+1)^N, the last value written.
        static_assert(n % 2 == 0);
        EXPECT_NEAR(at(n + 1, n), std::assoc_legendre(n + 1, n, c), 1e-12 * std::max(1.0, std::fabs(at(n + 1, n))));
    }
}

TEST(Factorials, Rfact) {
    EXPECT_EQ(zeb::rfact(3, 0), 1.0);
    EXPECT_EQ(zeb::rfact(3, -2), 1.0);
    EXPECT_EQ(zeb::rfact(3, 1), 1.0 / 12);
    // 20!/0!: far beyond a 32-bit product, still exact.
    EXPECT_EQ(zeb::rfact(10, 10), 1.0 / 2432902008176640000.0);
}

TEST(Factorials, Pu1) {
    EXPECT_EQ(zeb::pu1(3.0, 2), 2.25);
    EXPECT_EQ(zeb::pu1(3.0, 0), 1.0);
    EXPECT_EQ(zeb::pu1(3.0, -1), 1.0);
    EXPECT_EQ(zeb::pu1(-1.0, 3), -0.125);
}

TEST(Factorials, Ifact1IsExactWhereIntegersOverflow) {
    EXPECT_EQ(zeb::ifact1(0), 1.0);
    EXPECT_EQ(zeb::ifact1(-4), 1.0);
    EXPECT_EQ(zeb::ifact1(3), 120.0);
    EXPECT_EQ(zeb::ifact1(9), 17643225600.0);
    for (int n = 1; n <= 15; ++n) {
        unsigned __int128 exact = 1;
        for (int k = n + 1; k <= 2 * n; ++k) exact *= k;
        EXPECT_EQ(zeb::ifact1(n), static_cast<double>(exact)) << n;
    }
    EXPECT_EQ(zeb::ifact1(15), 202843204931727360000.0);  // past 2^63
}

// The series stops at terms of 1e-6, which leaves a relative error up to about 1e-9 below x = 0.11; the
// recurrence is accurate to rounding.
double bessph_tolerance(double x) { return x <= 0.11 ? 1e-9 : 1e-12; }

TEST(Bessph, BothSidesOfTheSeriesLimit) {
    for (double x : {0.11, 0.110001}) {
        double aj[2], ay[2];
        zeb::bessph(1, x, aj, ay);
        EXPECT_NEAR(aj[0], std::sin(x) / x, 1e-13);
        EXPECT_NEAR(ay[0], -std::cos(x) / x, 1e-12 * (std::cos(x) / x));
        EXPECT_NEAR(aj[1], std::sin(x) / (x * x) - std::cos(x) / x, 1e-12);
    }
}

TEST(Bessph, ScalesByJ1NearAZeroOfJ0) {
    double aj[2], ay[2];
    zeb::bessph(1, kPi, aj, ay);
    EXPECT_NEAR(aj[0], 0.0, 1e-15);
    EXPECT_NEAR(aj[1], 1.0 / kPi, 1e-15);
    EXPECT_NEAR(ay[0], 1.0 / kPi, 1e-15);
}

// j_k and y_k by their finite closed forms (the library's functions lose digits at such arguments):
// sin(x - k pi/2) and cos(x - k pi/2) times the polynomials in 1/x of the coefficients
// (k + m)! / (2^m m! (k - m)!).
void closed_form(int k, double x, double& j, double& y) {
    const double s0 = std::sin(x), c0 = std::cos(x);
    const double sk[4] = {s0, -c0, -s0, c0}, ck[4] = {c0, s0, -c0, -s0};  // sin, cos of x - k pi/2
    double even = 0.0, odd = 0.0, a = 1.0, power = 1.0;
    for (int m = 0; m <= k; ++m) {
        if (m > 0) a *= double(k + m) * double(k - m + 1) / (2.0 * m);
        const double t = a / power * ((m / 2) % 2 == 0 ? 1.0 : -1.0);
        (m % 2 == 0 ? even : odd) += t;
        power *= x;
    }
    j = (sk[k % 4] * even + ck[k % 4] * odd) / x;
    y = -(ck[k % 4] * even - sk[k % 4] * odd) / x;
}

// Arguments far beyond the orders, as a node a great many wavelengths from an origin of the null-field
// expansions gives them: right, and without a recurrence of a length proportional to the argument (past
// 1.4E9 the start order of such a recurrence would not fit in 32 bits).
TEST(Bessph, FarArgumentsAgainstTheClosedForms) {
    constexpr int n = 12;
    for (double x : {99.9, 100.0, 250.0, 1.0e4, 1.0e9, 2147483647.0}) {
        double aj[n + 1], ay[n + 1];
        zeb::bessph(n, x, aj, ay);
        // Twice the worst error measured: 3.1E-15 / x below 100 (downward), 2.2E-16 / x from 100 on.
        const double tol = (x < 100.0 ? 6e-15 : 5e-16) / x;
        for (int k = 0; k <= n; ++k) {
            double j, y;
            closed_form(k, x, j, y);
            EXPECT_NEAR(aj[k], j, tol) << "x " << x << " order " << k;
            EXPECT_NEAR(ay[k], y, tol) << "x " << x << " order " << k;
        }
    }
}

TEST(Bessph, OrdersUpTo12AgainstTheLibrary) {
    constexpr int n = 12;
    for (double x : {1e-3, 0.05, 0.11, 0.110001, 0.7, 3.0, 10.0, 40.0}) {
        double aj[n + 1], ay[n + 1];
        zeb::bessph(n, x, aj, ay);
        const double tol = bessph_tolerance(x);
        for (int k = 0; k <= n; ++k) {
            const double j = std::sph_bessel(k, x), y = std::sph_neumann(k, x);
            // j passes through zero for x > k: compare there against the size of the function.
            EXPECT_NEAR(aj[k], j, tol * std::max(std::fabs(j), x > k ? 1.0 / x : 0.0)) << "x " << x << " order " << k;
            EXPECT_NEAR(ay[k], y, tol * std::max(std::fabs(y), x > k ? 1.0 / x : 0.0)) << "x " << x << " order " << k;
        }
    }
}

TEST(Bessph, NegativeOrderComputesNothing) {
    double aj[1] = {kNaN}, ay[1] = {kNaN};
    zeb::bessph(-1, 1.0, aj, ay);
    EXPECT_TRUE(std::isnan(aj[0]));
    EXPECT_TRUE(std::isnan(ay[0]));
}

TEST(Besj, ValuesAgainstTheLibrary) {
    struct Case {
        float x;
        int n;
    };
    for (const Case c :
         {Case{0.5f, 0}, Case{0.5f, 3}, Case{2.0f, 1}, Case{7.3f, 0}, Case{7.3f, 5}, Case{20.0f, 2}, Case{20.0f, 30}}) {
        float bj = kNaN;
        int32_t ier = -1;
        zeb::besj(c.x, c.n, bj, 1e-5f, ier);
        EXPECT_EQ(ier, 0) << c.x << " " << c.n;
        const double expected = std::cyl_bessel_j(c.n, static_cast<double>(c.x));
        EXPECT_NEAR(bj, expected, 1e-5 * std::max(std::fabs(expected), 0.01)) << c.x << " " << c.n;
    }
}

// Below 1E-3 the first term of the series stands in for the single-precision recurrence, which overflows
// for arguments of 1E-8 and below (sin(pi) times a radius gives them).
TEST(Besj, TinyArgumentsTakeTheFirstTermOfTheSeries) {
    for (const double x : {1.2e-16, 1e-9, 5e-4, 2e-3, 0.5}) {
        for (const int n : {0, 1, 2}) {
            int32_t ier = -1;
            const double bj = zeb::bessel_j(x, n, 1e-5f, ier);
            const double expected = std::cyl_bessel_j(n, x);
            EXPECT_EQ(ier, 0) << x << " " << n;
            EXPECT_NEAR(bj, expected, 1e-5 * std::fabs(expected)) << x << " " << n;
        }
    }
}

TEST(Besj, ErrorCodes) {
    float bj = 1.0f;
    int32_t ier = -1;
    zeb::besj(1.0f, -1, bj, 1e-3f, ier);
    EXPECT_EQ(ier, 1);
    EXPECT_EQ(bj, 0.0f);
    bj = 1.0f;
    zeb::besj(0.0f, 0, bj, 1e-3f, ier);
    EXPECT_EQ(ier, 2);
    EXPECT_EQ(bj, 0.0f);
    // NTEST for x = 1 is trunc(20 + 10 - 1/3) = 29; for x = 16, trunc(90 + 8) = 98.
    zeb::besj(1.0f, 29, bj, 1e-3f, ier);
    EXPECT_EQ(ier, 4);
    zeb::besj(16.0f, 98, bj, 1e-3f, ier);
    EXPECT_EQ(ier, 4);
    zeb::besj(16.0f, 97, bj, 1e-3f, ier);
    EXPECT_NE(ier, 4);
    // Order 28 at x = 1 starts the recurrence at order 30, above NTEST: no pass, accuracy not met.
    bj = 1.0f;
    zeb::besj(1.0f, 28, bj, 1e-3f, ier);
    EXPECT_EQ(ier, 3);
    EXPECT_EQ(bj, 0.0f);
}

// The series' functions cos(p theta) exp(-i q phi): off the axis the pressure is their sum with the
// coefficients; on the z axis the orders q != 0 have only their mean round the axis, 0, so that a node at a
// pole of the series takes the terms q = 0 alone (not the sum of every order's coefficients at phi = 0).
TEST(FourierFunctions, PressureIsTheSumOffTheAxisAndTheOrdersZeroOnIt) {
    const int32_t pmax = 2, qmax = 1;
    std::vector<std::complex<double>> a(9), e(9);
    for (std::size_t b = 0; b < a.size(); ++b) a[b] = {1.0 + double(b), 0.5 * double(b)};
    const double x = 0.3, y = -0.4, z = 0.5;
    zeb::fourier_functions(pmax, qmax, x, y, z, e.data());
    std::complex<double> sum = 0.0;
    for (std::size_t b = 0; b < a.size(); ++b) sum += a[b] * e[b];
    const double theta = std::atan2(0.5, z), phi = std::atan2(y, x) + 2.0 * kPi;
    EXPECT_NEAR(std::abs(e[2 * 3 + 2] - std::cos(2 * theta) * std::polar(1.0, -phi)), 0.0, 1e-15);  // (p, q) = (2, 1)
    EXPECT_NEAR(std::abs(zeb::fourier_pressure(a.data(), pmax, qmax, x, y, z) - sum), 0.0, 1e-13);
    for (double pole : {1.0, -1.0}) {
        zeb::fourier_functions(pmax, qmax, 0.0, 0.0, pole, e.data());
        std::complex<double> orders_zero = 0.0;
        for (int32_t p = 0; p <= pmax; ++p) {
            EXPECT_EQ(e[std::size_t(3 * p)], 0.0) << p;
            EXPECT_EQ(e[std::size_t(3 * p + 2)], 0.0) << p;
            orders_zero += a[std::size_t(3 * p + 1)] * std::cos(p * std::acos(pole));
        }
        EXPECT_NEAR(std::abs(zeb::fourier_pressure(a.data(), pmax, qmax, 0.0, 0.0, pole) - orders_zero), 0.0, 1e-13);
    }
}

}  // namespace
