// Ring integrals of the field kernels over a generating-line element. Around the ring of radius r the
// far-field plane wave exp(-i k D.y), D = (RHO cos phi', RHO sin phi', DZ) seen from the azimuth 0,
// integrates to Bessel functions of a = k RHO r: 2 pi (-i)^m J_m(a) exp(-i k DZ z) with the weight
// cos(m phi), and the radial part of the normal, cos(phi) times the meridian normal, turns J_m into the
// half sum of J_(m+1) and J_(m-1). The near field has no closed form: it is summed over the azimuthal
// points of a half turn, the integrand being even in phi when the field point lies in the plane phi = 0,
// on a rule and a count of its own for each line point's ring.
#include "solver/results/axisymmetric_field.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "solver/kernels/gauss_rules.h"
#include "solver/kernels/math_functions.h"
#include "solver/kernels/meridian_geometry.h"
#include "solver/kernels/ring_near_field.h"
#include "solver/results/field_integrals.h"

namespace zeb {

namespace {

constexpr float kBesselAccuracy = 0.001f;
constexpr double kSmallArgument = 1.0e-16;  // a / 10^order at or below it: J_order(a) taken as its limit

// What every kernel reads from the run blocks, taken once per call.
struct RingRun {
    bool velocity;  // the field forms its velocity term: FG
    bool pressure;  // not the rigid baffle: FH
    double k, pi, sign;
    int32_t ng1;

    static RingRun current() {
        return {field_velocity_term(),
                zebct3.formulation != kRigidBaffle,
                zebct2.k,
                zebct1.pi,
                zebct2.time_sign == 1.0f ? 1.0 : -1.0,
                gauss1.ng1};
    }
    void clear(dcomplex* fh, dcomplex* fg) const {
        if (velocity) std::fill(fg, fg + 3, dcomplex{});
        if (pressure) std::fill(fh, fh + 3, dcomplex{});
    }
};

// (-1)^order J_order(a) for a >= 0, by besj; LIMIT below the small-argument threshold. A failure of besj
// is noted in FAILURES with MESSAGE, its IDOBL number (the value it returned is kept).
double signed_bessel(double a, int32_t order, double limit, int32_t message, BesselFailures& failures) {
    const double sign = order % 2 == 0 ? 1.0 : -1.0;
    if (a / std::pow(10.0, order) <= kSmallArgument) return limit;
    int32_t ier = 0;
    const double bj = bessel_j(a, order, kBesselAccuracy, ier);
    if (ier != 0) failures.push_back({order, ier, message});
    return sign * bj;
}

}  // namespace

void idaxi(double rho, double dz, const MeridianWork& work, dcomplex* fh, dcomplex* fg) {
    const RingRun run = RingRun::current();
    const AxiTables t = AxiTables::current();
    run.clear(fh, fg);
    for (int32_t i = 1; i <= run.ng1; ++i) {
        const double a = run.k * rho * work(i, 6);
        const double phase = -run.k * dz * t.pz(i);
        const dcomplex e(std::cos(phase), std::sin(phase));
        const double j0 = ::j0(a), j1 = ::j1(a);
        const double w = 2.0 * run.pi * t.w(i, run.ng1);
        const dcomplex g = w * j0 * e;
        const dcomplex h = w * dcomplex(dz * work(i, 4) * j0, rho * work(i, 5) * j1) * e;
        for (int32_t n = 1; n <= 3; ++n) {
            if (run.velocity) fg[n - 1] += g * work(i, n);
            if (run.pressure) fh[n - 1] += h * work(i, n);
        }
    }
}

void idobl(double rho, double dz, const MeridianWork& work, dcomplex* fh, dcomplex* fg, BesselFailures& failures) {
    const RingRun run = RingRun::current();
    const AxiTables t = AxiTables::current();
    const int32_t m = zebct3.harmonic;
    run.clear(fh, fg);
    const double quarter = m * run.pi / 2.0;
    // Under "+IWT" the kernel direction is -d, whose radial part points to the azimuth pi while RHO is
    // given as sin theta >= 0 (the Bessel recurrence takes no negative argument): the half turn multiplies
    // harmonic m by (-1)^m. Harmonic 0 does not see it, nor does the near field, given its point itself.
    const double turn = run.sign == 1.0 && m % 2 != 0 ? -1.0 : 1.0;
    const dcomplex hm = turn * dcomplex(std::cos(quarter), std::sin(quarter));  // i^m
    for (int32_t i = 1; i <= run.ng1; ++i) {
        const double a = run.k * rho * work(i, 6);
        const double phase = -run.k * dz * t.pz(i);
        const dcomplex e = dcomplex(std::cos(phase), std::sin(phase)) * hm;
        const double w = 2.0 * run.pi * t.w(i, run.ng1);
        const double bj = signed_bessel(a, m, 0.0, 1, failures);
        dcomplex h{};
        if (run.pressure) {
            const double jp = signed_bessel(a, m + 1, 0.0, 2, failures);
            const double jm = signed_bessel(a, m - 1, m == 1 ? 1.0 : 0.0, 3, failures);
            h = w * dcomplex(dz * work(i, 4) * bj, -rho * work(i, 5) / 2.0 * (jp - jm)) * e;
        }
        const dcomplex g = w * bj * e;
        for (int32_t n = 1; n <= 3; ++n) {
            if (run.velocity) fg[n - 1] += g * work(i, n);
            if (run.pressure) fh[n - 1] += h * work(i, n);
        }
    }
}

void report_bessel_failures(const BesselFailures& failures) {
    for (const BesselFailure& f : failures) {
        nwpage(2);
        lvlctr.set_int(4, f.order);
        lvlctr.set_int(5, f.ier);
        vormsg("IDOBL   ", lunit.listing, f.message);  // messages: IDOBL 1 2 3
    }
}

namespace {

// The ring sums of the near field are formed to about e^-kRingDigits of their terms (1e-6), beyond the
// accuracy of the surface solution they are summed with. At small ka the scattered field is about (ka)^2 of
// the terms it is summed from: a ring of radius r with kr below 1 is summed to (kr)^2 of it, to at most
// e^-kMostDigits (1e-12).
constexpr double kRingDigits = 13.8;
constexpr double kMostDigits = 27.6;
constexpr double kTinyRing = 1.0e-30;  // a ring of radius 0, or a point on the axis: the kernel is constant

// Around a ring of radius r at the distance d in the meridian plane from a point at the radius rho, the
// kernel is singular at the imaginary azimuths +-i beta, cosh beta = 1 + q, q = d^2 / (2 rho r). The
// n-point Gauss-Legendre rule on the half turn sees it at t* = -1 + 2 i beta / pi of [-1, 1] and converges
// as |t* + sqrt(t*^2 - 1)|^(-2n): beside the ring, where its points crowd about the azimuth 0, it needs far
// fewer points than the midpoint rule, which converges as exp(-2 n beta) on the half turn (the whole turn's
// periodic rule of 2n points) and needs fewer far from it. Off the real azimuths the wave exp(ikr) grows, by up
// to exp(k r sinh beta) where the Gauss rule's bound reaches. The rates and sinh beta are tabulated on eight
// steps an octave of q, each step holding those of its lowest q (they grow with q): the step of q is its
// exponent and first three bits of mantissa.
struct Rates {
    double gauss, midpoint, sinh_beta;
};
constexpr int kRateBits = 49;                                                   // 52 mantissa bits less 3
constexpr uint64_t kRateFirst = std::bit_cast<uint64_t>(0x1p-40) >> kRateBits;  // q below: the most points
constexpr uint64_t kRateLast = std::bit_cast<uint64_t>(0x1p+20) >> kRateBits;   // q above: those of 2^20

Rates ring_rates(double q) {
    static const std::vector<Rates> table = [] {
        std::vector<Rates> r(kRateLast - kRateFirst);
        for (uint64_t s = kRateFirst; s < kRateLast; ++s) {
            const double beta = std::acosh(1.0 + std::bit_cast<double>(s << kRateBits));
            const dcomplex ts(-1.0, 2.0 * beta / 3.141592653589793);
            r[s - kRateFirst] = {2.0 * std::log(std::abs(ts + std::sqrt(ts - 1.0) * std::sqrt(ts + 1.0))), 2.0 * beta,
                                 std::sinh(beta)};
        }
        return r;
    }();
    const uint64_t step = std::bit_cast<uint64_t>(q) >> kRateBits;
    if (step < kRateFirst) return {0.0, 0.0, 0.0};
    return table[std::min(step, kRateLast - 1) - kRateFirst];
}

// The n azimuths of a rule on the half turn, their cosines and sines, and the rule's weights (summing to 2)
// times cos(m phi) for the harmonic m last asked on this thread. Gauss-Legendre: phi_j = (t_j + 1) pi / 2.
// Midpoint: phi_j = (j + 1/2) pi / n, j = 0 to n - 1, equal weights.
struct HalfTurn {
    std::vector<double> cs, sn, v;
    int32_t m = -1;
};

// The rules of this thread, formed as they are first asked for (one look-up of the thread's storage a call of
// ifaxi, not one a ring).
using HalfTurns = std::array<HalfTurn, 2 * kAxiMaxPoints>;
HalfTurns& thread_half_turns() {
    thread_local HalfTurns turns;
    return turns;
}

const HalfTurn& half_turn(HalfTurns& turns, bool midpoint, int32_t n, int32_t m, double pi) {
    HalfTurn& h = turns[std::size_t((midpoint ? kAxiMaxPoints : 0) + n - 1)];
    if (h.m == m) return h;
    const LegendreRule& rule = legendre_rule(n);
    h.cs.resize(std::size_t(n));
    h.sn.resize(std::size_t(n));
    h.v.resize(std::size_t(n));
    for (int32_t j = 0; j < n; ++j) {
        const std::size_t u = std::size_t(j);
        const double phi = midpoint ? (j + 0.5) * pi / n : (rule.x[u] + 1.0) * pi / 2.0;
        const double w = midpoint ? 2.0 / n : rule.w[u];
        h.cs[u] = std::cos(phi);
        h.sn[u] = std::sin(phi);
        h.v[u] = w * (m != 0 ? std::cos(m * phi) : 1.0);
    }
    h.m = m;
    return h;
}

// The rule and its count for the ring of radius R at (R, Z) seen from (RHO, ZP), at the wave number K
// and harmonic M: at least LEAST points (from the wavelength and the harmonic), more where the distance
// asks for them. The Gauss rule's digits are raised by the wave's growth off the real azimuths; the
// midpoint rule's count by the harmonic and by the wave's oscillation around the ring (the kernel's Fourier
// terms reach about k r). The rule with the fewer points is taken.
struct AzimuthRule {
    bool midpoint;
    int32_t n;
};

AzimuthRule ring_rule(double rho, double zp, double r, double z, double k, int32_t m, int32_t least) {
    const double ring = 2.0 * rho * r;
    if (ring <= kTinyRing) return {false, least};
    const double kr = k * r;
    // -ln (kr)^2 taken from the exponent e of (kr)^2 = 2^e f, 1 <= f < 2, as -e ln 2 (at least as large).
    constexpr double ln2 = 0.6931471805599453;
    const double digits =
        kr >= 1.0
            ? kRingDigits
            : std::min(kRingDigits - ln2 * (int((std::bit_cast<uint64_t>(kr * kr) >> 52) & 0x7ff) - 1023), kMostDigits);
    const double dr = r - rho, dz = z - zp;
    const Rates rates = ring_rates((dr * dr + dz * dz) / ring);
    const double most = kAxiMaxPoints;
    const double gauss_digits = digits + kr * rates.sinh_beta;
    const double gauss = rates.gauss * most > gauss_digits ? std::ceil(gauss_digits / rates.gauss) : most;
    const double midpoint =
        rates.midpoint * most > digits ? std::ceil((digits / rates.midpoint) + 0.5 * (m + 2.0 * kr)) : most;
    // Beside the ring (beta below what the most points reach) the Gauss rule, whose points crowd there.
    if (midpoint < most && midpoint <= gauss) return {true, static_cast<int32_t>(std::max(midpoint, double(least)))};
    return {false, static_cast<int32_t>(std::max(gauss, double(least)))};
}

}  // namespace

// Each line point's ring is summed on its own rule (ring_rule): the point's distance to that ring, the
// wavelength and the harmonic set the count.
void ifaxi(double rho, double zp, const MeridianWork& work, dcomplex* fh, dcomplex* fg) {
    const RingRun run = RingRun::current();
    const AxiTables t = AxiTables::current();
    const int32_t m = zebct3.harmonic;
    int32_t least = gauss1.ng2;
    if (m != 0) least = std::max(least, static_cast<int32_t>(std::ceil(0.75 * m * run.pi)) + 10);
    least = std::clamp(least, 2, kAxiMaxPoints);
    const double k = run.k;
    HalfTurns& turns = thread_half_turns();
    run.clear(fh, fg);
    for (int32_t i = 1; i <= run.ng1; ++i) {
        const double ri = work(i, 6), tr = work(i, 4), tz = work(i, 5);
        const double dzp = t.pz(i) - zp;
        const AzimuthRule rule = ring_rule(rho, zp, ri, t.pz(i), k, m, least);
        const int32_t naz = std::min(rule.n, kAxiMaxPoints);
        const HalfTurn& h = half_turn(turns, rule.midpoint, naz, m, run.pi);
        const double* cs = h.cs.data();
        const double* sn = h.sn.data();
        const double* v = h.v.data();
        // a: the sum of v exp(ikr) / r; b: of v exp(ikr) (k + i / r) (y - x).n / r^2, with the ring
        // normal (-t_z cos phi, -t_z sin phi, t_r).
        double ar = 0.0, ai = 0.0, br = 0.0, bi = 0.0;
        for (int32_t j = 0; j < naz; ++j) {
            const double dx = ri * cs[j] - rho, yy = ri * sn[j];
            const double r = std::sqrt(dx * dx + yy * yy + dzp * dzp);
            const double inv = 1.0 / r;
            const double c = std::cos(k * r), s = std::sin(k * r);
            const double dn = -tz * (dx * cs[j] + yy * sn[j]) + dzp * tr;
            const double f = v[j] * inv;
            ar += f * c;
            ai += f * s;
            const double g = v[j] * dn * inv * inv;
            br += g * (c * k - s * inv);
            bi += g * (s * k + c * inv);
        }
        const double w = run.pi * t.w(i, run.ng1);
        const dcomplex g = w * dcomplex(ar, -run.sign * ai);
        const dcomplex hh = w * dcomplex(run.sign * br, -bi) / k;
        for (int32_t n = 1; n <= 3; ++n) {
            if (run.velocity) fg[n - 1] += g * work(i, n);
            if (run.pressure) fh[n - 1] += hh * work(i, n);
        }
    }
}

namespace {

// The line rule of n Gauss points meets the near field's kernel, which is singular where the squared
// distance from the point vanishes at the complex parameter s*, with an error of about rho^(-2n), rho the
// parameter of the Bernstein ellipse through s* of the interval. A line (or a piece of it) whose estimate is
// above kLineTolerance is cut in two, down to kLineDepth halvings: the pieces crowd toward the point's foot,
// a piece of length L at the distance d kept whole once L is below about 3 d on 16 points.
constexpr double kLineTolerance = 1.0e-9;
constexpr int32_t kLineDepth = 30;
constexpr int32_t kFootSamples = 64;  // samples of the parameter on [-1.5, 1.5] before Newton's steps

// Position and derivative of the line of node radii R and heights Z at the parameter S.
struct LineAt {
    double r, z, dr, dz;
};
LineAt line_at(const float* r, const float* z, double s) {
    double n[kLineNne], dn[kLineNne];
    shape3(s, n, dn);
    LineAt p{};
    for (int32_t a = 0; a < kLineNne; ++a) {
        p.r += n[a] * r[a];
        p.z += n[a] * z[a];
        p.dr += dn[a] * r[a];
        p.dz += dn[a] * z[a];
    }
    return p;
}

// The complex parameter s* of the point (RHO, ZP) seen from the line: the real parameter s0 of its foot
// on the line's parabola (continued past the ends), plus i d / |x'(s0)|, d the distance from the foot.
dcomplex singular_parameter(const float* r, const float* z, double rho, double zp) {
    const auto distance2 = [&](double s) {
        const LineAt p = line_at(r, z, s);
        return (p.r - rho) * (p.r - rho) + (p.z - zp) * (p.z - zp);
    };
    double s0 = -1.5, best = distance2(s0);
    for (int32_t j = 1; j <= kFootSamples; ++j) {
        const double s = -1.5 + 3.0 * j / kFootSamples;
        if (const double d2 = distance2(s); d2 < best) best = d2, s0 = s;
    }
    // Newton's steps on (x(s) - p).x'(s), whose derivative is |x'|^2 + (x - p).x'' (x'' constant).
    const double ddr = double(r[0]) - 2.0 * r[1] + r[2], ddz = double(z[0]) - 2.0 * z[1] + z[2];
    for (int32_t it = 0; it < 4; ++it) {
        const LineAt p = line_at(r, z, s0);
        const double g = (p.r - rho) * p.dr + (p.z - zp) * p.dz;
        const double dg = p.dr * p.dr + p.dz * p.dz + (p.r - rho) * ddr + (p.z - zp) * ddz;
        if (!(dg > 0.0)) break;
        const double s = s0 - g / dg;
        if (!(std::abs(s - s0) < 0.5)) break;
        s0 = s;
    }
    const LineAt p = line_at(r, z, s0);
    const double jac = std::hypot(p.dr, p.dz);
    const double d = std::hypot(p.r - rho, p.z - zp);
    return {s0, jac > 0.0 ? d / jac : 0.0};
}

// rho^(-2n) of the interval [C - H, C + H] for the singularity at S.
double line_estimate(dcomplex s, double c, double h, int32_t n) {
    const dcomplex u = (s - c) / h;
    const double rho = std::abs(u + std::sqrt(u - 1.0) * std::sqrt(u + 1.0));
    return rho <= 1.0 ? 1.0 : std::pow(rho, -2.0 * n);
}

}  // namespace

double ifaxi_line(double rho, double zp, const float* r, const float* z, const MeridianWork& work, dcomplex* fh,
                  dcomplex* fg) {
    const RingRun run = RingRun::current();
    const int32_t n = std::clamp(run.ng1, 1, kAxiMaxPoints);
    // Far from the line by twice the half width of the ellipse that the rule needs (the line's parameter
    // scaled by the largest |x'|): the rule holds, and the foot need not be sought.
    const double cr = double(r[2]) - r[0], cz = double(z[2]) - z[0];
    const double br = double(r[0]) - 2.0 * r[1] + r[2], bz = double(z[0]) - 2.0 * z[1] + z[2];
    const double chord = std::hypot(cr, cz), bend = std::hypot(br, bz);
    const double ellipse = std::pow(kLineTolerance, -0.5 / n);
    const double reach = (chord / 2.0 + bend) * (ellipse - 1.0 / ellipse);
    if (std::hypot(rho - r[1], zp - z[1]) - (chord + bend) / 2.0 > reach) {
        ifaxi(rho, zp, work, fh, fg);
        return -1.0;
    }
    const dcomplex s = singular_parameter(r, z, rho, zp);
    if (line_estimate(s, 0.0, 1.0, n) <= kLineTolerance) {
        ifaxi(rho, zp, work, fh, fg);
        return -1.0;
    }
    run.clear(fh, fg);
    const RingFieldRun ring{run.k, zebct3.harmonic, run.sign, run.velocity, run.pressure};
    const LegendreRule& rule = legendre_rule(n);
    // The pieces still to look at, as (centre, half length, depth): at most one a level waits.
    struct Piece {
        double c, h;
        int32_t depth;
    };
    Piece stack[2 * kLineDepth + 2];
    int32_t top = 0;
    stack[top++] = {0.0, 1.0, 0};
    double largest = 0.0;
    while (top > 0) {
        const Piece p = stack[--top];
        const double estimate = line_estimate(s, p.c, p.h, n);
        if (p.depth < kLineDepth && estimate > kLineTolerance) {
            stack[top++] = {p.c + p.h / 2.0, p.h / 2.0, p.depth + 1};
            stack[top++] = {p.c - p.h / 2.0, p.h / 2.0, p.depth + 1};
            continue;
        }
        largest = std::max(largest, estimate);
        for (int32_t i = 0; i < n; ++i) {
            const std::size_t u = std::size_t(i);
            double sn[kLineNne], dsn[kLineNne];
            shape3(p.c + p.h * rule.x[u], sn, dsn);
            const LineAt at = line_at(r, z, p.c + p.h * rule.x[u]);
            const double jac = std::hypot(at.dr, at.dz);
            if (jac <= 0.0) continue;
            dcomplex a, b;
            ring_sums(run.k, ring.m, rho, zp, at.r, at.z, at.dr / jac, at.dz / jac, a, b);
            const double f = at.r * jac * p.h * rule.w[u];
            const dcomplex g = 2.0 * f * dcomplex(a.real(), -run.sign * a.imag());
            const dcomplex h = 2.0 * f * dcomplex(run.sign * b.real(), -b.imag()) / run.k;
            for (int32_t m = 0; m < kLineNne; ++m) {
                if (run.velocity) fg[m] += g * sn[m];
                if (run.pressure) fh[m] += h * sn[m];
            }
        }
    }
    return largest;
}

}  // namespace zeb
