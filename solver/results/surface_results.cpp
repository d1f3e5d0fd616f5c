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
#include "solver/results/surface_tables.h"
#include "solver/state/array_triples.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"

namespace zeb {

namespace {

constexpr std::string_view kKey = "EDTZEB  ";
constexpr std::string_view kBannerKey = "EDTPRS  ";
constexpr int32_t kCartesian = 1;  // result form

constexpr std::string_view kRule = "(/,' *',69('-'),'*')";
constexpr std::string_view kDisplacementLines = "(6X,1P,3(1X,E10.3),/,6X,1P,3(1X,E10.3),3X,E9.3)";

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
    return kinds == 2 || kinds == 3 ||
           (kinds == 1 && (zebct3.generation == kPostVor || zebct3.generation == kPostVorTest));
}

// The point-source comparison as this stage lists it.
constexpr SourceTestForm kSourceTest{
    .key = kKey,
    .parts_errors = 12,
    .parts_extremes = 13,
    .phase_error = 14,
    .modulus_error = 15,
    .global_error = 16,
    .cartesian_lines = 7,
    .angular_lines = 6,
    .seeded = true,
    .later_ties = false,
};

// The column headings of a load case of KIND.
void table_heading(int32_t kind, bool cartesian) {
    const TableHeading scattering = zebct3.generation == kPostVor ? TableHeading{7, 8, 10} : TableHeading{4, 9, 11};
    zeb::table_heading(kKey, kind, cartesian, {3, 4, 5}, {2, 6, 7}, scattering);
}

}  // namespace

void edtzeb() {
    const bool cartesian = zebct3.result_form == kCartesian;
    const bool post = zebct3.generation == kPostVor || zebct3.generation == kPostVorTest;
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
        if (kind == kPointSources) test = first_pass(kSourceTest, l);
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
            if (kind == kPointSources) compare_with_sources(kSourceTest, test, k, p, cartesian);
        }
        if (kind == kPointSources) test_summary(kSourceTest, test, cartesian);
    }
    // No later stage reads the incident pressures without a self-scattering pair or a field diagram.
    if (c > 0 && zebct3.self_pairs == 0 && dirc7.nfar == 0 && dirc7.nnear == 0) release_array("PRSINC", matr11);
}

void edtprs(std::span<const dcomplex> series) {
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
            edtcn(series);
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
