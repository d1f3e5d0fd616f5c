// The ring kernels. Ring point j of the half-turn rule carries the weight PGAXI(j, NG2)/4: the integrands
// are even in phi, so the full turn divided by 4 pi is a quarter of the half-turn sum. The elliptic forms
// carry the logarithmic behaviour of the static kernels near the collocation point in K and E; the ring
// sums of each line point are formed first and spread over the three nodes after.
//
// At the element's own nodes the plain line rule would integrate the logarithm of K at first order in the
// element size (Gauss-Legendre on ln|s| over [-1, 1] is 13 % off at 8 points): there the logarithm is split
// off and integrated by a rule with the logarithmic weight, a departure from the plain rule for that one
// term; every other term keeps the plain rule and the INTEGRAT counts keep their meaning.
#include "solver/kernels/ring_kernels.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "solver/kernels/elliptic.h"
#include "solver/kernels/gauss_rules.h"
#include "solver/kernels/meridian_geometry.h"
#include "solver/kernels/static_ring.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

// Steps 2 and 3 of the Gauss-Legendre kernel, adding to G, H and ALPHA; FACTOR 1 on the whole element,
// 1/2 on a half element (ds = de/2). CLOSED_STATIC (whole elements only, whose WORK carries the ring data of
// StaticRing): the single layer's static 1/R integrated round each ring in closed form, the bounded rest on
// the ring points, as ihxitp_single_layer forms it without the own node's logarithm.
void gauss_legendre_loops(double rp, double zp, const MeridianWork& work, dcomplex* g, dcomplex* h, double& alpha,
                          int32_t flag, double factor, bool closed_static) {
    const RingRule rule = ring_rule();
    const AxiTables& t = rule.t;
    const int32_t ng1 = rule.ng1, ng2 = rule.ng2, harmonic = zebct3.harmonic;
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
            sg_re += qj * wi * (closed_static ? er - 1.0 : er) / r;
            sg_im += qj * wi * ei / r;
        }
        alpha -= sv * work(i, 6) * work(i, 7);
        if (closed_static && sl) sg_re += StaticRing(rp, dz, work(i, 6), work(i, 4), work(i, 5)).g0(wi, zebct1.pi);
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

// The static integrals that carry the logarithm at the element's own node S0, less what the plain line rule
// on WORK's points gives for them (which the kernels add in their loops): the single layer int g0 N_a r J ds,
// and the parts c g0 of the static double layer, int c g0 N_a r J ds, and of the solid angle, int c g0 r J ds,
// with g0 = K(M1) / (pi sqrt A) and c = t_z / (2 r). With d = s - S0, B / d^2 is smooth and positive on the
// element and ln M1 = ln(B / d^2) - ln A + 2 ln|d|, so
//   g0 = [regular - log_factor (ln(B / d^2) - ln A)] / (pi sqrt A) - 2 log_factor / (pi sqrt A) ln|d|:
// a smooth part, and a smooth factor times ln|d|. On each side of S0 (length h, t = |d| / h) the smooth part
// and the ln h of ln|d| = ln h + ln t go on the Gauss-Legendre rule, the ln t on the log-weighted rule, both
// of the line count in force. A point on the axis (RP = 0) sees no logarithm (M1 = 1): nothing to correct.
struct StaticLogCorrection {
    double g[kLineNne] = {}, cg[kLineNne] = {}, alpha = 0.0;
};

StaticLogCorrection static_log_correction(double rp, double zp, const MeridianWork& work, const OwnNode& own) {
    StaticLogCorrection out;
    if (!(rp > 0.0)) return out;
    const RingRule rule = ring_rule();
    const AxiTables& t = rule.t;
    const int32_t ng1 = rule.ng1;
    const double pi = zebct1.pi, s0 = own.s0;
    // Adds at s the smooth part with the weight WS and the factor of ln|d| with the weight WL.
    auto add_at = [&](double s, double ws, double wl) {
        double n[kLineNne], dn[kLineNne];
        shape3(s, n, dn);
        // (N_a(s) - N_a(s0)) / (s - s0), exact for the quadratic shape functions.
        const double q[kLineNne] = {(s + s0 - 1.0) / 2.0, -(s + s0), (s + s0 + 1.0) / 2.0};
        double r = 0.0, z = 0.0, dr = 0.0, dzs = 0.0, rd = 0.0, zd = 0.0;
        for (int32_t a = 0; a < kLineNne; ++a) {
            r += n[a] * own.xe[a];
            z += n[a] * own.ze[a];
            dr += dn[a] * own.xe[a];
            dzs += dn[a] * own.ze[a];
            rd += q[a] * own.xe[a];
            zd += q[a] * own.ze[a];
        }
        const double jac = std::sqrt(dr * dr + dzs * dzs), tz = dzs / jac, dz = z - zp;
        const double big_a = (rp + r) * (rp + r) + dz * dz, b_over_d2 = rd * rd + zd * zd;
        const double d = s - s0;
        const KParts k = dvalk_parts(b_over_d2 * d * d / big_a);
        const double sqrt_a = std::sqrt(big_a);
        const double smooth = (k.regular - k.log_factor * (std::log(b_over_d2) - std::log(big_a))) / (pi * sqrt_a);
        const double log_factor = -2.0 * k.log_factor / (pi * sqrt_a);
        const double v = ws * smooth + wl * log_factor;
        for (int32_t a = 0; a < kLineNne; ++a) {
            out.g[a] += v * r * jac * n[a];
            out.cg[a] += v * tz * jac * n[a] / 2.0;
        }
        out.alpha += v * tz * jac / 2.0;
    };
    const LogWeightRule& log_rule = log_weight_rule(ng1);
    for (const double side : {-1.0, 1.0}) {
        const double h = side > 0.0 ? 1.0 - s0 : s0 + 1.0;  // length of the line from S0 toward SIDE
        if (h <= 0.0) continue;
        // Gauss-Legendre: the smooth part, and the factor of ln|d| times ln h.
        for (int32_t i = 1; i <= ng1; ++i) {
            const double w = h * t.w(i, ng1) / 2.0;
            add_at(s0 + side * h * (t.x(i, ng1) + 1.0) / 2.0, w, w * std::log(h));
        }
        // The log-weighted rule: h int_0^1 F(t) ln t dt = -h sum w F(t).
        for (std::size_t i = 0; i < log_rule.t.size(); ++i)
            add_at(s0 + side * h * log_rule.t[i], 0.0, -h * log_rule.w[i]);
    }
    // Less the plain rule's sums.
    for (int32_t i = 1; i <= ng1; ++i) {
        const double wi = t.w(i, ng1), ri = work(i, 6);
        const StaticRing ring(rp, t.pz(i) - zp, ri, work(i, 4), work(i, 5));
        const double g0 = ring.g0(wi, pi);
        for (int32_t a = 1; a <= kLineNne; ++a) {
            out.g[a - 1] -= g0 * work(i, a);
            out.cg[a - 1] -= ring.c * g0 * work(i, a);
        }
        out.alpha -= ring.c * g0 * ri * work(i, 7);
    }
    return out;
}

void clear_terms(dcomplex* g, dcomplex* h, double& alpha) {
    if (single_layer_wanted())
        for (int a = 0; a < kLineNne; ++a) g[a] = 0.0;
    for (int a = 0; a < kLineNne; ++a) h[a] = 0.0;
    alpha = 0.0;
}

}  // namespace

bool single_layer_wanted() {
    return zebct3.load_kinds == 1 || zebct3.load_kinds == 3 || zebct3.generation == kPreVor ||
           zebct3.generation == kPostVor;
}

void ihaxi(double rp, double zp, const MeridianWork& work, dcomplex* g, dcomplex* h, double& alpha, int32_t flag,
           const OwnNode* own) {
    const RingRule rule = ring_rule();
    const AxiTables& t = rule.t;
    const int32_t ng1 = rule.ng1, ng2 = rule.ng2;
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
    if (own != nullptr) {
        const StaticLogCorrection corr = static_log_correction(rp, zp, work, *own);
        for (int a = 0; a < kLineNne; ++a) {
            gs[a] += corr.g[a];
            if (flag == 0) hs[a] += corr.cg[a];
        }
        if (flag == 0) alpha += corr.alpha;
    }
    for (int a = 0; a < kLineNne; ++a) {
        if (sl) g[a] += ga[a] + gs[a];
        h[a] += ha[a] + hs[a];
    }
}

void ihxitp(double rp, double zp, const MeridianWork& work, dcomplex* g, dcomplex* h, double& alpha, int32_t flag) {
    clear_terms(g, h, alpha);
    gauss_legendre_loops(rp, zp, work, g, h, alpha, flag, 1.0, true);
}

void ihxitp_single_layer(double rp, double zp, const MeridianWork& work, dcomplex* g, const OwnNode* own) {
    if (!single_layer_wanted()) return;
    const RingRule rule = ring_rule();
    const AxiTables& t = rule.t;
    const int32_t ng1 = rule.ng1, ng2 = rule.ng2, harmonic = zebct3.harmonic;
    const double k = zebct2.k, pi = zebct1.pi;
    double cos_m[kAxiMaxPoints];
    for (int32_t j = 1; j <= ng2; ++j)
        cos_m[j - 1] = harmonic == 0 ? 1.0 : std::cos(harmonic * (t.x(j, ng2) + 1.0) * pi / 2.0);
    dcomplex ga[kLineNne] = {};
    double gs[kLineNne] = {};
    for (int32_t i = 1; i <= ng1; ++i) {
        const double wi = t.w(i, ng1), dz = t.pz(i) - zp;
        double sg_re = 0.0, sg_im = 0.0;
        for (int32_t j = 1; j <= ng2; ++j) {
            const double qj = t.w(j, ng2) / 4.0;
            const double dx = t.px(i, j) - rp, py = t.py(i, j);
            const double r = std::sqrt(dx * dx + py * py + dz * dz);
            const double kr = k * r;
            // e^{ikR} cos(M phi) - 1 vanishes where R does: bounded over R.
            sg_re += qj * wi * (std::cos(kr) * cos_m[j - 1] - 1.0) / r;
            sg_im += qj * wi * std::sin(kr) * cos_m[j - 1] / r;
        }
        const StaticRing ring(rp, dz, work(i, 6), work(i, 4), work(i, 5));
        const double g0 = ring.g0(wi, pi);
        for (int32_t a = 1; a <= kLineNne; ++a) {
            const double b = work(i, a);
            ga[a - 1] += dcomplex(sg_re * b, sg_im * b);
            gs[a - 1] += g0 * b;
        }
    }
    if (own != nullptr) {
        const StaticLogCorrection corr = static_log_correction(rp, zp, work, *own);
        for (int a = 0; a < kLineNne; ++a) gs[a] += corr.g[a];
    }
    for (int a = 0; a < kLineNne; ++a) g[a] = ga[a] + gs[a];
}

void nmcia(double rp, double zp, const MeridianWork& work, dcomplex* g, dcomplex* h, double& alpha, int32_t flag) {
    gauss_legendre_loops(rp, zp, work, g, h, alpha, flag, 0.5, false);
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
           double& alpha, int32_t flag, const OwnNode* own) {
    const RingRule rule = ring_rule();
    const AxiTables& t = rule.t;
    const int32_t ng1 = rule.ng1;
    const double pi = zebct1.pi;
    const bool pregen = zebct3.generation == kPreVor;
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
    if (own != nullptr) {
        const StaticLogCorrection corr = static_log_correction(rp, zp, work, *own);
        for (int a = 0; a < kLineNne; ++a) {
            if (pregen) a2[a] += corr.g[a];
            if (flag == 0) a4[a] += corr.cg[a];
        }
        if (flag == 0) alpha += corr.alpha;
    }
}

namespace {

// The 8-point Gauss-Legendre rule on [-1, 1], for the panels of the retarded ring.
constexpr int kPanelPoints = 8;
constexpr double kPanelX[kPanelPoints] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290,
                                          -0.1834346424956498, 0.1834346424956498,  0.5255324099163290,
                                          0.7966664774136267,  0.9602898564975363};
constexpr double kPanelW[kPanelPoints] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873,
                                          0.3626837833783620, 0.3626837833783620, 0.3137066458778873,
                                          0.2223810344533745, 0.1012285362903763};
// Pieces of a panel at most this fraction of the local width R / sqrt(r rp) of the kernel in the azimuth.
constexpr double kPieceOfWidth = 0.5;
constexpr int32_t kMaxPieces = 64;

// The ring of line point I seen from (RP, ZP): R^2 = a0 - b0 cos(phi), growing with phi on the half turn.
struct RingDistances {
    double a0, b0;
    RingDistances(double rp, double dz, double ri) : a0(ri * ri + rp * rp + dz * dz), b0(2.0 * ri * rp) {}
    double nearest() const { return std::sqrt(std::max(a0 - b0, 0.0)); }
    double farthest() const { return std::sqrt(a0 + b0); }
};

}  // namespace

int32_t retarded_step(double tau, double dt) {
    if (!(tau > 0.0)) return 0;
    const double q = tau / dt;
    const int32_t l = static_cast<int32_t>(q);
    return static_cast<double>(l) * dt == tau ? l : l + 1;
}

double retarded_weight(double tau, double dt, int32_t lag) {
    return std::clamp(tau / dt - static_cast<double>(lag - 1), 0.0, 1.0);
}

int32_t ring_lag_bound(double rp, double zp, const MeridianWork& work, double cdt) {
    const RingRule rule = ring_rule();
    const AxiTables& t = rule.t;
    double far = 0.0;
    for (int32_t i = 1; i <= rule.ng1; ++i) far = std::max(far, RingDistances(rp, t.pz(i) - zp, work(i, 6)).farthest());
    return retarded_step(far, cdt) + 1;
}

void ikaxi_lags(double rp, double zp, const MeridianWork& work, double cdt, int32_t flag, double* c, int32_t ld,
                const OwnNode* own) {
    std::fill_n(c, std::size_t(kLineNne) * std::size_t(ld), 0.0);
    if (flag != 0) return;
    const RingRule rule = ring_rule();
    const AxiTables& t = rule.t;
    const int32_t ng1 = rule.ng1;
    const double pi = zebct1.pi, four_pi = 4.0 * pi;
    thread_local std::vector<double> ring;  // the ring integrals of one line point, per lag
    ring.assign(std::size_t(ld), 0.0);
    for (int32_t i = 1; i <= ng1; ++i) {
        const double wi = t.w(i, ng1), ri = work(i, 6), tr = work(i, 4), tz = work(i, 5);
        const double dz = t.pz(i) - zp;
        std::fill(ring.begin(), ring.end(), 0.0);
        const RingDistances ring_r(rp, dz, ri);
        const double a0 = ring_r.a0, b0 = ring_r.b0, rmin = ring_r.nearest(), rmax = ring_r.farthest();
        const double width = b0 > 0.0 ? std::sqrt(b0 / 2.0) : 0.0;
        double far_static = 0.0;  // the static kernel over the part of the ring farther than c dt
        // The panels run between the steps LAG and LAG + 1, from the pair around the nearest point; they
        // end at the step at or after the farthest one, so at most ring_lag_bound - 1.
        int32_t lag = std::max(retarded_step(rmin, cdt) - 1, 0);
        double phi = 0.0;
        while (phi < pi) {
            const double next_r = (lag + 1) * cdt;
            const double next = next_r >= rmax ? pi : std::acos(std::clamp((a0 - next_r * next_r) / b0, -1.0, 1.0));
            if (lag >= 1 && next > phi) {
                // Between the steps LAG and LAG + 1: hat_LAG = LAG + 1 - s falls, hat_LAG+1 = s - LAG rises.
                const double r0 = std::sqrt(std::max(a0 - b0 * std::cos(phi), 0.0));
                const double piece = width > 0.0 ? kPieceOfWidth * r0 / width : pi;
                const int32_t pieces =
                    std::clamp(static_cast<int32_t>(std::ceil((next - phi) / piece)), int32_t{1}, kMaxPieces);
                const double h = (next - phi) / pieces;
                for (int32_t p = 0; p < pieces; ++p) {
                    const double mid = phi + (p + 0.5) * h;
                    for (int q = 0; q < kPanelPoints; ++q) {
                        const double f = mid + 0.5 * h * kPanelX[q], cf = std::cos(f);
                        const double r = std::sqrt(a0 - b0 * cf);
                        const double d = rp * tz * cf - tz * ri + dz * tr;  // (y - x).n
                        // Full turn: twice the half turn.
                        const double wq = 2.0 * 0.5 * h * kPanelW[q] * d / (four_pi * r);
                        const double rise = retarded_weight(r, cdt, lag + 1), fall = 1.0 - rise;
                        ring[std::size_t(lag)] += wq * (-1.0 / (cdt * r) - fall / (r * r));
                        ring[std::size_t(lag + 1)] += wq * (1.0 / (cdt * r) - rise / (r * r));
                        far_static -= wq / (r * r);
                    }
                }
            }
            phi = next;
            ++lag;
        }
        // Nearer than c dt: the static kernel, the closed form of the whole ring less its far part.
        const StaticRing exact(rp, dz, ri, tr, tz);
        ring[0] = -exact.s(1.0, pi, exact.g0(1.0, pi)) - far_static;
        for (int32_t a = 1; a <= kLineNne; ++a) {
            const double b = wi * work(i, a);
            double* ca = c + std::size_t(a - 1) * std::size_t(ld);
            for (int32_t d = 0; d < ld; ++d) ca[d] += b * ring[std::size_t(d)];
        }
    }
    if (own != nullptr) {
        const StaticLogCorrection corr = static_log_correction(rp, zp, work, *own);
        for (int32_t a = 0; a < kLineNne; ++a) c[std::size_t(a) * std::size_t(ld)] += corr.cg[a];
    }
}

}  // namespace zeb
