// The mass matrices take the element geometry of the grid routines (icalc1) at each point of the product
// rule, the triangle on the square collapsed at its third corner; cidtr sums the static kernels over the
// line and ring points of the generating-line tables.
#include "solver/kernels/auxiliary_integrals.h"

#include <cmath>

#include "solver/kernels/axisymmetric_tables.h"
#include "solver/kernels/element_geometry.h"
#include "solver/kernels/meridian_geometry.h"
#include "solver/state/gauss_blocks.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

// M(k, l) += N_k N_l W for the NNE shape values NV.
void add_products(int nne, const double* nv, double w, double* m) {
    for (int l = 0; l < nne; ++l)
        for (int k = 0; k < nne; ++k) m[l * kMaxElementNodes + k] += nv[k] * nv[l] * w;
}

}  // namespace

void in8xn2(const float* x, const float* y, const float* z, double* m) {
    for (int i = 0; i < kMaxElementNodes * kQuadNne; ++i) m[i] = 0.0;
    const int32_t ng1 = gauss1.ng1, ng2 = gauss1.ng2;
    for (int32_t j = 1; j <= ng2; ++j) {
        const double eta = gauss2.x(j, ng2), wj = gauss2.w(j, ng2);
        for (int32_t i = 1; i <= ng1; ++i) {
            const double xi = gauss2.x(i, ng1), wi = gauss2.w(i, ng1);
            // The corners (xi, eta) = (-1, -1), (1, -1), (-1, 1), (1, 1) are the element's (u, v) with u = eta, v = xi.
            double nv[kQuadNne], du[kQuadNne], dv[kQuadNne];
            shape8(eta, xi, nv, du, dv);
            Vec3 q, n;
            double ajq;
            icalc1(kQuadNne, nv, dv, du, x, y, z, q, ajq, n);
            add_products(kQuadNne, nv, ajq * wi * wj, m);
        }
    }
}

void in6xn2(const float* x, const float* y, const float* z, double* m) {
    for (int i = 0; i < kMaxElementNodes * kTriangleNne; ++i) m[i] = 0.0;
    const int32_t ng1 = gauss1.ng1, ng2 = gauss1.ng2;
    for (int32_t j = 1; j <= ng2; ++j) {
        const double eta = gauss2.x(j, ng2), wj = gauss2.w(j, ng2);
        for (int32_t i = 1; i <= ng1; ++i) {
            const double xi = (1.0 - eta) * gauss2.x(i, ng1) / 2.0, wi = gauss2.w(i, ng1);
            double nv[kTriangleNne], dxi[kTriangleNne], deta[kTriangleNne];
            shape6(xi, eta, nv, dxi, deta);
            Vec3 q, n;
            double ajq;
            icalc1(kTriangleNne, nv, dxi, deta, x, y, z, q, ajq, n);
            add_products(kTriangleNne, nv, ajq * wi * wj * (1.0 - eta) / 2.0, m);
        }
    }
}

void cidtr(double xp, double zp, const MeridianWork& work, double* a, double* b, double* c) {
    const AxiTables t = AxiTables::current();
    const int32_t ng1 = gauss1.ng1, ng2 = gauss1.ng2;
    for (int k = 0; k < kLineNne; ++k) a[k] = b[k] = c[k] = 0.0;
    for (int32_t i = 1; i <= ng1; ++i) {
        const double wi = t.w(i, ng1), dz = zp - t.pz(i), nz = t.nz(i);
        double sb = 0.0, sc = 0.0;
        for (int32_t j = 1; j <= ng2; ++j) {
            const double h = wi * t.w(j, ng2) / 4.0;
            const double dx = xp - t.px(i, j), py = t.py(i, j);
            const double r = std::sqrt(dx * dx + py * py + dz * dz);
            const double d = dx * t.nx(i, j) - py * t.ny(i, j) + dz * nz;  // (x - y).n
            sb += h / r;
            sc += h * d / (r * r * r);
        }
        for (int32_t k = 1; k <= kLineNne; ++k) {
            const double bk = work(i, k);
            a[k - 1] += wi / 2.0 * bk;
            b[k - 1] += sb * bk;
            c[k - 1] += sc * bk;
        }
    }
}

}  // namespace zeb
