// The far forms of the ring kernels. Seen from a point far from the element, the ring integrands are smooth
// and slowly varying in the azimuth: a few ring points do what the run's count (INTEGRAT's scaled by the
// circumference in wavelengths) does for the nearest nodes. The terms of a line point are formed on vector
// lanes (glibc's vector sin and cos, declared as in ring_near_field.cpp; this file is compiled with
// -fno-math-errno) and summed in order, so the sums do not depend on the vector width.
//
// The ring count: the kernels are singular where R = 0, at the imaginary azimuth phi = i a with
// cosh a = 1 + d^2 / (2 r rp); on the half turn mapped to [-1, 1] that point lies on the Bernstein ellipse of
// parameter rho, and Gauss-Legendre on n points falls as rho^(-2n). The wave e^{ikR} and cos(m phi) add
// oscillations of at most k min(r, rp, r rp / d) + m radians a radian of azimuth. The count adds a term of
// each, their factors set against 256 ring points for elements near the axis and far from it, points at 2 to
// 40 chords, k 0.5 to 8 and m 0 to 3: every term within 1e-8 of the element's largest (the fit's own least
// counts, 8 / ln rho + 0.45 pi slope + 3.75, taken a little larger).
#include "solver/kernels/ring_far_kernels.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

#include "solver/kernels/meridian_geometry.h"
#include "solver/kernels/ring_kernels.h"
#include "solver/kernels/static_ring.h"
#include "solver/state/run_blocks.h"

extern "C" {
double sin(double) noexcept __attribute__((__simd__("notinbranch")));
double cos(double) noexcept __attribute__((__simd__("notinbranch")));
}

namespace zeb {

namespace {

using dcomplex = std::complex<double>;

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kMinRing = 4;
constexpr double kSingular = 9.0;         // points times ln rho
constexpr double kPointsPerRadian = 0.5;  // points per radian of phase over the half turn, over pi
constexpr double kExtraPoints = 4.0;

void clear(dcomplex* g, dcomplex* h, double& alpha) {
    if (single_layer_wanted())
        for (int a = 0; a < kLineNne; ++a) g[a] = 0.0;
    for (int a = 0; a < kLineNne; ++a) h[a] = 0.0;
    alpha = 0.0;
}

constexpr int32_t kFarMaxPoints = kFarMaxLinePoints * kAxiMaxPoints;

// Per point of RULE seen from (RP, ZP): R into R and (y - x).n / R^3 times QW into V.
void ring_geometry(const FarRule& rule, double rp, double zp, double* r, double* v) {
    const int32_t nf = rule.n1 * rule.n2;
    const double *px = rule.px.data(), *py = rule.py.data(), *pz = rule.pz.data();
    const double *nx = rule.nx.data(), *ny = rule.ny.data(), *nz = rule.nz.data(), *qw = rule.qw.data();
#pragma omp simd
    for (int32_t f = 0; f < nf; ++f) {
        const double dx = px[f] - rp, y = py[f], dz = pz[f] - zp;
        const double rr = std::sqrt(dx * dx + y * y + dz * dz);
        const double d = dx * nx[f] + y * ny[f] + dz * nz[f];
        r[f] = rr;
        v[f] = d / (rr * rr * rr) * qw[f];
    }
}

// The terms of RULE's points seen from a point: R, V (as ring_geometry forms them) and cos kR, and the real
// and imaginary parts of the single and double layers' integrands that each kernel forms from them.
struct FarPoints {
    double r[kFarMaxPoints], v[kFarMaxPoints], ck[kFarMaxPoints];
    double gr[kFarMaxPoints], gi[kFarMaxPoints], hr[kFarMaxPoints], hi[kFarMaxPoints];
};

// R, V and cos kR of RULE's points seen from (RP, ZP), at the run's wave number K.
void far_points(const FarRule& rule, double rp, double zp, double k, FarPoints& p) {
    const int32_t nf = rule.n1 * rule.n2;
    double* ck = p.ck;
    const double* r = p.r;
    ring_geometry(rule, rp, zp, p.r, p.v);
#pragma omp simd
    for (int32_t f = 0; f < nf; ++f) ck[f] = cos(k * r[f]);
}

// The sums round the ring of line point I of RULE of the layers' integrands, in the order of the ring points;
// the double layer's are zero under FLAG (the single layer alone).
struct LineSums {
    double g_re = 0.0, g_im = 0.0, h_re = 0.0, h_im = 0.0;
};

LineSums line_sums(const FarRule& rule, const FarPoints& p, int32_t i, int32_t flag) {
    const int32_t n1 = rule.n1, nf = n1 * rule.n2;
    LineSums s;
    for (int32_t f = i - 1; f < nf; f += n1) {
        s.g_re += p.gr[f];
        s.g_im += p.gi[f];
        s.h_re += p.hr[f];
        s.h_im += p.hi[f];
    }
    if (flag != 0) s.h_re = s.h_im = 0.0;
    return s;
}

}  // namespace

void far_rule(const MeridianWork& work, const AxiTables& t, int32_t n1, int32_t n2, int32_t m, FarRule& rule) {
    n1 = std::clamp(n1, 1, kFarMaxLinePoints);  // the kernels' room; no caller asks for more
    const auto nf = static_cast<std::size_t>(n1) * static_cast<std::size_t>(n2);
    rule.n1 = n1;
    rule.n2 = n2;
    for (std::vector<double>* a : {&rule.px, &rule.py, &rule.pz, &rule.nx, &rule.ny, &rule.nz, &rule.qw, &rule.cos_m})
        a->resize(nf);
    rule.w.resize(static_cast<std::size_t>(n1));
    rule.line.resize(static_cast<std::size_t>(7 * n1));
    for (int32_t i = 1; i <= n1; ++i) {
        rule.w[static_cast<std::size_t>(i - 1)] = t.w(i, n1);
        for (int32_t c = 1; c <= 7; ++c) rule.line[static_cast<std::size_t>(7 * (i - 1) + c - 1)] = work(i, c);
    }
    for (int32_t j = 1; j <= n2; ++j) {
        const double cos_m = m == 0 ? 1.0 : std::cos(m * (t.x(j, n2) + 1.0) * kPi / 2.0);
        for (int32_t i = 1; i <= n1; ++i) {
            const auto f = static_cast<std::size_t>((j - 1) * n1 + (i - 1));
            rule.px[f] = t.px(i, j);
            rule.py[f] = t.py(i, j);
            rule.pz[f] = t.pz(i);
            rule.nx[f] = t.nx(i, j);
            rule.ny[f] = t.ny(i, j);
            rule.nz[f] = t.nz(i);
            rule.qw[f] = t.w(j, n2) / 4.0 * t.w(i, n1);
            rule.cos_m[f] = cos_m;
        }
    }
}

void ihaxi_far(double rp, double zp, const FarRule& rule, dcomplex* g, dcomplex* h, double& alpha, int32_t flag) {
    const int32_t n1 = rule.n1, nf = n1 * rule.n2;
    const double k = zebct2.k, pi = zebct1.pi;
    const bool sl = single_layer_wanted();
    clear(g, h, alpha);
    FarPoints p;
    far_points(rule, rp, zp, k, p);
    const double *r = p.r, *v = p.v, *ck = p.ck, *qw = rule.qw.data();
    double *gr = p.gr, *gi = p.gi, *hr = p.hr, *hi = p.hi;
#pragma omp simd
    for (int32_t f = 0; f < nf; ++f) {
        const double kr = k * r[f], c = ck[f], s = sin(kr), w = qw[f] / r[f];
        // F = 1 - (1 - ikR) e^{ikR}: the dynamic normal derivative less the static one
        hr[f] = v[f] * (1.0 - c - kr * s);
        hi[f] = v[f] * (kr * c - s);
        gr[f] = w * (c - 1.0);
        gi[f] = w * s;
    }
    dcomplex ga[kLineNne] = {}, ha[kLineNne] = {};
    double gs[kLineNne] = {}, hs[kLineNne] = {};
    for (int32_t i = 1; i <= n1; ++i) {
        const LineSums ls = line_sums(rule, p, i, flag);
        const double wi = rule.w[static_cast<std::size_t>(i - 1)], ri = rule.work(i, 6);
        const StaticRing sr(rp, rule.pz[static_cast<std::size_t>(i - 1)] - zp, ri, rule.work(i, 4), rule.work(i, 5));
        const double g0 = sr.g0(wi, pi);
        const double s = flag == 0 ? sr.s(wi, pi, g0) : 0.0;
        if (flag == 0) alpha -= s * ri * rule.work(i, 7);
        for (int32_t a = 1; a <= kLineNne; ++a) {
            const double b = rule.work(i, a);
            ga[a - 1] += dcomplex(ls.g_re * b, ls.g_im * b);
            ha[a - 1] += dcomplex(ls.h_re * b, ls.h_im * b);
            gs[a - 1] += g0 * b;
            hs[a - 1] -= s * b;
        }
    }
    for (int a = 0; a < kLineNne; ++a) {
        if (sl) g[a] += ga[a] + gs[a];
        h[a] += ha[a] + hs[a];
    }
}

void ihxitp_far(double rp, double zp, const FarRule& rule, dcomplex* g, dcomplex* h, double& alpha, int32_t flag) {
    const int32_t n1 = rule.n1, nf = n1 * rule.n2;
    const double k = zebct2.k, pi = zebct1.pi;
    const bool sl = single_layer_wanted();
    clear(g, h, alpha);
    FarPoints p;
    far_points(rule, rp, zp, k, p);
    const double *r = p.r, *v = p.v, *ck = p.ck, *qw = rule.qw.data(), *cm = rule.cos_m.data();
    double *gr = p.gr, *gi = p.gi, *hr = p.hr, *hi = p.hi;
#pragma omp simd
    for (int32_t f = 0; f < nf; ++f) {
        const double kr = k * r[f], m = cm[f], er = ck[f] * m, ei = sin(kr) * m;
        hr[f] = v[f] * (-er - kr * ei);
        hi[f] = v[f] * (kr * er - ei);
        // The single layer as the near kernel forms it: the static ring in closed form below, the bounded
        // e^{ikR} cos(M phi) - 1 over R here.
        gr[f] = qw[f] * (er - 1.0) / r[f];
        gi[f] = qw[f] * ei / r[f];
    }
    dcomplex gs[kLineNne] = {}, hs[kLineNne] = {};
    for (int32_t i = 1; i <= n1; ++i) {
        const LineSums ls = line_sums(rule, p, i, flag);
        double sv = 0.0;
        for (int32_t f = i - 1; f < nf; f += n1) sv += v[f];
        alpha -= sv * rule.work(i, 6) * rule.work(i, 7);
        const double wi = rule.w[static_cast<std::size_t>(i - 1)];
        const StaticRing sr(rp, rule.pz[static_cast<std::size_t>(i - 1)] - zp, rule.work(i, 6), rule.work(i, 4),
                            rule.work(i, 5));
        const double g0 = sr.g0(wi, pi);
        for (int32_t a = 1; a <= kLineNne; ++a) {
            const double b = rule.work(i, a);
            gs[a - 1] += dcomplex(ls.g_re * b + g0 * b, ls.g_im * b);
            hs[a - 1] += dcomplex(ls.h_re * b, ls.h_im * b);
        }
    }
    for (int a = 0; a < kLineNne; ++a) {
        if (sl) g[a] += gs[a];
        h[a] += hs[a];
    }
}

int32_t far_ring_count(double rp, double rmax, double dmin, double k, int32_t m) {
    const double slope = rp > 0.0 ? k * std::min({rp, rmax, rp * rmax / dmin}) + m : m;
    double n = kPointsPerRadian * kPi * slope + kExtraPoints;
    if (rp > 0.0 && rmax > 0.0) {
        // a = acosh(1 + x), x = d^2 / (2 r rp); the singular point -1 + i e, e = 2 a / pi, on the ellipse
        // of foci -1 and 1 whose semi-axes sum to rho: (|z + 1| + |z - 1|) / 2 = (e + sqrt(4 + e^2)) / 2.
        const double x = dmin * dmin / (2.0 * rp * rmax);
        const double e = 2.0 / kPi * std::log1p(x + std::sqrt(x * (x + 2.0)));
        const double sigma = (e + std::sqrt(4.0 + e * e)) / 2.0;
        const double log_rho = std::log(sigma + std::sqrt(sigma * sigma - 1.0));
        n += log_rho > 0.0 ? kSingular / log_rho : 1.0e6;
    }
    return n < 1.0e6 ? std::max(kMinRing, static_cast<int32_t>(std::ceil(n))) : 1000000;
}

double far_ring_spread(int32_t n2) {
    if (!(n2 > kExtraPoints)) return std::numeric_limits<double>::infinity();
    const double sigma = std::cosh(kSingular / (n2 - kExtraPoints));
    const double e = (sigma * sigma - 1.0) / sigma;
    return std::cosh(kPi * e / 2.0) - 1.0;
}

}  // namespace zeb
