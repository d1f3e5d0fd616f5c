// Gauss-Legendre rules by Newton's method on P_n, for the three-dimensional table gauss2 and the
// axisymmetric tables. The steps are bounded so that an iterate near a zero of P_(n-1) cannot jump to a
// neighbouring root.
#include "solver/kernels/gauss_rules.h"

#include <algorithm>
#include <cmath>

#include "solver/kernels/math_functions.h"
#include "solver/kernels/matrix_view.h"
#include "solver/state/gauss_blocks.h"

namespace zeb {

namespace {

constexpr double kPi = 3.141592653589793;  // the solver's pi (zebct1 words 1-2)
constexpr double kTolerance = 1.0e-16;     // Newton steps stop below this size
constexpr int32_t kMaxSteps = 30;

// Rules of orders 1 to nmax: x(i, n), w(i, n) for point i of rule n.
void build_rules(int32_t nmax, MatrixView<double> x, MatrixView<double> w) {
    if (nmax < 1) return;
    x(1, 1) = 0.0;
    w(1, 1) = 2.0;
    for (int32_t n = 2; n <= nmax; ++n) {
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
                x(2 * j - 1, n) = r;
                x(2 * j, n) = -r;
                w(2 * j - 1, n) = weight;
                w(2 * j, n) = weight;
            } else if (j == 1) {
                x(1, n) = -r;  // the middle root, 0 stored as -0.0
                w(1, n) = weight;
            } else {
                x(2 * j - 2, n) = r;
                x(2 * j - 1, n) = -r;
                w(2 * j - 2, n) = weight;
                w(2 * j - 1, n) = weight;
            }
        }
    }
}

}  // namespace

void ingaus(int32_t geometry, int32_t nmax, double* xgaxi, double* pgaxi) {
    if (geometry == 1) {
        build_rules(kGaussMaxOrder3d, MatrixView<double>(gauss2.x.data(), gauss2.x.rows()),
                    MatrixView<double>(gauss2.w.data(), gauss2.w.rows()));
        return;
    }
    build_rules(nmax, MatrixView<double>(xgaxi, nmax), MatrixView<double>(pgaxi, nmax));
}

}  // namespace zeb
