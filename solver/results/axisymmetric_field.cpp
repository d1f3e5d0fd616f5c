// Ring integrals of the field kernels over a generating-line element. Around the ring of radius r the
// far-field plane wave exp(-i k D.y), D = (RHO cos phi', RHO sin phi', DZ) seen from the azimuth 0,
// integrates to Bessel functions of a = k RHO r: 2 pi (-i)^m J_m(a) exp(-i k DZ z) with the weight
// cos(m phi), and the radial part of the normal, cos(phi) times the meridian normal, turns J_m into the
// half sum of J_(m+1) and J_(m-1). The near field has no closed form: it is summed over the azimuthal
// points of a half turn, the integrand being even in phi when the field point lies in the plane phi = 0.
#include "solver/results/axisymmetric_field.h"

#include <algorithm>
#include <cmath>

#include "runtime/blocks.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "solver/kernels/gauss_rules.h"
#include "solver/kernels/math_functions.h"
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

// The near field's ring sums are formed to about e^-kRingDigits of their terms: at small ka the scattered
// field is a small difference of terms as large as the incident wave ((ka)^2 of it at ka 0.01), so the sums
// need many more digits than the field itself.
constexpr double kRingDigits = 27.6;   // ln 1e12
constexpr double kTinyRing = 1.0e-30;  // a ring of radius 0, or a point on the axis: the kernel is constant

// The azimuthal points of the half turn for the point (RHO, ZP) and the element in WORK: the count that the
// element loop set from the wavelength (WAVELENGTH_COUNT), raised to what the distance needs. Around a ring
// of radius r at a distance d in the meridian plane the kernel is singular at the imaginary azimuth i beta,
// cosh beta = 1 + d^2 / (2 rho r): on the half turn mapped onto [-1, 1] that is t* = -1 + 2 i beta / pi,
// and the n-point Gauss-Legendre rule converges as |t* + sqrt(t*^2 - 1)|^(-2n). A point near the body sees
// a small beta, which a count following the wavelength alone misses at small ka. Harmonic M adds the
// oscillation of cos(M phi). At most kAxiMaxPoints.
int32_t ring_count(double rho, double zp, const MeridianWork& work, const AxiTables& t, int32_t ng1,
                   int32_t wavelength_count, int32_t m, double pi) {
    double nearest = HUGE_VAL;  // the smallest d^2 / (2 rho r) over the line points
    for (int32_t i = 1; i <= ng1; ++i) {
        const double r = work(i, 6), dr = r - rho, dz = t.pz(i) - zp;
        const double ring = 2.0 * rho * r;
        if (ring > kTinyRing) nearest = std::min(nearest, (dr * dr + dz * dz) / ring);
    }
    int32_t n = wavelength_count;
    if (m != 0) n = std::max(n, static_cast<int32_t>(std::ceil(0.75 * m * pi)) + 10);
    if (nearest < HUGE_VAL) {
        const double beta = std::acosh(1.0 + nearest);
        const dcomplex ts(-1.0, 2.0 * beta / pi);
        const double reach = std::abs(ts + std::sqrt(ts - 1.0) * std::sqrt(ts + 1.0));
        if (reach > 1.0) {
            const double need = std::ceil(kRingDigits / (2.0 * std::log(reach)));
            n = std::max(n, static_cast<int32_t>(std::min(need, double(kAxiMaxPoints))));
        } else {
            n = kAxiMaxPoints;
        }
    }
    return std::clamp(n, 2, kAxiMaxPoints);
}

}  // namespace

void ifaxi(double rho, double zp, const MeridianWork& work, dcomplex* fh, dcomplex* fg) {
    const RingRun run = RingRun::current();
    const AxiTables t = AxiTables::current();
    const int32_t m = zebct3.harmonic;
    const int32_t naz = ring_count(rho, zp, work, t, run.ng1, gauss1.ng2, m, run.pi);
    const LegendreRule& rule = legendre_rule(naz);
    // The azimuths phi_j = (t_j + 1) pi / 2 of the rule, their sines and cosines and the rule's weight
    // times cos(m phi_j).
    double cs[kAxiMaxPoints], sn[kAxiMaxPoints], v[kAxiMaxPoints];
    for (int32_t j = 0; j < naz; ++j) {
        const double phi = (rule.x[std::size_t(j)] + 1.0) * run.pi / 2.0;
        cs[j] = std::cos(phi);
        sn[j] = std::sin(phi);
        v[j] = rule.w[std::size_t(j)] * (m != 0 ? std::cos(m * phi) : 1.0);
    }
    run.clear(fh, fg);
    for (int32_t i = 1; i <= run.ng1; ++i) {
        const double ri = work(i, 6), tr = work(i, 4), tz = work(i, 5);
        const double dzp = t.pz(i) - zp;
        dcomplex a{}, b{};
        for (int32_t j = 0; j < naz; ++j) {
            const double dx = ri * cs[j] - rho, yy = ri * sn[j];
            const double r = std::sqrt(dx * dx + yy * yy + dzp * dzp);
            const dcomplex e(std::cos(run.k * r), std::sin(run.k * r));
            // (y - x).n with the ring normal (-t_z cos phi, -t_z sin phi, t_r)
            const double dn = -tz * (dx * cs[j] + yy * sn[j]) + dzp * tr;
            a += v[j] * e / r;
            b += v[j] * e * dn * dcomplex(run.k, 1.0 / r) / (r * r);
        }
        const double w = run.pi * t.w(i, run.ng1);
        const dcomplex g = w * dcomplex(a.real(), -run.sign * a.imag());
        const dcomplex h = w * dcomplex(run.sign * b.real(), -b.imag()) / run.k;
        for (int32_t n = 1; n <= 3; ++n) {
            if (run.velocity) fg[n - 1] += g * work(i, n);
            if (run.pressure) fh[n - 1] += h * work(i, n);
        }
    }
}

}  // namespace zeb
