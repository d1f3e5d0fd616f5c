// Tests of the ring kernels and of the complete elliptic integrals: K and E against reference values, and
// the single-layer, double-layer and solid-angle terms of a whole sphere meridian against the closed forms
// of the sphere, by the elliptic and the Gauss-Legendre kernels alike.
#include "solver/kernels/ring_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "solver/kernels/elliptic.h"
#include "solver/kernels/meridian_geometry.h"
#include "tests/support/axisymmetric_test_support.h"

namespace {

using zeb::dcomplex;
using zebtest::AxiTablesScope;
using zebtest::Meridian;

constexpr double kPi = 3.141592653589793;

TEST(Elliptic, ReferenceValues) {
    struct Case {
        double m1, k, e;
    };
    const Case cases[] = {
        {1.0, kPi / 2, kPi / 2},
        {0.5, 1.8540746773013719, 1.3506438810476755},
        {0.01, 3.6956373629898747, std::nan("")},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(zeb::dvalk(c.m1), c.k, 1e-14) << c.m1;
        if (!std::isnan(c.e)) {
            EXPECT_NEAR(zeb::dvale(c.m1), c.e, 1e-14) << c.m1;
        }
    }
}

TEST(Elliptic, AgreesWithTheLibraryOverTheRange) {
    // The approximation holds to about 1e-12 from M1 = 1 down to the logarithmic end.
    for (double m1 = 1e-5; m1 <= 1.0; m1 *= 1.07) {
        const double k = std::sqrt(1.0 - m1);
        EXPECT_NEAR(zeb::dvalk(m1), std::comp_ellint_1(k), 2e-12 * std::comp_ellint_1(k)) << m1;
        EXPECT_NEAR(zeb::dvale(m1), std::comp_ellint_2(k), 2e-12) << m1;
    }
}

// Calls F(rp, zp, re, ze, own, ng1, work) for each element of meridian M seen from its global node NODE at
// (rp, zp): the element's line coordinates RE and ZE, OWN its node that is NODE (1 to 3, 0 where NODE is none
// of them), NG1 the run's line count (F may change the count for its element: it is put back after each) and
// the line points' work arrays.
template <class F>
void each_element_seen_from(const Meridian& m, int node, F&& f) {
    const int ng1 = zeb::gauss1.ng1;
    const double rp = m.r[node - 1], zp = m.z[node - 1];
    zeb::MeridianWork work;
    for (int e = 1; e <= m.ne; ++e) {
        float re[3], ze[3];
        m.element(e, re, ze);
        int own = 0;
        for (int a = 1; a <= 3; ++a)
            if (m.nodes(e, a) == node) own = a;
        f(rp, zp, re, ze, own, ng1, work);
        zeb::gauss1.ng1 = ng1;
    }
}

// The terms of a whole closed meridian seen from global node I, summed over the elements and their nodes,
// each element integrated as the element driver does for the scheme: ELLIPTIC doubles the line points at
// the element's middle node and integrates the static logarithm apart at every own node; GAUSSLEG doubles
// them at every own node and splits the element at its middle.
struct Sums {
    dcomplex g, h;
    double alpha;
};

Sums sphere_sums(const Meridian& m, int node, bool elliptic) {
    Sums s{};
    each_element_seen_from(
        m, node,
        [&](double rp, double zp, const float* re, const float* ze, int own, int ng1, zeb::MeridianWork& work) {
            dcomplex g[3], h[3];
            double alpha = 0.0;
            zeb::gauss1.ng1 = (own == 2 || (!elliptic && own != 0)) ? 2 * ng1 : ng1;
            if (!elliptic && own == 2) {
                zeb::i3n2d2(rp, zp, re, ze, g, h, alpha, 0);
            } else {
                zeb::p3n2d(re, ze, work, zeb::gauss1.ng1, zeb::gauss1.ng2);
                const zeb::OwnNode at{re, ze, own - 2.0};
                if (elliptic)
                    zeb::ihaxi(rp, zp, work, g, h, alpha, 0, own != 0 ? &at : nullptr);
                else
                    zeb::ihxitp(rp, zp, work, g, h, alpha, 0);
            }
            for (int a = 0; a < 3; ++a) {
                s.g += g[a];
                s.h += h[a];
            }
            s.alpha += alpha;
        });
    return s;
}

// For x on a sphere of radius a: int e^{ikR}/(4 pi R) dS = (e^{2ika} - 1)/(2ik) and int dn[e^{ikR}/(4 pi R)] dS
// = e^{2ika}/2 - (e^{2ika} - 1)/(2ika); at k = 0 they are a and -1/2.
dcomplex sphere_single(double k, double a) {
    if (k == 0.0) return a;
    const dcomplex e = std::exp(dcomplex(0.0, 2.0 * k * a));
    return (e - 1.0) / dcomplex(0.0, 2.0 * k);
}
dcomplex sphere_double(double k, double a) {
    if (k == 0.0) return -0.5;
    const dcomplex e = std::exp(dcomplex(0.0, 2.0 * k * a));
    return e / 2.0 - (e - 1.0) / dcomplex(0.0, 2.0 * k * a);
}

TEST(RingKernels, SphereMatchesClosedFormsFromEveryKindOfNode) {
    // The sums carry the quadrature error of the line rule at the collocation node and the small error of
    // the quadratic geometry; each case states the tolerance that its counts meet. The elliptic kernel
    // integrates the logarithm of the static ring integral with its own rule, so that 4 line points do as
    // well as 64: single layer within 3e-7, double layer and free term within 1.5e-5 (the geometry at the
    // pole and the element ends), from 4 to 64 points.
    AxiTablesScope tables(160);
    const Meridian m = zebtest::sphere_meridian(32);
    struct Case {
        double k;
        bool elliptic;
        int ng1, ng2;
        double tol;
    };
    const Case cases[] = {{0.0, true, 32, 32, 3e-4},  {2.0, true, 32, 32, 3e-4}, {0.0, true, 64, 32, 1.5e-4},
                          {0.0, true, 4, 32, 3e-5},   {2.0, true, 8, 32, 3e-5},  {0.0, false, 16, 128, 3e-5},
                          {2.0, false, 16, 128, 3e-5}};
    for (const Case& c : cases) {
        zebtest::axi_run(c.k, c.ng1, c.ng2);
        // Node 1 is the north pole (on the axis), even nodes are middle nodes, odd ones element ends.
        for (int node : {1, 8, 9, 32, 33}) {
            const Sums s = sphere_sums(m, node, c.elliptic);
            const dcomplex g = sphere_single(c.k, 1.0), h = sphere_double(c.k, 1.0);
            SCOPED_TRACE(testing::Message()
                         << "k " << c.k << " elliptic " << c.elliptic << " NG1 " << c.ng1 << " node " << node);
            EXPECT_NEAR(s.g.real(), g.real(), 2 * c.tol);
            EXPECT_NEAR(s.g.imag(), g.imag(), 2 * c.tol);
            EXPECT_NEAR(s.h.real(), h.real(), c.tol);
            EXPECT_NEAR(s.h.imag(), h.imag(), c.tol);
            EXPECT_NEAR(1.0 + s.alpha, 0.5, c.tol);  // the free term of a smooth point
        }
    }
}

// The single layer of harmonic M as the element driver forms it under the Gauss-Legendre kernel (the line
// count doubled at own nodes, the middle node's element split for the double layer), applied to the
// density sin^M(theta) of the unit sphere's meridian, seen from global node NODE.
dcomplex harmonic_single_layer(const Meridian& m, int node, int power) {
    dcomplex sum{};
    each_element_seen_from(
        m, node,
        [&](double rp, double zp, const float* re, const float* ze, int own, int ng1, zeb::MeridianWork& work) {
            zeb::gauss1.ng1 = own != 0 ? 2 * ng1 : ng1;
            dcomplex g[3], h[3];
            double alpha = 0.0;
            if (own == 2) zeb::i3n2d2(rp, zp, re, ze, g, h, alpha, 0);
            zeb::p3n2d(re, ze, work, zeb::gauss1.ng1, zeb::gauss1.ng2);
            if (own != 2) zeb::ihxitp(rp, zp, work, g, h, alpha, 0);
            const zeb::OwnNode at{re, ze, own - 2.0};
            zeb::ihxitp_single_layer(rp, zp, work, g, own != 0 ? &at : nullptr);
            for (int a = 0; a < 3; ++a) sum += g[a] * std::pow(double(re[a]), power);
        });
    return sum;
}

TEST(RingKernels, GaussLegendreSingleLayerOfEachHarmonicOnTheSphere) {
    // sin^M(theta) cos(M phi) is a spherical harmonic of degree M: on the unit sphere its single layer is
    // i k j_M(k) h_M(k) times it (1 / (2M + 1) at k = 0). The plain product rule on 1/R was 1 to 7 % off on
    // these counts (the pulsating sphere's radiated pressure 2.8 % off in a run); the counts below are
    // those of runs at ka 1 and 2, and 16 ring points for the harmonics 2 and 3, which need them in any case.
    AxiTablesScope tables(64);
    const Meridian m = zebtest::sphere_meridian(16);
    struct Case {
        double k;
        int harmonic, ng1, ng2;
        double tol;  // relative to the largest value, about twice the error measured
    };
    const Case cases[] = {{0.0, 0, 16, 4, 5e-6}, {1.0, 0, 16, 4, 3e-4},  {2.0, 0, 16, 8, 5e-5}, {1.0, 1, 16, 4, 1.5e-3},
                          {2.0, 1, 16, 8, 6e-5}, {1.0, 2, 16, 16, 3e-5}, {1.0, 3, 16, 16, 6e-5}};
    for (const Case& c : cases) {
        zebtest::axi_run(c.k, c.ng1, c.ng2);
        zeb::zebct3.geometry = zeb::kGeometryOblique;
        zeb::zebct3.axi_integration = 2;
        zeb::zebct3.harmonic = c.harmonic;
        const dcomplex factor = c.k == 0.0
                                    ? dcomplex(1.0 / (2 * c.harmonic + 1))
                                    : dcomplex(0.0, c.k) * std::sph_bessel(c.harmonic, c.k) *
                                          dcomplex(std::sph_bessel(c.harmonic, c.k), std::sph_neumann(c.harmonic, c.k));
        double worst = 0.0;
        // The pole (on the axis), middle nodes and element ends toward the equator.
        for (int node : {1, 4, 5, 8, 9, 16, 17}) {
            const double want_r = std::pow(double(m.r[node - 1]), c.harmonic);
            worst = std::max(worst, std::abs(harmonic_single_layer(m, node, c.harmonic) - factor * want_r));
        }
        EXPECT_LT(worst, c.tol * std::abs(factor))
            << "k " << c.k << " harmonic " << c.harmonic << " NG1 " << c.ng1 << " NG2 " << c.ng2;
    }
}

TEST(RingKernels, EllipticAndGaussLegendreAgreeAwayFromTheElement) {
    AxiTablesScope tables(64);
    zebtest::axi_run(3.0, 10, 48);
    const Meridian m = zebtest::sphere_meridian(8);
    float re[3], ze[3];
    m.element(3, re, ze);
    zeb::MeridianWork work;
    zeb::p3n2d(re, ze, work, 10, 48);
    for (const auto& [rp, zp] : {std::pair{0.0, 1.0}, {1.0, 0.0}, {0.5, -0.8}, {1.5, 0.5}}) {
        dcomplex ge[3], he[3], gg[3], hg[3];
        double ae = 0.0, ag = 0.0;
        zeb::ihaxi(rp, zp, work, ge, he, ae, 0);
        zeb::ihxitp(rp, zp, work, gg, hg, ag, 0);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(std::abs(ge[a] - gg[a]), 0.0, 1e-9) << rp << " " << zp;
            EXPECT_NEAR(std::abs(he[a] - hg[a]), 0.0, 1e-9) << rp << " " << zp;
        }
        EXPECT_NEAR(ae, ag, 1e-10);
    }
}

TEST(RingKernels, TimeDomainArraysOfTheSphere) {
    AxiTablesScope tables(64);
    const Meridian m = zebtest::sphere_meridian(32);
    zeb::MeridianWork work;
    for (int generation : {1, 0}) {
        zebtest::axi_run(0.0, 32, 4);
        zeb::zebct3.generation = generation;
        const int node = 17;  // an element end
        const double rp = m.r[node - 1], zp = m.z[node - 1];
        double s1 = 0, s2 = 0, s3 = 0, s4 = 0, salpha = 0;
        for (int e = 1; e <= m.ne; ++e) {
            float re[3], ze[3];
            m.element(e, re, ze);
            const bool middle = m.nodes(e, 2) == node;
            zeb::p3n2d(re, ze, work, middle ? 64 : 32, 4);
            zeb::gauss1.ng1 = middle ? 64 : 32;
            double a1[3] = {7, 7, 7}, a2[3] = {7, 7, 7}, a3[3], a4[3], alpha = 0;
            zeb::ikaxi(rp, zp, work, a1, a2, a3, a4, alpha, 0);
            zeb::gauss1.ng1 = 32;
            for (int a = 0; a < 3; ++a) {
                s1 += a1[a];
                s2 += a2[a];
                s3 += a3[a];
                s4 += a4[a];
            }
            salpha += alpha;
        }
        // Unit sphere: area / 4 pi = 1, int dS/(4 pi R) = 1, -int (y - x).n/(4 pi R^2) dS = -1/2, solid angle -1/2.
        // Outside pre-generation A1 and A2 are not formed and hold zeros.
        EXPECT_NEAR(s1, generation == 1 ? 1.0 : 0.0, 5e-5);
        EXPECT_NEAR(s2, generation == 1 ? 1.0 : 0.0, 5e-5);
        EXPECT_NEAR(s3, -0.5, 5e-5);
        EXPECT_NEAR(s4, -0.5, 5e-5);
        EXPECT_DOUBLE_EQ(s4, salpha);
    }
}

// The lag rule: the step at or after the retarded time, and the weight of that step in a history linear
// between the steps (the step before takes the rest).
TEST(RingKernels, LagRuleTakesTheStepAtOrAfterTheRetardedTime) {
    struct Case {
        double tau, dt;
        int32_t lag;
        double weight;
    };
    const Case cases[] = {
        {-1.0, 0.25, 0, 0.0},                       // not arrived
        {0.0, 0.25, 0, 0.0},                        // exactly at the front: not yet
        {1.0e-300, 0.25, 1, 4.0e-300},              // just after it: all on the step before
        {0.75, 0.25, 3, 1.0},                       // a whole number of steps: that step alone
        {std::nextafter(0.75, 1.0), 0.25, 4, 0.0},  // just above it: the next step, weight 0 to rounding
        {std::nextafter(0.75, 0.0), 0.25, 3, 1.0},  // just below it
        {2.5, 1.0, 3, 0.5},
        {0.3, 0.2, 2, 0.5},  // 0.3 / 0.2 rounds above 1.5, the step is still 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tau);
        const int32_t lag = zeb::retarded_step(c.tau, c.dt);
        EXPECT_EQ(lag, c.lag);
        if (lag >= 1) {
            EXPECT_NEAR(zeb::retarded_weight(c.tau, c.dt, lag), c.weight, 1e-15);
        }
    }
}

// The lag count is what the ring fills: whatever the step, the coefficients held in exactly
// ring_lag_bound lags add up to A4 (none is lost past the end, none written there), and the last of them
// is reached (the one a ring point at the farthest distance R gives, retarded_step(R, c dt)), so the
// bound is not loose either. Where R is a whole number of steps to rounding, the sliver of the ring
// beyond may vanish in the rounding of its angle, leaving the last lag 0 and the one before it reached.
TEST(RingKernels, LagBoundIsTheLastStepTheRingReaches) {
    AxiTablesScope tables(64);
    zebtest::axi_run(1.0, 16, 24);
    zeb::gauss1.ng1 = 16;
    const float re[3] = {1.0f, 1.2f, 1.3f}, ze[3] = {0.0f, 0.5f, 1.0f};
    zeb::MeridianWork work;
    zeb::p3n2d(re, ze, work, 16, 24);
    struct Point {
        double rp, zp;
    };
    for (const Point& p : {Point{0.5, 0.2}, Point{0.0, 2.0}, Point{3.0, -2.0}}) {
        double a1[3], a2[3], a3[3], a4[3], alpha;
        zeb::ikaxi(p.rp, p.zp, work, a1, a2, a3, a4, alpha, 0);
        struct Step {
            double cdt;
            bool whole;  // the farthest distance a whole number of steps, to rounding
        };
        std::vector<Step> steps;
        for (int j = 0; j < 60; ++j) steps.push_back({0.02 + 0.013 * j, false});
        // Steps that divide the farthest distance of the ring points (R^2 = a0 + b0 on the line point
        // farthest away) 5 to 40 times, and a rounding either side of each.
        const zeb::AxiTables t = zeb::AxiTables::current();
        double far = 0.0;
        for (int32_t i = 1; i <= 16; ++i) {
            const double dz = t.pz(i) - p.zp, ri = work(i, 6);
            far = std::max(far, std::sqrt(ri * ri + p.rp * p.rp + dz * dz + 2.0 * ri * p.rp));
        }
        for (int count = 5; count <= 40; count += 5) {
            const double cdt = far / count;
            for (double v : {std::nextafter(cdt, 0.0), cdt, std::nextafter(cdt, 1.0)}) steps.push_back({v, true});
        }
        for (const Step& step : steps) {
            SCOPED_TRACE(testing::Message() << p.rp << ' ' << p.zp << " c dt " << step.cdt);
            const int ld = zeb::ring_lag_bound(p.rp, p.zp, work, step.cdt);
            std::vector<double> c(3 * std::size_t(ld) + 3, 7.0);  // 3 guards past the end
            zeb::ikaxi_lags(p.rp, p.zp, work, step.cdt, 0, c.data(), ld);
            double last = 0.0, before = 0.0;
            for (int a = 0; a < 3; ++a) {
                double sum = 0.0;
                for (int d = 0; d < ld; ++d) sum += c[a * std::size_t(ld) + d];
                EXPECT_NEAR(sum, a4[a], 1e-12 * (1.0 + std::fabs(a4[a])));
                last = std::max(last, std::fabs(c[a * std::size_t(ld) + ld - 1]));
                if (ld >= 2) before = std::max(before, std::fabs(c[a * std::size_t(ld) + ld - 2]));
                EXPECT_EQ(c[3 * std::size_t(ld) + a], 7.0);
            }
            if (step.whole) {
                EXPECT_GT(std::max(last, before), 0.0);
            } else {
                EXPECT_GT(last, 0.0);
            }
        }
    }
}

// The retarded kernel spreads the static double layer over the lags: whatever the step, the lags add up to A4
// of ikaxi; a step longer than every distance keeps it all at lag 0; and the lags, as a filter on a sampled
// harmonic pressure P(t - d dt) = exp(-i omega (t - d dt)), give the harmonic double layer H of ihaxi, to the
// error of linear interpolation in time, which falls as the step squared. Points off the element, on the
// axis and at the element's own end and middle nodes (line count doubled there, as the driver does).
TEST(RingKernels, RetardedLagsSumToTheStaticKernelAndFilterToTheHarmonicOne) {
    AxiTablesScope tables(64);
    const double k = 2.0;
    zebtest::axi_run(k, 16, 24);
    const float re[3] = {1.0f, 1.2f, 1.3f}, ze[3] = {0.0f, 0.5f, 1.0f};
    struct Point {
        const char* name;
        double rp, zp;
        int ng1;
        double bound;  // of the relative error at c dt = 0.04, about twice the measured one
    };
    // Seen from the axis the whole ring has one delay, so the lags jump along the line and the line rule
    // integrates them less well: 1.3 % at c dt = 0.04, 0.2 % at 0.02.
    const Point points[] = {
        {"off the element", 0.5, 0.2, 16, 2.2e-3},
        {"on the axis", 0.0, 2.0, 16, 2.6e-2},
        {"far", 3.0, -2.0, 16, 3.4e-3},
        {"end node", 1.0, 0.0, 16, 2e-3},
        {"middle node", 1.2, 0.5, 32, 1.4e-3},
    };
    zeb::MeridianWork work;
    for (const Point& p : points) {
        SCOPED_TRACE(p.name);
        zeb::gauss1.ng1 = p.ng1;
        zeb::p3n2d(re, ze, work, p.ng1, 24);
        double a1[3], a2[3], a3[3], a4[3], alpha;
        zeb::ikaxi(p.rp, p.zp, work, a1, a2, a3, a4, alpha, 0);
        dcomplex g[3], h[3];
        zeb::ihaxi(p.rp, p.zp, work, g, h, alpha, 0);
        double err_prev = 0.0;
        for (double cdt : {100.0, 0.04, 0.02}) {
            SCOPED_TRACE(cdt);
            const int ld = zeb::ring_lag_bound(p.rp, p.zp, work, cdt);
            std::vector<double> c(3 * std::size_t(ld), 7.0);
            zeb::ikaxi_lags(p.rp, p.zp, work, cdt, 0, c.data(), ld);
            double err = 0.0;
            for (int a = 0; a < 3; ++a) {
                double sum = 0.0;
                dcomplex filtered = 0.0;
                for (int d = 0; d < ld; ++d) {
                    sum += c[a * std::size_t(ld) + d];
                    filtered += c[a * std::size_t(ld) + d] * std::exp(dcomplex(0.0, k * d * cdt));
                }
                EXPECT_NEAR(sum, a4[a], 1e-12 * (1.0 + std::fabs(a4[a])));
                if (cdt > 10.0) {
                    EXPECT_NEAR(c[a * std::size_t(ld)], a4[a], 1e-12 * (1.0 + std::fabs(a4[a])));
                    for (int d = 1; d < ld; ++d) EXPECT_EQ(c[a * std::size_t(ld) + d], 0.0);
                }
                err = std::max(err, std::abs(filtered - h[a]) / std::abs(h[a]));
            }
            if (cdt == 0.04) {
                EXPECT_LT(err, p.bound);
                err_prev = err;
            } else if (cdt == 0.02) {
                EXPECT_LT(err, err_prev / 2.0);  // measured 2.6 to 6 times smaller
            }
        }
    }
    zeb::gauss1.ng1 = 16;
    std::vector<double> c(3 * 8, 7.0);
    zeb::ikaxi_lags(0.5, 0.2, work, 0.3, 1, c.data(), 8);  // in the plane of a flat element: nothing
    for (double v : c) EXPECT_EQ(v, 0.0);
}

TEST(RingKernels, InPlaneFlagSkipsTheDoubleLayer) {
    AxiTablesScope tables(16);
    zebtest::axi_run(1.0, 6, 8);
    const float re[3] = {1.0f, 1.5f, 2.0f}, ze[3] = {0.0f, 0.0f, 0.0f};  // an annulus in the plane z = 0
    zeb::MeridianWork work;
    zeb::p3n2d(re, ze, work, 6, 8);
    dcomplex g[3], h[3];
    double alpha = 1.0, a1[3], a2[3], a3[3], a4[3];
    zeb::ihaxi(0.5, 0.0, work, g, h, alpha, 1);
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(h[a], dcomplex(0.0));
        EXPECT_GT(std::abs(g[a]), 0.0);
    }
    EXPECT_EQ(alpha, 0.0);
    zeb::ikaxi(0.5, 0.0, work, a1, a2, a3, a4, alpha, 1);
    for (int a = 0; a < 3; ++a) EXPECT_EQ(a3[a] + a4[a], 0.0);
    EXPECT_EQ(alpha, 0.0);
}

TEST(RingKernels, HarmonicFactorCancelsAroundTheAxis) {
    // Seen from a point on the axis R does not depend on phi: the orders M >= 1 integrate cos(M phi) over a
    // whole turn to zero, while the solid angle stays that of M = 0.
    AxiTablesScope tables(32);
    zebtest::axi_run(2.0, 8, 16);
    const float re[3] = {1.0f, 1.2f, 1.3f}, ze[3] = {0.0f, 0.5f, 1.0f};
    zeb::MeridianWork work;
    zeb::p3n2d(re, ze, work, 8, 16);
    dcomplex g0[3], h0[3];
    double alpha0;
    zeb::ihxitp(0.0, 2.0, work, g0, h0, alpha0, 0);
    for (int harmonic : {1, 2, 5}) {
        zeb::zebct3.harmonic = harmonic;
        dcomplex g[3], h[3];
        double alpha;
        zeb::ihxitp(0.0, 2.0, work, g, h, alpha, 0);
        for (int a = 0; a < 3; ++a) {
            EXPECT_LT(std::abs(g[a]), 1e-14 * std::abs(g0[a])) << harmonic;
            EXPECT_LT(std::abs(h[a]), 1e-14 * std::abs(h0[a])) << harmonic;
        }
        EXPECT_DOUBLE_EQ(alpha, alpha0);
    }
}

TEST(RingKernels, SingleLayerLeftAloneWhenNotWanted) {
    AxiTablesScope tables(16);
    zebtest::axi_run(1.0, 4, 8);
    zeb::zebct3.load_kinds = 2;  // scattering only, no pre-generation
    const float re[3] = {1.0f, 1.2f, 1.3f}, ze[3] = {0.0f, 0.5f, 1.0f};
    zeb::MeridianWork work;
    zeb::p3n2d(re, ze, work, 4, 8);
    for (int kernel = 0; kernel < 3; ++kernel) {
        dcomplex g[3] = {5.0, 5.0, 5.0}, h[3];
        double alpha;
        if (kernel == 0) zeb::ihaxi(0.0, 2.0, work, g, h, alpha, 0);
        if (kernel == 1) zeb::ihxitp(0.0, 2.0, work, g, h, alpha, 0);
        if (kernel == 2) zeb::i3n2d2(0.0, 2.0, re, ze, g, h, alpha, 0);
        for (int a = 0; a < 3; ++a) EXPECT_EQ(g[a], dcomplex(5.0)) << kernel;
    }
}

}  // namespace
