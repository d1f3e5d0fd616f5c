// Null-field element terms: the rows of the outgoing spherical wave functions h_n(kr) P_n^m(cos theta)
// e^{i m phi} about the current expansion origin, integrated over one element (matrix terms: the normal
// derivative against the pressure representation; right-hand sides of the radiation cases: the function
// against the imposed nodal datum), the three accumulation routines into "A", "ZWRK" and "B", and the
// normalisation of the null-field rows. Terms are formed for exp(-i w t) and conjugated under "+IWT" (the
// Fourier basis of the pressure excepted: see matcnf).
#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "solver/assembly/nullfield_images.h"
#include "solver/assembly/nullfield_terms.h"
#include "solver/kernels/math_functions.h"
#include "solver/state/gauss_blocks.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

constexpr int32_t kMaxDegreeTables = 82;  // Bessel values of orders 0 .. 81

bool plus_iwt() { return zebct2.time_sign == 1.0f; }

bool radiation_present() { return zebct3.load_kinds == 1 || zebct3.load_kinds == 3; }

// Row of the current origin's term L.
int64_t null_row(int32_t l) { return int64_t{cnuct3.current_origin - 1} * zebct3.nf_rows + l; }

// Element (R, C) of the matrix that receives the null-field terms: "A" alone for the null field, the
// work array "ZWRK" for the coupled formulation; both have NORIG K rows.
dcomplex& target(int64_t r, int64_t c) {
    const int64_t ld = int64_t{cnuct3.norigins} * zebct3.nf_rows;
    Anchor<dcomplex>& a = zebct3.formulation == kNullField ? matri1 : matri7;
    return a.ptr[(r - 1) + (c - 1) * ld];
}

// Spherical Bessel and Legendre tables of one point, up to degree NMAX + 1.
struct PointTables {
    double aj[kMaxDegreeTables + 1], ay[kMaxDegreeTables + 1];
    std::vector<double> plm;  // dleg's packed table
    std::vector<double> pl;   // dlep's P_0 .. P_(NMAX+1)
    int32_t nmax;

    explicit PointTables(int32_t nmax_) : nmax(nmax_) {
        plm.assign(static_cast<std::size_t>((nmax + 3) * (nmax + 5)), 0.0);
        pl.assign(static_cast<std::size_t>(nmax + 3), 0.0);
    }
    dcomplex h(int32_t n) const { return {aj[n], ay[n]}; }
    // h'_n with respect to the argument X = k r.
    dcomplex dh(int32_t n, double x) const { return static_cast<double>(n) * h(n) / x - h(n + 1); }
    double p(int32_t n, int32_t m) const { return plm[static_cast<std::size_t>(ind(n, m) - 1)]; }
};

// P_n'(c) at c = +1 or -1: (+-1)^(n+1) n (n + 1) / 2.
double legendre_slope_at_pole(int32_t n, double c) {
    const double s = c > 0.0 || (n + 1) % 2 == 0 ? 1.0 : -1.0;
    return s * 0.5 * n * (n + 1);
}

}  // namespace

int32_t highest_degree() {
    int32_t n = 0;
    for (int32_t l = 1; l <= cnuct3.nterms; ++l) n = std::max(n, cnuct3.ideg(l));
    return n;
}

void matcnf(int32_t, const int32_t*, int32_t ip, int32_t iq, int32_t l, dcomplex term, dcomplex basis) {
    // Only the term follows the time convention: the basis is the one the coefficients are read with
    // (fourier_pressure, and the coupled formulation's projection onto the nodes), whatever the convention.
    if (plus_iwt()) term = std::conj(term);
    const int32_t q = zebct3.fourier_q;
    const int64_t f = int64_t{2 * q + 1} * ip + iq + q;
    target(null_row(l), f + 1) += term * basis;
}

void matcnq(int32_t n, const int32_t* nodes, int32_t l, dcomplex* vals, const int32_t* mask) {
    if (plus_iwt())
        for (int32_t j = 0; j < n; ++j) vals[j] = std::conj(vals[j]);
    const int64_t r = null_row(l);
    for (int32_t j = 0; j < n; ++j)
        if (mask[j] == 1) target(r, nodes[j]) += vals[j];
}

void savbcn(int32_t n, int32_t l, const ElementLoads& vals, const int32_t* mask) {
    const int64_t row = zebct3.coupled_rows + null_row(l);
    for (int32_t lc = 1; lc <= zebct3.load_cases; ++lc) {
        const int32_t kind = zebct3.load_kind(lc);
        if (kind != 1 && kind != 2) continue;
        for (int32_t j = 1; j <= n; ++j)
            if (mask[j - 1] == 1) matri9.b((lc - 1) * int64_t{matri9.ld} + row) += vals(j, lc);
    }
}

void cnw3d(int32_t nnod, const int32_t* nodes, const int32_t (*imgnod)[kMaxElementNodes], const ElementLoads& disp,
           const ElementLoads* imgdisp, const int32_t* mask, int32_t ng3, int32_t ng4) {
    const double k = zebct2.k, pi = zebct1.pi;
    const bool conj = plus_iwt();
    const bool prevor = zebct3.generation == kPreVor;
    const bool fourier = zebct3.pressure_form == kFourier;
    // The Fourier basis of the null field alone is seen from the coordinate origin, as the results
    // rebuild the pressure from it; the coupled formulation analyses it about the current origin.
    const float* o = cnuct2.orig.column(cnuct3.current_origin);
    const double ox = zebct3.formulation == kNullField ? o[0] : 0.0, oy = zebct3.formulation == kNullField ? o[1] : 0.0,
                 oz = zebct3.formulation == kNullField ? o[2] : 0.0;
    ElementLoads br{};
    PointTables t(highest_degree());
    double phi = 0.0, phi_f = 0.0;
    for (int32_t j = 1; j <= ng4; ++j) {
        for (int32_t i = 1; i <= ng3; ++i) {
            const double* xg = gauss4.point(i, j);
            const double* nrm = gauss5.normal(i, j);
            const double x = xg[0], y = xg[1], z = xg[2];
            const double n1 = nrm[0], n2 = nrm[1], n3 = nrm[2], jac = gauss5.aj(i, j);
            const double wj = gauss4.wj(i, j);
            const double* sf = gauss3.shapes(i, j);
            const double rho2 = x * x + y * y, r = std::sqrt(rho2 + z * z);
            azimuth(x, y, pi, phi);
            const double cth = z / r;
            const double theta = std::atan2(std::sqrt(rho2), z);
            const bool on_axis = rho2 == 0.0;
            // Angles of the Fourier basis.
            double theta_f = theta;
            if (fourier) {
                const double xa = x + ox, ya = y + oy, za = z + oz;
                const double rhoa2 = xa * xa + ya * ya;
                azimuth(xa, ya, pi, phi_f);
                theta_f = std::atan2(std::sqrt(rhoa2), za);
            }
            const double a = x * n1 + y * n2;
            const double c1 = k * (a + z * n3) / (r * jac);
            const double c2 = on_axis ? 0.0 : (a * z / rho2 - n3) / (r * jac);
            const double c3 = on_axis ? 0.0 : (x * n2 - y * n1) / (jac * rho2);
            bessph(t.nmax + 1, k * r, t.aj, t.ay);
            dleg(t.nmax + 1, theta, t.plm.data());
            for (int32_t l = 1; l <= cnuct3.nterms; ++l) {
                const int32_t n = cnuct3.ideg(l), m = cnuct3.iord(l);
                const dcomplex hn = t.h(n);
                const double pnm = t.p(n, m);
                const dcomplex e(std::cos(m * phi), std::sin(m * phi));
                dcomplex d;
                if (!on_axis) {
                    // sin(theta) times the theta-derivative of the tabulated P_n^m (its negative orders
                    // carry no factorial ratio, so the recurrence takes |m|).
                    const int32_t am = std::abs(m);
                    const double s = (n - am + 1) * t.p(n + 1, m) - (n + 1) * cth * pnm;
                    const dcomplex g1 = c2 * hn, g2 = c1 * t.dh(n, k * r), g3 = dcomplex(0.0, c3) * hn;
                    d = (g1 * s + g2 * pnm + static_cast<double>(m) * g3 * pnm) * e;
                } else if (m == 0) {
                    // On the axis the function varies along the axis only.
                    d = c1 * t.dh(n, k * r) * pnm;
                } else if (m == 1 || m == -1) {
                    // Near the axis P_n^(+-1) e^(+-i phi) = -+ P_n'(cos theta) (x +- i y) / r: the gradient
                    // across the axis is h_n (-+ P_n') (1, +-i) / r.
                    const double sigma = m == 1 ? -1.0 : 1.0;
                    d = sigma * legendre_slope_at_pole(n, cth) * hn / r * dcomplex(n1, m * n2) / jac;
                }  // |m| >= 2: the function and its gradient vanish on the axis.
                const dcomplex tt = d * wj;
                dcomplex v = hn * pnm * e * wj;
                if (conj) v = std::conj(v);
                if (prevor) {
                    for (int32_t kk = 1; kk <= nnod; ++kk) matri0(kk, l) += v * sf[kk - 1];
                } else if (radiation_present()) {
                    for (int32_t lc = 1; lc <= zebct3.load_cases; ++lc) {
                        const int32_t kind = zebct3.load_kind(lc);
                        if (kind != 1 && kind != 2) continue;
                        for (int32_t kk = 1; kk <= nnod; ++kk)
                            if (mask[kk - 1] == 1) br(kk, lc) = v * sf[kk - 1] * disp(kk, lc);
                    }
                    savbcn(nnod, l, br, mask);
                }
                if (fourier) {
                    for (int32_t p = 0; p <= zebct3.fourier_p; ++p) {
                        const dcomplex tp = tt * std::cos(p * theta_f);
                        for (int32_t q = -zebct3.fourier_q; q <= zebct3.fourier_q; ++q)
                            matcnf(nnod, nodes, p, q, l, tp, dcomplex(std::cos(q * phi_f), -std::sin(q * phi_f)));
                    }
                } else if (zebct3.pressure_form == kQuadratic) {
                    dcomplex tmp[kMaxElementNodes]{};
                    for (int32_t kk = 1; kk <= nnod; ++kk)
                        if (mask[kk - 1] == 1) tmp[kk - 1] = tt * sf[kk - 1];
                    matcnq(nnod, nodes, l, tmp, mask);
                    if (sympb2.ng != 0) {
                        // The same term at the mirror images of the grid point.
                        const NullImagePoint pt{i, j, r, rho2, jac, k, n, m, l, t.aj, t.ay};
                        const NullImageState own{{x, y, z}, {n1, n2, n3}, cth, pnm, t.p(n + 1, m), e.real(), e.imag()};
                        null_field_images(pt, own, {nnod, nodes, imgnod, &disp, imgdisp, mask});
                    }
                }
            }
        }
    }
}

namespace {

// The common body of cnwaxi and cnwobl: meridian element of nodes NODES with the table WORK of p3n2d
// (radii and axial coordinates relative to the current origin); OBLIQUE takes the orders of the term list.
void meridian_terms(const int32_t* nodes, const ElementLoads& disp, const MeridianWork& work, const int32_t* mask,
                    bool oblique) {
    const int32_t ng = gauss1.ng3;
    const double k = zebct2.k;
    const bool conj = plus_iwt();
    const bool prevor = zebct3.generation == kPreVor;
    const bool fourier = zebct3.pressure_form == kFourier;
    const double oz = zebct3.formulation == kNullField ? cnuct2.orig(3, cnuct3.current_origin) : 0.0;
    const AxiTables axi = AxiTables::current();
    std::fill_n(matri0.data(), kMaxElementNodes * kMaxSelected, dcomplex{});
    ElementLoads br{};
    PointTables t(highest_degree());
    for (int32_t g = 1; g <= ng; ++g) {
        const double rho = work(g, 6), z = axi.pz(g), jac = work(g, 7);
        // A point on the axis adds nothing: every term carries the radius as a factor.
        if (rho == 0.0) continue;
        const double tr = work(g, 4), tz = work(g, 5), wg = axi.w(g, ng);
        const double rr = std::sqrt(rho * rho + z * z);
        const double cth = z / rr, sth = rho / rr;
        const double theta = oblique ? std::acos(cth) : std::atan2(rho, z);
        bessph(t.nmax + 1, k * rr, t.aj, t.ay);
        dlep(t.pl.data(), cth, t.nmax + 1);
        if (oblique) dleg(t.nmax + 1, theta, t.plm.data());
        const double c1 = k * (cth * tr - sth * tz);
        const double c4 = (-tr - cth * tz / sth) / rr;
        const double theta_f = std::atan2(rho, z + oz);
        for (int32_t l = 1; l <= cnuct3.nterms; ++l) {
            const int32_t n = cnuct3.ideg(l), m = oblique ? cnuct3.iord(l) : 0;
            const dcomplex hn = t.h(n);
            double pv, s;
            if (m == 0) {
                pv = t.pl[static_cast<std::size_t>(n)];
                s = (n + 1) * (t.pl[static_cast<std::size_t>(n + 1)] - cth * pv);
            } else {
                pv = t.p(n, m);
                s = (n - std::abs(m) + 1) * t.p(n + 1, m) - (n + 1) * cth * pv;
            }
            const dcomplex tt = wg * (c1 * t.dh(n, k * rr) * pv + c4 * s * hn);
            dcomplex v = wg * hn * pv;
            if (conj) v = std::conj(v);
            if (prevor) {
                for (int32_t kk = 1; kk <= 3; ++kk) matri0(kk, l) += v * work(g, kk);
            } else if (radiation_present()) {
                for (int32_t lc = 1; lc <= zebct3.load_cases; ++lc) {
                    const int32_t kind = zebct3.load_kind(lc);
                    if (kind != 1 && kind != 2) continue;
                    for (int32_t kk = 1; kk <= 3; ++kk)
                        if (mask[kk - 1] == 1) br(kk, lc) = v * work(g, kk) * disp(kk, lc);
                }
                savbcn(3, l, br, mask);
            }
            if (fourier) {
                const dcomplex tf = tt * rho * jac;
                for (int32_t p = 0; p <= zebct3.fourier_p; ++p) matcnf(3, nodes, p, 0, l, tf, std::cos(p * theta_f));
            } else if (zebct3.pressure_form == kQuadratic) {
                dcomplex tmp[3]{};
                for (int32_t kk = 1; kk <= 3; ++kk)
                    if (mask[kk - 1] == 1) tmp[kk - 1] = tt * work(g, kk);
                matcnq(3, nodes, l, tmp, mask);
            }
        }
    }
}

}  // namespace

void cnwaxi(const int32_t* nodes, const ElementLoads& disp, const MeridianWork& work, const int32_t* mask) {
    meridian_terms(nodes, disp, work, mask, false);
}

void cnwobl(const int32_t* nodes, const ElementLoads& disp, const MeridianWork& work, const int32_t* mask) {
    meridian_terms(nodes, disp, work, mask, true);
}

double incident_row_scale() {
    const bool normalised =
        zebct3.formulation != kHelmholtz && zebct3.pressure_form == kQuadratic && cnuct2.cnorm != 1.0;
    return normalised ? 1.0 / cnuct2.cnorm : 1.0;
}

void norcnq() {
    nwpage(2);
    vormsg("NORCNQ  ", lunit.listing, 1);
    const double c = cnuct2.cnorm;
    const int64_t ld = matri9.ld;
    if (zebct3.formulation == kCoupling) {
        const int64_t rows = int64_t{cnuct3.norigins} * zebct3.nf_rows, row0 = zebct3.coupled_rows;
        for (int64_t r = 1; r <= rows; ++r) {
            // A pre-generation run solves no load case: it has no "B", and its null-field records are
            // divided as they are written.
            if (matri9.b.allocated())
                for (int32_t l = 1; l <= zebct3.load_cases; ++l) matri9.b((l - 1) * ld + row0 + r) /= c;
            for (int64_t j = 1; j <= zebct3.n; ++j) matri7.ptr[(r - 1) + (j - 1) * rows] /= c;
        }
        return;
    }
    const int64_t rows = zebct3.rows, cols = zebct3.unknowns;
    for (int64_t r = 1; r <= rows; ++r) {
        for (int32_t l = 1; l <= zebct3.load_cases; ++l) matri9.b((l - 1) * ld + r) /= c;
        for (int64_t j = 1; j <= cols; ++j) matri1.ptr[(r - 1) + (j - 1) * rows] /= c;
    }
}

}  // namespace zeb
