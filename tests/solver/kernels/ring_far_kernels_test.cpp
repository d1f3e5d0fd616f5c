// Tests of the far ring kernels: on the run's own rule they give the ring kernels' terms, and on the ring
// count far_ring_count gives they meet the converged ring integral, from two chords of the element outward,
// near the axis and far from it, for the elliptic and the Gauss-Legendre kernels and the harmonics.
#include "solver/kernels/ring_far_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "solver/kernels/meridian_geometry.h"
#include "solver/kernels/ring_kernels.h"
#include "tests/support/axisymmetric_test_support.h"

namespace {

using zeb::dcomplex;

constexpr double kPi = 3.141592653589793;

struct Terms {
    dcomplex g[3], h[3];
    double alpha = 0.0;
};

// The far kernel of the scheme on N1 line and N2 ring points of the element (RE, ZE) seen from (RP, ZP).
Terms far_terms(const float* re, const float* ze, int n1, int n2, double rp, double zp, bool elliptic, int flag) {
    zeb::MeridianWork work;
    zeb::p3n2d(re, ze, work, n1, n2);
    zeb::FarRule rule;
    zeb::far_rule(work, zeb::AxiTables::current(), n1, n2, zeb::zebct3.harmonic, rule);
    Terms s;
    if (elliptic)
        zeb::ihaxi_far(rp, zp, rule, s.g, s.h, s.alpha, flag);
    else
        zeb::ihxitp_far(rp, zp, rule, s.g, s.h, s.alpha, flag);
    return s;
}

double largest(const Terms& s) {
    double m = std::abs(s.alpha);
    for (int a = 0; a < 3; ++a) m = std::max({m, std::abs(s.g[a]), std::abs(s.h[a])});
    return m;
}

double apart(const Terms& s, const Terms& r) {
    double d = std::abs(s.alpha - r.alpha);
    for (int a = 0; a < 3; ++a) d = std::max({d, std::abs(s.g[a] - r.g[a]), std::abs(s.h[a] - r.h[a])});
    return d;
}

TEST(RingFarKernels, OnTheRunsRuleTheyAreTheRingKernels) {
    zebtest::AxiTablesScope tables(64);
    const float re[3] = {0.6f, 0.75f, 0.85f}, ze[3] = {0.8f, 0.66f, 0.5f};
    struct Case {
        bool elliptic;
        int harmonic, flag;
        double rp, zp;
    };
    const Case cases[] = {{true, 0, 0, 1.0, -0.3},  {true, 0, 1, 0.2, 0.1},  {true, 0, 0, 0.0, -1.0},
                          {false, 0, 0, 1.0, -0.3}, {false, 2, 0, 0.4, 2.0}, {false, 3, 1, 0.9, -0.9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "elliptic " << c.elliptic << " m " << c.harmonic << " flag " << c.flag
                                        << " at " << c.rp << ", " << c.zp);
        zebtest::axi_run(2.5, 4, 20);
        zeb::zebct3.harmonic = c.harmonic;
        const Terms far = far_terms(re, ze, 4, 20, c.rp, c.zp, c.elliptic, c.flag);
        Terms plain;
        zeb::MeridianWork work;
        zeb::p3n2d(re, ze, work, 4, 20);
        if (c.elliptic)
            zeb::ihaxi(c.rp, c.zp, work, plain.g, plain.h, plain.alpha, c.flag);
        else
            zeb::ihxitp(c.rp, c.zp, work, plain.g, plain.h, plain.alpha, c.flag);
        EXPECT_LT(apart(far, plain), 1e-14 * largest(plain));
    }
}

TEST(RingFarKernels, TheirRingCountMeetsTheConvergedRing) {
    // Elements of a meridian (a cap near the axis, a slanted piece, a flank far from it), points at 2 to 40
    // chords from the middle node, on the axis and beside it; the ring on far_ring_count's count against 256
    // points, which converge to rounding: within 1e-8 of the element's largest term.
    zebtest::AxiTablesScope tables(256);
    struct Element {
        float re[3], ze[3];
    };
    const Element elements[] = {{{0.0f, 0.05f, 0.1f}, {1.0f, 0.999f, 0.995f}},
                                {{0.6f, 0.63f, 0.66f}, {0.8f, 0.775f, 0.75f}},
                                {{1.0f, 1.0f, 0.999f}, {0.0f, -0.03f, -0.06f}}};
    int most = 0;
    for (const Element& el : elements) {
        const double rm = el.re[1], zm = el.ze[1];
        const double chord = std::hypot(double(el.re[2]) - el.re[0], double(el.ze[2]) - el.ze[0]);
        const double rmax = std::max({double(el.re[0]), double(el.re[1]), double(el.re[2])});
        for (const double lengths : {2.0, 4.0, 12.0, 40.0})
            for (const double angle : {0.0, 0.6, 1.6, 2.6, 3.1}) {
                const double rp = std::max(0.0, rm + lengths * chord * std::cos(angle));
                const double zp = zm + lengths * chord * std::sin(angle);
                const double d = std::hypot(rp - rm, zp - zm);
                for (const double k : {0.5, 2.5, 8.0})
                    for (const int m : {0, 1, 3})
                        for (const bool elliptic : {true, false}) {
                            if (elliptic && m != 0) continue;  // the elliptic kernel serves harmonic 0 only
                            zebtest::axi_run(k, 4, 20);
                            zeb::zebct3.harmonic = m;
                            const int n2 = zeb::far_ring_count(rp, rmax, d - chord, k, m);
                            const Terms s = far_terms(el.re, el.ze, 4, n2, rp, zp, elliptic, 0);
                            const Terms r = far_terms(el.re, el.ze, 4, 256, rp, zp, elliptic, 0);
                            SCOPED_TRACE(testing::Message()
                                         << "element at " << rm << ", " << zm << " point " << rp << ", " << zp << " k "
                                         << k << " m " << m << " elliptic " << elliptic << " count " << n2);
                            EXPECT_LT(apart(s, r), 1e-8 * largest(r));
                            most = std::max(most, n2);
                        }
            }
    }
    // And it stays well below the reference's (69 at the nearest points, k 8, m 3).
    EXPECT_LE(most, 96);
}

}  // namespace
