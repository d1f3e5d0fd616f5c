// The node-table lines and the point-source comparison that the surface results of every formulation
// print alike; see surface_tables.h.
#include "solver/results/surface_tables.h"

#include <cmath>
#include <complex>

#include "runtime/blocks.h"
#include "runtime/fortran_format.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "solver/results/complex_forms.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

// The point-source sums of a run at frequency 0 start from this single-precision value.
constexpr float kStaticSeed = 1.0E-39f;

constexpr std::string_view kNodeCartesian = "(1X,I5,1P,3(1X,E10.3),1X,2(1X,E10.3),1X,E9.3)";
constexpr std::string_view kNodeAngular = "(1X,I5,1P,3(1X,E10.3),3X,E9.3,3X,0P,F6.1)";
constexpr std::string_view kPartsCartesian = "(6X,1P,2(1X,E10.3),2X,E9.3,1X,2(1X,E10.3),1X,E9.3)";
constexpr std::string_view kPartsAngular = "(19X,1P,E9.3,5X,0P,F6.1,3X,1P,E9.3,3X,0P,F6.1)";
constexpr std::string_view kTestCartesian = "(6X,3(4X,F7.1),1X,1P,2(1X,E10.3),1X,E9.3)";
constexpr std::string_view kTestAngular = "(21X,F7.1,2X,F6.1,' dg',3X,1P,E9.3,3X,0P,F6.1)";

// Nodes times sources from which the analytic field of the sources is formed on every thread.
constexpr int64_t kParallelSourceTerms = 2048;

// Pa at node K for load case L: the sum over the sources of q exp(i K r) / r, both parts starting
// from SEED.
dcomplex source_field(int32_t l, int32_t k, double seed) {
    const double x = xyzpt1.xyz(1, k), y = xyzpt1.xyz(2, k), z = xyzpt1.xyz(3, k);
    const double wave_number = zebct2.k;
    double re = seed, im = seed;
    for (int32_t s = 1; s <= sourc2(l); ++s) {
        const double dx = x - sourc1.xs(s, l), dy = y - sourc1.ys(s, l), dz = z - sourc1.zs(s, l);
        const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double q = sourc1.qs(s, l);
        re += q * std::cos(wave_number * r) / r;
        im += q * std::sin(wave_number * r) / r;
    }
    return {re, im};
}

// Pa at every node for load case L from SEED, node k at [k-1]: each node's sum on the thread that owns it.
std::vector<dcomplex> source_fields(int32_t l, double seed) {
    const int32_t n = zebct3.n;
    std::vector<dcomplex> pa(static_cast<std::size_t>(n));
#pragma omp parallel for schedule(static) if (int64_t{n} * sourc2(l) >= kParallelSourceTerms)
    for (int32_t k = 1; k <= n; ++k) pa[static_cast<std::size_t>(k - 1)] = source_field(l, k, seed);
    return pa;
}

}  // namespace

void table_heading(std::string_view key, int32_t kind, bool cartesian, TableHeading point_sources,
                   TableHeading displacement, TableHeading scattering) {
    TableHeading h{0, 0, 0};
    if (kind == kPointSources && ctrimp.print_level > 1)
        h = point_sources;
    else if (kind == kDisplacement)
        h = displacement;
    else if (kind == kScattering)
        h = scattering;
    const int32_t message = cartesian ? h.cartesian : h.angular;
    if (message == 0) return;
    nwpage(h.lines);
    vormsg(key, lunit.listing, message);  // messages: EDTZEB 4 5 6 7 8 9 10 11; EDTCN 5 6 7 8 9 15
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

SourceTest first_pass(const SourceTestForm& form, int32_t l) {
    nwpage(1);
    vormsg(form.key, lunit.listing, 2);  // messages: EDTZEB 2; EDTCN 2
    for (int32_t s = 1; s <= sourc2(l); ++s) {
        nwpage(1);
        lvlctr.set_int(4, s);
        lvlctr.set_real(5, sourc1.xs(s, l));
        lvlctr.set_real(6, sourc1.ys(s, l));
        lvlctr.set_real(7, sourc1.zs(s, l));
        lvlctr.set_real(8, sourc1.qs(s, l));
        vormsg(form.key, lunit.listing, 3);  // messages: EDTZEB 3; EDTCN 3
    }
    const double seed = form.seeded && zebct2.f == 0.0f ? double{kStaticSeed} : 0.0;
    SourceTest t;
    t.pa = source_fields(l, 0.0);
    const std::vector<dcomplex> seeded = seed == 0.0 ? std::vector<dcomplex>{} : source_fields(l, seed);
    const std::vector<dcomplex>& first = seed == 0.0 ? t.pa : seeded;
    for (int32_t k = 1; k <= zebct3.n; ++k) {
        const dcomplex pa = first[static_cast<std::size_t>(k - 1)];
        t.largest.offer(modulus(pa), k);
        t.re.offer(pa.real(), k);
        t.im.offer(pa.imag(), k);
    }
    return t;
}

void compare_with_sources(const SourceTestForm& form, SourceTest& t, int32_t k, dcomplex p, bool cartesian) {
    dcomplex pa = t.pa[static_cast<std::size_t>(k - 1)];
    if (zebct2.time_sign == 1.0f) pa = std::conj(pa);
    const double d_re = p.real() - pa.real(), d_im = p.imag() - pa.imag();
    t.s1 += d_re * d_re + d_im * d_im;
    const double mod_pa = modulus(pa);
    t.s2 += mod_pa * mod_pa;
    // A load case whose analytic field is 0 at every node divides by 0 here: the percentages then
    // print as the formatter shows infinities and undefined values.
    const double e_mod = (modulus(p) - mod_pa) / t.largest.value * 100.0;
    const bool listed = ctrimp.print_level > 1;
    if (cartesian) {
        const double e_re = d_re / t.re.value * 100.0, e_im = d_im / t.im.value * 100.0;
        if (listed) {
            nwpage(1);
            fmt::write(lunit.listing, kTestCartesian, e_re, e_im, e_mod, pa.real(), pa.imag(), mod_pa);
        }
        t.e_re.offer(e_re, k, form.later_ties);
        t.e_im.offer(e_im, k, form.later_ties);
    } else {
        const double d_phase = phase(p) - phase(pa);
        if (listed) {
            nwpage(1);
            fmt::write(lunit.listing, kTestAngular, e_mod, degrees(d_phase), mod_pa, degrees(phase(pa)));
        }
        t.e_phase.offer(d_phase, k, true);
    }
    t.e_mod.offer(e_mod, k, form.later_ties);
}

void test_summary(const SourceTestForm& form, const SourceTest& t, bool cartesian) {
    if (cartesian) {
        nwpage(form.cartesian_lines);
        lvlctr.set_real(4, static_cast<float>(t.e_re.value));
        lvlctr.set_int(5, t.e_re.node);
        lvlctr.set_real(6, static_cast<float>(t.e_im.value));
        lvlctr.set_int(7, t.e_im.node);
        vormsg(form.key, lunit.listing, form.parts_errors);  // messages: EDTZEB 12; EDTCN 10
        lvlctr.set_real(4, static_cast<float>(t.re.value));
        lvlctr.set_int(5, t.re.node);
        lvlctr.set_real(6, static_cast<float>(t.im.value));
        lvlctr.set_int(7, t.im.node);
        vormsg(form.key, lunit.listing, form.parts_extremes);  // messages: EDTZEB 13; EDTCN 11
    } else {
        nwpage(form.angular_lines);
        lvlctr.set_real(4, static_cast<float>(degrees(t.e_phase.value)));
        lvlctr.set_int(5, t.e_phase.node);
        vormsg(form.key, lunit.listing, form.phase_error);  // messages: EDTZEB 14; EDTCN 12
    }
    lvlctr.set_int(4, t.e_mod.node);
    lvlctr.set_real(5, static_cast<float>(t.e_mod.value));
    lvlctr.set_real(6, static_cast<float>(t.largest.value));
    lvlctr.set_int(7, t.largest.node);
    vormsg(form.key, lunit.listing, form.modulus_error);  // messages: EDTZEB 15; EDTCN 13
    lvlctr.set_real(4, static_cast<float>(std::sqrt(t.s1 / t.s2) * 100.0));
    vormsg(form.key, lunit.listing, form.global_error);  // messages: EDTZEB 16; EDTCN 14
}

}  // namespace zeb
