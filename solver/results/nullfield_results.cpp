// Surface results of the null-field formulation: the node tables of every load case as for the other
// formulations, with the pressure rebuilt from its Fourier coefficients when PRESSURE FOURIER was asked
// for (and those coefficients listed at print level 3 and above). A point-source case is compared with
// the field of its sources; a later node of equal magnitude takes every extreme of that comparison.
#include "solver/results/nullfield_results.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/fortran_format.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "solver/assembly/incident_field.h"
#include "solver/results/complex_forms.h"
#include "solver/results/results.h"
#include "solver/state/array_triples.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

constexpr std::string_view kKey = "EDTCN   ";
constexpr int32_t kPointSources = 1, kDisplacement = 2, kScattering = 3;  // load kinds
constexpr int32_t kCartesian = 1;                                         // result form
constexpr int32_t kFourier = 1;                                           // pressure representation

constexpr std::string_view kNodeCartesian = "(1X,I5,1P,3(1X,E10.3),1X,2(1X,E10.3),1X,E9.3)";
constexpr std::string_view kNodeAngular = "(1X,I5,1P,3(1X,E10.3),3X,E9.3,3X,0P,F6.1)";
constexpr std::string_view kPartsCartesian = "(6X,1P,2(1X,E10.3),2X,E9.3,1X,2(1X,E10.3),1X,E9.3)";
constexpr std::string_view kPartsAngular = "(19X,1P,E9.3,5X,0P,F6.1,3X,1P,E9.3,3X,0P,F6.1)";
constexpr std::string_view kTestCartesian = "(6X,3(4X,F7.1),1X,1P,2(1X,E10.3),1X,E9.3)";
constexpr std::string_view kTestAngular = "(21X,F7.1,2X,F6.1,' dg',3X,1P,E9.3,3X,0P,F6.1)";
constexpr std::string_view kCoefficient = "(' I =',I5,'  p =',I3,' q =',I3,'  a =',1P,D11.4,1X,1P,D11.4)";

// The value of largest magnitude offered so far and its node; a later node takes it when its magnitude
// is larger, or equal when ON_TIES.
struct Extreme {
    double value = 0.0;
    int32_t node = 0;
    void offer(double v, int32_t k, bool on_ties) {
        const double a = std::abs(v), b = std::abs(value);
        if (node == 0 || a > b || (on_ties && a == b)) {
            value = v;
            node = k;
        }
    }
};

struct SourceTest {
    Extreme largest, re, im;  // first pass: |Pa|, Re Pa and Im Pa of largest magnitude
    Extreme e_re, e_im, e_mod, e_phase;
    double s1 = 0.0, s2 = 0.0;
    std::vector<dcomplex> pa;
};

dcomplex source_field(int32_t l, int32_t k) {
    const double x = xyzpt1.xyz(1, k), y = xyzpt1.xyz(2, k), z = xyzpt1.xyz(3, k);
    double re = 0.0, im = 0.0;
    for (int32_t s = 1; s <= sourc2(l); ++s) {
        const double dx = x - sourc1.xs(s, l), dy = y - sourc1.ys(s, l), dz = z - sourc1.zs(s, l);
        const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double q = sourc1.qs(s, l);
        re += q * std::cos(zebct2.k * r) / r;
        im += q * std::sin(zebct2.k * r) / r;
    }
    return {re, im};
}

// The source list and the first pass (sums from 0, at any frequency).
SourceTest first_pass(int32_t l) {
    nwpage(1);
    vormsg(kKey, lunit.listing, 2);
    for (int32_t s = 1; s <= sourc2(l); ++s) {
        nwpage(1);
        lvlctr.set_int(4, s);
        lvlctr.set_real(5, sourc1.xs(s, l));
        lvlctr.set_real(6, sourc1.ys(s, l));
        lvlctr.set_real(7, sourc1.zs(s, l));
        lvlctr.set_real(8, sourc1.qs(s, l));
        vormsg(kKey, lunit.listing, 3);
    }
    SourceTest t;
    t.pa.resize(static_cast<std::size_t>(zebct3.n));
    for (int32_t k = 1; k <= zebct3.n; ++k) {
        const dcomplex pa = source_field(l, k);
        t.pa[static_cast<std::size_t>(k - 1)] = pa;
        t.largest.offer(modulus(pa), k, false);
        t.re.offer(pa.real(), k, false);
        t.im.offer(pa.imag(), k, false);
    }
    return t;
}

void compare_with_sources(SourceTest& t, int32_t k, dcomplex p, bool cartesian) {
    dcomplex pa = t.pa[static_cast<std::size_t>(k - 1)];
    if (zebct2.time_sign == 1.0f) pa = std::conj(pa);
    const double d_re = p.real() - pa.real(), d_im = p.imag() - pa.imag();
    t.s1 += d_re * d_re + d_im * d_im;
    const double mod_pa = modulus(pa);
    t.s2 += mod_pa * mod_pa;
    const double e_mod = (modulus(p) - mod_pa) / t.largest.value * 100.0;
    const bool listed = ctrimp.print_level > 1;
    if (cartesian) {
        const double e_re = d_re / t.re.value * 100.0, e_im = d_im / t.im.value * 100.0;
        if (listed) {
            nwpage(1);
            fmt::write(lunit.listing, kTestCartesian, e_re, e_im, e_mod, pa.real(), pa.imag(), mod_pa);
        }
        t.e_re.offer(e_re, k, true);
        t.e_im.offer(e_im, k, true);
    } else {
        const double d_phase = phase(p) - phase(pa);
        if (listed) {
            nwpage(1);
            fmt::write(lunit.listing, kTestAngular, e_mod, degrees(d_phase), mod_pa, degrees(phase(pa)));
        }
        t.e_phase.offer(d_phase, k, true);
    }
    t.e_mod.offer(e_mod, k, true);
}

void test_summary(const SourceTest& t, bool cartesian) {
    if (cartesian) {
        nwpage(9);
        lvlctr.set_real(4, static_cast<float>(t.e_re.value));
        lvlctr.set_int(5, t.e_re.node);
        lvlctr.set_real(6, static_cast<float>(t.e_im.value));
        lvlctr.set_int(7, t.e_im.node);
        vormsg(kKey, lunit.listing, 10);
        lvlctr.set_real(4, static_cast<float>(t.re.value));
        lvlctr.set_int(5, t.re.node);
        lvlctr.set_real(6, static_cast<float>(t.im.value));
        lvlctr.set_int(7, t.im.node);
        vormsg(kKey, lunit.listing, 11);
    } else {
        nwpage(7);
        lvlctr.set_real(4, static_cast<float>(degrees(t.e_phase.value)));
        lvlctr.set_int(5, t.e_phase.node);
        vormsg(kKey, lunit.listing, 12);
    }
    lvlctr.set_int(4, t.e_mod.node);
    lvlctr.set_real(5, static_cast<float>(t.e_mod.value));
    lvlctr.set_real(6, static_cast<float>(t.largest.value));
    lvlctr.set_int(7, t.largest.node);
    vormsg(kKey, lunit.listing, 13);
    lvlctr.set_real(4, static_cast<float>(std::sqrt(t.s1 / t.s2) * 100.0));
    vormsg(kKey, lunit.listing, 14);
}

void table_heading(int32_t kind, bool cartesian) {
    int32_t lines = 0, message = 0;
    if (kind == kPointSources && ctrimp.print_level > 1) {
        lines = 3;
        message = cartesian ? 15 : 5;
    } else if (kind == kDisplacement) {
        lines = 2;
        message = cartesian ? 6 : 7;
    } else if (kind == kScattering) {
        lines = 4;
        message = cartesian ? 8 : 9;
    }
    if (message == 0) return;
    nwpage(lines);
    vormsg(kKey, lunit.listing, message);  // messages: EDTCN 5 6 7 8 9 15
}

// The coefficient list of load case column B (a(p, q) at (2Q+1) p + q + Q + 1).
void coefficient_list(const dcomplex* b) {
    nwpage(2);
    vormsg(kKey, lunit.listing, 4);
    const int32_t pmax = zebct3.fourier_p, qmax = zebct3.fourier_q;
    for (int32_t p = 0; p <= pmax; ++p) {
        for (int32_t q = -qmax; q <= qmax; ++q) {
            const int32_t i = (2 * qmax + 1) * p + q + qmax + 1;
            nwpage(1);
            fmt::write(lunit.listing, kCoefficient, i, p, q, b[i - 1].real(), b[i - 1].imag());
        }
    }
}

void node_line(int32_t k, dcomplex p, bool cartesian) {
    const float x = xyzpt1.xyz(1, k), y = xyzpt1.xyz(2, k), z = xyzpt1.xyz(3, k);
    nwpage(1);
    if (cartesian)
        fmt::write(lunit.listing, kNodeCartesian, k, x, y, z, p.real(), p.imag(), modulus(p));
    else
        fmt::write(lunit.listing, kNodeAngular, k, x, y, z, modulus(p), degrees(phase(p)));
}

void parts_line(dcomplex a, dcomplex d, bool cartesian) {
    nwpage(1);
    if (cartesian)
        fmt::write(lunit.listing, kPartsCartesian, a.real(), a.imag(), modulus(a), d.real(), d.imag(), modulus(d));
    else
        fmt::write(lunit.listing, kPartsAngular, modulus(a), degrees(phase(a)), modulus(d), degrees(phase(d)));
}

}  // namespace

dcomplex fourier_pressure(const dcomplex* a, int32_t pmax, int32_t qmax, double x, double y, double z) {
    const double pi = std::acos(-1.0);
    const double rho = std::sqrt(x * x + y * y);
    const double theta = std::atan2(rho, z);
    double phi = 0.0;
    if (rho != 0.0) {
        phi = std::atan2(y, x);
        if (y < 0.0) phi += 2.0 * pi;
    }
    dcomplex p{};
    for (int32_t ip = 0; ip <= pmax; ++ip)
        for (int32_t q = -qmax; q <= qmax; ++q)
            p += a[(2 * qmax + 1) * ip + q + qmax] * std::cos(ip * theta) * std::polar(1.0, -q * phi);
    return p;
}

void edtcn() {
    const bool cartesian = zebct3.result_form == kCartesian;
    const bool fourier = zebct3.pressure_form == kFourier;
    const int64_t ld = matri9.ld, len = incident_column_length();
    int32_t c = 0;
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        const int32_t kind = zebct3.load_kind(l);
        if (kind == kScattering && ondpl2(l) == 0) continue;
        nwpage(3);
        lvlctr.set_int(4, l);
        vormsg(kKey, lunit.listing, 1);
        SourceTest test;
        if (kind == kPointSources) test = first_pass(l);
        const dcomplex* b = &matri9.b((l - 1) * ld + 1);
        if (fourier && ctrimp.print_level > 2) coefficient_list(b);
        table_heading(kind, cartesian);
        for (int32_t k = 1; k <= zebct3.n; ++k) {
            const dcomplex p = fourier ? fourier_pressure(b, zebct3.fourier_p, zebct3.fourier_q, xyzpt1.xyz(1, k),
                                                          xyzpt1.xyz(2, k), xyzpt1.xyz(3, k))
                                       : b[k - 1];
            if (kind != kPointSources || ctrimp.print_level > 1) node_line(k, p, cartesian);
            if (kind == kScattering) {
                if (k == 1) ++c;
                const dcomplex pi = matr11((c - 1) * len + k);
                parts_line(pi, p - pi, cartesian);
            }
            if (kind == kPointSources) compare_with_sources(test, k, p, cartesian);
        }
        if (kind == kPointSources) test_summary(test, cartesian);
    }
    if (c > 0 && zebct3.self_pairs == 0 && dirc7.nfar == 0 && dirc7.nnear == 0) release_array("PRSINC", matr11);
}

}  // namespace zeb
