// The grid of the null-field rows: a part plan that keeps the INTEGRAT counts where the origin is far, and
// integrates a near pole accurately: the solid angle of a flat square seen from points ever nearer to it
// against its closed form, and the distance of the nearest point of an element.
#include "solver/kernels/nullfield_grid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "solver/state/gauss_blocks.h"
#include "tests/support/element_test_support.h"

namespace {

using zebtest::Element;

// The square [-1, 1]^2 (or the reference triangle) at z = 0 seen from (PX, PY, H): its nodes relative to
// that point.
Element square_from(double px, double py, double h, bool triangle = false) {
    Element e = triangle ? zebtest::reference_triangle() : zebtest::reference_quad();
    for (int k = 0; k < e.nne; ++k) {
        e.x[k] = static_cast<float>(e.x[k] - px);
        e.y[k] = static_cast<float>(e.y[k] - py);
        e.z[k] = static_cast<float>(-h);
    }
    return e;
}

// The solid angle of the rectangle [x1, x2] x [y1, y2] at height H above the point.
double rectangle_solid_angle(double x1, double x2, double y1, double y2, double h) {
    auto f = [h](double x, double y) { return std::atan(x * y / (h * std::sqrt(x * x + y * y + h * h))); };
    return f(x2, y2) - f(x1, y2) - f(x2, y1) + f(x1, y1);
}

// The flux of (x - o) / |x - o|^3 through the element on the parts of null_field_parts.
double grid_solid_angle(const Element& e, int nmax, int ng3, int ng4, int* points) {
    double flux = 0.0;
    *points = 0;
    for (const zeb::NullFieldPart& p : zeb::null_field_parts(e.nne, e.x, e.y, e.z, nmax, ng3, ng4)) {
        if (e.nne == 8)
            zeb::p8n2d(e.x, e.y, e.z, p.ng3, p.ng4, p.part);
        else
            zeb::p6n2d(e.x, e.y, e.z, p.ng3, p.ng4, p.part);
        for (int j = 1; j <= p.ng4; ++j)
            for (int i = 1; i <= p.ng3; ++i) {
                const double* q = zeb::gauss4.point(i, j);
                const double* n = zeb::gauss5.normal(i, j);
                const double r = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
                flux += (q[0] * n[0] + q[1] * n[1] + q[2] * n[2]) / (r * r * r) * zeb::gauss4.wj(i, j) /
                        zeb::gauss5.aj(i, j);
            }
        *points += p.ng3 * p.ng4;
    }
    return std::fabs(flux);
}

// From far to a fiftieth of the side: within the rule's tolerance of 1e-5 (1.02e-5 at the nearest) of the
// closed form at every height; the 4 x 4 rule of INTEGRAT alone is off by more than 1e-3 from a quarter of
// the side on.
TEST(NullFieldParts, NearPoleIntegratedToTheTolerance) {
    zebtest::kernel_run();
    for (double h : {4.0, 1.0, 0.3, 0.1, 0.04}) {
        SCOPED_TRACE(h);
        const Element e = square_from(0.3, -0.2, h);
        int points = 0;
        const double got = grid_solid_angle(e, 4, 4, 4, &points);
        if (h <= 0.5) {
            zeb::p8n2d(e.x, e.y, e.z, 4, 4);
            double coarse = 0.0;
            for (int j = 1; j <= 4; ++j)
                for (int i = 1; i <= 4; ++i) {
                    const double* q = zeb::gauss4.point(i, j);
                    const double r = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
                    coarse += h / (r * r * r) * zeb::gauss4.wj(i, j);
                }
            EXPECT_GT(std::fabs(coarse / rectangle_solid_angle(-1.3, 0.7, -0.8, 1.2, h) - 1.0), 1e-3);
        }
        const double want = rectangle_solid_angle(-1.3, 0.7, -0.8, 1.2, h);
        EXPECT_NEAR(got / want, 1.0, 2e-5) << points << " points";
    }
}

// The triangle of corners (-1, -1), (1, -1), (0, 1), seen from above the inside (its grid on the square
// collapsed at a corner, which the rule's distances read less closely: 8.4e-5 at 0.03 above it) against the
// closed form
// tan(omega / 2) = |a . (b x c)| / (|a||b||c| + (a . b)|c| + (a . c)|b| + (b . c)|a|).
TEST(NullFieldParts, NearPoleOverATriangle) {
    zebtest::kernel_run();
    for (double h : {1.0, 0.1, 0.03}) {
        SCOPED_TRACE(h);
        const Element e = square_from(0.1, -0.3, h, true);
        const double c[3][3] = {{-1.1, -0.7, -h}, {0.9, -0.7, -h}, {-0.1, 1.3, -h}};
        auto dot = [](const double* u, const double* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
        const double* a = c[0];
        const double* b = c[1];
        const double* d = c[2];
        const double bxd[3] = {b[1] * d[2] - b[2] * d[1], b[2] * d[0] - b[0] * d[2], b[0] * d[1] - b[1] * d[0]};
        const double la = std::sqrt(dot(a, a)), lb = std::sqrt(dot(b, b)), ld = std::sqrt(dot(d, d));
        const double want =
            2.0 * std::atan2(std::fabs(dot(a, bxd)), la * lb * ld + dot(a, b) * ld + dot(a, d) * lb + dot(b, d) * la);
        int points = 0;
        EXPECT_NEAR(grid_solid_angle(e, 4, 4, 4, &points) / want, 1.0, 2e-4) << points << " points";
    }
}

// A far origin keeps the whole square at the INTEGRAT counts; the counts are a floor.
TEST(NullFieldParts, FarOriginKeepsTheIntegratCounts) {
    const Element far = square_from(0.0, 0.0, 50.0);
    for (auto [ng3, ng4] : {std::pair{4, 4}, std::pair{10, 6}}) {
        const auto parts = zeb::null_field_parts(far.nne, far.x, far.y, far.z, 8, ng3, ng4);
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(parts[0].ng3, ng3);
        EXPECT_EQ(parts[0].ng4, ng4);
        EXPECT_EQ(parts[0].part.a0, -1.0);
        EXPECT_EQ(parts[0].part.b1, 1.0);
    }
    const Element near = square_from(0.0, 0.0, 0.05);
    for (const zeb::NullFieldPart& p : zeb::null_field_parts(near.nne, near.x, near.y, near.z, 4, 7, 9)) {
        EXPECT_GE(p.ng3, 7);
        EXPECT_GE(p.ng4, 9);
    }
}

TEST(ElementDistance, NearestPointAndSpan) {
    const Element above = square_from(0.3, -0.2, 0.01);  // over the inside: the height
    EXPECT_NEAR(zeb::element_distance(above.nne, above.x, above.y, above.z), 0.01, 1e-6);
    const Element beside = square_from(1.5, 0.25, 0.2);  // off the edge x = 1
    EXPECT_NEAR(zeb::element_distance(beside.nne, beside.x, beside.y, beside.z), std::hypot(0.5, 0.2), 1e-6);
    EXPECT_NEAR(zeb::element_span(above.nne, above.x, above.y, above.z), 2.0 * std::sqrt(2.0), 1e-6);
}

}  // namespace
