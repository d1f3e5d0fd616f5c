// Three-dimensional bodies that are thin somewhere: a cone's tip and a spindle's, where the opposite face is
// joined to the node by a short path on the surface and the element integration resolves the place, and a
// needle resolved across, run and agree with the converged meridian of the same shape; a needle broadside
// thinner than its elements, and a thin box, whose rim has elements longer than its thickness, are refused
// asking for shorter elements, and elements of the length asked for run within 1 %.
// Rigid bodies in a plane wave at k = 1 (water, 238.7 Hz).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/body_runs.h"
#include "tests/support/listing.h"
#include "tests/support/test_support.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using zebtest::case_commands;
using zebtest::meridian;

constexpr double kPi = 3.14159265358979323846;
using Point = std::array<double, 3>;
using Profile = std::vector<std::array<double, 2>>;  // (r, z) from the top of the axis to its bottom

std::string helmholtz(int points) {
    return "SOLVING HELMHOLT\nINTEGRAT\n" + std::to_string(points) + ' ' + std::to_string(points) + '\n';
}

// A profile of quadratic lines: each part f(s), s in [0, 1], in LINES lines, its end the next part's start.
Profile profile(const std::vector<std::pair<std::function<std::array<double, 2>(double)>, int>>& parts) {
    Profile p;
    for (const auto& [f, lines] : parts)
        for (int i = p.empty() ? 0 : 1; i <= 2 * lines; ++i) p.push_back(f(i / (2.0 * lines)));
    p.front()[0] = p.back()[0] = 0.0;
    return p;
}
std::function<std::array<double, 2>(double)> segment(std::array<double, 2> a, std::array<double, 2> b) {
    return [=](double s) { return std::array<double, 2>{a[0] + s * (b[0] - a[0]), a[1] + s * (b[1] - a[1])}; };
}
// A cone of half-angle A degrees tangent to the sphere of radius 1 (apex at 1/sin A on z).
Profile cone_sphere(double a, int cone_lines, int sphere_lines) {
    a *= kPi / 180;
    const auto sphere = [a](double s) {
        const double t = kPi / 2 - a + s * (kPi / 2 + a);
        return std::array<double, 2>{std::sin(t), std::cos(t)};
    };
    return profile({{segment({0, 1 / std::sin(a)}, {std::cos(a), std::sin(a)}), cone_lines}, {sphere, sphere_lines}});
}
// Two cones of half-angle A degrees base to base, their tips at z = 1 and -1.
Profile spindle(double a, int lines) {
    const double r = std::tan(a * kPi / 180);
    return profile({{segment({0, 1}, {r, 0}), lines}, {segment({r, 0}, {0, -1}), lines}});
}
// The prolate spheroid of half-length 1 and radius B, at equal steps of the polar angle, moved by DZ along z.
Profile needle(double b, int lines, double dz = 0.0) {
    return profile({{[=](double s) {
                         return std::array<double, 2>{b * std::sin(kPi * s), std::cos(kPi * s) + dz};
                     },
                     lines}});
}

// A closed surface of 8-node quadrilaterals (nodes round it 1 5 2 7 4 8 3 6) and 6-node triangles (1 4 2 5 3
// 6), turning counterclockwise seen from outside.
struct Surface {
    std::vector<Point> nodes;
    std::vector<std::array<int, 8>> quads;
    std::vector<std::array<int, 6>> triangles;
    std::map<std::array<long long, 3>, int> index;

    // The node at P, added when no node lies there yet.
    int node(const Point& p) {
        const std::array<long long, 3> key = {std::llround(p[0] * 1e9), std::llround(p[1] * 1e9),
                                              std::llround(p[2] * 1e9)};
        const auto [it, added] = index.try_emplace(key, int(nodes.size()) + 1);
        if (added) nodes.push_back(p);
        return it->second;
    }
    // The patch of corners A B C D counterclockwise from outside, its mid-sides and middle given by P(u, v)
    // with u, v in {0, 1, 2}: one quadrilateral, or two triangles cut along B-D.
    void patch(const std::function<Point(int, int)>& p, bool cut) {
        const int a = node(p(0, 0)), b = node(p(2, 0)), c = node(p(2, 2)), d = node(p(0, 2));
        const int ab = node(p(1, 0)), bc = node(p(2, 1)), cd = node(p(1, 2)), da = node(p(0, 1));
        if (!cut) {
            quads.push_back({a, b, d, c, ab, da, bc, cd});
            return;
        }
        const int mid = node(p(1, 1));
        triangles.push_back({a, b, d, ab, mid, da});
        triangles.push_back({b, c, d, bc, cd, mid});
    }
    std::string commands() const {
        std::ostringstream s;
        s.precision(10);
        s << "* surface\nLANGUAGE ENGLISH\nNODES\n";
        for (const Point& p : nodes) s << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
        s << "\nELEMENTS\n";
        if (!triangles.empty()) {
            s << "INTEG6\n";
            for (const auto& e : triangles)
                s << e[0] << ' ' << e[1] << ' ' << e[2] << ' ' << e[3] << ' ' << e[4] << ' ' << e[5] << '\n';
            s << '\n';
        }
        if (!quads.empty()) {
            s << "INTEG8\n";
            for (const auto& e : quads) {
                for (int k = 0; k < 8; ++k) s << e[std::size_t(k)] << (k < 7 ? ' ' : '\n');
            }
            s << '\n';
        }
        s << "\nEXTERNAL\n0 0 10\n";
        return s.str();
    }
};

// The body of revolution about z of the profile P in SEGMENTS quadratic segments round the axis: triangles
// at the poles, quadrilaterals between.
Surface revolved(const Profile& p, int segments) {
    Surface s;
    const int lines = int(p.size() - 1) / 2;
    auto at = [&](int j, int a) {
        const double phi = 2 * kPi * a / (2 * segments);
        return Point{p[std::size_t(j)][0] * std::cos(phi), p[std::size_t(j)][0] * std::sin(phi), p[std::size_t(j)][1]};
    };
    for (int l = 0; l < lines; ++l)
        for (int k = 0; k < segments; ++k) {
            // Corners: the upper ring at angles 2k and 2k + 2 (A, D), the lower (B, C): A B C D counterclockwise.
            auto q = [&](int u, int v) { return at(2 * l + u, 2 * k + v); };
            if (l == 0 || l == lines - 1) {
                // At a pole the quadrilateral closes into a triangle.
                const int a = s.node(q(0, 0)), b = s.node(q(2, 0)), c = s.node(q(2, 2)), d = s.node(q(0, 2));
                const int ab = s.node(q(1, 0)), bc = s.node(q(2, 1)), cd = s.node(q(1, 2)), da = s.node(q(0, 1));
                if (l == 0)
                    s.triangles.push_back({a, b, c, ab, bc, cd});
                else
                    s.triangles.push_back({a, b, d, ab, cd, da});
                continue;
            }
            s.patch(q, false);
        }
    return s;
}

// The box 2 x 2 x 2T: N x N elements on its large faces, N x 1 on its sides; quadrilaterals or triangles.
Surface thin_box(int n, double t, bool triangles = false) {
    Surface s;
    struct Face {
        Point o, u, v;
        int nu, nv;
        double lu, lv;
    };
    const Face faces[] = {
        {{-1, -1, t}, {1, 0, 0}, {0, 1, 0}, n, n, 2, 2},      {{-1, -1, -t}, {0, 1, 0}, {1, 0, 0}, n, n, 2, 2},
        {{-1, -1, -t}, {1, 0, 0}, {0, 0, 1}, n, 1, 2, 2 * t}, {{1, 1, -t}, {-1, 0, 0}, {0, 0, 1}, n, 1, 2, 2 * t},
        {{1, -1, -t}, {0, 1, 0}, {0, 0, 1}, n, 1, 2, 2 * t},  {{-1, 1, -t}, {0, -1, 0}, {0, 0, 1}, n, 1, 2, 2 * t}};
    for (const Face& f : faces)
        for (int i = 0; i < f.nu; ++i)
            for (int j = 0; j < f.nv; ++j)
                s.patch(
                    [&](int a, int b) {
                        Point p;
                        for (int k = 0; k < 3; ++k)
                            p[std::size_t(k)] = f.o[std::size_t(k)] +
                                                (2 * i + a) * f.lu / (2 * f.nu) * f.u[std::size_t(k)] +
                                                (2 * j + b) * f.lv / (2 * f.nv) * f.v[std::size_t(k)];
                        return p;
                    },
                    triangles);
    return s;
}

using Outcome = zebtest::BodyRun;
using zebtest::far_error;

Outcome run(const std::string& commands, const std::string& program = "bin/zebsolve") {
    return zebtest::run_body(commands, program);
}

// The length the refusal asks for: the number after "a length of at most".
double asked_length(const std::string& terminal) { return zebtest::number_after(terminal, "a length of at most"); }

// Measured (docs/accuracy.md): cones and spindles ran within 0.3 % on every mesh tried, while the check
// refused them at 1.7 spacings whatever the lines: the path from a node near the tip over the tip to the
// opposite face is at most 12 times the distance across (kJoinedPath). The needle 1:10 in 12 lines, whose
// rounded poles are no tips and which is 6.2 spacings across in its middle, is within 0.35 % end-on, on the
// axis or moved along it. The references are meridians of the same shape at INTEGRAT 8 8 (60 to 160 lines:
// those of twice as many agree within 0.003 %).
TEST(ThinSurface, TipsJoinedToTheirOppositeFaceAndNeedlesResolvedAcrossRunWithinOnePercent) {
    const std::string coupling = "SOLVING COUPLING\nINTEGRAT\n8 8 8 8\nMAXDEGRE\n8\nPRESSURE\nQUADRATI\n";
    const struct {
        const char* what;
        Profile body;
        int segments;
        std::string solving;
        Profile reference;
    } rows[] = {
        {"cone-sphere of 20 degrees", cone_sphere(20, 4, 6), 8, helmholtz(4), cone_sphere(20, 60, 60)},
        {"cone-sphere of 20 degrees, COUPLING", cone_sphere(20, 4, 6), 8, coupling, cone_sphere(20, 60, 60)},
        {"spindle of 20 degrees", spindle(20, 8), 8, helmholtz(4), spindle(20, 80)},
        {"needle 1:10 end-on", needle(0.1, 12), 6, helmholtz(8), needle(0.1, 160)},
        {"needle 1:10 moved 2 along its axis", needle(0.1, 12, 2.0), 6, helmholtz(8), needle(0.1, 160, 2.0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const Outcome r = run(revolved(row.body, row.segments).commands() + case_commands(row.solving));
        ASSERT_EQ(r.code, 0) << r.terminal;
        const Outcome ref = run(meridian(row.reference) + case_commands(helmholtz(8)));
        ASSERT_EQ(ref.code, 0) << ref.terminal;
        EXPECT_LT(far_error(r.far, ref.far), 0.01);
    }
}

// A needle's rounded pole is no tip: the normals of its elements at the pole, as their mid-side nodes bend
// them, meet on its axis. The needle 1:10 broadside in 6 lines of 6 segments at INTEGRAT 4 was accepted
// 4.8 % off while its poles counted as tips (its steep facets point all round the axis) and joined its whole
// length; judged, it is refused at node 9, 1.14 spacings from an element 0.368 long, asking for 0.152. The
// lines in that proportion (15) run within 0.61 % of the needle in 24 lines of 12 segments (itself within
// 0.18 % of 16 of 8).
TEST(ThinSurface, ANeedleBroadsideThinnerThanItsElementsIsRefusedAndTheLinesAskedRunWithinOnePercent) {
    const int theta = 90;
    const Outcome r = run(revolved(needle(0.1, 6), 6).commands() + case_commands(helmholtz(4), theta));
    EXPECT_EQ(r.code, 3) << r.terminal;
    EXPECT_THAT(r.terminal, HasSubstr("Message: CHK3D 15"));
    const double size = zebtest::number_after(r.terminal, "(its length");
    const double asked = asked_length(r.terminal);
    ASSERT_GT(asked, 0.0) << r.terminal;
    ASSERT_LT(asked, size) << r.terminal;
    const int lines = int(std::ceil(6 * size / asked));
    const Outcome remedied = run(revolved(needle(0.1, lines), 6).commands() + case_commands(helmholtz(4), theta));
    ASSERT_EQ(remedied.code, 0) << lines << " lines\n" << remedied.terminal;
    const Outcome ref = run(revolved(needle(0.1, 24), 12).commands() + case_commands(helmholtz(8), theta));
    ASSERT_EQ(ref.code, 0) << ref.terminal;
    EXPECT_LT(far_error(remedied.far, ref.far), 0.01);
}

// The box 2 x 2 x 0.2 of 4 x 4 quadrilaterals a face was 4.1 % off at INTEGRAT 8 8 and at 10 10 (the
// error at a rim does not move with the points). Its edge node 2 sees the opposite face 0.283 away
// (diagonally), its element is 0.5 long: CHK3D 16 asks for 0.75 times 0.283 = 0.212 whatever the points, and
// 10 x 10 a face (0.2) runs within 0.79 % of the box of 20 x 20 (itself within 0.13 % of 24 x 24).
TEST(ThinSurface, ARimWithElementsLongerThanTheThicknessIsRefusedAndTheLengthAskedRunsWithinOnePercent) {
    for (const std::string& solving : {helmholtz(8), helmholtz(10)}) {
        SCOPED_TRACE(solving);
        for (const bool triangles : {false, true}) {
            const Outcome r = run(thin_box(4, 0.1, triangles).commands() + case_commands(solving));
            EXPECT_EQ(r.code, 3) << r.terminal;
            EXPECT_THAT(r.terminal, HasSubstr("Message: CHK3D 16"));
            EXPECT_THAT(r.terminal, HasSubstr("it lies on an edge of the body, the opposite face lies  0.282843"));
            EXPECT_NEAR(asked_length(r.terminal), 0.212132, 1e-6);
        }
    }
    const int n = int(std::ceil(2.0 / 0.212132));
    const Outcome remedied = run(thin_box(n, 0.1).commands() + case_commands(helmholtz(8)));
    ASSERT_EQ(remedied.code, 0) << remedied.terminal;
    const Outcome ref = run(thin_box(20, 0.1).commands() + case_commands(helmholtz(8)));
    ASSERT_EQ(ref.code, 0) << ref.terminal;
    EXPECT_LT(far_error(remedied.far, ref.far), 0.01);
}

// Elements of exactly the length a refusal asks for pass its limit, whatever the rounding of the figures: the
// box of half-thickness 0.188562 in 2 x 2 elements is refused asking for 0.400000 (0.75 times the diagonal
// 0.533), and in 5 x 5 elements of 0.4 it is not refused again for its edge.
TEST(ThinSurface, ElementsOfExactlyTheLengthAskedForAreNotRefusedAgain) {
    const double t = 0.4 / (0.75 * 2 * std::sqrt(2.0));
    const Outcome r = run(thin_box(2, t).commands() + case_commands(helmholtz(8)));
    EXPECT_EQ(r.code, 3) << r.terminal;
    EXPECT_THAT(r.terminal, HasSubstr("Message: CHK3D 16"));
    EXPECT_THAT(r.terminal, HasSubstr("a length of at most  0.400000"));
    const Outcome again = run(thin_box(5, t).commands() + case_commands(helmholtz(8)));
    EXPECT_THAT(again.terminal, Not(HasSubstr("Message: CHK3D 16")));
    EXPECT_THAT(again.terminal, Not(HasSubstr("a length of at most  0.400000")));
}

}  // namespace
