// Gauss-Legendre rules by Newton's method on P_n, for the three-dimensional table gauss2 and the
// axisymmetric tables. The steps are bounded so that an iterate near a zero of P_(n-1) cannot jump to a
// neighbouring root.
#include "solver/kernels/gauss_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "solver/kernels/blas.h"
#include "solver/kernels/math_functions.h"
#include "solver/kernels/matrix_view.h"
#include "solver/state/gauss_blocks.h"

namespace zeb {

namespace {

constexpr double kPi = 3.141592653589793;  // the solver's pi (zebct1 words 1-2)
constexpr double kTolerance = 1.0e-16;     // Newton steps stop below this size
constexpr int32_t kMaxSteps = 30;

// The n-point rule (n at least 2) into X(i) and W(i), i = 1 to n.
template <class OutX, class OutW>
void build_rule(int32_t n, OutX x, OutW w) {
    const int32_t roots = (n + 1) / 2;  // the non-negative roots, nearest to 0 first
    const double bound = 1.0 / (4 * n);
    for (int32_t j = 1; j <= roots; ++j) {
        double r = 0.0;
        if (n % 2 == 0 || j != 1) {
            const double theta = (4 * (roots - j + 1) - 1) * kPi / (4 * n + 2);
            r = std::cos(theta + 1.0 / (8 * n * n * std::tan(theta)));
        }
        double pnm1 = 0.0;
        for (int32_t step = 1; step <= kMaxSteps; ++step) {
            const double pn = pleg(n, r, pnm1);
            // Newton step with P_n' replaced by n P_(n-1) / (1 - x**2), exact at a root.
            const double h = pn * (1.0 - r * r) / (n * pnm1);
            r = r - std::clamp(h, -bound, bound);
            if (std::fabs(h) < kTolerance) break;
        }
        pleg(n, r, pnm1);
        const double t = (1.0 - r * r) / (n * pnm1);
        const double weight = 2.0 * t * t / (1.0 - r * r);
        if (n % 2 == 0) {
            x(2 * j - 1) = r;
            x(2 * j) = -r;
            w(2 * j - 1) = weight;
            w(2 * j) = weight;
        } else if (j == 1) {
            x(1) = -r;  // the middle root, 0 stored as -0.0
            w(1) = weight;
        } else {
            x(2 * j - 2) = r;
            x(2 * j - 1) = -r;
            w(2 * j - 2) = weight;
            w(2 * j - 1) = weight;
        }
    }
}

// Rules of orders 1 to nmax: x(i, n), w(i, n) for point i of rule n.
void build_rules(int32_t nmax, MatrixView<double> x, MatrixView<double> w) {
    if (nmax < 1) return;
    x(1, 1) = 0.0;
    w(1, 1) = 2.0;
    for (int32_t n = 2; n <= nmax; ++n)
        build_rule(
            n, [&](int32_t i) -> double& { return x(i, n); }, [&](int32_t i) -> double& { return w(i, n); });
}

// The n-point rule of the weight -ln t on [0, 1]. Modified moments against the monic shifted Legendre
// polynomials p_k (p_(k+1) = (t - 1/2) p_k - b_k p_(k-1), b_k = k^2 / (4 (4 k^2 - 1))):
//   m_0 = 1, m_k = int_0^1 p_k (-ln t) dt = (-1)^k (k!)^2 / ((2k)! k (k + 1)),
// give the recurrence coefficients alpha_k, beta_k of the weight's own orthogonal polynomials; the points
// are the eigenvalues of the Jacobi matrix and the weights beta_0 times the squared first components of
// its unit eigenvectors.
LogWeightRule build_log_rule(int32_t n) {
    const std::size_t moments = static_cast<std::size_t>(2 * n), order = static_cast<std::size_t>(n);
    std::vector<double> m(moments), a(moments, 0.5), b(moments, 0.0);
    double ratio = 1.0;  // (k!)^2 / (2k)!
    m[0] = 1.0;
    for (int32_t k = 1; k < 2 * n; ++k) {
        ratio *= double(k) / (2.0 * (2.0 * k - 1.0));
        m[std::size_t(k)] = (k % 2 == 0 ? 1.0 : -1.0) * ratio / (double(k) * (k + 1.0));
        b[std::size_t(k)] = double(k) * k / (4.0 * (4.0 * double(k) * k - 1.0));
    }
    std::vector<double> alpha(order), beta(order);
    std::vector<double> before(moments, 0.0), prev = m, cur(moments, 0.0);
    alpha[0] = a[0] + m[1] / m[0];
    beta[0] = m[0];
    for (int32_t k = 1; k < n; ++k) {
        for (int32_t l = k; l < 2 * n - k; ++l) {
            const std::size_t u = std::size_t(l);
            cur[u] = prev[u + 1] - (alpha[std::size_t(k - 1)] - a[u]) * prev[u] - beta[std::size_t(k - 1)] * before[u] +
                     b[u] * prev[u - 1];
        }
        const std::size_t kk = std::size_t(k);
        alpha[kk] = a[kk] + cur[kk + 1] / cur[kk] - prev[kk] / prev[kk - 1];
        beta[kk] = cur[kk] / prev[kk - 1];
        before.swap(prev);
        prev.swap(cur);
    }
    std::vector<double> d = alpha, e(order, 0.0), z(order * order), work(moments);
    for (int32_t k = 1; k < n; ++k) e[std::size_t(k - 1)] = std::sqrt(beta[std::size_t(k)]);
    lapack::dstev('V', n, d.data(), e.data(), z.data(), n, work.data());
    LogWeightRule rule;
    rule.t = d;
    rule.w.resize(order);
    for (int32_t i = 0; i < n; ++i) {
        const double v = z[std::size_t(i) * std::size_t(n)];
        rule.w[std::size_t(i)] = beta[0] * v * v;
    }
    return rule;
}

}  // namespace

const LogWeightRule& log_weight_rule(int32_t n) {
    // Each order formed at its first call, by the one thread that makes it; the calls after it only read.
    // (Forming every order at the first call took a tenth of a small meridian run in the eigenvalue solver.)
    static std::array<LogWeightRule, kLogRuleMaxPoints> rules;
    static std::array<std::once_flag, kLogRuleMaxPoints> formed;
    const int32_t order = std::clamp(n, int32_t{1}, kLogRuleMaxPoints);
    LogWeightRule& rule = rules[std::size_t(order - 1)];
    std::call_once(formed[std::size_t(order - 1)], [&] { rule = build_log_rule(order); });
    return rule;
}

const LegendreRule& legendre_rule(int32_t n) {
    // Each order formed at its first call, by the one thread that makes it; the calls after it only read.
    static std::array<LegendreRule, kLegendreMaxPoints> rules;
    static std::array<std::once_flag, kLegendreMaxPoints> formed;
    const int32_t order = std::clamp(n, int32_t{1}, kLegendreMaxPoints);
    LegendreRule& rule = rules[std::size_t(order - 1)];
    std::call_once(formed[std::size_t(order - 1)], [&] {
        rule.x.assign(std::size_t(order), 0.0);
        rule.w.assign(std::size_t(order), 2.0);
        if (order >= 2)
            build_rule(
                order, [&](int32_t i) -> double& { return rule.x[std::size_t(i - 1)]; },
                [&](int32_t i) -> double& { return rule.w[std::size_t(i - 1)]; });
    });
    return rule;
}

void ingaus(int32_t geometry, int32_t nmax, double* xgaxi, double* pgaxi) {
    if (geometry == 1) {
        build_rules(kGaussMaxOrder3d, MatrixView<double>(gauss2.x.data(), gauss2.x.rows()),
                    MatrixView<double>(gauss2.w.data(), gauss2.w.rows()));
        return;
    }
    build_rules(nmax, MatrixView<double>(xgaxi, nmax), MatrixView<double>(pgaxi, nmax));
}

}  // namespace zeb
