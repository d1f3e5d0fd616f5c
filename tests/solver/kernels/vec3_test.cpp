// The three-vector of the kernels: the cross product's orientation and the Lagrange identity, and the
// evaluation order of dot and norm, on which the kernels' bit-identical results rest.
#include "solver/kernels/vec3.h"

#include <gtest/gtest.h>

namespace {

using zeb::Vec3;

TEST(Vec3, CrossProductIsRightHandedAndOrthogonal) {
    const Vec3 ex{1, 0, 0}, ey{0, 1, 0}, ez{0, 0, 1};
    const Vec3 z = zeb::cross(ex, ey), x = zeb::cross(ey, ez), y = zeb::cross(ez, ex);
    EXPECT_EQ(z.z, 1.0);
    EXPECT_EQ(x.x, 1.0);
    EXPECT_EQ(y.y, 1.0);
    // |a x b|^2 = |a|^2 |b|^2 - (a.b)^2, and a x b is orthogonal to both, for integers held exactly.
    const Vec3 a{3, -2, 5}, b{-1, 4, 2};
    const Vec3 c = zeb::cross(a, b);
    EXPECT_EQ(zeb::dot(c, a), 0.0);
    EXPECT_EQ(zeb::dot(c, b), 0.0);
    EXPECT_EQ(zeb::dot(c, c), zeb::dot(a, a) * zeb::dot(b, b) - zeb::dot(a, b) * zeb::dot(a, b));
    EXPECT_EQ(zeb::cross(b, a).x, -c.x);
}

// dot sums x, then y, then z from the left: 1e16 + 1 rounds back to 1e16 before -1e16 is added, where
// another order would give 1. norm is the square root of that sum.
TEST(Vec3, DotAndNormSumFromTheLeft) {
    const Vec3 a{1e16, 1.0, -1e16}, ones{1.0, 1.0, 1.0};
    EXPECT_EQ(zeb::dot(a, ones), 0.0);
    EXPECT_EQ(zeb::dot(Vec3{1e16, -1e16, 1.0}, ones), 1.0);
    const Vec3 p{3.0, 4.0, 12.0};
    EXPECT_EQ(zeb::norm(p), 13.0);
}

TEST(Vec3, ArithmeticIsComponentwise) {
    constexpr Vec3 a{1.5, -2.0, 0.25}, b{0.5, 1.0, -4.0};
    constexpr Vec3 s = a + b, d = a - b, m = 2.0 * a, n = a * 2.0;
    static_assert(s.x == 2.0 && s.y == -1.0 && s.z == -3.75);
    static_assert(d.x == 1.0 && d.y == -3.0 && d.z == 4.25);
    static_assert(m.x == n.x && m.y == n.y && m.z == n.z && m.z == 0.5);
    Vec3 acc{0.0, 0.0, 0.0};
    acc += a;
    acc += b;
    EXPECT_EQ(acc.x, s.x);
    EXPECT_EQ(acc.y, s.y);
    EXPECT_EQ(acc.z, s.z);
    const double raw[4] = {7.0, 8.0, 9.0, 10.0};
    const Vec3 v = zeb::vec3(raw + 1);
    EXPECT_EQ(v.x, 8.0);
    EXPECT_EQ(v.z, 10.0);
}

}  // namespace
