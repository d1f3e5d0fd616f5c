// The ring kernels. Ring point j of the half-turn rule carries the weight PGAXI(j, NG2)/4: the integrands
// are even in phi, so the full turn divided by 4 pi is a quarter of the half-turn sum. The elliptic forms
// carry the logarithmic behaviour of the static kernels near the collocation point in K and E; the ring
// sums of each line point are formed first and spread over the three nodes after.
#include "solver/kernels/ring_kernels.h"

#include <cmath>

#include "solver/kernels/elliptic.h"
#include "solver/kernels/meridian_geometry.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

// Exact ring integrals of the static kernels at one line point, times its weight w: g0 = w int dphi/(4 pi R),
// s = w int (y - x).n/(4 pi R^3) dphi and p = w int (y - x).n/(4 pi R^2) dphi, from K and E of M1 = B/A.
struct StaticRing {
    double a, b, m1, sqrt_a, c, t;

    StaticRing(double rp, double dz, double ri, double tr, double tz) {
        a = (rp + ri) * (rp + ri) + dz * dz;
        b = (rp - ri) * (rp - ri) + dz * dz;
        m1 = b / a;
        sqrt_a = std::sqrt(a);
        c = tz / (2.0 * ri);
        t = (rp * rp + ri * ri + dz * dz) * c + (dz * tr - ri * tz);
    }
    double g0(double wi, double pi) const { return wi * dvalk(m1) / (pi * sqrt_a); }
    double s(double wi, double pi, double g0v) const { return wi * (dvale(m1) * t / b) / (pi * sqrt_a) - c * g0v; }
    double p(double wi) const { return (t / std::sqrt(a * b) - c) * wi / 2.0; }
};

// Steps 2 and 3 of the Gauss-Legendre kernel, adding to G, H and ALPHA; FACTOR 1 on the whole element,
// 1/2 on a half element (ds = de/2).
void gauss_legendre_loops(double rp, double zp, const MeridianWork& work, dcomplex* g, dcomplex* h, double& alpha,
                          int32_t flag, double factor) {
    const AxiTables t = AxiTables::current();
    const int32_t ng1 = gauss1.ng1, ng2 = gauss1.ng2, harmonic = zebct3.harmonic;
    const double k = zebct2.k;
    const bool sl = single_layer_wanted();
    double cos_m[kAxiMaxPoints];  // cos(M phi_j) of the ring points
    for (int32_t j = 1; j <= ng2; ++j)
        cos_m[j - 1] = harmonic == 0 ? 1.0 : std::cos(harmonic * (t.x(j, ng2) + 1.0) * zebct1.pi / 2.0);

    dcomplex gs[kLineNne] = {}, hs[kLineNne] = {};
    for (int32_t i = 1; i <= ng1; ++i) {
        const double wi = t.w(i, ng1) * factor, dz = t.pz(i) - zp, nz = t.nz(i);
        double sg_re = 0.0, sg_im = 0.0, sh_re = 0.0, sh_im = 0.0, sv = 0.0;
        for (int32_t j = 1; j <= ng2; ++j) {
            const double qj = t.w(j, ng2) / 4.0;
            const double dx = t.px(i, j) - rp, py = t.py(i, j);
            const double r = std::sqrt(dx * dx + py * py + dz * dz);
            const double d = dx * t.nx(i, j) + py * t.ny(i, j) + dz * nz;
            const double v = d / (r * r * r) * qj * wi;
            const double kr = k * r;
            sv += v;
            const double er = std::cos(kr) * cos_m[j - 1], ei = std::sin(kr) * cos_m[j - 1];
            if (flag == 0) {
                sh_re += v * (-er - kr * ei);
                sh_im += v * (kr * er - ei);
            }
            sg_re += qj * wi * er / r;
            sg_im += qj * wi * ei / r;
        }
        alpha -= sv * work(i, 6) * work(i, 7);
        for (int32_t a = 1; a <= kLineNne; ++a) {
            const double b = work(i, a);
            gs[a - 1] += dcomplex(sg_re * b, sg_im * b);
            hs[a - 1] += dcomplex(sh_re * b, sh_im * b);
        }
    }
    for (int a = 0; a < kLineNne; ++a) {
        if (sl) g[a] += gs[a];
        h[a] += hs[a];
    }
}

void clear_terms(dcomplex* g, dcomplex* h, double& alpha) {
    if (single_layer_wanted())
        for (int a = 0; a < kLineNne; ++a) g[a] = 0.0;
    for (int a = 0; a < kLineNne; ++a) h[a] = 0.0;
    alpha = 0.0;
}

}  // namespace

bool single_layer_wanted() { return zebct3.load_kinds == 1 || zebct3.load_kinds == 3 || zebct3.generation == 1; }

void ihaxi(double rp, double zp, const MeridianWork& work, dcomplex* g, dcomplex* h, double& alpha, int32_t flag) {
    const AxiTables t = AxiTables::current();
    const int32_t ng1 = gauss1.ng1, ng2 = gauss1.ng2;
    const double k = zebct2.k, pi = zebct1.pi;
    const bool sl = single_layer_wanted();
    clear_terms(g, h, alpha);

    dcomplex ga[kLineNne] = {}, ha[kLineNne] = {};  // angular sums: the regular differences
    double gs[kLineNne] = {}, hs[kLineNne] = {};    // static sums: the closed-form ring integrals
    for (int32_t i = 1; i <= ng1; ++i) {
        const double wi = t.w(i, ng1), dz = t.pz(i) - zp, nz = t.nz(i);
        double sg_re = 0.0, sg_im = 0.0, sh_re = 0.0, sh_im = 0.0;
        for (int32_t j = 1; j <= ng2; ++j) {
            const double qj = t.w(j, ng2) / 4.0;
            const double dx = t.px(i, j) - rp, py = t.py(i, j);
            const double r = std::sqrt(dx * dx + py * py + dz * dz);
            const double d = dx * t.nx(i, j) + py * t.ny(i, j) + dz * nz;
            const double v = d / (r * r * r) * qj * wi;
            const double kr = k * r, c = std::cos(kr), s = std::sin(kr);
            if (flag == 0) {
                // F = 1 - (1 - ikR) e^{ikR}: the dynamic normal derivative less the static one
                sh_re += v * (1.0 - c - kr * s);
                sh_im += v * (kr * c - s);
            }
            sg_re += qj * wi * (c - 1.0) / r;
            sg_im += qj * wi * s / r;
        }
        const double ri = work(i, 6);
        const StaticRing ring(rp, dz, ri, work(i, 4), work(i, 5));
        const double g0 = ring.g0(wi, pi);
        const double s = flag == 0 ? ring.s(wi, pi, g0) : 0.0;
        if (flag == 0) alpha -= s * ri * work(i, 7);
        for (int32_t a = 1; a <= kLineNne; ++a) {
            const double b = work(i, a);
            ga[a - 1] += dcomplex(sg_re * b, sg_im * b);
            ha[a - 1] += dcomplex(sh_re * b, sh_im * b);
            gs[a - 1] += g0 * b;
            hs[a - 1] -= s * b;
        }
    }
    for (int a = 0; a < kLineNne; ++a) {
        if (sl) g[a] += ga[a] + gs[a];
        h[a] += ha[a] + hs[a];
    }
}

void ihxitp(double rp, double zp, const MeridianWork& work, dcomplex* g, dcomplex* h, double& alpha, int32_t flag) {
    clear_terms(g, h, alpha);
    gauss_legendre_loops(rp, zp, work, g, h, alpha, flag, 1.0);
}

void nmcia(double rp, double zp, const MeridianWork& work, dcomplex* g, dcomplex* h, double& alpha, int32_t flag) {
    gauss_legendre_loops(rp, zp, work, g, h, alpha, flag, 0.5);
}

void i3n2d2(double rp, double zp, const float* xe, const float* ze, dcomplex* g, dcomplex* h, double& alpha,
            int32_t flag) {
    clear_terms(g, h, alpha);
    MeridianWork half;
    nmrsa1(xe, ze, half);
    nmcia(rp, zp, half, g, h, alpha, flag);
    nmrsa2(xe, ze, half);
    nmcia(rp, zp, half, g, h, alpha, flag);
}

void ikaxi(double rp, double zp, const MeridianWork& work, double* a1, double* a2, double* a3, double* a4,
           double& alpha, int32_t flag) {
    const AxiTables t = AxiTables::current();
    const int32_t ng1 = gauss1.ng1;
    const double pi = zebct1.pi;
    const bool pregen = zebct3.generation == 1;
    for (int a = 0; a < kLineNne; ++a) a1[a] = a2[a] = a3[a] = a4[a] = 0.0;
    alpha = 0.0;
    for (int32_t i = 1; i <= ng1; ++i) {
        const double wi = t.w(i, ng1), ri = work(i, 6);
        const StaticRing ring(rp, t.pz(i) - zp, ri, work(i, 4), work(i, 5));
        const double g0 = ring.g0(wi, pi);
        const double s = flag == 0 ? ring.s(wi, pi, g0) : 0.0;
        const double p = flag == 0 ? ring.p(wi) : 0.0;
        for (int32_t a = 1; a <= kLineNne; ++a) {
            const double b = work(i, a);
            if (pregen) {
                a1[a - 1] += wi * b / 2.0;
                a2[a - 1] += g0 * b;
            }
            a3[a - 1] -= p * b;
            a4[a - 1] -= s * b;
        }
        if (flag == 0) alpha -= s * ri * work(i, 7);
    }
}

}  // namespace zeb
