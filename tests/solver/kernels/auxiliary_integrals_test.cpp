// Tests of the auxiliary element integrals: the mass matrices of flat and curved 6- and 8-node elements
// against their areas and the element grid, and the static integrals of a sphere meridian seen from field
// points inside, outside and far away.
#include "solver/kernels/auxiliary_integrals.h"

#include <gtest/gtest.h>

#include <cmath>

#include "solver/kernels/element_geometry.h"
#include "solver/kernels/meridian_geometry.h"
#include "solver/kernels/ring_kernels.h"
#include "solver/state/gauss_blocks.h"
#include "tests/support/axisymmetric_test_support.h"
#include "tests/support/element_test_support.h"

namespace {

double total(const double* m, int cols) {
    double s = 0.0;
    for (int l = 0; l < cols; ++l)
        for (int k = 0; k < cols; ++k) s += m[l * 8 + k];
    return s;
}

TEST(MassMatrices, FlatElementsSumToTheirArea) {
    zebtest::kernel_run(0.0, 3, 3);
    zebtest::Element q = zebtest::reference_quad(), t = zebtest::reference_triangle();
    for (int k = 0; k < 8; ++k) {  // the unit square [0, 1] x [0, 1] at height 2
        q.x[k] = (q.x[k] + 1.0f) / 2.0f;
        q.y[k] = (q.y[k] + 1.0f) / 2.0f;
        q.z[k] = 2.0f;
    }
    for (int ng : {3, 5}) {
        zeb::gauss1.ng1 = zeb::gauss1.ng2 = ng;
        double m[64];
        zeb::in8xn2(q.x, q.y, q.z, m);
        EXPECT_NEAR(total(m, 8), 1.0, 1e-14) << ng;
        for (int k = 0; k < 8; ++k)
            for (int l = 0; l < 8; ++l) EXPECT_DOUBLE_EQ(m[l * 8 + k], m[k * 8 + l]);
        zeb::in6xn2(t.x, t.y, t.z, m);
        EXPECT_NEAR(total(m, 6), 2.0, 1e-14) << ng;  // the reference triangle's area
        // The corner-corner term of a quadratic triangle is A/30.
        EXPECT_NEAR(m[0], 2.0 / 30.0, 1e-14);
    }
}

TEST(MassMatrices, RowSumsOfACurvedElementMatchTheGrid) {
    // Row k of M sums to int N_k dS, which the element grid forms independently from its weights.
    zebtest::kernel_run(0.0, 6, 6);
    zebtest::Element q = zebtest::reference_quad(), t = zebtest::reference_triangle();
    for (int k = 0; k < 8; ++k) q.z[k] = 0.3f * q.x[k] * q.x[k] + 0.2f * q.y[k];
    for (int k = 0; k < 6; ++k) t.z[k] = 0.4f * t.x[k] * t.y[k] + 0.1f * t.y[k] * t.y[k];
    for (const zebtest::Element* e : {&q, &t}) {
        double m[64];
        if (e->nne == zeb::kQuadNne) {
            zeb::in8xn2(e->x, e->y, e->z, m);
            zeb::p8n2d(e->x, e->y, e->z, 6, 6);
        } else {
            zeb::in6xn2(e->x, e->y, e->z, m);
            zeb::p6n2d(e->x, e->y, e->z, 6, 6);
        }
        for (int k = 1; k <= e->nne; ++k) {
            double row = 0.0, grid = 0.0;
            for (int l = 1; l <= e->nne; ++l) row += m[(l - 1) * 8 + k - 1];
            for (int j2 = 1; j2 <= 6; ++j2)
                for (int j1 = 1; j1 <= 6; ++j1) grid += zeb::gauss4.wj(j1, j2) * zeb::gauss3.n(k, j1, j2);
            EXPECT_NEAR(row, grid, 1e-13) << e->nne << " " << k;
        }
    }
}

// The sums over a unit-sphere meridian of A, B and C seen from (XP, 0, ZP).
struct Static {
    double a, b, c;
};
Static sphere_static(const zebtest::Meridian& m, double xp, double zp) {
    Static s{};
    zeb::MeridianWork work;
    for (int e = 1; e <= m.ne; ++e) {
        float re[3], ze[3];
        m.element(e, re, ze);
        zeb::p3n2d(re, ze, work, zeb::gauss1.ng1, zeb::gauss1.ng2);
        double a[3], b[3], c[3];
        zeb::cidtr(xp, zp, work, a, b, c);
        for (int k = 0; k < 3; ++k) {
            s.a += a[k];
            s.b += b[k];
            s.c += c[k];
        }
    }
    return s;
}

TEST(Cidtr, SphereSeenFromInsideOutsideAndFarAway) {
    zebtest::AxiTablesScope tables(64);
    zebtest::axi_run(0.0, 12, 48);
    const zebtest::Meridian m = zebtest::sphere_meridian(16);
    // Inside: int dS/(4 pi R) = a = 1 and the solid angle -1; outside at distance d: 1/d and 0.
    struct Case {
        double xp, zp, b, c;
    };
    const Case cases[] = {{0.0, 0.0, 1.0, -1.0},
                          {0.3, -0.2, 1.0, -1.0},
                          {0.0, 2.0, 0.5, 0.0},
                          {1.5, 1.5, 1.0 / std::hypot(1.5, 1.5), 0.0},
                          {40.0, 30.0, 1.0 / 50.0, 0.0}};
    for (const Case& c : cases) {
        const Static s = sphere_static(m, c.xp, c.zp);
        EXPECT_NEAR(s.a, 1.0, 5e-6);  // area / 4 pi of the quadratic meridian
        EXPECT_NEAR(s.b, c.b, 2e-5) << c.xp << " " << c.zp;
        EXPECT_NEAR(s.c, c.c, 2e-5) << c.xp << " " << c.zp;
    }
}

TEST(Cidtr, AgreesWithTheEllipticTimeDomainKernel) {
    zebtest::AxiTablesScope tables(64);
    zebtest::axi_run(0.0, 10, 64);
    zeb::zebct3.generation = 1;  // so that ikaxi forms A1 and A2 as well
    const float re[3] = {0.5f, 0.9f, 1.2f}, ze[3] = {0.0f, 0.4f, 1.0f};
    zeb::MeridianWork work;
    zeb::p3n2d(re, ze, work, 10, 64);
    for (const auto& [xp, zp] : {std::pair{0.0, 0.5}, {2.0, 0.3}, {0.5, 1.5}}) {
        double a[3], b[3], c[3], a1[3], a2[3], a3[3], a4[3], alpha;
        zeb::cidtr(xp, zp, work, a, b, c);
        zeb::ikaxi(xp, zp, work, a1, a2, a3, a4, alpha, 0);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(a[k], a1[k], 1e-15);
            EXPECT_NEAR(b[k], a2[k], 1e-9);
            EXPECT_NEAR(c[k], a4[k], 1e-9);
        }
    }
}

}  // namespace
