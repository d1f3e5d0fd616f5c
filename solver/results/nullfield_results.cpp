// Surface results of the null-field formulation: the node tables of every load case as for the other
// formulations, with the pressure rebuilt from its Fourier coefficients when PRESSURE FOURIER was asked
// for (and those coefficients listed at print level 3 and above). A point-source case is compared with
// the field of its sources; a later node of equal magnitude takes every extreme of that comparison.
#include "solver/results/nullfield_results.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <string_view>

#include "runtime/blocks.h"
#include "runtime/fortran_format.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "solver/assembly/incident_field.h"
#include "solver/results/complex_forms.h"
#include "solver/results/results.h"
#include "solver/results/surface_tables.h"
#include "solver/state/array_triples.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

constexpr std::string_view kKey = "EDTCN   ";
constexpr int32_t kPointSources = 1, kScattering = 3;  // load kinds
constexpr int32_t kCartesian = 1;                      // result form
constexpr int32_t kFourier = 1;                        // pressure representation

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
        if (kind == kPointSources) test = first_pass(kSourceTest, l);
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
            if (kind == kPointSources) compare_with_sources(kSourceTest, test, k, p, cartesian);
        }
        if (kind == kPointSources) test_summary(kSourceTest, test, cartesian);
    }
    if (c > 0 && zebct3.self_pairs == 0 && dirc7.nfar == 0 && dirc7.nnear == 0) release_array("PRSINC", matr11);
}

}  // namespace zeb
