// Tests of the null-field rows: the element terms of one grid point against the wave functions
// h_n(kr) P_n^m(cos theta) e^{i m phi} and their finite-difference normal derivatives, in both time
// conventions, and the rows of the incident plane waves against the closed form of the expansion of a
// plane wave, with the origin phase k d.x_o of an origin off the centre and a wave off the axis.
#include "solver/assembly/nullfield_terms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "solver/kernels/math_functions.h"
#include "solver/state/gauss_blocks.h"
#include "solver/state/run_blocks.h"

namespace {

using cplx = std::complex<double>;
constexpr double kPi = 3.141592653589793;
constexpr int kMaxDeg = 4;
constexpr int kTerms = (kMaxDeg + 1) * (kMaxDeg + 1);

// The default three-dimensional term list up to degree kMaxDeg, for ORIGINS origins.
void term_list(int origins) {
    zeb::cnuct3.nterms = kTerms;
    zeb::cnuct3.norigins = origins;
    zeb::cnuct3.current_origin = 1;
    zeb::zebct3.nf_rows = kTerms;
    zeb::zebct3.rows = kTerms * origins;
    zeb::zebct3.coupled_rows = 0;
    zeb::zebct3.formulation = zeb::kNullField;
    int l = 1;
    for (int n = 0; n <= kMaxDeg; ++n)
        for (int m = -n; m <= n; ++m, ++l) {
            zeb::cnuct3.ideg(l) = n;
            zeb::cnuct3.iord(l) = m;
        }
}

// psi = h_n(k r) P_n^m(cos theta) e^{i m phi} at X, with P_n^m as the Legendre table holds it.
cplx wave_function(int n, int m, double k, const double* x) {
    const double r = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    double aj[kMaxDeg + 3], ay[kMaxDeg + 3];
    zeb::bessph(n + 1, k * r, aj, ay);
    std::vector<double> p((kMaxDeg + 3) * (kMaxDeg + 5));
    zeb::dleg(kMaxDeg + 1, std::atan2(std::hypot(x[0], x[1]), x[2]), p.data());
    return cplx(aj[n], ay[n]) * p[zeb::ind(n, m) - 1] * std::polar(1.0, m * std::atan2(x[1], x[0]));
}

struct GridPoint {
    double x[3];       // relative to the origin
    double normal[3];  // not of unit length
};

// One grid point of weight 1 whose shape value of node 1 is 1, node 2 is 0.5; A and B of two nodes.
class ElementTerms : public ::testing::Test {
protected:
    std::vector<cplx> a, b;
    void SetUp() override {
        term_list(1);
        zeb::zebct2.k = 1.3;
        zeb::zebct1.pi = kPi;
        zeb::zebct3.n = 2;
        zeb::zebct3.unknowns = 2;
        zeb::zebct3.pressure_form = 2;  // QUADRATI
        zeb::zebct3.generation = 0;
        zeb::zebct3.load_cases = 1;
        zeb::zebct3.load_kind(1) = 1;
        zeb::zebct3.load_kinds = 1;
        zeb::gauss1.ng3 = zeb::gauss1.ng4 = 1;
        zeb::sympb2.ng = 0;
        a.assign(std::size_t(kTerms) * 2, 0.0);
        b.assign(std::size_t(kTerms), 0.0);
        zeb::matri1.ptr = a.data();
        zeb::matri9.b.ptr = b.data();
        zeb::matri9.ld = kTerms;
    }
    void TearDown() override {
        zeb::matri1.ptr = nullptr;
        zeb::matri9.b.ptr = nullptr;
        zeb::zebct2.time_sign = 0.0f;
    }
    void run(const GridPoint& g) {
        const double len = std::sqrt(g.normal[0] * g.normal[0] + g.normal[1] * g.normal[1] + g.normal[2] * g.normal[2]);
        for (int c = 1; c <= 3; ++c) {
            zeb::gauss4.x(c, 1, 1) = g.x[c - 1];
            zeb::gauss5.n(c, 1, 1) = g.normal[c - 1];
        }
        zeb::gauss5.aj(1, 1) = len;
        zeb::gauss4.wj(1, 1) = 1.0;
        zeb::gauss3.n(1, 1, 1) = 1.0;
        zeb::gauss3.n(2, 1, 1) = 0.5;
        for (int k = 3; k <= 8; ++k) zeb::gauss3.n(k, 1, 1) = 0.0;
        const int32_t nodes[8] = {1, 2, 2, 2, 2, 2, 2, 2};
        zeb::ElementLoads disp{};
        disp(1, 1) = cplx(2.0, 0.0);
        const int32_t mask[8] = {1, 1, 0, 0, 0, 0, 0, 0};
        zeb::cnw3d(6, nodes, nullptr, disp, nullptr, mask, zeb::gauss1.ng3, zeb::gauss1.ng4);
    }
};

// The matrix term of node 1 is the normal derivative of the wave function (node 2 half of it), the
// right-hand side the wave function times the nodal datum; conjugated under "+IWT".
TEST_F(ElementTerms, EqualTheWaveFunctionAndItsNormalDerivative) {
    const GridPoint points[] = {
        {{0.7, -0.4, 0.9}, {0.3, 0.8, -0.5}},   // y < 0: phi in (pi, 2 pi)
        {{-0.5, 0.6, -1.1}, {-1.0, 0.2, 0.4}},  // below the equator
        {{1.2, 0.0, 0.3}, {2.0, 0.0, 0.6}},     // y = 0
    };
    for (float sign : {-1.0f, 1.0f}) {
        for (const GridPoint& g : points) {
            zeb::zebct2.time_sign = sign;
            std::fill(a.begin(), a.end(), 0.0);
            std::fill(b.begin(), b.end(), 0.0);
            run(g);
            const double len =
                std::sqrt(g.normal[0] * g.normal[0] + g.normal[1] * g.normal[1] + g.normal[2] * g.normal[2]);
            for (int l = 1; l <= kTerms; ++l) {
                const int n = zeb::cnuct3.ideg(l), m = zeb::cnuct3.iord(l);
                const double h = 1e-5;
                double xp[3], xm[3];
                for (int c = 0; c < 3; ++c) {
                    xp[c] = g.x[c] + h * g.normal[c] / len;
                    xm[c] = g.x[c] - h * g.normal[c] / len;
                }
                cplx d = (wave_function(n, m, 1.3, xp) - wave_function(n, m, 1.3, xm)) / (2.0 * h);
                cplx v = wave_function(n, m, 1.3, g.x);
                if (sign == 1.0f) d = std::conj(d), v = std::conj(v);
                const double scale = std::abs(d) + std::abs(v) + 1.0;
                EXPECT_NEAR(std::abs(a[std::size_t(l - 1)] - d), 0.0, 1e-6 * scale) << "term " << n << ' ' << m;
                EXPECT_NEAR(std::abs(a[std::size_t(kTerms + l - 1)] - 0.5 * d), 0.0, 1e-6 * scale);
                EXPECT_NEAR(std::abs(b[std::size_t(l - 1)] - 2.0 * v), 0.0, 1e-12 * scale) << "term " << n << ' ' << m;
            }
        }
    }
}

// Nodes and weights of the N-point Gauss-Legendre rule on [-1, 1].
void gauss_legendre(int n, std::vector<double>& x, std::vector<double>& w) {
    x.resize(n), w.resize(n);
    for (int i = 0; i < n; ++i) {
        double t = std::cos(kPi * (i + 0.75) / (n + 0.5)), dp = 0.0;
        for (int it = 0; it < 100; ++it) {
            double p0 = 1.0, p1 = t;
            for (int k = 2; k <= n; ++k) {
                const double p2 = ((2 * k - 1) * t * p1 - (k - 1) * p0) / k;
                p0 = p1, p1 = p2;
            }
            dp = n * (t * p1 - p0) / (t * t - 1.0);
            const double dt = p1 / dp;
            t -= dt;
            if (std::fabs(dt) < 1e-15) break;
        }
        x[i] = t;
        w[i] = 2.0 / ((1.0 - t * t) * dp * dp);
    }
}

// The row of term (n, m) that the incident wave exp(i k d.x) (of A D) must give about origin X0: since the
// scattered field and the wave function are both outgoing, the row is the integral over any sphere about X0
// of p_inc d(psi)/dr - psi d(p_inc)/dr (psi about X0), here over the sphere of radius 0.8 by a product rule.
cplx projected_row(int n, int m, double k, const double* d, double amp, const double* x0) {
    std::vector<double> t, wt;
    gauss_legendre(24, t, wt);
    constexpr int kPhi = 40;
    constexpr double kR = 0.8, kStep = 1e-5;
    cplx sum = 0.0;
    for (int i = 0; i < 24; ++i) {
        const double st = std::sqrt(1.0 - t[i] * t[i]);
        for (int j = 0; j < kPhi; ++j) {
            const double ph = 2.0 * kPi * j / kPhi;
            const double e[3] = {st * std::cos(ph), st * std::sin(ph), t[i]};
            auto at = [&](double r, cplx& inc, cplx& psi) {
                const double x[3] = {r * e[0], r * e[1], r * e[2]};
                psi = wave_function(n, m, k, x);
                double dx = 0.0;
                for (int c = 0; c < 3; ++c) dx += d[c] * (x[c] + x0[c]);
                inc = amp * std::polar(1.0, k * dx);
            };
            cplx inc, psi, incp, psip, incm, psim;
            at(kR, inc, psi);
            at(kR + kStep, incp, psip);
            at(kR - kStep, incm, psim);
            const cplx dpsi = (psip - psim) / (2.0 * kStep), dinc = (incp - incm) / (2.0 * kStep);
            sum += (inc * dpsi - psi * dinc) * kR * kR * wt[i] * (2.0 * kPi / kPhi);
        }
    }
    return sum;
}

// One scattering load case of one plane wave; "PRSINC" of 3 node rows and the null-field rows of ORIGINS.
class IncidentRows : public ::testing::Test {
protected:
    std::vector<cplx> prsinc;
    void SetUp() override {
        zeb::zebct1.pi = kPi;
        zeb::zebct2.k = 1.3;
        zeb::zebct3.n = 3;
        zeb::zebct3.load_cases = 1;
        zeb::zebct3.load_kind(1) = 3;
        zeb::zebct3.load_kinds = 2;
        zeb::zebct3.pressure_form = 2;
        zeb::cnuct2.cnorm = 1.0;
        zeb::ondpl2(1) = 1;
    }
    void TearDown() override {
        zeb::matr11.ptr = nullptr;
        zeb::zebct2.time_sign = 0.0f;
        for (int o = 1; o <= 2; ++o)
            for (int c = 1; c <= 3; ++c) zeb::cnuct2.orig(c, o) = 0.0f;
    }
    void wave(double amp, double theta, double phi) {
        zeb::ondpl1.amp(1, 1) = float(amp);
        zeb::ondpl1.theta(1, 1) = theta;
        zeb::ondpl1.phi(1, 1) = phi;
    }
    // Null-field row R (from 1) of the only column.
    cplx row(int r) const { return prsinc[std::size_t(zeb::zebct3.n + r - 1)]; }
    void allocate() {
        prsinc.assign(std::size_t(zeb::zebct3.n + zeb::zebct3.rows), 0.0);
        zeb::matr11.ptr = prsinc.data();
    }
};

// A unit wave along +z seen from the centre: row (n, 0) is 4 pi i^(n+1) / k and the others vanish;
// conjugated under "+IWT".
TEST_F(IncidentRows, AxialWaveFromTheCentre) {
    for (float sign : {-1.0f, 0.0f, 1.0f}) {
        zeb::zebct2.time_sign = sign;
        term_list(1);
        zeb::zebct3.geometry = zeb::kGeometry3D;
        wave(1.0, 0.0, 0.0);
        allocate();
        zeb::cml3d();
        cplx in(0.0, 1.0);  // i^(n+1)
        int l = 1;
        for (int n = 0; n <= kMaxDeg; ++n, in *= cplx(0.0, 1.0))
            for (int m = -n; m <= n; ++m, ++l) {
                cplx want = m == 0 ? 4.0 * kPi * in / 1.3 : 0.0;
                if (sign == 1.0f) want = std::conj(want);
                EXPECT_NEAR(std::abs(row(l) - want), 0.0, 1e-12) << "sign " << sign << " term " << n << ' ' << m;
            }
        EXPECT_EQ(prsinc[0], cplx(0.0));  // the node rows are not touched
    }
}

// A wave off the axis, two origins, one of them off the centre: every row equals the surface integral of
// the wave against the wave function about its origin.
TEST_F(IncidentRows, OffAxisWaveAndOriginOffTheCentre) {
    term_list(2);
    const double x0[2][3] = {{0.0, 0.0, 0.0}, {0.3, -0.2, 0.5}};
    for (int o = 1; o <= 2; ++o)
        for (int c = 1; c <= 3; ++c) zeb::cnuct2.orig(c, o) = float(x0[o - 1][c - 1]);
    const double theta = 1.1, phi = 4.0, amp = 0.7;
    const double d[3] = {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
    double origin[2][3];
    for (int o = 0; o < 2; ++o)
        for (int c = 0; c < 3; ++c) origin[o][c] = double(float(x0[o][c]));
    for (float sign : {-1.0f, 1.0f}) {
        zeb::zebct2.time_sign = sign;
        wave(amp, theta, phi);
        allocate();
        zeb::cml3d();
        for (int o = 0; o < 2; ++o)
            for (int l = 1; l <= kTerms; ++l) {
                const int n = zeb::cnuct3.ideg(l), m = zeb::cnuct3.iord(l);
                cplx want = projected_row(n, m, 1.3, d, double(float(amp)), origin[o]);
                if (sign == 1.0f) want = std::conj(want);
                EXPECT_NEAR(std::abs(row(o * kTerms + l) - want), 0.0, 1e-6 * std::abs(want) + 1e-8)
                    << "origin " << o + 1 << " term " << n << ' ' << m << " sign " << sign;
            }
    }
}

// The meridian rows of an axial wave from the centre: 2 i^(n+1) / k for degree n (the polar integral of
// the three-dimensional row), and the origin phase k z_o along the axis.
TEST_F(IncidentRows, AxisymmetricRows) {
    zeb::cnuct3.nterms = kMaxDeg + 1;
    zeb::cnuct3.norigins = 2;
    zeb::zebct3.nf_rows = kMaxDeg + 1;
    zeb::zebct3.rows = 2 * (kMaxDeg + 1);
    for (int l = 1; l <= kMaxDeg + 1; ++l) zeb::cnuct3.ideg(l) = l - 1, zeb::cnuct3.iord(l) = 0;
    zeb::cnuct2.orig(3, 2) = 0.25f;
    for (float sign : {-1.0f, 1.0f}) {
        zeb::zebct2.time_sign = sign;
        for (double theta : {0.0, kPi}) {
            wave(1.0, theta, 0.0);
            allocate();
            zeb::cmaxi();
            cplx in(0.0, 1.0);
            for (int n = 0; n <= kMaxDeg; ++n, in *= cplx(0.0, 1.0))
                for (int o = 1; o <= 2; ++o) {
                    const double c = std::cos(theta);
                    cplx want = 2.0 * in / 1.3 * std::pow(c, n) * std::polar(1.0, o == 2 ? 1.3 * 0.25 * c : 0.0);
                    if (sign == 1.0f) want = std::conj(want);
                    EXPECT_NEAR(std::abs(row((o - 1) * (kMaxDeg + 1) + n + 1) - want), 0.0, 1e-7)
                        << "degree " << n << " origin " << o << " theta " << theta;
                }
        }
    }
}

}  // namespace
