// Surface results of a load case. The printing stage recomputes the incident pressures of the
// scattering cases, then prints every load case node by node; a decomposed problem prints once, at its
// last case, the solution that the recombination of the cases leaves for the complete mesh.
#include "solver/results/surface_results.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/fortran_format.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "solver/assembly/decomposition_results.h"
#include "solver/assembly/incident_field.h"
#include "solver/assembly/symmetry_decomposition.h"
#include "solver/control/command_support.h"
#include "solver/results/complex_forms.h"
#include "solver/results/results.h"
#include "solver/state/array_triples.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"

namespace zeb {

namespace {

constexpr std::string_view kKey = "EDTZEB  ";
constexpr std::string_view kBannerKey = "EDTPRS  ";
constexpr int32_t kPointSources = 1, kDisplacement = 2, kScattering = 3;  // load kinds
constexpr int32_t kPostVor = 2, kTest = 3;                                // generation modes
constexpr int32_t kCartesian = 1;                                         // result form
// The point-source sums of a run at frequency 0 start from this single-precision value.
constexpr float kStaticSeed = 1.0E-39f;

constexpr std::string_view kRule = "(/,' *',69('-'),'*')";
constexpr std::string_view kNodeCartesian = "(1X,I5,1P,3(1X,E10.3),1X,2(1X,E10.3),1X,E9.3)";
constexpr std::string_view kNodeAngular = "(1X,I5,1P,3(1X,E10.3),3X,E9.3,3X,0P,F6.1)";
constexpr std::string_view kPartsCartesian = "(6X,1P,2(1X,E10.3),2X,E9.3,1X,2(1X,E10.3),1X,E9.3)";
constexpr std::string_view kPartsAngular = "(19X,1P,E9.3,5X,0P,F6.1,3X,1P,E9.3,3X,0P,F6.1)";
constexpr std::string_view kDisplacementLines = "(6X,1P,3(1X,E10.3),/,6X,1P,3(1X,E10.3),3X,E9.3)";
constexpr std::string_view kTestCartesian = "(6X,3(4X,F7.1),1X,1P,2(1X,E10.3),1X,E9.3)";
constexpr std::string_view kTestAngular = "(21X,F7.1,2X,F6.1,' dg',3X,1P,E9.3,3X,0P,F6.1)";

// The value of largest magnitude offered so far and its node; the first node offered starts it.
struct Extreme {
    double value = 0.0;
    int32_t node = 0;
    // A later node replaces the record when its magnitude is strictly larger, or equal when ON_TIES.
    void offer(double v, int32_t k, bool on_ties = false) {
        const double a = std::abs(v), b = std::abs(value);
        if (node == 0 || a > b || (on_ties && a == b)) {
            value = v;
            node = k;
        }
    }
};

// The comparison of a point-source load case with the field of its sources.
struct SourceTest {
    Extreme largest;  // |Pa|, first pass
    Extreme re, im;   // Re Pa and Im Pa of largest magnitude, first pass (Cartesian form)
    Extreme e_re, e_im, e_mod, e_phase;
    double s1 = 0.0, s2 = 0.0;  // sums of |P - Pa|^2 and |Pa|^2
    std::vector<dcomplex> pa;   // Pa of the second pass (sums from 0), node k at [k-1]
};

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

// The source list of load case L, then the extremes of the analytic field over the nodes.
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
    const double seed = zebct2.f == 0.0f ? double{kStaticSeed} : 0.0;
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

// The second pass at node K: P against Pa in percent of the first pass's extremes.
void compare_with_sources(SourceTest& t, int32_t k, dcomplex p, bool cartesian) {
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
        t.e_re.offer(e_re, k);
        t.e_im.offer(e_im, k);
    } else {
        const double d_phase = phase(p) - phase(pa);
        if (listed) {
            nwpage(1);
            fmt::write(lunit.listing, kTestAngular, e_mod, degrees(d_phase), mod_pa, degrees(phase(pa)));
        }
        t.e_phase.offer(d_phase, k, true);
    }
    t.e_mod.offer(e_mod, k);
}

void test_summary(const SourceTest& t, bool cartesian) {
    if (cartesian) {
        nwpage(7);
        lvlctr.set_real(4, static_cast<float>(t.e_re.value));
        lvlctr.set_int(5, t.e_re.node);
        lvlctr.set_real(6, static_cast<float>(t.e_im.value));
        lvlctr.set_int(7, t.e_im.node);
        vormsg(kKey, lunit.listing, 12);
        lvlctr.set_real(4, static_cast<float>(t.re.value));
        lvlctr.set_int(5, t.re.node);
        lvlctr.set_real(6, static_cast<float>(t.im.value));
        lvlctr.set_int(7, t.im.node);
        vormsg(kKey, lunit.listing, 13);
    } else {
        nwpage(6);
        lvlctr.set_real(4, static_cast<float>(degrees(t.e_phase.value)));
        lvlctr.set_int(5, t.e_phase.node);
        vormsg(kKey, lunit.listing, 14);
    }
    lvlctr.set_int(4, t.e_mod.node);
    lvlctr.set_real(5, static_cast<float>(t.e_mod.value));
    lvlctr.set_real(6, static_cast<float>(t.largest.value));
    lvlctr.set_int(7, t.largest.node);
    vormsg(kKey, lunit.listing, 15);
    lvlctr.set_real(4, static_cast<float>(std::sqrt(t.s1 / t.s2) * 100.0));
    vormsg(kKey, lunit.listing, 16);
}

// The column headings of a load case of KIND.
void table_heading(int32_t kind, bool cartesian) {
    int32_t lines = 0, message = 0;
    if (kind == kPointSources && ctrimp.print_level > 1) {
        lines = 3;
        message = cartesian ? 4 : 5;
    } else if (kind == kDisplacement) {
        lines = 2;
        message = cartesian ? 6 : 7;
    } else if (kind == kScattering && zebct3.generation == kPostVor) {
        lines = 7;
        message = cartesian ? 8 : 10;
    } else if (kind == kScattering) {
        lines = 4;
        message = cartesian ? 9 : 11;
    }
    if (message == 0) return;
    nwpage(lines);
    vormsg(kKey, lunit.listing, message);  // messages: EDTZEB 4 5 6 7 8 9 10 11
}

void node_line(int32_t k, dcomplex p, bool cartesian) {
    const float x = xyzpt1.xyz(1, k), y = xyzpt1.xyz(2, k), z = xyzpt1.xyz(3, k);
    nwpage(1);
    if (cartesian)
        fmt::write(lunit.listing, kNodeCartesian, k, x, y, z, p.real(), p.imag(), modulus(p));
    else
        fmt::write(lunit.listing, kNodeAngular, k, x, y, z, modulus(p), degrees(phase(p)));
}

// One line of two parts of a scattered pressure: the incident (or radiated) part A and the
// diffracted part D.
void parts_line(dcomplex a, dcomplex d, bool cartesian) {
    nwpage(1);
    if (cartesian)
        fmt::write(lunit.listing, kPartsCartesian, a.real(), a.imag(), modulus(a), d.real(), d.imag(), modulus(d));
    else
        fmt::write(lunit.listing, kPartsAngular, modulus(a), degrees(phase(a)), modulus(d), degrees(phase(d)));
}

// The displacement of node K for load case L; uy is 0 on an axisymmetric body.
void displacement_lines(int32_t l, int32_t k) {
    const dcomplex ux = depla1.data(l)(k);
    const dcomplex uy = zebct3.geometry == kGeometry3D ? depla2.data(l)(k) : dcomplex{};
    const dcomplex uz = depla3.data(l)(k);
    const double mod_u = std::sqrt(std::norm(ux) + std::norm(uy) + std::norm(uz));
    nwpage(1);
    fmt::write(lunit.listing, kDisplacementLines, ux.real(), uy.real(), uz.real(), ux.imag(), uy.imag(), uz.imag(),
               mod_u);
}

// Whether the incident pressures are recomputed before printing.
bool incident_pressures_needed() {
    if (sympb2.decomposed == 1) return true;
    const int32_t kinds = zebct3.load_kinds;
    return kinds == 2 || kinds == 3 || (kinds == 1 && (zebct3.generation == kPostVor || zebct3.generation == kTest));
}

}  // namespace

void edtzeb() {
    const bool cartesian = zebct3.result_form == kCartesian;
    const bool post = zebct3.generation == kPostVor || zebct3.generation == kTest;
    const int64_t ld = matri9.ld, rows = zebct3.rows;
    int32_t c = 0;  // the scattering cases printed, each with its column of "PRSINC"
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        const int32_t kind = zebct3.load_kind(l);
        // A scattering case without an incident wave has no column and prints nothing.
        if (kind == kScattering && ondpl2(l) == 0) continue;
        nwpage(3);
        lvlctr.set_int(4, l);
        vormsg(kKey, lunit.listing, 1);
        SourceTest test;
        if (kind == kPointSources) test = first_pass(l);
        table_heading(kind, cartesian);
        for (int32_t k = 1; k <= zebct3.n; ++k) {
            const dcomplex b = matri9.b((l - 1) * ld + k);
            const dcomplex bvor = post ? matr10((l - 1) * ld + k) : dcomplex{};
            const dcomplex p = post ? b + bvor : b;
            if (kind != kPointSources || ctrimp.print_level > 1) node_line(k, p, cartesian);
            if (kind == kScattering) {
                if (k == 1) ++c;
                const dcomplex pi = matr11((c - 1) * rows + k);
                parts_line(pi, p - pi, cartesian);
                if (zebct3.generation == kPostVor) {
                    parts_line(b, bvor - pi, cartesian);
                    displacement_lines(l, k);
                }
            }
            if (kind == kPointSources) compare_with_sources(test, k, p, cartesian);
        }
        if (kind == kPointSources) test_summary(test, cartesian);
    }
    // No later stage reads the incident pressures without a self-scattering pair or a field diagram.
    if (c > 0 && zebct3.self_pairs == 0 && dirc7.nfar == 0 && dirc7.nnear == 0) release_array("PRSINC", matr11);
}

void edtprs() {
    trace_stage("edtprs");
    const float start = second();
    timer.start = start;
    nwpage(4);
    fmt::write(lunit.listing, kRule);
    timep(timer1.time);
    listing_blank_line();
    lvlctr.set_text(4, timer1.time.view());
    vormsg(kBannerKey, lunit.term_out, 1);
    vormsg(kBannerKey, lunit.listing, 1);
    if (zebct3.load_cases != 0) {
        if (incident_pressures_needed()) {
            int32_t ncol = 0;
            if (zebct3.geometry == kGeometryOblique)
                pibst2(ncol);
            else
                pibst1(ncol);
        }
        if (zebct3.geometry == kGeometryOblique) {
            if (zebct3.harmonic == 0) stodsk();
            stoc1();
        }
        if (zebct3.formulation == kNullField)
            edtcn();
        else
            edtzeb();
    }
    timer.prep += second() - start;
}

void edtps() {
    trace_stage("edtps");
    const float start = second();
    timer.start = start;
    stage_banner("EDTPS   ");
    pelm();
    // The printing of the last case counts its own time.
    timer.prep += second() - start;
    if (sympb2.current_case == sympb2.cases) {
        inielm();
        edtprs();
    }
}

}  // namespace zeb
