// Surface results of the null-field formulation: the node tables of every load case as for the other
// formulations. When PRESSURE FOURIER was asked for, the solution holds the coefficients of the series: a
// stage of its own (cnnodp, after the solution and before these tables) forms the pressures at the nodes
// from them once, in place of the coefficients, for every stage that reads the surface pressure (these
// tables, the result files, the impedance and the fields), and the coefficients are listed at print level
// 3 and above. A point-source case is compared with the field of its
// sources; a later node of equal magnitude takes every extreme of that comparison.
#include "solver/results/nullfield_results.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/fortran_format.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "solver/assembly/incident_field.h"
#include "solver/control/case_sizes.h"
#include "solver/results/complex_forms.h"
#include "solver/results/results.h"
#include "solver/results/surface_tables.h"
#include "solver/state/array_triples.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"

namespace zeb {

namespace {

constexpr std::string_view kKey = "EDTCN   ";
constexpr std::string_view kReconstructionKey = "CNNODP";
constexpr int32_t kColumnsTooShort = 1;  // the columns of "B" have no room for the nodal pressures
constexpr int32_t kCartesian = 1;        // result form

constexpr std::string_view kCoefficient = "(' I =',I5,'  p =',I3,' q =',I3,'  a =',1P,D11.4,1X,1P,D11.4)";

// The point-source comparison as this stage lists it: the analytic field summed from 0 at any frequency, and
// a later node of equal magnitude taking every extreme.
constexpr SourceTestForm kSourceTest{
    .key = kKey,
    .parts_errors = 10,
    .parts_extremes = 11,
    .phase_error = 12,
    .modulus_error = 13,
    .global_error = 14,
    .cartesian_lines = 9,
    .angular_lines = 7,
    .seeded = false,
    .later_ties = true,
};

// The column headings of a load case of KIND.
void table_heading(int32_t kind, bool cartesian) {
    zeb::table_heading(kKey, kind, cartesian, {3, 15, 5}, {2, 6, 7}, {4, 8, 9});
}

// The coefficient list of one load case, B its coefficients (a(p, q) at (2Q+1) p + q + Q + 1).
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

}  // namespace

std::vector<dcomplex> cnnodp() {
    trace_stage("cnnodp");
    const int64_t ld = matri9.ld, n = zebct3.n, nf = zebct3.fourier_terms;
    const int32_t cases = zebct3.load_cases;
    // The columns were sized by the case preparation's one rule; a column shorter than the nodes (or than the
    // coefficients it holds) would let the nodal pressures run into the next load case or past the array.
    if (ld < n || ld < nf || ld < solution_column_length() || matri9.b.n < cases * ld) {
        lvlctr.set_int(4, static_cast<int32_t>(ld));
        lvlctr.set_int(5, static_cast<int32_t>(n));
        fatal_message(kReconstructionKey, kColumnsTooShort, kRefusedExit, FatalUnits::terminal_listing, 3);
    }
    std::vector<dcomplex> series(static_cast<std::size_t>(cases * nf));
    for (int32_t l = 1; l <= cases; ++l) {
        dcomplex* b = &matri9.b((l - 1) * ld + 1);
        dcomplex* a = &series[static_cast<std::size_t>((l - 1) * nf)];
        std::copy_n(b, nf, a);
        for (int32_t k = 1; k <= n; ++k)
            b[k - 1] = fourier_pressure(a, zebct3.fourier_p, zebct3.fourier_q, xyzpt1.xyz(1, k), xyzpt1.xyz(2, k),
                                        xyzpt1.xyz(3, k));
    }
    return series;
}

void edtcn(std::span<const dcomplex> series) {
    const bool cartesian = zebct3.result_form == kCartesian;
    const bool fourier = zebct3.pressure_form == kFourier && !series.empty();
    const int64_t ld = matri9.ld, len = incident_column_length(), nf = zebct3.fourier_terms;
    int32_t c = 0;
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        const int32_t kind = zebct3.load_kind(l);
        if (kind == kScattering && ondpl2(l) == 0) continue;
        nwpage(3);
        lvlctr.set_int(4, l);
        vormsg(kKey, lunit.listing, 1);
        SourceTest test;
        if (kind == kPointSources) test = first_pass(kSourceTest, l);
        if (fourier && ctrimp.print_level > 2) coefficient_list(&series[static_cast<std::size_t>((l - 1) * nf)]);
        table_heading(kind, cartesian);
        const dcomplex* b = &matri9.b((l - 1) * ld + 1);
        for (int32_t k = 1; k <= zebct3.n; ++k) {
            const dcomplex p = b[k - 1];
            if (kind != kPointSources || ctrimp.print_level > 1) node_line(k, p, cartesian);
            if (kind == kScattering) {
                if (k == 1) ++c;
                const dcomplex pi = matr11((c - 1) * len + k);
                parts_line(pi, p - pi, cartesian);
            }
            if (kind == kPointSources) compare_with_sources(kSourceTest, test, k, p, cartesian);
        }
        if (kind == kPointSources) test_summary(kSourceTest, test, cartesian);
    }
    if (c > 0 && zebct3.self_pairs == 0 && dirc7.nfar == 0 && dirc7.nnear == 0) release_array("PRSINC", matr11);
}

}  // namespace zeb
