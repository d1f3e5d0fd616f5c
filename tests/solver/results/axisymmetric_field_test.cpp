// The ring kernels of a generating-line element against the three-dimensional kernels of the element loop
// summed around the ring by brute force (a trapezoid rule over the whole turn, exact to rounding for these
// smooth periodic integrands), on the element's own line rule: the far field of harmonic 0 (idaxi) and of
// harmonics 1 to 3 (idobl), and the near field of every harmonic under both time conventions (ifaxi).
#include "solver/results/axisymmetric_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>

#include "solver/kernels/meridian_geometry.h"
#include "tests/support/axisymmetric_test_support.h"

namespace {

using cd = std::complex<double>;
constexpr double kPi = 3.141592653589793;
constexpr int kLine = 8;        // line points
constexpr int kAzimuth = 4096;  // azimuths of the brute-force turn

// A curved element off the axis, its meridian normal (-z', r') pointing away from the axis.
const float kR[3] = {1.0f, 1.25f, 1.3f}, kZ[3] = {-0.4f, 0.1f, 0.7f};

// The per-node sums over the ring of N_a w_i r J cos(m phi) KERNEL(y, n), y the ring point and n its unit
// normal, for the line rule of the current tables: FG from the kernel's first value, FH from its second.
void brute_force(const zeb::MeridianWork& work, int m,
                 const std::function<void(const double*, const double*, cd&, cd&)>& kernel, cd* fh, cd* fg) {
    const zeb::AxiTables t = zeb::AxiTables::current();
    std::fill(fh, fh + 3, cd{});
    std::fill(fg, fg + 3, cd{});
    for (int i = 1; i <= kLine; ++i) {
        const double r = work(i, 6), tr = work(i, 4), tz = work(i, 5);
        cd g{}, h{};
        for (int q = 0; q < kAzimuth; ++q) {
            const double phi = 2.0 * kPi * q / kAzimuth;
            const double y[3] = {r * std::cos(phi), r * std::sin(phi), t.pz(i)};
            const double n[3] = {-tz * std::cos(phi), -tz * std::sin(phi), tr};
            cd kg, kh;
            kernel(y, n, kg, kh);
            g += std::cos(m * phi) * kg;
            h += std::cos(m * phi) * kh;
        }
        const double w = t.w(i, kLine) * 2.0 * kPi / kAzimuth;
        for (int a = 1; a <= 3; ++a) {
            fg[a - 1] += w * work(i, a) * g;
            fh[a - 1] += w * work(i, a) * h;
        }
    }
}

// The ring sums of the free-space kernel seen from the point (RHO, 0, ZP): G = exp(i WAVE r) / r and
// H = (i/K) dG/dn_y, WAVE being K or -K by the sign of time.
void point_sums(const zeb::MeridianWork& work, int m, double k, double wave, double rho, double zp, cd* fh, cd* fg) {
    brute_force(
        work, m,
        [&](const double* y, const double* n, cd& g, cd& h) {
            const double v[3] = {y[0] - rho, y[1], y[2] - zp};
            const double r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            g = std::exp(cd(0.0, wave * r)) / r;
            const double dn = (v[0] * n[0] + v[1] * n[1] + v[2] * n[2]) / r;
            h = cd(0.0, 1.0) / k * cd(-1.0 / r, wave) * g * dn;  // (i/k) dG/dn_y
        },
        fh, fg);
}

// The largest difference between A and B relative to the largest of B.
double relative(const cd* a, const cd* b) {
    double diff = 0.0, scale = 0.0;
    for (int n = 0; n < 3; ++n) {
        if (!std::isfinite(std::abs(a[n]))) return 1e9;
        diff = std::max(diff, std::abs(a[n] - b[n]));
        scale = std::max(scale, std::abs(b[n]));
    }
    return diff / scale;
}

class RingField : public ::testing::Test {
protected:
    RingField() : tables_(64) {}
    void SetUp() override { zebtest::axi_run(kK, kLine, 48); }
    static constexpr double kK = 2.0;
    zebtest::AxiTablesScope tables_;
};

TEST_F(RingField, FarFieldOfEveryHarmonicIsTheRingSumOfThePlaneWave) {
    zeb::MeridianWork work;
    zeb::p3n2d(kR, kZ, work, kLine, 0);
    struct Case {
        double rho, dz;
    };
    // Directions off the axis, across it, along it (RHO = 0: only J0 survives) and within rounding of it
    // (sin pi = 1.2E-16, where the single-precision Bessel recurrence overflows).
    const Case cases[] = {{std::sin(0.7), std::cos(0.7)},
                          {1.0, 0.0},
                          {std::sin(2.5), -std::cos(0.6)},
                          {0.0, -1.0},
                          {std::sin(kPi), std::cos(kPi)}};
    // Under "+IWT" the kernel direction is -d, given as RHO = sin theta and DZ = -cos theta: its radial
    // part lies at the azimuth pi.
    for (float time_sign : {0.0f, 1.0f})
        for (int m : {0, 1, 2, 3}) {
            zeb::zebct2.time_sign = time_sign;
            const double radial = time_sign == 1.0f ? -1.0 : 1.0;
            zeb::zebct3.harmonic = m;
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message()
                             << "sign " << time_sign << " m " << m << " rho " << c.rho << " dz " << c.dz);
                cd fh[3], fg[3], rh[3], rg[3];
                zeb::BesselFailures failures;
                if (m == 0)
                    zeb::idaxi(c.rho, c.dz, work, fh, fg);
                else
                    zeb::idobl(c.rho, c.dz, work, fh, fg, failures);
                brute_force(
                    work, m,
                    [&](const double* y, const double* n, cd& g, cd& h) {
                        const double d[3] = {radial * c.rho, 0.0, c.dz};
                        g = std::exp(cd(0.0, -kK * (d[0] * y[0] + d[2] * y[2])));
                        h = (d[0] * n[0] + d[2] * n[2]) * g;
                    },
                    rh, rg);
                if (c.rho < 1e-12 && m != 0) {
                    // Along the axis (or within rounding of it) the wave and the normal's axial part are the same all
                    // around the ring, and the radial part is weighted by RHO = 0: nothing of the harmonics m >= 1 is
                    // left.
                    for (int a = 0; a < 3; ++a) EXPECT_LT(std::abs(fg[a]) + std::abs(fh[a]), 1e-12);
                    continue;
                }
                // J_m of m >= 1 comes from a single-precision recurrence on a single-precision argument.
                const double tolerance = m == 0 ? 1e-12 : 1e-5;
                EXPECT_LT(relative(fh, rh), tolerance);
                EXPECT_LT(relative(fg, rg), tolerance);
            }
        }
}

TEST_F(RingField, NearFieldOfEveryHarmonicAndTimeConventionIsTheRingSumOfTheFreeSpaceKernel) {
    zeb::MeridianWork work;
    zeb::p3n2d(kR, kZ, work, kLine, 48);
    struct Point {
        double rho, zp;
    };
    // Beside the element, far from it, and on the axis (every ring point at one distance).
    const Point points[] = {{2.0, 0.3}, {0.4, 5.0}, {0.0, 1.5}};
    for (float time_sign : {0.0f, 1.0f}) {
        zeb::zebct2.time_sign = time_sign;
        const double s = time_sign == 1.0f ? 1.0 : -1.0;
        for (int m : {0, 1, 2}) {
            zeb::zebct3.harmonic = m;
            for (const Point& p : points) {
                SCOPED_TRACE(testing::Message() << "sign " << s << " m " << m << " rho " << p.rho << " z " << p.zp);
                cd fh[3], fg[3], rh[3], rg[3];
                zeb::ifaxi(p.rho, p.zp, work, fh, fg);
                point_sums(work, m, kK, -s * kK, p.rho, p.zp, rh, rg);
                if (p.rho == 0.0 && m != 0) {
                    EXPECT_LT(std::abs(fg[0]) + std::abs(fh[0]), 1e-12 * std::abs(rg[0] + 1.0));
                    continue;
                }
                EXPECT_LT(relative(fg, rg), 1e-9);
                EXPECT_LT(relative(fh, rh), 1e-9);
            }
        }
    }
}

// The azimuthal count that the wavelength asks for is small at ka 0.01 (2 on the half turn) and of little use
// beside the ring at any ka: there the kernel peaks sharply around the azimuth 0, and each ring's count
// follows its distance to the point. At small ka the scattered field is (ka)^2 of the terms it is summed
// from, and the rings are summed to (kr)^2 of 1e-6 of their terms; at ka 8 the wave oscillates around the
// ring while it peaks. The points: just off the element's middle (0.02 away), beside it, past its ends,
// inside its hollow and far from it.
TEST_F(RingField, NearFieldBesideTheRingFollowsTheDistanceAtSmallAndLargeKa) {
    struct Case {
        double k;
        int wavelength_count;  // what the element loop sets from the wavelength
        double tolerance;
    };
    // Measured: 4.1e-9 at k 0.01 (m 1, just off the element's middle); 2.0e-6 at k 8 (m 0, the same point).
    const Case cases[] = {{0.01, 2, 8e-9}, {8.0, 4, 4e-6}};
    struct Point {
        double rho, zp;
    };
    const Point points[] = {{1.27, 0.1}, {1.35, 0.1}, {1.3, 0.8}, {0.95, -0.45}, {1.0, 0.2}, {4.0, 3.0}};
    for (const Case& c : cases) {
        zebtest::axi_run(c.k, kLine, c.wavelength_count);
        zeb::MeridianWork work;
        zeb::p3n2d(kR, kZ, work, kLine, c.wavelength_count);
        for (int m : {0, 1, 3}) {
            zeb::zebct3.harmonic = m;
            for (const Point& p : points) {
                SCOPED_TRACE(testing::Message() << "k " << c.k << " m " << m << " rho " << p.rho << " z " << p.zp);
                cd fh[3], fg[3], rh[3], rg[3];
                zeb::ifaxi(p.rho, p.zp, work, fh, fg);
                point_sums(work, m, c.k, c.k, p.rho, p.zp, rh, rg);
                EXPECT_LT(relative(fg, rg), c.tolerance);
                EXPECT_LT(relative(fh, rh), c.tolerance);
            }
        }
    }
}

TEST_F(RingField, TermsNotFormedAreLeftUntouched) {
    // The rigid baffle forms no pressure term, a run of scattering loads alone no velocity term.
    zeb::MeridianWork work;
    zeb::p3n2d(kR, kZ, work, kLine, 48);
    const cd mark(7.0, -7.0);
    struct Run {
        int32_t formulation, load_kinds;
        bool fh_kept, fg_kept;
    };
    for (const Run& run : {Run{zeb::kRigidBaffle, 1, true, false}, Run{zeb::kHelmholtz, 2, false, true}}) {
        zeb::zebct3.formulation = run.formulation;
        zeb::zebct3.load_kinds = run.load_kinds;
        for (int m : {0, 1}) {
            zeb::zebct3.harmonic = m;
            for (int kernel = 0; kernel < 2; ++kernel) {
                cd fh[3] = {mark, mark, mark}, fg[3] = {mark, mark, mark};
                zeb::BesselFailures failures;
                if (kernel == 0 && m == 0)
                    zeb::idaxi(0.5, 0.5, work, fh, fg);
                else if (kernel == 0)
                    zeb::idobl(0.5, 0.5, work, fh, fg, failures);
                else
                    zeb::ifaxi(2.0, 0.0, work, fh, fg);
                for (int a = 0; a < 3; ++a) {
                    EXPECT_EQ(fh[a] == mark, run.fh_kept) << run.formulation << ' ' << m << ' ' << kernel;
                    EXPECT_EQ(fg[a] == mark, run.fg_kept) << run.formulation << ' ' << m << ' ' << kernel;
                }
            }
        }
    }
}

}  // namespace
