// Shape functions and element grids of the 6-node triangle and the 8-node quadrilateral: interpolation at
// the nodes, the grids of flat elements against their analytic normals, Jacobians and weights, the areas of
// affine and curved elements, and the tangents of the coupled formulation.
#include "solver/kernels/element_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "runtime/blocks.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"
#include "solver/state/gauss_blocks.h"
#include "tests/support/element_test_support.h"

namespace {

using zeb::gauss2;
using zeb::gauss3;
using zeb::gauss4;
using zeb::gauss5;
using zebtest::Element;

// Each shape function is 1 at its node and 0 at the others; values and derivatives sum to 1 and 0 anywhere.
TEST(ShapeFunctions, InterpolateAtTheNodesAndSumToOne) {
    double n[8], d1[8], d2[8];
    for (int node = 0; node < 6; ++node) {
        zeb::shape6(zeb::kTriangleNodes[node][0], zeb::kTriangleNodes[node][1], n, d1, d2);
        for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(n[k], k == node ? 1.0 : 0.0) << "triangle node " << node + 1;
    }
    for (int node = 0; node < 8; ++node) {
        zeb::shape8(zeb::kQuadNodes[node][0], zeb::kQuadNodes[node][1], n, d1, d2);
        for (int k = 0; k < 8; ++k) EXPECT_DOUBLE_EQ(n[k], k == node ? 1.0 : 0.0) << "quadrilateral node " << node + 1;
    }
    const double points[][2] = {{0.3, -0.7}, {-0.2, 0.45}, {0.05, 0.9}};
    for (const auto& p : points) {
        double s = 0, s1 = 0, s2 = 0;
        zeb::shape6(p[0] * (1 - p[1]) / 2, p[1], n, d1, d2);
        for (int k = 0; k < 6; ++k) s += n[k], s1 += d1[k], s2 += d2[k];
        EXPECT_NEAR(s, 1.0, 1e-15);
        EXPECT_NEAR(s1, 0.0, 1e-15);
        EXPECT_NEAR(s2, 0.0, 1e-15);
        s = s1 = s2 = 0;
        zeb::shape8(p[0], p[1], n, d1, d2);
        for (int k = 0; k < 8; ++k) s += n[k], s1 += d1[k], s2 += d2[k];
        EXPECT_NEAR(s, 1.0, 1e-15);
        EXPECT_NEAR(s1, 0.0, 1e-15);
        EXPECT_NEAR(s2, 0.0, 1e-15);
    }
}

// The derivatives are those of the shape polynomials: central differences agree.
TEST(ShapeFunctions, DerivativesMatchDifferences) {
    struct Case {
        const char* name;
        int nne;
        void (*shape)(double, double, double*, double*, double*);
    };
    const Case cases[] = {{"triangle", 6, zeb::shape6}, {"quadrilateral", 8, zeb::shape8}};
    const double h = 1e-6, p = 0.31, q = -0.57;
    for (const Case& c : cases) {
        double n[8], dp[8], dq[8], plus[8], minus[8], unused1[8], unused2[8];
        c.shape(p, q, n, dp, dq);
        c.shape(p + h, q, plus, unused1, unused2);
        c.shape(p - h, q, minus, unused1, unused2);
        for (int k = 0; k < c.nne; ++k)
            EXPECT_NEAR(dp[k], (plus[k] - minus[k]) / (2 * h), 1e-9) << c.name << " first derivative, node " << k + 1;
        c.shape(p, q + h, plus, unused1, unused2);
        c.shape(p, q - h, minus, unused1, unused2);
        for (int k = 0; k < c.nne; ++k)
            EXPECT_NEAR(dq[k], (plus[k] - minus[k]) / (2 * h), 1e-9) << c.name << " second derivative, node " << k + 1;
    }
}

TEST(P8n2d, FlatQuadrilateralAtItsReferenceCoordinates) {
    zebtest::kernel_run();
    const Element e = zebtest::reference_quad();
    for (int ng1 = 1; ng1 <= 10; ++ng1) {
        const int ng2 = 11 - ng1;
        zeb::p8n2d(e.x, e.y, e.z, ng1, ng2);
        double total = 0.0;
        for (int j2 = 1; j2 <= ng2; ++j2) {
            for (int j1 = 1; j1 <= ng1; ++j1) {
                SCOPED_TRACE(testing::Message() << "orders " << ng1 << " " << ng2 << " point " << j1 << " " << j2);
                EXPECT_NEAR(gauss5.n(1, j1, j2), 0.0, 1e-15);
                EXPECT_NEAR(gauss5.n(2, j1, j2), 0.0, 1e-15);
                EXPECT_NEAR(gauss5.n(3, j1, j2), -1.0, 1e-15);
                EXPECT_NEAR(gauss5.aj(j1, j2), 1.0, 1e-15);
                EXPECT_NEAR(gauss4.wj(j1, j2), gauss2.w(j1, ng1) * gauss2.w(j2, ng2), 1e-15);
                // u runs along the second rule, v along the first.
                EXPECT_NEAR(gauss4.x(1, j1, j2), gauss2.x(j2, ng2), 1e-15);
                EXPECT_NEAR(gauss4.x(2, j1, j2), gauss2.x(j1, ng1), 1e-15);
                EXPECT_EQ(gauss4.x(3, j1, j2), 0.0);
                total += gauss4.wj(j1, j2);
            }
        }
        EXPECT_NEAR(total, 4.0, 1e-13);
    }
}

TEST(P6n2d, FlatTriangleAtItsReferenceCoordinates) {
    zebtest::kernel_run();
    const Element e = zebtest::reference_triangle();
    for (int ng = 1; ng <= 10; ++ng) {
        zeb::p6n2d(e.x, e.y, e.z, ng, ng);
        double total = 0.0, moment = 0.0;
        for (int j2 = 1; j2 <= ng; ++j2) {
            for (int j1 = 1; j1 <= ng; ++j1) {
                SCOPED_TRACE(testing::Message() << "order " << ng << " point " << j1 << " " << j2);
                EXPECT_NEAR(gauss5.n(1, j1, j2), 0.0, 1e-15);
                EXPECT_NEAR(gauss5.n(2, j1, j2), 0.0, 1e-15);
                EXPECT_NEAR(gauss5.n(3, j1, j2), 1.0, 1e-15);
                EXPECT_NEAR(gauss5.aj(j1, j2), 1.0, 1e-15);
                const double a = gauss2.x(j2, ng);
                EXPECT_NEAR(gauss4.x(2, j1, j2), a, 1e-15);
                EXPECT_NEAR(gauss4.x(1, j1, j2), (1 - a) * gauss2.x(j1, ng) / 2, 1e-15);
                total += gauss4.wj(j1, j2);
                moment += gauss4.wj(j1, j2) * gauss4.x(2, j1, j2);
            }
        }
        EXPECT_NEAR(total, 2.0, 1e-13) << "order " << ng;
        // The centroid lies at eta = -1/3; the collapsed rule is exact for it from order 2.
        if (ng >= 2) {
            EXPECT_NEAR(moment / total, -1.0 / 3.0, 1e-13) << "order " << ng;
        }
    }
}

// An element moved and stretched by an affine map keeps the map's constant normal; the area scales.
TEST(ElementGrids, AffineElementsHaveTheMappedNormalAndArea) {
    zebtest::kernel_run();
    // x' = 2 x + 1, y' = 0.5 y + 3 z, z' = 3 y - 1: the reference plane z = 0 goes to a tilted plane.
    auto map = [](Element e) {
        for (int k = 0; k < e.nne; ++k) {
            const float x = e.x[k], y = e.y[k], z = e.z[k];
            e.x[k] = 2 * x + 1;
            e.y[k] = 0.5f * y + 3 * z;
            e.z[k] = 3 * y - 1;
        }
        return e;
    };
    // The image of (0, 0, 1) under the map's cofactor matrix: (2, 0, 0) x (0, 0.5, 3) = (0, -6, 1).
    const double normal[3] = {0.0, -6.0, 1.0};
    const double scale = std::sqrt(37.0);
    const Element quad = map(zebtest::reference_quad()), tri = map(zebtest::reference_triangle());
    zeb::p8n2d(quad.x, quad.y, quad.z, 3, 5);
    double total = 0.0;
    for (int j2 = 1; j2 <= 5; ++j2)
        for (int j1 = 1; j1 <= 3; ++j1) {
            for (int c = 1; c <= 3; ++c) EXPECT_NEAR(gauss5.n(c, j1, j2), -normal[c - 1], 1e-13);
            total += gauss4.wj(j1, j2);
        }
    EXPECT_NEAR(total, 4.0 * scale, 1e-12);
    zeb::p6n2d(tri.x, tri.y, tri.z, 5, 3);
    total = 0.0;
    for (int j2 = 1; j2 <= 3; ++j2)
        for (int j1 = 1; j1 <= 5; ++j1) {
            for (int c = 1; c <= 3; ++c) EXPECT_NEAR(gauss5.n(c, j1, j2), normal[c - 1], 1e-13);
            total += gauss4.wj(j1, j2);
        }
    EXPECT_NEAR(total, 2.0 * scale, 1e-12);
}

// A curved quadrilateral whose exact area is known: the parabolic patch z = (1 - y^2) / 2, which the
// quadratic element represents exactly; the grid's area converges to it as the orders grow.
TEST(ElementGrids, CurvedElementAreaConvergesWithTheOrder) {
    zebtest::kernel_run();
    Element e = zebtest::reference_quad();
    for (int k = 0; k < 8; ++k) e.z[k] = (1.0f - e.y[k] * e.y[k]) / 2;
    // Area = 2 * int_{-1}^{1} sqrt(1 + v^2) dv = 2 (sqrt 2 + asinh 1).
    const double exact = 2.0 * (std::sqrt(2.0) + std::asinh(1.0));
    double previous = 1.0;
    for (int ng : {2, 4, 6, 8, 10}) {
        zeb::p8n2d(e.x, e.y, e.z, ng, ng);
        double total = 0.0;
        for (int j2 = 1; j2 <= ng; ++j2)
            for (int j1 = 1; j1 <= ng; ++j1) total += gauss4.wj(j1, j2);
        const double error = std::fabs(total - exact);
        EXPECT_LT(error, previous) << "order " << ng;
        previous = error;
    }
    EXPECT_LT(previous, 1e-8);  // the integrand has branch points at v = +-i
}

// Orders beyond the 10 x 10 grid tables stop the run with a message before any table is written.
TEST(ElementGridsDeathTest, OrdersOutsideTheTablesStop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    zebtest::kernel_run();
    const Element e = zebtest::reference_quad();
    const int orders[][2] = {{11, 4}, {4, 0}, {-1, 3}};
    for (const auto& ng : orders) {
        auto run = [&] {
            zeb::rio::initialise();  // its shutdown flushes the units at the exit
            zeb::inilv0();           // the unit pool the message file is read through; the listing on standard error
            zeb::lunit.term_out = 0;
            zeb::lvlctr.language = 1;
            zeb::p8n2d(e.x, e.y, e.z, ng[0], ng[1]);
        };
        EXPECT_EXIT(run(), testing::ExitedWithCode(3), "Gauss point counts +-?[0-9]+ +-?[0-9]+ +outside 1 to 10");
    }
    zeb::chkgrd(1, 10);  // the bounds themselves pass
    zeb::chkgrd(10, 1);
}

}  // namespace
