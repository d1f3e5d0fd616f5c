// Tests of the null-field rows of an axisymmetric body under a wave off its axis, one Fourier harmonic m of
// the load a run: the element terms of one meridian point against the wave function h_n(kR) P_n^m(cos theta)
// and its finite-difference normal derivative, and the rows of the incident waves against the meridian
// integral, over a sphere about each origin, of the wave's harmonic m (the sum of the waves' terms
// eps_m i^m J_m(k r sin Theta) exp(i k z cos Theta)) against the wave function.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "solver/assembly/nullfield_terms.h"
#include "solver/kernels/axisymmetric_tables.h"
#include "solver/kernels/math_functions.h"
#include "solver/state/run_blocks.h"
#include "tests/support/axisymmetric_test_support.h"

namespace {

using cplx = std::complex<double>;
constexpr double kPi = 3.141592653589793;
constexpr double kK = 1.3;
constexpr int kDegrees = 5;  // terms (n, m) for n = m .. m + 4

// The term list (n, M), n = M .. M + kDegrees - 1, of ORIGINS origins, for the null field.
void term_list(int m, int origins) {
    zeb::zebct3.geometry = zeb::kGeometryOblique;
    zeb::zebct3.harmonic = m;
    zeb::zebct3.formulation = zeb::kNullField;
    zeb::zebct3.nf_rows = kDegrees;
    zeb::zebct3.rows = kDegrees * origins;
    zeb::zebct3.coupled_rows = 0;
    zeb::cnuct3.nterms = kDegrees;
    zeb::cnuct3.norigins = origins;
    zeb::cnuct3.current_origin = 1;
    for (int l = 1; l <= kDegrees; ++l) {
        zeb::cnuct3.ideg(l) = m + l - 1;
        zeb::cnuct3.iord(l) = m;
    }
}

// h_n(kR) P_n^m(cos theta) at radius RHO and axial coordinate Z, P_n^m as the Legendre table holds it.
cplx wave_function(int n, int m, double rho, double z) {
    const double r = std::hypot(rho, z);
    double aj[kDegrees + 8], ay[kDegrees + 8];
    zeb::bessph(n + 1, kK * r, aj, ay);
    std::vector<double> p(std::size_t((n + 3) * (n + 5)));
    zeb::dleg(n + 1, std::atan2(rho, z), p.data());
    return cplx(aj[n], ay[n]) * p[std::size_t(zeb::ind(n, m) - 1)];
}

// One meridian point of weight w (the 1-point rule) and radius times Jacobian times shape value 1, 0.5
// and 0.25 at its three nodes; "A" of three node columns and "B" of one radiation case.
class ObliqueElementTerms : public ::testing::Test {
protected:
    zebtest::AxiTablesScope tables{4};
    std::vector<cplx> a, b;
    zeb::MeridianWork work{};
    static constexpr double kShape[3] = {1.0, 0.5, 0.25};
    static cplx datum(int node) { return {2.0, -1.0 * node}; }  // the radiation datum of each node

    void SetUp() override {
        zeb::zebct2.k = kK;
        zeb::zebct1.pi = kPi;
        zeb::zebct3.n = 3;
        zeb::zebct3.unknowns = 3;
        zeb::zebct3.pressure_form = 2;  // QUADRATI
        zeb::zebct3.generation = 0;
        zeb::zebct3.load_cases = 1;
        zeb::zebct3.load_kind(1) = 1;
        zeb::zebct3.load_kinds = 1;
        zeb::gauss1.ng3 = 1;
        zeb::cnuct2.orig(3, 1) = 0.0f;
    }
    void TearDown() override {
        zeb::matri1.ptr = nullptr;
        zeb::matri9.b.ptr = nullptr;
        zeb::zebct2.time_sign = 0.0f;
    }
    // The point (RHO, Z) with the unit tangent (TR, TZ) of the line, Jacobian 1.7.
    void run(double rho, double z, double tr, double tz) {
        a.assign(std::size_t(kDegrees) * 3, 0.0);
        b.assign(std::size_t(kDegrees), 0.0);
        zeb::matri1.ptr = a.data();
        zeb::matri9.b.ptr = b.data();
        zeb::matri9.ld = kDegrees;
        for (int k = 1; k <= 3; ++k) work(1, k) = kShape[k - 1];
        work(1, 4) = tr;
        work(1, 5) = tz;
        work(1, 6) = rho;
        work(1, 7) = 1.7;
        zeb::AxiTables::current().pz(1) = z;
        const int32_t nodes[3] = {1, 2, 3}, mask[3] = {1, 1, 1};
        zeb::ElementLoads disp{};
        for (int k = 1; k <= 3; ++k) disp(k, 1) = datum(k);
        zeb::cnwobl(nodes, disp, work, mask);
    }
};

// Each node's matrix term is the weight times the normal derivative of the wave function (normal
// (-t_z, t_r)) times its shape column, the radiation term the weight times the wave function times the
// shape columns and the nodal data; conjugated under "+IWT". Orders 0 to 3, points above and below the
// equator.
TEST_F(ObliqueElementTerms, EqualTheWaveFunctionAndItsNormalDerivative) {
    struct Point {
        double rho, z, angle;  // the tangent (cos angle, sin angle)
    };
    const Point points[] = {{0.6, 0.9, -0.4}, {1.1, -0.5, -2.0}, {0.3, 0.2, 1.2}};
    const double w = zeb::AxiTables::current().w(1, 1);
    for (int m = 0; m <= 3; ++m) {
        term_list(m, 1);
        for (float sign : {-1.0f, 1.0f}) {
            zeb::zebct2.time_sign = sign;
            for (const Point& p : points) {
                const double tr = std::cos(p.angle), tz = std::sin(p.angle);
                run(p.rho, p.z, tr, tz);
                for (int l = 1; l <= kDegrees; ++l) {
                    const int n = m + l - 1;
                    const double h = 1e-5;
                    cplx d = (wave_function(n, m, p.rho - h * tz, p.z + h * tr) -
                              wave_function(n, m, p.rho + h * tz, p.z - h * tr)) /
                             (2.0 * h);
                    cplx v = wave_function(n, m, p.rho, p.z);
                    if (sign == 1.0f) d = std::conj(d), v = std::conj(v);
                    const double scale = std::abs(d) + std::abs(v);
                    for (int k = 1; k <= 3; ++k)
                        EXPECT_NEAR(std::abs(a[std::size_t((k - 1) * kDegrees + l - 1)] - w * d * kShape[k - 1]), 0.0,
                                    1e-6 * scale)
                            << "order " << m << " degree " << n << " node " << k << " sign " << sign;
                    cplx rhs = 0.0;
                    for (int k = 1; k <= 3; ++k) rhs += w * v * kShape[k - 1] * datum(k);
                    EXPECT_NEAR(std::abs(b[std::size_t(l - 1)] - rhs), 0.0, 1e-12 * scale)
                        << "order " << m << " degree " << n << " sign " << sign;
                }
            }
        }
    }
}

// Nodes and weights of the N-point Gauss-Legendre rule on [-1, 1].
void gauss_legendre(int n, std::vector<double>& x, std::vector<double>& w) {
    x.resize(std::size_t(n)), w.resize(std::size_t(n));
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
        x[std::size_t(i)] = t;
        w[std::size_t(i)] = 2.0 / ((1.0 - t * t) * dp * dp);
    }
}

// Harmonic M at (RHO, Z) of the wave of amplitude AMP travelling at THETA from the axis: the coefficient of
// cos(m phi) in AMP exp(i k (x sin THETA + z cos THETA)).
cplx wave_harmonic(int m, double amp, double theta, double rho, double z) {
    const cplx im = std::pow(cplx(0.0, 1.0), m);
    return amp * (m == 0 ? 1.0 : 2.0) * im * std::cyl_bessel_j(double(m), kK * rho * std::sin(theta)) *
           std::polar(1.0, kK * z * std::cos(theta));
}

// The row of term (n, m) of origin (0, 0, Z0): the outgoing wave function and the incident harmonic are
// both regular between the sphere of radius 0.8 about the origin and the body, so the row is the meridian
// integral over that sphere of p_m d(psi)/dR - psi dp_m/dR, times R^2 sin theta.
cplx projected_row(int n, int m, double amp, double theta, double z0) {
    std::vector<double> t, wt;
    gauss_legendre(40, t, wt);
    constexpr double kR = 0.8, kStep = 1e-5;
    cplx sum = 0.0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const double th = kPi * (t[i] + 1.0) / 2.0, s = std::sin(th), c = std::cos(th);
        auto at = [&](double r, cplx& inc, cplx& psi) {
            psi = wave_function(n, m, r * s, r * c);
            inc = wave_harmonic(m, amp, theta, r * s, z0 + r * c);
        };
        cplx inc, psi, incp, psip, incm, psim;
        at(kR, inc, psi);
        at(kR + kStep, incp, psip);
        at(kR - kStep, incm, psim);
        const cplx dpsi = (psip - psim) / (2.0 * kStep), dinc = (incp - incm) / (2.0 * kStep);
        sum += (inc * dpsi - psi * dinc) * kR * kR * s * wt[i] * kPi / 2.0;
    }
    return sum;
}

// One scattering case of one plane wave; "PRSINC" of 3 node rows and the null-field rows of two origins on
// the axis, the second at z = 0.25.
class ObliqueIncidentRows : public ::testing::Test {
protected:
    std::vector<cplx> prsinc;
    void SetUp() override {
        zeb::zebct1.pi = kPi;
        zeb::zebct2.k = kK;
        zeb::zebct3.n = 3;
        zeb::zebct3.load_cases = 1;
        zeb::zebct3.load_kind(1) = 3;
        zeb::zebct3.load_kinds = 2;
        zeb::zebct3.pressure_form = 2;
        zeb::cnuct2.cnorm = 1.0;
        zeb::ondpl2(1) = 1;
        zeb::cnuct2.orig(3, 2) = 0.25f;
    }
    void TearDown() override {
        zeb::matr11.ptr = nullptr;
        zeb::zebct2.time_sign = 0.0f;
        zeb::cnuct2.orig(3, 2) = 0.0f;
    }
    cplx row(int r) const { return prsinc[std::size_t(zeb::zebct3.n + r - 1)]; }
};

// Harmonics 0 to 3 of waves along the axis, against it and at two oblique angles, where the rows of degree
// n > m + 1 are not proportional to (cos Theta)^(n-m) (sin Theta)^m; both time conventions.
TEST_F(ObliqueIncidentRows, MatchTheMeridianIntegralOfTheWaveHarmonic) {
    const double amp = 0.7;
    for (int m = 0; m <= 3; ++m) {
        term_list(m, 2);
        for (double theta : {0.0, 1.1, 2.6, kPi}) {
            for (float sign : {-1.0f, 1.0f}) {
                zeb::zebct2.time_sign = sign;
                zeb::ondpl1.amp(1, 1) = float(amp);
                zeb::ondpl1.theta(1, 1) = theta;
                zeb::ondpl1.phi(1, 1) = 0.0;
                prsinc.assign(std::size_t(zeb::zebct3.n + zeb::zebct3.rows), 0.0);
                zeb::matr11.ptr = prsinc.data();
                zeb::cmqobl();
                for (int o = 1; o <= 2; ++o)
                    for (int l = 1; l <= kDegrees; ++l) {
                        const int n = m + l - 1;
                        cplx want = projected_row(n, m, double(float(amp)), theta, o == 2 ? double(0.25f) : 0.0);
                        if (sign == 1.0f) want = std::conj(want);
                        EXPECT_NEAR(std::abs(row((o - 1) * kDegrees + l) - want), 0.0, 1e-7 * std::abs(want) + 1e-9)
                            << "order " << m << " degree " << n << " origin " << o << " theta " << theta << " sign "
                            << sign;
                    }
                EXPECT_EQ(prsinc[0], cplx(0.0));  // the node rows are not touched
            }
        }
    }
}

}  // namespace
