// Null-field rows of the incident plane waves: for each term (n, m) the expansion coefficient of the
// waves about each origin, in closed form from the expansion of a plane wave in spherical waves (addition
// theorem): 4 pi i^(n+1)/k A P_n^m(cos Theta) exp(i m Phi) on a three-dimensional body, and on a meridian the
// polar part of the same row for the harmonic that the body is solved for.
// A wave of direction d is exp(i k d.x) = exp(i k d.x_o) exp(i k d.(x - x_o)), so the rows of origin o
// take the phase k d.x_o of each wave. Values are formed for exp(-i w t) and conjugated under "+IWT"; the
// rows are divided by the normalisation of the null-field rows when the matrix rows were.
#include <cmath>
#include <complex>
#include <vector>

#include "solver/assembly/incident_field.h"
#include "solver/assembly/nullfield_terms.h"
#include "solver/kernels/math_functions.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

bool plus_iwt() { return zebct2.time_sign == 1.0f; }

// Unit direction of wave W of load case L.
void wave_direction(int32_t w, int32_t l, double* d) {
    const double th = ondpl1.theta(w, l), ph = ondpl1.phi(w, l);
    d[0] = std::sin(th) * std::cos(ph);
    d[1] = std::sin(th) * std::sin(ph);
    d[2] = std::cos(th);
}

// exp(i k d.x_o) for origin O.
dcomplex origin_phase(const double* d, int32_t o) {
    const float* x = cnuct2.orig.column(o);
    return std::polar(1.0, zebct2.k * (d[0] * x[0] + d[1] * x[1] + d[2] * x[2]));
}

// i^n for n >= 0.
dcomplex i_power(int32_t n) {
    static const dcomplex powers[4] = {{1.0, 0.0}, {0.0, 1.0}, {-1.0, 0.0}, {0.0, -1.0}};
    return powers[n % 4];
}

// Adds V to null-field row R of incident column C.
void add_row(int32_t c, int64_t r, dcomplex v) {
    if (plus_iwt()) v = std::conj(v);
    matr11((c - 1) * incident_column_length() + zebct3.n + r) += v * incident_row_scale();
}

// Calls WAVE(col, w, lc, d) for each wave W of load case LC, d its unit direction, over the scattering
// cases with waves, COL counting those cases (their incident columns). A user-defined wave (negative
// count) adds nothing.
template <class Wave>
void for_each_wave(Wave wave) {
    int32_t col = 0;
    for (int32_t lc = 1; lc <= zebct3.load_cases; ++lc) {
        if (zebct3.load_kind(lc) != kScattering || ondpl2(lc) == 0) continue;
        ++col;
        for (int32_t w = 1; w <= ondpl2(lc); ++w) {
            double d[3];
            wave_direction(w, lc, d);
            wave(col, w, lc, d);
        }
    }
}

// Adds TERM(l) exp(i k d.x_o) to the row of term l of every origin o in incident column COL.
template <class Term>
void add_wave_rows(int32_t col, const double* d, Term term) {
    const int64_t k = zebct3.nf_rows;
    for (int32_t o = 1; o <= cnuct3.norigins; ++o) {
        const dcomplex ph = origin_phase(d, o);
        for (int32_t l = 1; l <= cnuct3.nterms; ++l) add_row(col, (o - 1) * k + l, term(l) * ph);
    }
}

}  // namespace

void cml3d() {
    const double pi = zebct1.pi;
    const int32_t nmax = highest_degree();
    std::vector<double> plm(static_cast<std::size_t>((nmax + 2) * (nmax + 4)));
    for_each_wave([&](int32_t col, int32_t w, int32_t lc, const double* d) {
        const double amp = ondpl1.amp(w, lc), phi = ondpl1.phi(w, lc);
        dleg(nmax, ondpl1.theta(w, lc), plm.data());
        add_wave_rows(col, d, [&](int32_t l) {
            const int32_t n = cnuct3.ideg(l), m = cnuct3.iord(l);
            const double y = plm[static_cast<std::size_t>(ind(n, m) - 1)];
            const dcomplex e(std::cos(m * phi), std::sin(m * phi));
            return 4.0 * pi * i_power(n + 1) / zebct2.k * amp * y * e;
        });
    });
}

void cmaxi() {
    std::vector<double> pl(static_cast<std::size_t>(highest_degree() + 2));
    for_each_wave([&](int32_t col, int32_t w, int32_t lc, const double* d) {
        dlep(pl.data(), d[2], highest_degree());
        add_wave_rows(col, d, [&](int32_t l) {
            const int32_t n = cnuct3.ideg(l);
            const double y = pl[static_cast<std::size_t>(n)];
            return 2.0 * i_power(n + 1) / zebct2.k * double(ondpl1.amp(w, lc)) * y;
        });
    });
}

// Harmonic m of the waves, the coefficient of cos(m phi) that pibst2 gives the node rows (the wave taken in
// the plane phi = 0, whatever its azimuth): by the addition theorem its term of degree n about an origin on
// the axis is eps_m i^n (2n+1) (n-m)!/(n+m)! j_n(kr) P_n^m(cos theta) P_n^m(cos Theta), eps_0 = 1 and
// eps_m = 2, and the meridian row against h_n P_n^m, whose polar integral of P_n^m squared is
// 2 (n+m)!/((2n+1) (n-m)!), is 2 eps_m i^(n+1)/k A P_n^m(cos Theta) exp(i k z_o cos Theta).
void cmqobl() {
    const int32_t nmax = highest_degree();
    std::vector<double> plm(static_cast<std::size_t>((nmax + 2) * (nmax + 4)));
    for_each_wave([&](int32_t col, int32_t w, int32_t lc, const double*) {
        const double theta = ondpl1.theta(w, lc), amp = ondpl1.amp(w, lc);
        const double axial[3] = {0.0, 0.0, std::cos(theta)};
        dleg(nmax, theta, plm.data());
        add_wave_rows(col, axial, [&](int32_t l) {
            const int32_t n = cnuct3.ideg(l), m = cnuct3.iord(l);
            const double eps = m == 0 ? 1.0 : 2.0;
            const double y = plm[static_cast<std::size_t>(ind(n, m) - 1)];
            return 2.0 * eps * i_power(n + 1) / zebct2.k * amp * y;
        });
    });
}

}  // namespace zeb
