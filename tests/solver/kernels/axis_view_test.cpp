// The view of a body of revolution from a point of its axis: inside when the meridian closed through the axis
// goes round the point (solid angle 1 over 4 pi), outside beyond a tip, in a ring's hole and between two
// bodies on one axis (0), the nearest line's distance over its span, and the directions along which the point
// sees the surface more than once (0 from a point the body is star-shaped round).
#include "solver/kernels/axis_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

using Curve = std::function<void(double t, double& r, double& z)>;

// N generating lines along CURVE from t = T0 to T1, nodes evenly spaced in t, a node on the axis where the
// curve's radius is 0 to rounding.
std::vector<zeb::GeneratingLine> lines(const Curve& curve, int n, double t0, double t1) {
    std::vector<zeb::GeneratingLine> out;
    for (int e = 0; e < n; ++e) {
        zeb::GeneratingLine l{};
        for (int a = 0; a < 3; ++a) {
            double r = 0.0, z = 0.0;
            curve(t0 + (t1 - t0) * (2 * e + a) / (2.0 * n), r, z);
            l.r[a] = static_cast<float>(std::fabs(r) < 1e-12 ? 0.0 : r);
            l.z[a] = static_cast<float>(z);
        }
        out.push_back(l);
    }
    return out;
}

// A spheroid of radius A and half-length C centred at z = ZC, from its upper tip to its lower one.
std::vector<zeb::GeneratingLine> spheroid(double a, double c, double zc = 0.0, int n = 8) {
    return lines([=](double t, double& r, double& z) { r = a * std::sin(t), z = zc + c * std::cos(t); }, n, 0.0, kPi);
}

// The ring: a circle of radius 0.25 centred at r = 0.7, which never meets the axis.
std::vector<zeb::GeneratingLine> ring() {
    return lines([](double t, double& r, double& z) { r = 0.7 + 0.25 * std::sin(t), z = 0.25 * std::cos(t); }, 16, 0.0,
                 2.0 * kPi);
}

std::vector<zeb::GeneratingLine> two_spheres() {
    std::vector<zeb::GeneratingLine> m = spheroid(0.4, 0.4, 0.6), lower = spheroid(0.4, 0.4, -0.6);
    m.insert(m.end(), lower.begin(), lower.end());
    return m;
}

std::vector<zeb::GeneratingLine> reversed(std::vector<zeb::GeneratingLine> m) {
    for (zeb::GeneratingLine& l : m) {
        std::swap(l.r[0], l.r[2]);
        std::swap(l.z[0], l.z[2]);
    }
    return m;
}

struct Case {
    std::string what;
    std::vector<zeb::GeneratingLine> meridian;
    double z0;
    double solid_angle;  // over 4 pi
    bool meets_axis;
    double seen_again;  // over 4 pi; not checked where negative
};

// Over 4 pi, the cone of directions from a point at DISTANCE from the centre of a sphere of RADIUS that meet it.
double cone(double radius, double distance) {
    return (1.0 - std::sqrt(1.0 - radius * radius / (distance * distance))) / 2.0;
}

TEST(AxisView, InsideOutsideTable) {
    const double span8 = 2.0 * std::sin(kPi / 16.0);  // a line of the 8-line unit sphere
    const std::vector<Case> cases = {
        {"sphere, centre", spheroid(1.0, 1.0), 0.0, 1.0, true, 0.0},
        {"sphere, near its pole", spheroid(1.0, 1.0), 0.9, 1.0, true, 0.0},
        {"sphere, beyond its pole", spheroid(1.0, 1.0), 1.3, 0.0, true, cone(1.0, 1.3)},
        {"sphere, lines reversed", reversed(spheroid(1.0, 1.0)), 0.5, -1.0, true, 0.0},
        {"2:1 spheroid, inside its tip", spheroid(0.5, 1.0), 0.9, 1.0, true, 0.0},
        {"2:1 spheroid, beyond its tip", spheroid(0.5, 1.0), 1.3, 0.0, true, -1.0},
        {"2:1 spheroid, far beyond its tip", spheroid(0.5, 1.0), 2.0, 0.0, true, -1.0},
        {"2:1 spheroid, below it", spheroid(0.5, 1.0), -1.3, 0.0, true, -1.0},
        {"ring, its centre in the hole", ring(), 0.0, 0.0, false, -1.0},
        {"ring, above the hole", ring(), 0.5, 0.0, false, -1.0},
        {"two spheres, inside the upper", two_spheres(), 0.6, 1.0, true, cone(0.4, 1.2)},
        {"two spheres, between them", two_spheres(), 0.0, 0.0, true, 2.0 * cone(0.4, 0.6)},
        {"two spheres, inside the lower", two_spheres(), -0.7, 1.0, true, cone(0.4, 1.3)},
    };
    for (const Case& c : cases) {
        const zeb::AxisView v = zeb::view_from_axis(c.meridian, c.z0);
        EXPECT_NEAR(v.solid_angle, c.solid_angle, 1e-6) << c.what;
        EXPECT_EQ(v.meets_axis, c.meets_axis) << c.what;
        if (c.seen_again >= 0.0) {
            EXPECT_NEAR(v.seen_again, c.seen_again, 2e-3) << c.what;
        }
    }
    // The nearest line: the pole node of the unit sphere, 0.1 from z0 = 0.9, over the span of its line.
    EXPECT_NEAR(zeb::view_from_axis(spheroid(1.0, 1.0), 0.9).nearest, 0.1 / span8, 1e-6);
}

// A meridian with a gap (a line left out) leaves a fraction from inside; a point on a line, distance 0.
TEST(AxisView, GapAndPointOnTheSurface) {
    std::vector<zeb::GeneratingLine> open = spheroid(1.0, 1.0);
    open.erase(open.begin() + 3);
    const zeb::AxisView gap = zeb::view_from_axis(open, 0.0);
    EXPECT_GT(std::fabs(gap.solid_angle), 0.1);
    EXPECT_LT(std::fabs(gap.solid_angle), 0.9);
    const zeb::AxisView on = zeb::view_from_axis(spheroid(0.5, 1.0), 1.0);
    EXPECT_EQ(on.nearest, 0.0);
    // Just inside the 2:1 spheroid's tip: 0.005 from it, about 0.024 of its first line's span.
    EXPECT_LT(zeb::view_from_axis(spheroid(0.5, 1.0), 0.995).nearest, 0.025);
}

}  // namespace
