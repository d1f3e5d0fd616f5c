// The near-field ring integrals of a generating line on graded azimuthal rules. For a point at distance d0
// from a ring of radius r seen from radius rho, the kernel 1/R peaks at phi = 0 with the width
// delta = d0 / sqrt(r rho); with phi = delta sinh(u) the static kernel becomes smooth in u (exactly constant
// for the small-angle form), so a Gauss-Legendre rule in u over [0, asinh(pi / delta)] integrates it with a
// count that grows with the logarithm of 1 / delta only. The count adds the oscillations of cos(m phi) and of
// the wave round the ring. The counts were set against a 400,000-point trapezoidal rule (spectrally accurate
// for these periodic integrands) for d0 / r from 1e-3 to 3, k r to 16 and m to 5: every sum within 1e-6 of
// the integral of the absolute integrand. A ring farther away (delta from kPlainDelta) takes the trapezoidal
// rule itself on tabulated azimuths, whose error falls as exp(-2 N a) for the kernel's singularity at the
// imaginary azimuth a = acosh(1 + delta^2 / 2): N = 7 / a + 0.6 (m + k sqrt(r rho)) + 2 intervals met the same
// 1e-6 for d0 / r from 0.03 to 100. Along the line the rule shrinks with the distance from the
// element: Gauss-Legendre on n points meets a kernel singular at distance d from an element of length h with
// an error of about (4 d / h)^(-2n).
#include "solver/kernels/ring_near_field.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "solver/kernels/meridian_geometry.h"

// glibc declares its vector sin and cos (libmvec) to the compiler only under -ffast-math: declared here, as in
// regular_integrals.cpp, so that the azimuthal loops call them on whole vectors while every other operation
// keeps its IEEE meaning. This file is compiled with -fno-math-errno (the vector forms set no errno).
extern "C" {
double sin(double) noexcept __attribute__((__simd__("notinbranch")));
double cos(double) noexcept __attribute__((__simd__("notinbranch")));
double exp(double) noexcept __attribute__((__simd__("notinbranch")));
}

namespace zeb {

namespace {

using dcomplex = std::complex<double>;

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kMaxOrder = 128;   // the largest azimuthal rule
constexpr double kPlainDelta = 0.5;  // the trapezoidal rule from this relative distance
constexpr int32_t kMaxIntervals = 64;
constexpr int32_t kBaseCount = 4;  // azimuthal points of a ring with neither peak nor oscillation
constexpr double kPerUnit = 1.8;   // and per unit of the graded range and per oscillation
// The line rules: the fine one integrates a kernel a quarter of the element's length from its line to about
// 1e-7; a point farther than kLineReach[i] element lengths from the element takes kLineCounts[i + 1] points,
// where (4 d / h)^(-2n) is below 1e-8.
constexpr int32_t kLineCounts[] = {16, 4, 3, 2};
constexpr double kLineReach[] = {2.5, 5.5, 25.0};

struct Rule {
    std::vector<double> x, w;
};

// The Gauss-Legendre rule of N points on [-1, 1], by Newton's method on the Legendre polynomial.
Rule legendre(int32_t n) {
    Rule r;
    r.x.resize(static_cast<std::size_t>(n));
    r.w.resize(static_cast<std::size_t>(n));
    // P_n(x) by its three-term recurrence, and its derivative DP.
    const auto legendre_at = [n](double x, double& dp) {
        double p0 = 1.0, p1 = x;
        for (int32_t j = 2; j <= n; ++j) {
            const double p2 = ((2 * j - 1) * x * p1 - (j - 1) * p0) / j;
            p0 = p1;
            p1 = p2;
        }
        dp = n == 1 ? 1.0 : n * (x * p1 - p0) / (x * x - 1.0);
        return p1;
    };
    for (int32_t i = 0; i < n; ++i) {
        double x = std::cos(kPi * (i + 0.75) / (n + 0.5)), dp = 1.0;
        for (int32_t it = 0; it < 20; ++it) {
            const double p = legendre_at(x, dp);
            const double step = p / dp;
            x -= step;
            if (std::abs(step) < 1.0e-15) break;
        }
        legendre_at(x, dp);
        r.x[static_cast<std::size_t>(i)] = x;
        r.w[static_cast<std::size_t>(i)] = 2.0 / ((1.0 - x * x) * dp * dp);
    }
    return r;
}

// The rule of N points (1 to kMaxOrder), formed at its first use under its own flag (safe on several
// threads) and only read after.
const Rule& rule(int32_t n) {
    static std::array<Rule, kMaxOrder> rules;
    static std::array<std::once_flag, kMaxOrder> formed;
    const auto i = static_cast<std::size_t>(std::clamp(n, 1, kMaxOrder) - 1);
    std::call_once(formed[i], [i] { rules[i] = legendre(static_cast<int32_t>(i) + 1); });
    return rules[i];
}

// The azimuths pi j / N, j = 0 to N, of the trapezoidal rule of N intervals (1 to kMaxIntervals): their
// cosines and sines, formed at the first use of N.
struct Azimuths {
    std::vector<double> c, s;
};
const Azimuths& azimuths(int32_t n) {
    static std::array<Azimuths, kMaxIntervals> tables;
    static std::array<std::once_flag, kMaxIntervals> formed;
    const auto i = static_cast<std::size_t>(n - 1);
    std::call_once(formed[i], [n, i] {
        for (int32_t j = 0; j <= n; ++j) {
            tables[i].c.push_back(std::cos(kPi * j / n));
            tables[i].s.push_back(std::sin(kPi * j / n));
        }
    });
    return tables[i];
}

// cos(m phi) from C = cos(phi) by the Chebyshev recurrence.
double harmonic(int32_t m, double c) {
    double cm = 1.0, before = c;
    for (int32_t n = 1; n <= m; ++n) {
        const double next = n == 1 ? c : 2.0 * c * cm - before;
        before = n == 1 ? 1.0 : cm;
        cm = next;
    }
    return cm;
}

}  // namespace

namespace {

// The sums over N azimuths (at most kMaxOrder + 1) of cosines C, sines S and weights W (the rule's weight
// times cos(m phi)), for the ring of radius R and tangent (TR, TZ) seen from (RHO, 0) at the axial offset DZ of
// the ring. The terms are formed in loops the compiler runs on vector lanes (the cosines and the sines apart:
// in one loop it would fuse them into a scalar sincos), then summed in order, so that the sums do not depend
// on the vector width.
void azimuthal_sums(int32_t n, const double* c, const double* s, const double* w, double k, double r, double rho,
                    double dz, double tr, double tz, dcomplex& a, dcomplex& b) {
    double inv[kMaxOrder + 1], phase[kMaxOrder + 1], ck[kMaxOrder + 1], wa[kMaxOrder + 1], wb[kMaxOrder + 1];
    double ar[kMaxOrder + 1], ai[kMaxOrder + 1], br[kMaxOrder + 1], bi[kMaxOrder + 1];
#pragma omp simd
    for (int32_t j = 0; j < n; ++j) {
        const double dx = r * c[j] - rho, dy = r * s[j];
        const double R = std::sqrt(dx * dx + dy * dy + dz * dz);
        inv[j] = 1.0 / R;
        phase[j] = k * R;
        wa[j] = w[j] * inv[j];
        // e^{ikR} dn (k + i/R) / R^2 below.
        wb[j] = w[j] * (-tz * (r - rho * c[j]) + tr * dz) * inv[j] * inv[j];
    }
#pragma omp simd
    for (int32_t j = 0; j < n; ++j) ck[j] = cos(phase[j]);
#pragma omp simd
    for (int32_t j = 0; j < n; ++j) {
        const double sk = sin(phase[j]);
        ar[j] = wa[j] * ck[j];
        ai[j] = wa[j] * sk;
        br[j] = wb[j] * (ck[j] * k - sk * inv[j]);
        bi[j] = wb[j] * (sk * k + ck[j] * inv[j]);
    }
    double sar = 0.0, sai = 0.0, sbr = 0.0, sbi = 0.0;
    for (int32_t j = 0; j < n; ++j) {
        sar += ar[j];
        sai += ai[j];
        sbr += br[j];
        sbi += bi[j];
    }
    a = {sar, sai};
    b = {sbr, sbi};
}

}  // namespace

void ring_sums(double k, int32_t m, double rho, double zp, double r, double z, double tr, double tz, dcomplex& a,
               dcomplex& b) {
    const double dz = z - zp;
    if (rho <= 0.0) {
        // On the axis every point of the ring is at the same distance: the harmonic 0 only.
        a = b = {};
        if (m != 0) return;
        const double R = std::hypot(r, dz), dn = -tz * r + tr * dz;
        const dcomplex e(std::cos(k * R), std::sin(k * R));
        a = kPi * e / R;
        b = kPi * e * dn * dcomplex(k, 1.0 / R) / (R * R);
        return;
    }
    const double d0 = std::sqrt((r - rho) * (r - rho) + dz * dz), scale = std::sqrt(r * rho);
    const double delta = std::max(d0, 1.0e-12 * scale) / scale;
    const double waves = m + k * scale;
    double w[kMaxOrder + 1];
    if (delta >= kPlainDelta) {
        const double im = std::acosh(1.0 + delta * delta / 2.0);
        const auto n = static_cast<int32_t>(std::ceil(7.0 / im + 0.6 * waves + 2.0));
        if (n <= kMaxIntervals) {
            const Azimuths& t = azimuths(n);
            for (int32_t j = 0; j <= n; ++j)
                w[j] = (j == 0 || j == n ? 0.5 : 1.0) * kPi / n * harmonic(m, t.c[static_cast<std::size_t>(j)]);
            azimuthal_sums(n + 1, t.c.data(), t.s.data(), w, k, r, rho, dz, tr, tz, a, b);
            return;
        }
    }
    const double range = std::asinh(kPi / delta);
    const auto count = static_cast<int32_t>(std::ceil(kBaseCount + kPerUnit * (range + waves)));
    const Rule& g = rule(count);
    const auto n = static_cast<int32_t>(g.x.size());
    double c[kMaxOrder], sn[kMaxOrder], phi[kMaxOrder], dphi[kMaxOrder];
#pragma omp simd
    for (int32_t j = 0; j < n; ++j) {
        const double eu = exp((g.x[static_cast<std::size_t>(j)] + 1.0) * range / 2.0);
        phi[j] = delta * (eu - 1.0 / eu) / 2.0;
        dphi[j] = g.w[static_cast<std::size_t>(j)] * range / 2.0 * delta * (eu + 1.0 / eu) / 2.0;
    }
#pragma omp simd
    for (int32_t j = 0; j < n; ++j) c[j] = cos(phi[j]);
#pragma omp simd
    for (int32_t j = 0; j < n; ++j) sn[j] = sin(phi[j]);
    for (int32_t j = 0; j < n; ++j) w[j] = dphi[j] * harmonic(m, c[j]);
    azimuthal_sums(n, c, sn, w, k, r, rho, dz, tr, tz, a, b);
}

RingLine::RingLine(const float* r, const float* z) {
    const auto fill = [r, z](int32_t n, std::vector<LinePoint>& points) {
        const Rule& g = rule(n);
        for (std::size_t i = 0; i < g.x.size(); ++i) {
            double sn[kLineNne], dsn[kLineNne];
            shape3(g.x[i], sn, dsn);
            LinePoint p{};
            double dr = 0.0, dzs = 0.0;
            for (int32_t a = 0; a < kLineNne; ++a) {
                p.r += sn[a] * r[a];
                p.z += sn[a] * z[a];
                dr += dsn[a] * r[a];
                dzs += dsn[a] * z[a];
            }
            const double jac = std::hypot(dr, dzs);
            if (jac <= 0.0) continue;
            p.tr = dr / jac;
            p.tz = dzs / jac;
            for (int32_t a = 0; a < kLineNne; ++a) p.f[a] = p.r * jac * sn[a] * g.w[i];
            points.push_back(p);
        }
    };
    for (std::size_t i = 0; i < std::size(kLineCounts); ++i) fill(kLineCounts[i], rules_[i]);
    rc_ = r[1];
    zc_ = z[1];
    length_ = std::hypot(double(r[2]) - r[0], double(z[2]) - z[0]);
}

void RingLine::integrals(const RingFieldRun& run, double rho, double zp, dcomplex* fh, dcomplex* fg) const {
    if (run.velocity) std::fill(fg, fg + kLineNne, dcomplex{});
    if (run.pressure) std::fill(fh, fh + kLineNne, dcomplex{});
    // The distance from the element, less half its length, in element lengths.
    const double d = std::sqrt((rho - rc_) * (rho - rc_) + (zp - zc_) * (zp - zc_)) / std::max(length_, 1.0e-300) - 0.5;
    std::size_t rule = 0;
    while (rule < std::size(kLineReach) && d > kLineReach[rule]) ++rule;
    const std::vector<LinePoint>& points = rules_[rule];
    for (const LinePoint& p : points) {
        dcomplex a, b;
        ring_sums(run.k, run.m, rho, zp, p.r, p.z, p.tr, p.tz, a, b);
        // The half turn doubled: the integrands are even in phi.
        const dcomplex g = 2.0 * dcomplex(a.real(), -run.sign * a.imag());
        const dcomplex h = 2.0 * dcomplex(run.sign * b.real(), -b.imag()) / run.k;
        for (int32_t n = 0; n < kLineNne; ++n) {
            if (run.velocity) fg[n] += g * p.f[n];
            if (run.pressure) fh[n] += h * p.f[n];
        }
    }
}

}  // namespace zeb
