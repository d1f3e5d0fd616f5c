// The exact sphere solutions that the physics checks compare the solver with, checked against what is known
// of them independently: the limits of the pulsating sphere, its boundary condition, the low-frequency and
// high-frequency limits of the rigid sphere, its far field recomputed from its surface pressure, energy
// conservation, and the convergence of the series.
#include "tests/support/sphere_exact.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using zebtest::cplx;
constexpr double kPi = 3.141592653589793;

// Nodes and weights of the N-point Gauss-Legendre rule on [-1, 1] (Newton's method on P_N).
struct GaussRule {
    std::vector<double> x, w;
};
GaussRule gauss_legendre(unsigned n) {
    GaussRule g;
    for (unsigned i = 1; i <= n; ++i) {
        double x = std::cos(kPi * (i - 0.25) / (n + 0.5)), dp = 0.0;
        for (int it = 0; it < 100; ++it) {
            const double p = std::legendre(n, x);
            dp = n * (x * p - std::legendre(n - 1, x)) / (x * x - 1.0);
            const double dx = p / dp;
            x -= dx;
            if (std::abs(dx) < 1e-15) break;
        }
        dp = n * (x * std::legendre(n, x) - std::legendre(n - 1, x)) / (x * x - 1.0);
        g.x.push_back(x);
        g.w.push_back(2.0 / ((1.0 - x * x) * dp * dp));
    }
    return g;
}

// Pulsating sphere of radius 2 in water (rho 1000, c 1500) with a complex displacement.
struct Pulsating {
    double rho = 1000.0, c = 1500.0, a = 2.0;
    cplx u = {3e-6, -1e-6};
    double omega(double ka) const { return ka * c / a; }
    cplx p(double ka, double r, int sign) const {
        return zebtest::pulsating_sphere_pressure(rho, omega(ka), ka / a, a, u, r, sign);
    }
};

TEST(PulsatingSphere, MagnitudeLimitsAndBoundaryCondition) {
    const Pulsating s;
    for (int sign : {0, -1, 1}) {
        SCOPED_TRACE(sign);
        const double v = sign == 1 ? 1.0 : -1.0;  // normal velocity -i omega u, or +i omega u under "+IWT"
        for (double ka : {0.01, 0.5, 1.0, 2.0, 200.0}) {
            SCOPED_TRACE(ka);
            const double w = s.omega(ka);
            const cplx pa = s.p(ka, s.a, sign);
            EXPECT_NEAR(std::abs(pa), s.rho * w * w * s.a * std::abs(s.u) / std::sqrt(1.0 + ka * ka),
                        1e-12 * std::abs(pa));
            // The fluid's normal acceleration is -omega^2 u in either convention: dp/dr = rho omega^2 u.
            const double h = 1e-6 * s.a;
            const cplx dpdr = (s.p(ka, s.a + h, sign) - s.p(ka, s.a - h, sign)) / (2.0 * h);
            EXPECT_NEAR(std::abs(dpdr - s.rho * w * w * s.u), 0.0, 1e-5 * std::abs(s.rho * w * w * s.u));
            // Far from the sphere the amplitude falls as 1/r.
            EXPECT_NEAR(std::abs(s.p(ka, 7.0 * s.a, sign)), std::abs(pa) / 7.0, 1e-12 * std::abs(pa));
            if (ka < 0.1) {
                // Incompressible limit: p = rho a (acceleration) = -rho omega^2 a u.
                EXPECT_NEAR(std::abs(pa + s.rho * w * w * s.a * s.u), 0.0, 2.0 * ka * std::abs(pa));
            }
            if (ka > 100.0) {
                // Plane-wave limit: p = rho c (normal velocity).
                const cplx velocity = cplx(0.0, v * w) * s.u;
                EXPECT_NEAR(std::abs(pa - s.rho * s.c * velocity), 0.0, 2.0 / ka * std::abs(pa));
            }
        }
    }
}

// The fluid inside a pulsating sphere: the wall's acceleration drives the radial gradient, and at low
// frequency the fluid is squeezed uniformly, p = -K dV/V = -3 rho c^2 u / a.
TEST(InteriorPulsatingSphere, BoundaryConditionAndCompressionLimit) {
    const double rho = 1000.0, c = 1500.0, a = 0.8;
    const cplx u = {1e-6, 2e-6};
    for (double ka : {0.01, 1.0, 3.0}) {
        SCOPED_TRACE(ka);
        const double k = ka / a, w = k * c, h = 1e-6 * a;
        auto p = [&](double r) { return zebtest::interior_pulsating_sphere_pressure(rho, w, k, a, u, r); };
        const cplx drive = rho * w * w * u;
        EXPECT_NEAR(std::abs((p(a + h) - p(a - h)) / (2.0 * h) - drive), 0.0, 1e-5 * std::abs(drive));
        if (ka < 0.1) {
            const cplx squeeze = -3.0 * rho * c * c * u / a;
            EXPECT_NEAR(std::abs(p(a) - squeeze), 0.0, ka * std::abs(squeeze));
            EXPECT_NEAR(std::abs(p(0.0) - squeeze), 0.0, ka * std::abs(squeeze));
        }
    }
}

// A point source at the centre is a pulsating sphere whose displacement gives the source's own normal
// gradient: both formulas must then give the same field.
TEST(PointSource, AtTheCentreItIsAPulsatingSphere) {
    const double rho = 1.2, c = 340.0, a = 0.5, q = 2.5;
    for (int sign : {0, 1}) {
        for (double ka : {0.3, 2.0}) {
            const double k = ka / a, w = k * c;
            const double h = 1e-6 * a;
            const cplx grad = (zebtest::point_source_pressure(q, k, a + h, sign) -
                               zebtest::point_source_pressure(q, k, a - h, sign)) /
                              (2.0 * h);
            const cplx u = grad / (rho * w * w);
            for (double r : {a, 3.0 * a}) {
                const cplx source = zebtest::point_source_pressure(q, k, r, sign);
                EXPECT_NEAR(std::abs(zebtest::pulsating_sphere_pressure(rho, w, k, a, u, r, sign) - source), 0.0,
                            1e-7 * std::abs(source))
                    << "ka " << ka << " r " << r << " sign " << sign;
            }
        }
    }
}

TEST(RigidSphere, LowFrequencySurfacePressureAndBackScattering) {
    const double ka = 0.01;
    for (double cg : {1.0, 0.3, -0.8}) {
        // p = 1 + (3/2) i ka cos(gamma) + O(ka^2), conjugated under "+IWT".
        const cplx first(1.0, 1.5 * ka * cg);
        EXPECT_NEAR(std::abs(zebtest::rigid_sphere_surface_pressure(ka, cg) - first), 0.0, 2.0 * ka * ka);
        EXPECT_NEAR(std::abs(zebtest::rigid_sphere_surface_pressure(ka, cg, 1) - std::conj(first)), 0.0, 2.0 * ka * ka);
    }
    // Rayleigh scattering: |F(pi)| = (5/3) (ka)^2.
    EXPECT_NEAR(std::abs(zebtest::rigid_sphere_form_function(0.05, -1.0)), 5.0 / 3.0 * 0.05 * 0.05, 1e-5);
    // Geometric limit: the back-scattered form function of a large rigid sphere is 1.
    EXPECT_NEAR(std::abs(zebtest::rigid_sphere_form_function(60.0, -1.0)), 1.0, 0.05);
}

TEST(RigidSphere, SeriesHaveConverged) {
    for (double ka : {0.5, 2.5, 10.0}) {
        for (double cg : {1.0, 0.0, -1.0}) {
            const unsigned more = static_cast<unsigned>(ka) + 60;
            EXPECT_NEAR(std::abs(zebtest::rigid_sphere_surface_pressure(ka, cg) -
                                 zebtest::rigid_sphere_surface_pressure(ka, cg, 0, more)),
                        0.0, 1e-13);
            EXPECT_NEAR(std::abs(zebtest::rigid_sphere_form_function(ka, cg) -
                                 zebtest::rigid_sphere_form_function(ka, cg, 0, more)),
                        0.0, 1e-13);
        }
    }
}

// The scattered field outside the sphere: with the incident wave exp(ikz) its radial gradient vanishes on
// the surface, where the sum is the surface pressure; far away it is the form function's spherical wave;
// at a low frequency it stays finite and small (the series stops before its Bessel functions overflow).
TEST(RigidSphere, ScatteredFieldMeetsTheSurfaceAndTheFarField) {
    const double a = 1.0;
    for (double ka : {0.3, 1.0, 4.0, 24.0}) {
        for (double ct : {1.0, 0.4, -0.7, -1.0}) {
            SCOPED_TRACE(testing::Message() << "ka " << ka << ", cos theta " << ct);
            auto total = [&](double r) {
                return std::exp(cplx(0.0, ka * r / a * ct)) +
                       zebtest::rigid_sphere_scattered_pressure(ka, ka * r / a, ct);
            };
            const cplx surface = zebtest::rigid_sphere_surface_pressure(ka, ct);
            EXPECT_NEAR(std::abs(total(a) - surface), 0.0, 1e-10 * std::abs(surface));
            const double h = 1e-5 * a;
            const cplx gradient = (total(a + h) - total(a - h)) / (2.0 * h);
            EXPECT_NEAR(std::abs(gradient), 0.0, 1e-6 * ka * std::abs(surface));
            if (ka > 4.0) continue;  // the far point's Bessel functions are out of the library's range
            const double kr = 400.0 * (ka + 2.0) * (ka + 2.0), far = kr * a / ka;  // order n adds n (n + 1) / 2kr
            const cplx wave = a / (2.0 * far) * zebtest::rigid_sphere_form_function(ka, ct) * std::exp(cplx(0.0, kr));
            EXPECT_NEAR(std::abs(zebtest::rigid_sphere_scattered_pressure(ka, kr, ct) - wave), 0.0,
                        std::abs(wave) / 400.0);
            EXPECT_NEAR(std::abs(zebtest::rigid_sphere_scattered_pressure(ka, kr, ct, 1) - std::conj(wave)), 0.0,
                        std::abs(wave) / 400.0);
        }
    }
    // Rayleigh scattering near the sphere, where the Bessel functions of the high orders overflow.
    const cplx low = zebtest::rigid_sphere_scattered_pressure(1e-3, 2e-3, -1.0);
    EXPECT_TRUE(std::isfinite(low.real()) && std::isfinite(low.imag()));
    EXPECT_LT(std::abs(low), 1e-3);
}

// The far field of a rigid body follows from its surface pressure: for the wave travelling along z,
// f(x) = (-ik / 4 pi) int p(y) (x.n) exp(-ik x.y) dS, and F = 2 f / a. Gauss-Legendre in the cosine of the
// polar angle, the midpoint rule (exponentially accurate on a periodic integrand) in the azimuth.
TEST(RigidSphere, FarFieldIsTheIntegralOfTheSurfacePressure) {
    const double a = 1.0;
    const GaussRule rule = gauss_legendre(48);
    constexpr int kAzimuth = 64;
    for (double ka : {1.0, 3.0}) {
        const double k = ka / a;
        std::vector<cplx> p;
        for (double ct : rule.x) p.push_back(zebtest::rigid_sphere_surface_pressure(ka, ct));
        for (double theta : {0.0, kPi / 2.0, 2.0, kPi}) {
            const double sx = std::sin(theta), cx = std::cos(theta);
            cplx f = 0.0;
            for (std::size_t i = 0; i < rule.x.size(); ++i) {
                const double ct = rule.x[i], st = std::sqrt(1.0 - ct * ct);
                for (int j = 0; j < kAzimuth; ++j) {
                    const double phi = (j + 0.5) * 2.0 * kPi / kAzimuth;
                    const double xn = sx * st * std::cos(phi) + cx * ct;  // x.n, and x.y = a x.n
                    f += rule.w[i] * p[i] * xn * std::exp(cplx(0.0, -k * a * xn));
                }
            }
            f *= cplx(0.0, -k / (4.0 * kPi)) * a * a * (2.0 * kPi / kAzimuth);
            const cplx form = zebtest::rigid_sphere_form_function(ka, cx);
            EXPECT_NEAR(std::abs(2.0 * f / a - form), 0.0, 1e-9 * std::abs(form)) << "ka " << ka << " theta " << theta;
        }
    }
}

// Nothing is absorbed: the scattering cross-section equals the extinction of the optical theorem,
// int |f|^2 dOmega = (4 pi / k) Im f(0), with f = a F / 2.
TEST(RigidSphere, OpticalTheorem) {
    const double a = 1.0;
    const GaussRule rule = gauss_legendre(64);
    for (double ka : {0.7, 2.5, 6.0}) {
        const double k = ka / a;
        double sigma = 0.0;
        for (std::size_t i = 0; i < rule.x.size(); ++i)
            sigma += rule.w[i] * std::norm(a / 2.0 * zebtest::rigid_sphere_form_function(ka, rule.x[i]));
        sigma *= 2.0 * kPi;
        const double extinction = 4.0 * kPi / k * (a / 2.0 * zebtest::rigid_sphere_form_function(ka, 1.0)).imag();
        EXPECT_NEAR(sigma, extinction, 1e-9 * extinction) << "ka " << ka;
    }
}

}  // namespace
