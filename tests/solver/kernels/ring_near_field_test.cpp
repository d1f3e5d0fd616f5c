// Tests of the graded ring integrals: the azimuthal sums against a dense trapezoidal rule (spectrally accurate
// for these periodic integrands) from a hundredth of the ring's radius to far away, for harmonics 0 to 3;
// and one generating line's terms, whatever line rule the point's distance picks, against a dense line rule.
#include "solver/kernels/ring_near_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "solver/kernels/meridian_geometry.h"

namespace {

using cplx = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;

// The half-turn integrals by the trapezoidal rule of N intervals, and the integrals of their moduli.
void dense_sums(double k, int m, double rho, double zp, double r, double z, double tr, double tz, cplx& a, cplx& b,
                double& mod_a, double& mod_b, int n = 200000) {
    a = b = 0.0;
    mod_a = mod_b = 0.0;
    for (int j = 0; j <= n; ++j) {
        const double phi = kPi * j / n, w = (j == 0 || j == n ? 0.5 : 1.0) * kPi / n;
        const double dx = r * std::cos(phi) - rho, dy = r * std::sin(phi), dz = z - zp;
        const double R = std::sqrt(dx * dx + dy * dy + dz * dz);
        const cplx e = w * std::cos(m * phi) * cplx(std::cos(k * R), std::sin(k * R));
        const double dn = -tz * (r - rho * std::cos(phi)) + tr * dz;
        const cplx fa = e / R, fb = e * dn * cplx(k, 1.0 / R) / (R * R);
        a += fa;
        b += fb;
        mod_a += std::abs(fa);
        mod_b += std::abs(fb);
    }
}

TEST(RingSums, MatchADenseRuleFromNearTheRingToFarAway) {
    struct Case {
        double rho, zp;  // the point; the ring of radius 1 at z = 0, tangent (0.6, 0.8)
        double k;
        int m;
    };
    const Case cases[] = {
        {1.01, 0.0, 2.5, 0}, {0.99, 0.005, 2.5, 2}, {0.97, -0.02, 8.0, 3}, {0.9, 0.1, 2.5, 2},   {0.6, 0.3, 5.0, 0},
        {0.5, -0.5, 2.5, 3}, {0.2, 1.0, 16.0, 2},   {3.0, 2.0, 2.5, 0},    {0.05, 0.02, 2.5, 2}, {1.0, 0.001, 0.5, 3},
    };
    for (const Case& c : cases) {
        cplx a, b, ra, rb;
        double ma, mb;
        zeb::ring_sums(c.k, c.m, c.rho, c.zp, 1.0, 0.0, 0.6, 0.8, a, b);
        dense_sums(c.k, c.m, c.rho, c.zp, 1.0, 0.0, 0.6, 0.8, ra, rb, ma, mb);
        EXPECT_LT(std::abs(a - ra) / ma, 2e-6) << c.rho << ' ' << c.zp << ' ' << c.m;
        EXPECT_LT(std::abs(b - rb) / mb, 2e-6) << c.rho << ' ' << c.zp << ' ' << c.m;
    }
}

TEST(RingSums, OnTheAxisOnlyHarmonicZeroRemains) {
    cplx a, b;
    zeb::ring_sums(2.5, 0, 0.0, 0.4, 0.5, 0.0, 0.6, 0.8, a, b);
    const double R = std::hypot(0.5, 0.4);
    EXPECT_NEAR(std::abs(a - kPi * std::polar(1.0, 2.5 * R) / R), 0.0, 1e-12);
    for (const int m : {1, 2, 3}) {
        zeb::ring_sums(2.5, m, 0.0, 0.4, 0.5, 0.0, 0.6, 0.8, a, b);
        EXPECT_EQ(a, cplx{});
        EXPECT_EQ(b, cplx{});
    }
}

// The line's terms at points from a quarter of its length to many lengths away (each line rule in turn)
// against Simpson's rule on 800 steps along the line, with the dense ring sums.
TEST(RingLine, TermsMatchADenseLineRuleAtEveryDistance) {
    const float r[3] = {0.80f, 0.85f, 0.88f}, z[3] = {0.30f, 0.22f, 0.14f};
    const zeb::RingLine line(r, z);
    const zeb::RingFieldRun run{2.5, 2, -1.0, true, true};
    const double length = std::hypot(double(r[2]) - r[0], double(z[2]) - z[0]);
    for (const double away : {0.25, 1.0, 2.6, 4.0, 6.0, 12.0, 30.0}) {
        // Inward from the middle node along the line's normal.
        const double rho = r[1] - away * length * 0.8, zp = z[1] - away * length * 0.6;
        if (rho <= 0.0) continue;
        cplx fh[3], fg[3];
        line.integrals(run, rho, zp, fh, fg);
        cplx want_h[3] = {}, want_g[3] = {};
        constexpr int kSteps = 800;
        for (int i = 0; i <= kSteps; ++i) {
            const double s = -1.0 + 2.0 * i / kSteps, w = (i == 0 || i == kSteps ? 1.0
                                                           : i % 2               ? 4.0
                                                                                 : 2.0) *
                                                          2.0 / (3.0 * kSteps);
            double n[3], dn[3];
            zeb::shape3(s, n, dn);
            double ri = 0, zi = 0, dr = 0, dz = 0;
            for (int q = 0; q < 3; ++q) {
                ri += n[q] * r[q];
                zi += n[q] * z[q];
                dr += dn[q] * r[q];
                dz += dn[q] * z[q];
            }
            const double jac = std::hypot(dr, dz);
            cplx a, b;
            double ma, mb;
            dense_sums(run.k, run.m, rho, zp, ri, zi, dr / jac, dz / jac, a, b, ma, mb, 2000);
            for (int q = 0; q < 3; ++q) {
                want_g[q] += 2.0 * a * ri * jac * n[q] * w;
                want_h[q] += -2.0 * b / run.k * ri * jac * n[q] * w;
            }
        }
        for (int q = 0; q < 3; ++q) {
            EXPECT_LT(std::abs(fg[q] - want_g[q]), 2e-6 * std::abs(want_g[q]) + 1e-9) << away << ' ' << q;
            EXPECT_LT(std::abs(fh[q] - want_h[q]), 2e-6 * std::abs(want_h[q]) + 1e-9) << away << ' ' << q;
        }
    }
}

}  // namespace
