// Tests of the generating-line geometry: the meridian and ring tables of a whole element and of its two
// halves, the polar-angle table of the null-field coupling, and the node normals and load values.
#include "solver/kernels/meridian_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/axisymmetric_test_support.h"

namespace {

using zebtest::AxiTablesScope;

constexpr double kPi = 3.141592653589793;

// sum_i w_i sum_a WORK(i, a) times 2 pi: the area swept by the element (or half element, weight 1/2).
double swept_area(const zeb::MeridianWork& work, int n1, double factor) {
    const zeb::AxiTables t = zeb::AxiTables::current();
    double s = 0.0;
    for (int i = 1; i <= n1; ++i) s += factor * t.w(i, n1) * (work(i, 1) + work(i, 2) + work(i, 3));
    return 2.0 * kPi * s;
}

TEST(MeridianGeometry, CylinderTablesAndArea) {
    AxiTablesScope tables(16);
    zebtest::axi_run(0.0, 5, 6);
    const float r[3] = {2.0f, 2.0f, 2.0f}, z[3] = {-1.0f, 0.0f, 1.0f};  // a cylinder of radius 2, height 2
    zeb::MeridianWork work;
    zeb::p3n2d(r, z, work, 5, 6);
    const zeb::AxiTables t = zeb::AxiTables::current();
    for (int i = 1; i <= 5; ++i) {
        EXPECT_NEAR(work(i, 4), 0.0, 1e-15);  // t = (0, 1)
        EXPECT_DOUBLE_EQ(work(i, 5), 1.0);
        EXPECT_DOUBLE_EQ(work(i, 6), 2.0);
        EXPECT_DOUBLE_EQ(work(i, 7), 1.0);
        EXPECT_DOUBLE_EQ(t.pz(i), t.x(i, 5));
        EXPECT_NEAR(t.nz(i), 0.0, 1e-15);
        for (int m = 1; m <= 6; ++m) {
            const double phi = (t.x(m, 6) + 1.0) * kPi / 2.0;
            EXPECT_NEAR(t.px(i, m), 2.0 * std::cos(phi), 1e-15);
            EXPECT_NEAR(t.py(i, m), 2.0 * std::sin(phi), 1e-15);
            EXPECT_NEAR(t.nx(i, m), -std::cos(phi), 1e-15);  // the normal (-z', r') points to the axis here
            EXPECT_NEAR(t.ny(i, m), -std::sin(phi), 1e-15);
            EXPECT_GE(t.py(i, m), 0.0);  // half a turn
        }
    }
    EXPECT_NEAR(swept_area(work, 5, 1.0), 8.0 * kPi, 1e-12);
}

TEST(MeridianGeometry, HalvesCoverTheElement) {
    AxiTablesScope tables(16);
    zebtest::axi_run(0.0, 6, 4);
    const float r[3] = {0.3f, 1.1f, 1.6f}, z[3] = {0.0f, 0.4f, 1.5f};
    zeb::MeridianWork whole, half;
    zeb::p3n2d(r, z, whole, 12, 4);
    const double area = swept_area(whole, 12, 1.0);
    zeb::nmrsa1(r, z, half);
    double halves = swept_area(half, 6, 0.5);
    const zeb::AxiTables t = zeb::AxiTables::current();
    EXPECT_LT(t.pz(1), 0.4 + 1e-6);  // the first half ends at the middle node
    zeb::nmrsa2(r, z, half);
    halves += swept_area(half, 6, 0.5);
    EXPECT_GT(t.pz(1), 0.4 - 1e-6);
    EXPECT_NEAR(halves, area, 1e-10 * area);
}

TEST(MeridianGeometry, PolarAngleWeightsIntegrateTheAngle) {
    AxiTablesScope tables(16);
    zebtest::axi_run(0.0, 6, 4);
    // An arc of the unit sphere from polar angle 0.3 to 1.2, seen from the centre: the weights sum to the angle.
    const double t0 = 0.3, t1 = 1.2, tm = 0.75;
    const float r[3] = {float(std::sin(t0)), float(std::sin(tm)), float(std::sin(t1))};
    const float z[3] = {float(std::cos(t0)), float(std::cos(tm)), float(std::cos(t1))};
    double fn[3 * 8], theta[8];
    zeb::q3n2d(r, z, 8, fn, theta);
    double s = 0.0;
    for (double v : fn) s += v;
    EXPECT_NEAR(s, std::atan2(r[2], z[2]) - std::atan2(r[0], z[0]), 1e-7);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(theta[i] > t0 && theta[i] < t1);
}

TEST(MeridianGeometry, NodeNormalsAndDisplacementLoads) {
    zebtest::axi_run(0.0, 4, 4);
    zeb::zebct2.omega = 2.0;
    zeb::mater.density = 3.0f;
    zeb::zebct3.load_cases = 1;
    zeb::zebct3.load_kind(1) = 2;
    zeb::Anchor<zeb::dcomplex>& ux = zeb::depla1.data(1);
    zeb::Anchor<zeb::dcomplex>& uz = zeb::depla3.data(1);
    zeb::getsvm(ux, 3, 16);
    zeb::getsvm(uz, 3, 16);
    for (int i = 1; i <= 3; ++i) {
        ux(i) = zeb::dcomplex(1.0, 0.5);
        uz(i) = zeb::dcomplex(-2.0, 0.0);
    }
    const int nodes[3] = {1, 2, 3};
    const float r[3] = {1.0f, 2.0f, 3.0f}, z[3] = {0.0f, 0.0f, 0.0f};  // along r: normal (0, 0, 1)
    for (int side : {1, 2}) {
        zeb::zebct4.fluid_side = side;
        zeb::ElementLoads dep{};
        double unrm[3][3];
        zeb::dpsi3(1, nodes, r, z, dep, unrm);
        const double sgn = side == 1 ? 1.0 : -1.0;
        for (int k = 0; k < 3; ++k) {
            EXPECT_DOUBLE_EQ(unrm[k][0], 0.0);
            EXPECT_DOUBLE_EQ(unrm[k][2], sgn);
            EXPECT_NEAR(std::abs(dep(k + 1, 1) - 3.0 * 4.0 * sgn * zeb::dcomplex(-2.0, 0.0)), 0.0, 1e-12);
        }
    }
    zeb::freevs(ux, 3, 16);
    zeb::freevs(uz, 3, 16);
}

TEST(MeridianGeometry, AxisSourceLoad) {
    // A source of strength Q on the axis at the origin, node at distance d along its normal: the load value is
    // Q d/dr[e^{ikr}/r] = Q e^{ikd} (ik d - 1)/d^2.
    zebtest::axi_run(1.5, 4, 4);
    zeb::zebct3.load_cases = 1;
    zeb::zebct3.load_kind(1) = 1;
    zeb::sourc2(1) = 1;
    zeb::sourc1.qs(1, 1) = 2.0f;
    zeb::sourc1.zs(1, 1) = 0.0f;
    const int nodes[3] = {1, 2, 3};
    const float rr[3] = {1.0f, 2.0f, 3.0f}, zz[3] = {0.0f, 0.0f, 0.0f};  // radial line: normal across the ray
    zeb::ElementLoads dep{};
    double unrm[3][3];
    zeb::dpsi3(1, nodes, rr, zz, dep, unrm);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(std::abs(dep(k + 1, 1)), 0.0, 1e-15);
    // Nodes on the line z = 2 - r, normal (1, 1)/sqrt 2: the load is Q cos(angle to the ray) d/dd[e^{ikd}/d].
    const float rc[3] = {0.5f, 1.0f, 1.5f}, zc[3] = {1.5f, 1.0f, 0.5f};
    zeb::dpsi3(1, nodes, rc, zc, dep, unrm);
    const double k = 1.5;
    for (int n = 0; n < 3; ++n) {
        const double d = std::hypot(rc[n], zc[n]);
        const double cosang = (rc[n] * unrm[n][0] + zc[n] * unrm[n][2]) / d;
        const zeb::dcomplex expect =
            2.0 * cosang * std::exp(zeb::dcomplex(0.0, k * d)) * zeb::dcomplex(-1.0, k * d) / (d * d);
        EXPECT_NEAR(std::abs(dep(n + 1, 1) - expect), 0.0, 1e-6);
    }
}

}  // namespace
