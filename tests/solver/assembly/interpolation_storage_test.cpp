// The ring counts and ring points of the interpolation storage phase of an axisymmetric body.
#include "solver/assembly/interpolation_storage.h"

#include <gtest/gtest.h>

#include <cmath>

#include "solver/state/run_blocks.h"

namespace {

// A half ring of V quarter wavelengths takes the smallest whole count not below V, at least one point.
TEST(InterpolationStorage, RingPointCounts) {
    const struct {
        double v;
        int32_t count;
    } cases[] = {{0.0, 1}, {0.3, 1}, {1.0, 1}, {2.0, 2}, {2.01, 3}, {7.5, 8}};
    for (const auto& c : cases) EXPECT_EQ(zeb::ring_point_count(c.v), c.count) << c.v;
}

// The points of a ring run from angle 0 to pi inclusive at equal steps; one point lies at angle 0.
TEST(InterpolationStorage, RingPointsSpanHalfTheRing) {
    const double pi = std::acos(-1.0);
    zeb::zebct1.pi = pi;  // as the start of a run sets it
    double xyz[3];
    zeb::ring_point(2.0, 0.5, 1, 1, xyz);
    EXPECT_DOUBLE_EQ(xyz[0], 2.0);
    EXPECT_NEAR(xyz[1], 0.0, 1e-15);
    EXPECT_DOUBLE_EQ(xyz[2], 0.5);
    for (int32_t m = 1; m <= 5; ++m) {
        zeb::ring_point(2.0, 0.5, m, 5, xyz);
        const double angle = pi * (m - 1) / 4.0;
        EXPECT_NEAR(xyz[0], 2.0 * std::cos(angle), 1e-12) << m;
        EXPECT_NEAR(xyz[1], 2.0 * std::sin(angle), 1e-12) << m;
        EXPECT_DOUBLE_EQ(xyz[2], 0.5);
    }
}

}  // namespace
