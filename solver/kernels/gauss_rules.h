// Gauss-Legendre rules on [-1, 1], computed rather than tabulated: for every order, Newton's method on the
// Legendre polynomial from an asymptotic start value. The points of a rule come middle first, then the pairs
// outwards, positive before negative; every reader sums over all points of a rule.
#pragma once

#include <cstdint>
#include <vector>

namespace zeb {

// Builds the rules for the geometry (zebct3 word 42): for 1 (three-dimensional) the orders 1 to 10 into
// gauss2; for 2 and 3 (axisymmetric) the orders 1 to nmax (gauss1 word 5) into the tables of the named arrays
// "XGAXI " and "PGAXI ", whose leading dimension is nmax: point i of rule n at element (n - 1) nmax + i.
// The axisymmetric tables are allocated by the caller; they are not read for geometry 1.
void ingaus(int32_t geometry, int32_t nmax, double* xgaxi, double* pgaxi);

// The Gauss-Legendre rule of min(N, kLegendreMaxPoints) points (N at least 1), point i at x[i - 1] with
// weight w[i - 1], in the order of the tables above. Each order is formed once, at its first call: safe to
// call from several threads, without a lock after that.
struct LegendreRule {
    std::vector<double> x, w;
};
constexpr int32_t kLegendreMaxPoints = 300;
const LegendreRule& legendre_rule(int32_t n);

// The Gauss rule of the weight -ln t on [0, 1]: int_0^1 f(t) (-ln t) dt ~ sum_i w[i] f(t[i]), exact for
// polynomials of degree below 2n. It integrates a logarithmic singularity at an end of an interval as
// accurately as the Gauss-Legendre rule integrates a smooth function.
struct LogWeightRule {
    std::vector<double> t, w;
};
constexpr int32_t kLogRuleMaxPoints = 64;  // the largest order formed (orders above give this one)

// The rule of min(N, kLogRuleMaxPoints) points (N at least 1), from the moments of the weight against the
// shifted Legendre polynomials (modified Chebyshev algorithm, well conditioned for this weight) and the
// eigenvalues of its Jacobi matrix. Every order is formed once, at the first call, and only read after it:
// safe to call from several threads, without a lock.
const LogWeightRule& log_weight_rule(int32_t n);

}  // namespace zeb
