// Case sizes, null-field terms and named arrays. The arrays used across the decomposition cases (B,
// BVOR, G, PRSINC) are allocated in the first case and only cleared later; the others are allocated
// anew in every case, their users having released them. In the first case of a decomposed problem the
// mesh is still complete, but the arrays of the case are sized on its generating part.
#include "solver/control/case_sizes.h"

#include <algorithm>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "solver/state/array_triples.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"

namespace zeb {

namespace {

constexpr std::string_view kKey = "INIDAT";

// Refusals of the null-field terms.
constexpr int32_t kDegreeBelowHarmonic = 2, kTooFewTermsForFourier = 4, kTooFewRowsForNodes = 5, kTooManyTerms = 21,
                  kTermOutOfRange = 23, kTooFewRowsOfAnOrder = 24, kFirstHarmonicInFourier = 25;
// The element terms hold spherical Bessel and Legendre values up to degree 81: a term's degree is at most 80.
constexpr int32_t kMaxTermDegree = 80;

// Null field with the pressure as a Fourier series: the rows of azimuthal order q (the wave functions in
// e^(i q phi)) are the ones that fix the P + 1 unknowns a(p, q) of that order, so every order of the series
// needs at least P + 1 of them, counted over all origins: the terms of order q on a three-dimensional body,
// every term for q = 0 and none for the others on an axisymmetric one (its series has q = 0 only). A
// system short of rows in one order is under-determined however many rows the others have: its least
// squares would return pressures of any size. Refused here, before any work.
void check_rows_of_each_order(int32_t k) {
    if (zebct3.formulation != kNullField || zebct3.pressure_form != kFourier) return;
    const int32_t qmax = zebct3.fourier_q, unknowns = zebct3.fourier_p + 1;
    for (int32_t q = -qmax; q <= qmax; ++q) {
        int32_t terms = 0;
        if (zebct3.geometry != kGeometry3D) {
            terms = q == 0 ? k : 0;
        } else {
            for (int32_t e = 1; e <= k; ++e)
                if (cnuct3.iord(e) == q) ++terms;
        }
        const int64_t rows = int64_t{terms} * cnuct3.norigins;
        if (rows >= unknowns) continue;
        lvlctr.set_int(4, q);
        lvlctr.set_int(5, static_cast<int32_t>(rows));
        lvlctr.set_int(6, unknowns);
        fatal_message(kKey, kTooFewRowsOfAnOrder, kRefusedExit, FatalUnits::listing_terminal, 2);
    }
}

// Null field with nodal pressures: the rows of every origin act on the same n nodal unknowns, so the system
// is judged on all its rows, NORIG x K. Fewer rows than nodes leave nodal patterns that no row sees, whose
// least squares would return pressures of any size. On a three-dimensional body the rows of degree NMAX and
// below about a few points see the fine nodal patterns of the surface so faintly that the smallest singular
// values of the system take up the discretisation errors of its rows. Measured on the spheres of 74 and 164
// nodes (pulsating, and rigid in a wave at (60, 30) degrees, ka 1 and 2, MAXDEGRE 8, origins at half the
// radius): rows of 1.5 and 2 times the nodes gave pressures from 30 % to 350 times off, 2.2 times 20 to 55 %,
// 4.4 times 8 to 13 %, 5.4 times 6 to 9.5 %, 6.3 times 4 to 7 %, from 7.4 times on 1 to 2.4 % (the mesh's own
// error 0.2 to 1 %; 74 nodes at 7.7 times 2.7 to 3.6 % at ka 1). A three-dimensional body is therefore
// refused below seven times as many rows as nodes. A meridian's rows are right from one row per node on (17
// nodes, 21 rows: 0.15 %). Refused here, before any work; the solution judges its rows again (solcn).
constexpr int64_t kRowsPerNode3D = 7;

void check_rows_for_nodes(int32_t k) {
    if (zebct3.formulation != kNullField || zebct3.pressure_form != kQuadratic) return;
    const bool body = zebct3.geometry == kGeometry3D;
    const int64_t rows = int64_t{cnuct3.norigins} * k, nodes = zebct3.n;
    const int64_t needed = body ? kRowsPerNode3D * nodes : nodes;
    if (rows >= needed) return;
    lvlctr.set_int(4, static_cast<int32_t>(rows));
    lvlctr.set_int(5, cnuct3.norigins);
    lvlctr.set_int(6, k);
    lvlctr.set_int(7, zebct3.n);
    lvlctr.set_int(8, static_cast<int32_t>(std::min<int64_t>(needed, INT32_MAX)));
    fatal_message(kKey, kTooFewRowsForNodes, kRefusedExit, FatalUnits::listing_terminal, 4);
}

// The pressure of harmonic 1 of an axisymmetric body changes sign across the axis with a non-zero slope
// (like sin(theta) near the poles), which the polar series cos(p theta) of PRESSURE FOURIER, even about
// the poles, follows only as 1/P^2: with P = 16 the rigid sphere's pressure is 8 % off on the axis with
// the null field and 2 % with the coupled formulation. Higher harmonics vanish like sin^m(theta) and are
// followed well (m = 3: 0.2 %). Refused with FOURIER; nodal pressures serve.
void check_first_harmonic_series() {
    if (zebct3.geometry != kGeometryOblique || zebct3.harmonic != 1 || zebct3.pressure_form != kFourier) return;
    lvlctr.set_int(4, zebct3.harmonic);
    fatal_message(kKey, kFirstHarmonicInFourier, kRefusedExit, FatalUnits::listing_terminal, 2);
}

// The null-field terms of the case: K and the degree and order of each. Returns K.
int32_t null_field_terms() {
    Cnuct3& t = cnuct3;
    const int32_t n = zebct3.max_degree;
    const int32_t geometry = zebct3.geometry;
    if (t.nterms <= 0) {
        const int32_t m = geometry == kGeometryOblique ? zebct3.harmonic : 0;
        if (geometry == kGeometryOblique && n < m) {
            lvlctr.set_int(4, m);
            lvlctr.set_int(5, n);
            fatal_message(kKey, kDegreeBelowHarmonic, kRefusedExit);
        }
        const int64_t k = geometry == kGeometry3D    ? int64_t{n + 1} * (n + 1)
                          : geometry == kGeometryAxi ? int64_t{n} + 1
                                                     : int64_t{n} - m + 1;
        // The degree and order tables hold 81 terms.
        if (k > kMaxSelected) {
            lvlctr.set_int(4, n);
            lvlctr.set_int(5, static_cast<int32_t>(std::min<int64_t>(k, INT32_MAX)));
            lvlctr.set_int(6, kMaxSelected);
            fatal_message(kKey, kTooManyTerms, kRefusedExit, FatalUnits::terminal_listing, 3);
        }
        int32_t e = 0;
        if (geometry == kGeometry3D) {
            for (int32_t deg = 0; deg <= n; ++deg)
                for (int32_t ord = -deg; ord <= deg; ++ord) {
                    ++e;
                    t.ideg(e) = deg;
                    t.iord(e) = ord;
                }
        } else {
            for (int32_t deg = m; deg <= n; ++deg) {
                ++e;
                t.ideg(e) = deg;
                t.iord(e) = m;
            }
        }
        t.nterms = static_cast<int32_t>(k);
    } else if (geometry == kGeometryAxi) {
        for (int32_t e = 1; e <= t.nterms; ++e) {
            if (t.iord(e) == 0) continue;
            t.iord(e) = 0;
            nwpage(1);
            lvlctr.set_int(4, e);
            vormsg(kKey, lunit.term_out, 3);
            vormsg(kKey, lunit.listing, 3);
        }
    }
    for (int32_t e = 1; e <= t.nterms; ++e) {
        const int32_t deg = t.ideg(e), ord = t.iord(e);
        if (deg < 0 || deg > kMaxTermDegree || ord > deg || -ord > deg) {
            lvlctr.set_int(4, e);
            lvlctr.set_int(5, deg);
            lvlctr.set_int(6, ord);
            lvlctr.set_int(7, kMaxTermDegree);
            fatal_message(kKey, kTermOutOfRange, kRefusedExit, FatalUnits::terminal_listing, 3);
        }
    }
    const int32_t k = t.nterms;
    if (zebct3.formulation == kNullField && zebct3.pressure_form == kFourier && k < zebct3.fourier_terms)
        fatal_message(kKey, kTooFewTermsForFourier, kRefusedExit, FatalUnits::listing_terminal, 2);
    check_rows_for_nodes(k);
    check_rows_of_each_order(k);
    check_first_harmonic_series();
    return k;
}

// Rows, unknowns and terms of the system of the case.
void system_sizes() {
    Zebct3& c = zebct3;
    const int32_t nn = c.n;
    if (c.formulation == kHelmholtz || c.formulation == kRigidBaffle) {
        c.rows = c.unknowns = nn;
        c.terms = nn * nn;
        c.coupled_terms = c.coupled_rows = 0;
        zebtrn1.td_rows = zebtrn1.td_columns = nn;
        zebtrn1.td_terms = nn * nn;
    } else if (c.formulation == kNullField || c.formulation == kCoupling) {
        c.nf_rows = null_field_terms();
        const int32_t nf_rows = cnuct3.norigins * c.nf_rows;
        if (c.formulation == kNullField) {
            if (c.pressure_form == kFourier) c.unknowns = c.fourier_terms;
            if (c.pressure_form == kQuadratic) c.unknowns = nn;
            c.rows = nf_rows;
            c.coupled_terms = c.coupled_rows = 0;
        } else {
            c.unknowns = nn;
            c.rows = nf_rows + nn;
            c.coupled_terms = nn * nn;
            c.coupled_rows = nn;
        }
        c.terms = c.rows * c.unknowns;
    }
}

// Load cases of kind 3 with plane waves or a user incident pressure.
int32_t incident_cases() {
    int32_t s = 0;
    for (int32_t l = 1; l <= zebct3.load_cases; ++l)
        if (zebct3.load_kind(l) == kScattering && ondpl2(l) != 0) ++s;
    return s;
}

// Allocates, or ends the run with message NUM on UNITS; clears when CLEAR.
template <class T>
void allocate(std::string_view name, Anchor<T>& anchor, int64_t n, int32_t num, bool clear,
              FatalUnits units = FatalUnits::terminal_listing) {
    // messages: INIDAT 6 7 8 9 10 11 12 13 14 15 16
    if (!allocate_array(name, anchor, n)) fatal_message(kKey, num, kRefusedExit, units, 2);
    if (clear) clear_array(anchor);
}

void allocate_arrays(bool first_case, bool decomposed_first, int32_t r) {
    const Zebct3& c = zebct3;
    const bool harmonic = zebtrn1.analysis == 1, time_domain = zebtrn1.analysis == 2;
    const bool memory = c.storage == kMemory;
    const bool post = c.generation == kPostVor || c.generation == kPostVorTest;
    const int64_t o = cnuct3.norigins, k = c.nf_rows, rows = c.rows, l = c.load_cases;
    const int64_t nf_block = o * k + r;
    if (memory && harmonic && (c.formulation != kRigidBaffle || c.generation == kPreVor || c.interpolation == 1))
        allocate("A", matri1, decomposed_first ? nf_block * r : int64_t{c.terms}, 6, true);
    if (memory && time_domain) allocate("H", zebtrn2, zebtrn1.td_terms, 7, true, FatalUnits::listing_terminal);
    if (c.formulation == kCoupling && !post)
        allocate("ZWRK", matri7, std::max<int64_t>(r, c.fourier_terms) * k * o, 8, true);
    if (c.storage == kBlocks || c.storage == kSkyline || (memory && c.interpolation == 2))
        allocate("ACOL8", matri8, 8 * nf_block, 9, false);
    if (harmonic && c.generation != kPreVor && c.interpolation != 1 && first_case) {
        const int64_t ld = solution_column_length();
        allocate("B", matri9.b, l * ld, 10, false);
        matri9.ld = static_cast<int32_t>(ld);
    }
    if (post && c.interpolation != 1 && first_case) allocate("BVOR", matr10, l * rows, 11, false);
    if (time_domain) allocate("R", zebtrn3, zebtrn1.td_rows, 12, true);
    if (time_domain && c.generation != 0 && first_case) allocate("G", zebtrn5, zebtrn1.td_rows, 13, true);
    const int32_t s = incident_cases();
    const bool incident = c.load_kinds == 2 || c.load_kinds == 3 || (c.load_kinds == 1 && post);
    if (harmonic && incident && s > 0 && first_case)
        allocate("PRSINC", matr11, s * (c.formulation == kNullField ? c.n + rows : rows), 14, false);
    if (time_domain) allocate("PINCTR", zebtrn4, zebtrn1.td_rows, 15, true);
    if (time_domain && c.interpolation != 1) allocate("PTR", zebtrn6, int64_t{zebtrn1.steps} * c.n, 16, true);
    // The right-hand sides of every case start from zero.
    clear_array(matri9.b);
    clear_array(matr10);
    clear_array(matr11);
}

// Generating nodes of a decomposed problem: those flagged 1 by the SYMMETRY command.
int32_t generating_nodes() {
    int32_t r = 0;
    for (int32_t i = 1; i <= zebct3.n; ++i)
        if (sympb2.node_flag(i) == 1) ++r;
    return r;
}

}  // namespace

bool series_gives_nodal_pressures() {
    return zebct3.formulation == kNullField && zebct3.pressure_form == kFourier && zebct3.generation == 0;
}

int64_t solution_column_length() {
    const int64_t rows = zebct3.rows;
    return series_gives_nodal_pressures() ? std::max<int64_t>(rows, zebct3.n) : rows;
}

void inidat(CaseArrays arrays) {
    trace_stage("inidat");
    const bool first_case = sympb2.current_case == 1;
    if (first_case) {
        nwpage(1);
        lvlctr.set_int(4, zebct3.n);
        vormsg(kKey, lunit.listing, 1);
    }
    system_sizes();
    if (arrays == CaseArrays::allocate) {
        const bool decomposed_first = sympb2.decomposed == 1 && first_case;
        const int32_t r = decomposed_first ? generating_nodes() : zebct3.unknowns;
        allocate_arrays(first_case, decomposed_first, r);
    }
    if (zebct3.impedance == 1 && first_case) {
        for (int32_t l = 1; l <= zebct3.load_cases && l <= kMaxLoadCases; ++l) zebct1.q(l) = zebct1.vav(l) = 0.0;
        zebct2.area = 0.0;
    }
    if (zebct3.self_pairs > 1 && first_case)
        for (int32_t p = 1; p <= zebct3.self_pairs && p <= kMaxSelfPairs; ++p) zebct1.self(p) = 0.0;
    if (zebct3.formulation == kHelmholtz || zebct3.formulation == kCoupling) std::fill_n(matr13.begin(), zebct3.n, 1.0);
    if (dirc7.nfar > 0 || dirc7.nnear > 0) direction_tables();
}

}  // namespace zeb
