// The element lengths of the quarter-wavelength criterion: lengths of elements whose exact lengths are
// known (straight and curved lines, flat straight-sided triangles, flat rectangles), for every Gauss
// count the mesh checker accepts, and the coefficient rows of every element kind.
#include "solver/kernels/element_lengths.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "solver/kernels/gauss_rules.h"
#include "solver/state/gauss_blocks.h"
#include "solver/state/run_blocks.h"

namespace {

using zeb::element_length;
using zeb::GaussRule;
using zeb::length_coefficients;
using zeb::length_count;
using P = std::array<double, 3>;

constexpr double kC = 1500.0;

GaussRule rule(int32_t points) {
    static const bool built = [] {
        zeb::ingaus(zeb::kGeometry3D, 0, nullptr, nullptr);
        return true;
    }();
    (void)built;
    return {zeb::gauss2.x.column(points), zeb::gauss2.w.column(points), points};
}

double length(int32_t code, int32_t which, int32_t points, const std::vector<P>& p) {
    return element_length(code, which, rule(points), p);
}

TEST(ElementLengths, StraightThreeNodeLineHasItsLengthForEveryCount) {
    const std::vector<P> line = {{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}};
    for (int32_t points = 1; points <= 10; ++points) {
        const double l = length(zeb::kInteg3, 1, points, line);
        EXPECT_NEAR(l, 1.0, 1e-14) << points << " points";
        EXPECT_NEAR(kC / (4.0 * l), 375.0, 1e-11) << points << " points";
    }
}

// A parabolic arc through (0,0), (0.5,0.25), (1,0): |dX/ds| = sqrt(1 + s^2) / 2, whose integral over
// [-1, 1] is (sqrt(2) + asinh(1)) / 2. A coefficient of the wrong sign or node gives another curve.
TEST(ElementLengths, CurvedThreeNodeLineConvergesToItsArcLength) {
    const std::vector<P> arc = {{0, 0, 0}, {0.5, 0.25, 0}, {1, 0, 0}};
    const double exact = (std::sqrt(2.0) + std::asinh(1.0)) / 2.0;
    EXPECT_NEAR(length(zeb::kInteg3, 1, 10, arc), exact, 1e-9);
    EXPECT_GT(std::fabs(length(zeb::kInteg3, 1, 1, arc) - exact), 1e-3);  // one point sees only the chord
}

// A flat triangle with straight sides, node 4 half-way along 1-2: the first length is side 1-2 and the
// second the median from node 4 to node 3, exactly, for every count.
TEST(ElementLengths, StraightSidedTriangleHasItsSideAndItsMedian) {
    struct Case {
        std::vector<P> corners;
        double side, median;
    };
    const std::vector<Case> cases = {
        {{{0, 0, 0}, {2, 0, 0}, {1, 2, 0}}, 2.0, 2.0},
        {{{1, 1, 1}, {1, 4, 5}, {3, 1, 1}}, 5.0, std::sqrt(4.0 + 2.25 + 4.0)},
    };
    for (const Case& t : cases) {
        const P& a = t.corners[0];
        const P& b = t.corners[1];
        const P& c = t.corners[2];
        auto mid = [](const P& u, const P& v) { return P{(u[0] + v[0]) / 2, (u[1] + v[1]) / 2, (u[2] + v[2]) / 2}; };
        const std::vector<P> tri = {a, b, c, mid(a, b), mid(b, c), mid(c, a)};
        for (int32_t points = 1; points <= 10; ++points) {
            EXPECT_NEAR(length(zeb::kInteg6, 1, points, tri), t.side, 1e-13) << points << " points";
            EXPECT_NEAR(length(zeb::kInteg6, 2, points, tri), t.median, 1e-13) << points << " points";
        }
    }
}

// A flat 2a x 2b rectangle about the origin, middle nodes 5, 6, 7, 8 at (0, -b), (-a, 0), (a, 0), (0, b):
// the first length is 2a (along KSI), the second 2b (along ETA), whatever the order of the corners.
TEST(ElementLengths, FlatRectangleHasItsTwoSides) {
    struct Case {
        double a, b;
    };
    for (const Case& r : {Case{1.0, 1.0}, Case{2.0, 0.5}, Case{0.25, 3.0}}) {
        const double a = r.a, b = r.b;
        const std::vector<P> quad = {{-a, -b, 0}, {a, -b, 0}, {a, b, 0}, {-a, b, 0},
                                     {0, -b, 0},  {-a, 0, 0}, {a, 0, 0}, {0, b, 0}};
        for (int32_t points = 1; points <= 10; ++points) {
            EXPECT_NEAR(length(zeb::kInteg8, 1, points, quad), 2 * a, 1e-13) << a << " x " << b;
            EXPECT_NEAR(length(zeb::kInteg8, 2, points, quad), 2 * b, 1e-13) << a << " x " << b;
        }
    }
    // The 2 x 2 square: F = c / 8 for both lengths.
    const std::vector<P> square = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0},
                                   {0, -1, 0},  {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int32_t which = 1; which <= 2; ++which)
        EXPECT_NEAR(kC / (4.0 * length(zeb::kInteg8, which, 4, square)), kC / 8.0, 1e-10);
}

// A rigid translation of an element leaves every length unchanged: each row of coefficients sums to 0.
TEST(ElementLengths, EveryCoefficientRowSumsToZero) {
    struct Kind {
        int32_t code, lengths, nodes;
    };
    const Kind kinds[] = {{zeb::kInteg3, 1, 3}, {zeb::kInteg4, 0, 0}, {zeb::kInteg6, 2, 6}, {zeb::kInteg8, 2, 8}};
    for (const Kind& k : kinds) {
        EXPECT_EQ(length_count(k.code), k.lengths) << k.code;
        for (int32_t which = 1; which <= 2; ++which) {
            for (double s : {-1.0, -0.6, 0.0, 0.3, 1.0}) {
                std::array<double, 8> d{};
                const int32_t n = length_coefficients(k.code, which, s, d);
                EXPECT_EQ(n, which <= k.lengths ? k.nodes : 0) << k.code << " length " << which;
                double sum = 0.0;
                for (int32_t i = 0; i < n; ++i) sum += d[i];
                EXPECT_NEAR(sum, 0.0, 1e-15) << k.code << " length " << which << " s " << s;
            }
        }
    }
}

}  // namespace
