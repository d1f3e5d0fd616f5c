// Tests of the storage-phase integrals: with one reference point per node the pass carries the whole
// element with the phase of each node's reference point; with two, the passes split the ring between them;
// the solid angle only in pass 1 at the upper bound frequency; the MATB records of one element.
#include "solver/assembly/interpolation_integrals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "exchange/blocks.h"
#include "runtime/blocks.h"
#include "runtime/platform/record_io.h"
#include "solver/kernels/meridian_geometry.h"
#include "solver/kernels/ring_kernels.h"
#include "tests/support/axisymmetric_test_support.h"
#include "tests/support/test_support.h"

namespace {

using cplx = std::complex<double>;
constexpr double kPi = 3.141592653589793;

const int kNodes[3] = {1, 2, 3};
const float kR[3] = {1.0f, 1.2f, 1.3f}, kZ[3] = {0.0f, 0.5f, 1.0f};

// The reference points of the three element nodes: C points each at angles pi (m - 1)/(C - 1).
std::vector<double> reference_points(int c) {
    // Each node gets kMaxReferencePoints slots of three doubles (x, y, z), indexed as ((a - 1) *
    // kMaxReferencePoints + m - 1) * 3. Slots past C stay zero, so only the first C slots of each
    // node are meaningful.
    std::vector<double> p(size_t(3) * zeb::kMaxReferencePoints * 3, 0.0);
    for (int a = 1; a <= 3; ++a)
        for (int m = 1; m <= c; ++m) {
            // With C = 1 the single point lies at angle 0, at (r, 0, z). With C = 2 the points lie
            // at 0 and pi: for node 2 that is (1.2, 0, 0.5) and about (-1.2, 0, 0.5).
            const double th = c == 1 ? 0.0 : kPi * (m - 1) / (c - 1);
            double* q = &p[(size_t(a - 1) * zeb::kMaxReferencePoints + m - 1) * 3];
            q[0] = kR[a - 1] * std::cos(th), q[1] = kR[a - 1] * std::sin(th), q[2] = kZ[a - 1];
        }
    return p;
}

void storage_run() {
    // Setting f equal to f2 puts the run at the upper bound frequency, where pass 1 adds the solid
    // angle. Lowering f later removes it.
    zebtest::axi_run(2.0, 8, 16);
    zeb::zebct3.interpolation = 1;
    zeb::zebct2.f = 100.0f;
    zeb::zebct2.f2 = 100.0f;
}

TEST(Xhxitp, OneReferencePointCarriesTheWholeElement) {
    zebtest::AxiTablesScope tables(32);
    storage_run();
    zeb::MeridianWork work;
    zeb::p3n2d(kR, kZ, work, 8, 16);
    const std::vector<double> ref = reference_points(1);
    const int32_t meq[4] = {1, 1, 1, 1};
    const double rp = 0.4, zp = 1.5;
    cplx g[3], h[3], gx[3], hx[3];
    double alpha, alphax;
    // The plain ring integrals give the reference that the interpolated pass is compared against.
    zeb::ihxitp(rp, zp, work, g, h, alpha, 0);
    zeb::xhxitp(rp, zp, work, gx, hx, 0, 1, kR, kZ, meq, 1, kNodes, ref.data(), alphax);
    for (int a = 0; a < 3; ++a) {
        // With one reference point at angle 0, its distance to the field point (rp, 0, zp) is the
        // meridian distance. For node 1 that is hypot(0.6, -1.5) = 1.6155, so the expected phase
        // angle is -3.231.
        const double rref = std::hypot(kR[a] - rp, kZ[a] - zp);
        const cplx phase = std::exp(cplx(0.0, -2.0 * rref));
        EXPECT_NEAR(std::abs(gx[a] - phase * g[a]), 0.0, 1e-14);
        EXPECT_NEAR(std::abs(hx[a] - phase * h[a]), 0.0, 1e-14);
    }
    EXPECT_NEAR(alphax, alpha, 1e-15);
    // A nonzero alpha keeps the equality above from passing trivially at zero.
    EXPECT_GT(std::fabs(alpha), 1e-3);
    // Other passes and the lower bound frequency: no solid angle; a pass beyond the count: nothing at all.
    zeb::zebct2.f = 50.0f;
    zeb::xhxitp(rp, zp, work, gx, hx, 0, 1, kR, kZ, meq, 1, kNodes, ref.data(), alphax);
    EXPECT_EQ(alphax, 0.0);
    // Pass 2 exceeds the one reference point that meq allows, so every coefficient must be zero.
    zeb::xhxitp(rp, zp, work, gx, hx, 0, 2, kR, kZ, meq, 1, kNodes, ref.data(), alphax);
    for (int a = 0; a < 3; ++a) EXPECT_EQ(gx[a] + hx[a], cplx(0.0));
}

TEST(Xhxitp, TwoReferencePointsSplitTheRing) {
    zebtest::AxiTablesScope tables(32);
    storage_run();
    const std::vector<double> ref = reference_points(2);
    const int32_t meq[4] = {2, 2, 2, 2};
    const double rp = 0.4, zp = 1.5;
    // Whole element and the split one at its middle node, each against its Gauss-Legendre twin.
    for (bool split : {false, true}) {
        zeb::MeridianWork work;
        zeb::p3n2d(kR, kZ, work, 8, 16);
        cplx g[3], h[3], g1[3], h1[3], g2[3], h2[3];
        double alpha, a1, a2;
        if (split) {
            zeb::i3n2d2(rp, zp, kR, kZ, g, h, alpha, 0);
            zeb::x3n2d2(rp, zp, kR, kZ, g1, h1, 0, 1, meq, 1, kNodes, ref.data(), a1);
            zeb::x3n2d2(rp, zp, kR, kZ, g2, h2, 0, 2, meq, 1, kNodes, ref.data(), a2);
        } else {
            zeb::ihxitp(rp, zp, work, g, h, alpha, 0);
            zeb::xhxitp(rp, zp, work, g1, h1, 0, 1, kR, kZ, meq, 1, kNodes, ref.data(), a1);
            zeb::xhxitp(rp, zp, work, g2, h2, 0, 2, kR, kZ, meq, 1, kNodes, ref.data(), a2);
        }
        for (int a = 0; a < 3; ++a) {
            // The point at angle pi lies at (-r, 0, z), so its distance to (rp, 0, zp) has r + rp
            // in the radial term. Multiplying each pass by e^{+2i r} undoes its phase, and the two
            // passes must then sum to the whole element.
            const double r1 = std::hypot(kR[a] - rp, kZ[a] - zp), r2 = std::hypot(kR[a] + rp, kZ[a] - zp);
            const cplx e1 = std::exp(cplx(0.0, 2.0 * r1)), e2 = std::exp(cplx(0.0, 2.0 * r2));
            EXPECT_NEAR(std::abs(e1 * g1[a] + e2 * g2[a] - g[a]), 0.0, 1e-13) << split;
            EXPECT_NEAR(std::abs(e1 * h1[a] + e2 * h2[a] - h[a]), 0.0, 1e-13) << split;
            // Both passes carry a nonzero share, so the split does not put the whole ring into one
            // pass.
            EXPECT_GT(std::abs(g1[a]), 1e-3);
            EXPECT_GT(std::abs(g2[a]), 1e-3);
        }
        EXPECT_NEAR(a1, alpha, 1e-15);
        // The solid angle goes to pass 1 only, and pass 2 gets none.
        EXPECT_EQ(a2, 0.0);
    }
}

TEST(Eicntx, MatbHeaderAndOneRecordPerNode) {
    zebtest::AxiTablesScope tables(64);  // 38 ring points at this wavelength
    zebtest::TempDir dir;
    storage_run();
    zeb::ctrimp.print_level = 0;
    zeb::zebct2.wavelength = kPi;
    zeb::zebct3.load_kinds = 0;
    // Of the five nodes, the first three coincide with the element nodes kR, kZ. The other two are
    // extra field points.
    const int n = 5;
    zeb::zebct3.n = zeb::zebct3.rows = n;
    std::vector<cplx> a(size_t(n) * n, 0.0);
    zeb::matri1.ptr = a.data();
    const float nr[5] = {1.0f, 1.2f, 1.3f, 0.5f, 2.0f}, nz[5] = {0.0f, 0.5f, 1.0f, 3.0f, -1.0f};
    for (int i = 1; i <= n; ++i) {
        zeb::xyzpt1.xyz(1, i) = nr[i - 1], zeb::xyzpt1.xyz(3, i) = nz[i - 1];
        // Presetting matr13 to 1.0 lets the final check detect that the pass wrote a solid angle
        // at every node.
        zeb::matr13(i) = 1.0;
    }
    constexpr int kUnit = 33;
    ASSERT_EQ(
        zeb::rio::open_unit(kUnit, "matb",
                            {zeb::rio::Access::Sequential, zeb::rio::Form::Unformatted, zeb::rio::Status::Replace}),
        0);
    zeb::luunit.matb = kUnit;
    const std::vector<double> ref = reference_points(1);
    const int32_t meq[6] = {1, 1, 1, 1, 1, 1};
    zeb::eicntx(7, kNodes, 1, kR, kZ, meq, ref.data());
    zeb::rio::rewind(kUnit);
    std::vector<std::byte> record;
    ASSERT_EQ(zeb::rio::read_record(kUnit, record), 0);
    // The header record holds 16 bytes of four int32 followed by 48 bytes of six doubles.
    ASSERT_EQ(record.size(), 64u);
    int32_t head[4];
    double normals[6];
    std::memcpy(head, record.data(), 16);
    std::memcpy(normals, record.data() + 16, 48);
    EXPECT_EQ(head[0], 3);
    EXPECT_EQ(head[1], 1);
    EXPECT_EQ(head[3], 3);
    zeb::ElementLoads dep{};
    double unrm[3][3];
    zeb::dpsi3(1, kNodes, kR, kZ, dep, unrm);
    for (int k = 0; k < 3; ++k) {
        // The normals are stored as (r, z) pairs per element node, taken from components 0 and 2
        // of dpsi3's unit normals.
        EXPECT_EQ(normals[2 * k], unrm[k][0]);
        EXPECT_EQ(normals[2 * k + 1], unrm[k][2]);
    }
    int rows = 0;
    while (zeb::rio::read_record(kUnit, record) == 0) {
        ++rows;
        // Each row record holds 48 bytes, which is room for three complex doubles, one per element
        // node.
        EXPECT_EQ(record.size(), 48u);
    }
    EXPECT_EQ(rows, n);
    for (int i = 1; i <= n; ++i) EXPECT_NE(zeb::matr13(i), 1.0);  // pass 1 at the upper bound: the solid angles
    zeb::rio::close_unit(kUnit, false);
    // Resetting these globals keeps later tests from reaching the closed unit or the vector a,
    // which is destroyed at the end of this scope.
    zeb::luunit.matb = 0;
    zeb::matri1.ptr = nullptr;
}

}  // namespace
