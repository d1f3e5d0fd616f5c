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

void ifaxi(double rho, double zp, const MeridianWork& work, dcomplex* fh, dcomplex* fg) {
    const RingRun run = RingRun::current();
    const AxiTables t = AxiTables::current();
    const int32_t m = zebct3.harmonic, naz = gauss1.ng2;
    run.clear(fh, fg);
    for (int32_t i = 1; i <= run.ng1; ++i) {
        const double zi = t.pz(i), tr = t.nz(i);
        dcomplex a{}, b{};
        for (int32_t j = 1; j <= naz; ++j) {
            const double yx = t.px(i, j), yy = t.py(i, j);
            const double dx = yx - rho, dzp = zi - zp;
            const double r = std::sqrt(dx * dx + yy * yy + dzp * dzp);
            const dcomplex e(std::cos(run.k * r), std::sin(run.k * r));
            const double c = m != 0 ? std::cos(m * std::atan2(yy, yx)) : 1.0;
            const double dn = dx * t.nx(i, j) + yy * t.ny(i, j) + dzp * tr;
            const double v = t.w(j, naz) * c;
            a += v * e / r;
            b += v * e * dn * dcomplex(run.k, 1.0 / r) / (r * r);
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
