// Incident pressures of the scattering load cases at the nodes: plane waves against e^{ik.x} worked by
// hand, the columns counting only the cases with waves, the plug-in's user wave, the "+IWT"
// conjugation, one Fourier harmonic of oblique waves on an axisymmetric body, and PRESB.
#include "solver/assembly/incident_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <vector>

#include "runtime/named_arrays.h"
#include "runtime/units.h"
#include "solver/coupling/coupling.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/command_session.h"

namespace {

using namespace zeb;
using cd = std::complex<double>;

constexpr double kPi = std::numbers::pi;

class IncidentField : public ::testing::Test {
protected:
    IncidentField() : session_("END\n", 1) {
        zebct1.pi = kPi;
        zebct2.k = 2.0;
        zebct3.formulation = kHelmholtz;
        std::memset(&ondpl1, 0, sizeof ondpl1);
        std::memset(&ondpl2, 0, sizeof ondpl2);
    }
    ~IncidentField() override {
        if (matr11.allocated()) freevs(matr11, matr11.n, 16);
    }
    void nodes(std::vector<std::array<float, 3>> xyz) {
        zebct3.n = static_cast<int32_t>(xyz.size());
        if (zebct3.rows == 0) zebct3.rows = zebct3.n;
        for (int32_t i = 1; i <= zebct3.n; ++i)
            for (int32_t c = 1; c <= 3; ++c) xyzpt1.xyz(c, i) = xyz[i - 1][c - 1];
    }
    // Load case L of kind KIND with wave count NPW.
    void load(int32_t l, int32_t kind, int32_t npw) {
        zebct3.load_cases = std::max(zebct3.load_cases, l);
        zebct3.load_kind(l) = kind;
        ondpl2(l) = npw;
    }
    void wave(int32_t l, int32_t j, float amp, double theta, double phi) {
        ondpl1.amp(j, l) = amp;
        ondpl1.theta(j, l) = theta;
        ondpl1.phi(j, l) = phi;
    }
    void columns(int64_t per_column, int32_t count) { getsvm(matr11, per_column * count, 16); }
    cd entry(int32_t c, int32_t i) const { return matr11(int64_t{c - 1} * zebct3.rows + i); }

    zebtest::CommandSession session_;
};

cd plane(double k, double amp, double th, double ph, std::array<float, 3> x) {
    const double d = x[0] * std::sin(th) * std::cos(ph) + x[1] * std::sin(th) * std::sin(ph) + x[2] * std::cos(th);
    return amp * cd(std::cos(k * d), std::sin(k * d));
}

TEST_F(IncidentField, PlaneWavesAtTheNodes) {
    const std::vector<std::array<float, 3>> xyz = {{0, 0, 0}, {0.5f, -1, 2}, {1, 1, 0.25f}};
    nodes(xyz);
    load(1, 1, 0);  // point sources: no column
    load(2, 3, 0);  // scattering without a wave: no column
    load(3, 3, 1);  // one wave along +z
    wave(3, 1, 1.0f, 0.0, 0.0);
    load(4, 3, 2);  // two oblique waves
    wave(4, 1, 2.0f, kPi / 3, kPi / 4);
    wave(4, 2, 0.5f, kPi / 2, kPi);
    columns(3, 2);
    int32_t ncol = -1;
    pibst1(ncol);
    ASSERT_EQ(ncol, 2);
    for (int32_t i = 1; i <= 3; ++i) {
        const auto x = xyz[i - 1];
        const cd ez(std::cos(2.0 * x[2]), std::sin(2.0 * x[2]));  // e^{ikz}
        EXPECT_NEAR(std::abs(entry(1, i) - ez), 0.0, 1e-12) << i;
        const cd two = plane(2.0, 2.0, kPi / 3, kPi / 4, x) + plane(2.0, 0.5, kPi / 2, kPi, x);
        EXPECT_NEAR(std::abs(entry(2, i) - two), 0.0, 1e-12) << i;
    }
}

TEST_F(IncidentField, PlusIwtConjugatesEveryValue) {
    nodes({{0.3f, 0.2f, 0.7f}, {-1, 0, 1}});
    load(1, 3, 1);
    wave(1, 1, 1.0f, 0.0, 0.0);
    load(2, 3, -2);  // user wave 2 from the default plug-in: e^{-ikx}
    columns(2, 2);
    for (float sign : {1.0f, -1.0f, 0.0f}) {
        SCOPED_TRACE(sign);
        zebct2.time_sign = sign;
        int32_t ncol = 0;
        testing::internal::CaptureStdout();
        pibst1(ncol);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(ncol, 2);
        for (int32_t i = 1; i <= 2; ++i) {
            const double x = xyzpt1.xyz(1, i), z = xyzpt1.xyz(3, i);
            cd ez(std::cos(2.0 * z), std::sin(2.0 * z)), emx(std::cos(2.0 * x), -std::sin(2.0 * x));
            if (sign == 1.0f) ez = std::conj(ez), emx = std::conj(emx);
            EXPECT_NEAR(std::abs(entry(1, i) - ez), 0.0, 1e-12);
            EXPECT_NEAR(std::abs(entry(2, i) - emx), 0.0, 1e-12);
        }
    }
}

TEST_F(IncidentField, ObliqueIncidenceOneHarmonic) {
    // Nodes on the axis and off it (x is the radius).
    nodes({{0, 0, 0.5f}, {0.75f, 0, -0.25f}});
    const double th = kPi / 3;
    load(1, 3, 1);
    wave(1, 1, 1.5f, th, 1.0);  // the azimuth is not used
    load(2, 3, -1);             // a user wave has no harmonic: the column stays zero
    columns(2, 2);
    for (int32_t m : {0, 1, 2}) {
        SCOPED_TRACE(m);
        zebct3.harmonic = m;
        for (int64_t e = 1; e <= 4; ++e) matr11(e) = {9.0, 9.0};
        int32_t ncol = 0;
        pibst2(ncol);
        ASSERT_EQ(ncol, 2);
        const double eps = m == 0 ? 1.0 : 2.0;
        const cd im = std::pow(cd(0, 1), m);
        for (int32_t i = 1; i <= 2; ++i) {
            const double r = xyzpt1.xyz(1, i), z = xyzpt1.xyz(3, i);
            const double s = 2.0 * r * std::sin(th);
            const double j = s > 0 ? std::cyl_bessel_j(m, s) : (m == 0 ? 1.0 : 0.0);
            const cd want = 1.5 * eps * im * j * cd(std::cos(2.0 * z * std::cos(th)), std::sin(2.0 * z * std::cos(th)));
            EXPECT_NEAR(std::abs(entry(1, i) - want), 0.0, 2e-3) << i;
            EXPECT_EQ(entry(2, i), cd{}) << i;
        }
    }
    EXPECT_NE(session_.terminal().find("Incident pressures of the oblique plane waves"), std::string::npos);
}

// A wave travelling against the axis (theta = pi) meets every ring at the same phase: harmonic 0 holds it
// all and the others vanish, also where k r sin(pi) is of the order of 1E-16 rather than 0 (no NaN).
TEST_F(IncidentField, ObliqueIncidenceAlongTheAxis) {
    nodes({{0.75f, 0, -0.25f}});
    load(1, 3, 1);
    wave(1, 1, 1.5f, kPi, 0.0);
    columns(1, 1);
    for (int32_t m : {0, 1, 2}) {
        SCOPED_TRACE(m);
        zebct3.harmonic = m;
        int32_t ncol = 0;
        pibst2(ncol);
        const double z = xyzpt1.xyz(3, 1);
        const cd want = m == 0 ? 1.5 * cd(std::cos(-2.0 * z), std::sin(-2.0 * z)) : cd{};
        EXPECT_LT(std::abs(entry(1, 1) - want), 1e-6);
    }
}

// With the null-field formulation a column has NEQ rows below its n node rows; stokpi negates the
// node rows only and writes NCOL, then each column of NEQ values.
TEST_F(IncidentField, PresbHoldsTheNegatedNodeRows) {
    zebct3.formulation = kNullField;
    zebct3.rows = 5;
    nodes({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    columns(3 + 5, 2);
    for (int64_t e = 1; e <= 16; ++e) matr11(e) = cd(static_cast<double>(e), -0.5 * e);
    luunit.presb = 0;
    opnfs("PRESB   ", 0, 'U', luunit.presb);
    stokpi(2);
    EXPECT_FALSE(matr11.allocated());
    const std::string path = rio::unit_path(luunit.presb);
    clsf(luunit.presb);
    EXPECT_EQ(session_.listing().find("IADR"), std::string::npos) << "the release must agree with the allocation";

    std::vector<cd> want(10);
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 5; ++r) {
            const double e = c * 5 + r + 1;
            want[c * 5 + r] = r < 3 ? -cd(e, -0.5 * e) : cd(e, -0.5 * e);
        }
    const auto bytes = zebtest::read_bytes(path);
    auto framed = [](const void* p, uint32_t n) {
        std::vector<unsigned char> v(4 + n + 4);
        std::memcpy(v.data(), &n, 4);
        std::memcpy(v.data() + 4, p, n);
        std::memcpy(v.data() + 4 + n, &n, 4);
        return v;
    };
    const int32_t two = 2;
    std::vector<unsigned char> expect = framed(&two, 4);
    for (int c = 0; c < 2; ++c) {
        auto rec = framed(&want[c * 5], 5 * 16);
        expect.insert(expect.end(), rec.begin(), rec.end());
    }
    EXPECT_EQ(bytes, expect);
}

}  // namespace
