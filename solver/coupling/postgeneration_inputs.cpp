// The inputs of a post-generation run (GENERATI POST-VOR, or POST-VOR TEST): the inverse products that the
// coupling program left (MATBX, MATBY, MATBZ, PRESB, PRESM) and the displacements that the structural
// package computed (VECUX, VECUY, VECUZ or VECU, UXMONO, UYMONO, UZMONO, the rigid-baffle MATA), checked
// against the case and opened before the summation reads them; the displacements of point-source cases are
// the gradient of the sources' field. Every file the summation will read is checked for presence here, so
// that a missing one stops the run with its message rather than at its first read. The files are opened
// for reading only, except PRESM and the monostatic displacement files, whose columns the summation
// updates in place in the solver: on staged copies (runtime/units.h), which replace the files only when the
// run succeeds, so that a refused or stopped run leaves them as it found them. The mesh checker runs these
// checks without the summation and opens every one of them for reading only.
#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <system_error>
#include <vector>

#include "exchange/blocks.h"
#include "exchange/exchange_files.h"
#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "runtime/units.h"
#include "solver/control/made_by_check.h"
#include "solver/coupling/coupling.h"
#include "solver/state/array_triples.h"
#include "solver/state/field_blocks.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"

namespace zeb {

namespace {

constexpr std::string_view kKey = "PREEF2  ";
constexpr int32_t kWrongTimeConvention = 1;
constexpr int32_t kPresmMissing = 9, kPresmSuperfluous = 10;
constexpr int32_t kDiagramCount = 12, kNodeCount = 13, kLayout = 14;
constexpr int32_t kPresbSuperfluous = 28, kPresbMissing = 29;
constexpr int32_t kVecuOpened = 30, kVecuMissing = 31;
constexpr int32_t kSourceOnNode = 35, kMataMissing = 36, kNoMemory = 37, kMatrixSize = 38;

using dcomplex = std::complex<double>;
using scomplex = std::complex<float>;

bool required() { return zebct3.generation == kPostVor; }

// One file of the exchange with its messages: opened, missing.
struct Input {
    std::string_view name;
    int32_t opened, missing;
};

// Ends the run with message NUM on the listing and then the terminal.
[[noreturn]] void refuse(int32_t num, int32_t lines = 1) {
    // messages: PREEF2 4 6 8 9 10 12 13 23 25 27 28 29 31 32 33 34 35 36 37 38
    fatal_message(kKey, num, kRefusedExit, FatalUnits::listing_terminal, lines);
}

void note(int32_t num) {
    nwpage(1);
    vormsg(kKey, lunit.listing, num);  // messages: PREEF2 2 3 5 7 11 15 16 17 22 24 26 30
}

// Whether the program sums the pressures after these checks and so rewrites PRESM and the monostatic
// displacement files in place: the solver does; the mesh checker, which runs the same checks and no
// summation, only reads them (a read-only PRESM is no obstacle to it, and it leaves no staged copy).
bool summed_here() { return program_profile.writes_files; }

// Opens the direct-access file of INPUT into LU after its presence test: for reading only, unless the
// summation rewrites it in place (REWRITTEN).
void open_direct(const Input& in, int32_t recl, int32_t& lu, bool rewritten = false) {
    if (prsnti(in.name) != 1) refuse(in.missing);
    lu = 0;
    opnfi(in.name, recl, 'U', 'D', lu, rewritten && summed_here());
    note(in.opened);
}

int64_t size_of(int32_t lu) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(rio::unit_path(lu), ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

// A coupling-matrix file open on LU must hold the n columns of N terms (in the column layout) that the
// summation reads: one made for another mesh or another formulation (the products of a Helmholtz
// pre-generation have n rows, a coupled case N > n) would be read past its end or out of step.
void open_coupling_matrix(const Input& in, const exchange::ColumnLayout& layout, int32_t& lu) {
    open_direct(in, layout.recl, lu);
    check_set_file(in.name);
    if (size_of(lu) == int64_t{zebct3.n} * layout.records * layout.recl) return;
    lvlctr.set_text(4, in.name);
    lvlctr.set_int(6, zebct3.n);
    lvlctr.set_int(7, zebct3.rows);
    refuse(kMatrixSize, 3);
}

void layout_note(int32_t terms, int32_t recl, int32_t records) {
    nwpage(5);
    lvlctr.set_int(4, terms);
    lvlctr.set_int(5, recl);
    lvlctr.set_int(6, records);
    vormsg(kKey, lunit.listing, kLayout);
}

int32_t monostatic_diagrams() {
    int32_t d = 0;
    for (int32_t k = 1; k <= dirc7.nfar; ++k)
        if (dirc7.mode(k) == kMonostatic) ++d;
    return d;
}

bool has_incident_wave() { return incident_field_cases() > 0; }

// Every column of a file that the summation rewrites in place read once, so that a file cut short or
// holding a value that is not finite stops the run before any of them is rewritten: the summation updates
// UXMONO before it reads UYMONO, UZMONO and PRESM.
void check_rewritten_columns(int32_t lu, const exchange::ColumnLayout& layout, int32_t header, int32_t columns) {
    std::vector<dcomplex> column(static_cast<std::size_t>(layout.values()));
    for (int32_t c = 1; c <= columns; ++c) exchange::read_column(lu, layout, header, c, column);
}

// The coupling-matrix files, PRESM and the monostatic displacement files; the batching of the monostatic
// products.
void direct_access_inputs() {
    const exchange::ColumnLayout layout = exchange::column_layout(zebct3.rows);
    luea1.recl = luea3.recl = layout.recl;
    luea1.records = luea3.records = layout.records;
    luea1.terms = luea3.terms = layout.terms;
    note(2);
    const bool three_d = zebct3.geometry == kGeometry3D;
    open_coupling_matrix({"MATBX   ", 3, 4}, layout, luea1.matbx);
    if (three_d) open_coupling_matrix({"MATBY   ", 5, 6}, layout, luea1.matby);
    open_coupling_matrix({"MATBZ   ", 7, 8}, layout, luea1.matbz);

    const int32_t asked = monostatic_diagrams();
    const bool present = prsnti("PRESM   ") == 1;
    if (asked > 0 && !present) refuse(kPresmMissing);
    if (asked == 0 && present) refuse(kPresmSuperfluous);
    int32_t d = 0;
    luea2.directions = 0;
    if (present) {
        luunit.presm = 0;
        check_set_file("PRESM   ");
        // PRESM and the displacement files of two runs are refused before either is opened; the record of the pair
        // that the summation rewrites is staged ahead of them, to be put in place first.
        if (required()) check_monostatic_pair(summed_here());
        opnfi("PRESM   ", layout.recl, 'U', 'D', luunit.presm, summed_here());  // its columns are updated in place
        note(11);
        const exchange::PresmHeader h = exchange::read_presm_header(luunit.presm);
        d = h.diagrams;
        luea2.directions = h.directions;
        if (h.diagrams != asked) {
            lvlctr.set_int(4, h.diagrams);
            lvlctr.set_int(5, asked);
            refuse(kDiagramCount, 2);
        }
        if (h.n != zebct3.n) {
            lvlctr.set_int(4, h.n);
            lvlctr.set_int(5, zebct3.n);
            refuse(kNodeCount, 2);
        }
        layout_note(luea1.terms, luea1.recl, luea1.records);
        if (required()) {
            // Opened only when present: an absent file would otherwise be created empty and fail at its
            // first read in the summation.
            open_direct({"UXMONO  ", 15, 32}, luea3.recl, luea3.uxmono, true);
            if (three_d) open_direct({"UYMONO  ", 16, 33}, luea3.recl, luea3.uymono, true);
            open_direct({"UZMONO  ", 17, 34}, luea3.recl, luea3.uzmono, true);
            layout_note(luea3.terms, luea3.recl, luea3.records);
            exchange::expect_columns(luunit.presm, layout, exchange::kPresmHeader, h.directions);
            check_rewritten_columns(luunit.presm, layout, exchange::kPresmHeader, h.directions);
            for (int32_t lu : {luea3.uxmono, three_d ? luea3.uymono : 0, luea3.uzmono})
                if (lu != 0) {
                    exchange::expect_columns(lu, layout, exchange::kMonoHeader, h.directions);
                    check_rewritten_columns(lu, layout, exchange::kMonoHeader, h.directions);
                }
        }
    }

    // Columns that one chunk of the monostatic products holds: 8 n terms for the displacement products,
    // 2 n^2 / 3 for the pressure update (the summation sizes its work areas to the chunk).
    const int64_t n = zebct3.n;
    const int64_t rt1 = int64_t{luea1.records} * luea1.terms, rt3 = int64_t{luea3.records} * luea3.terms;
    const int64_t x = rt3 > 0 ? (8 * n) / rt3 : 0;
    nwpage(6);
    lvlctr.set_int(4, static_cast<int32_t>(x));
    vormsg(kKey, lunit.listing, 18);
    luea2.chunk2 = static_cast<int32_t>(std::min<int64_t>(int64_t{d} * n, x));
    lvlctr.set_int(4, luea2.chunk2);
    vormsg(kKey, lunit.listing, 19);
    const int64_t y = rt1 > 0 && rt3 > 0 ? std::min(((2 * n * n) / rt1) / 3, ((2 * n * n) / rt3) / 3) : 0;
    lvlctr.set_int(4, static_cast<int32_t>(std::min<int64_t>(y, INT32_MAX)));
    vormsg(kKey, lunit.listing, 20);
    luea2.chunk1 = static_cast<int32_t>(std::min<int64_t>(luea2.directions, y));
    lvlctr.set_int(4, luea2.chunk1);
    vormsg(kKey, lunit.listing, 19);
}

// The displacements of point-source case L: the gradient of sum Q e^{ikr}/r at the nodes, conjugated for
// the time convention exp(+iwt). A source on a node has no finite gradient there and ends the run.
void source_displacements(int32_t l) {
    const int32_t n = zebct3.n;
    Anchor<dcomplex>& ux = depla1.data(l);
    Anchor<dcomplex>& uy = depla2.data(l);
    Anchor<dcomplex>& uz = depla3.data(l);
    for (int32_t j = 1; j <= n; ++j) ux(j) = uy(j) = uz(j) = dcomplex{};
    const double k = zebct2.k;
    for (int32_t s = 1; s <= sourc2(l) && zebct3.geometry != kGeometryOblique; ++s) {
        const double q = sourc1.qs(s, l);
        for (int32_t j = 1; j <= n; ++j) {
            const float xj = xyzpt1.xyz(1, j), yj = xyzpt1.xyz(2, j), zj = xyzpt1.xyz(3, j);
            double dx, dy, dz;
            if (zebct3.geometry == kGeometry3D) {
                dx = xj - sourc1.xs(s, l), dy = yj - sourc1.ys(s, l), dz = zj - sourc1.zs(s, l);
            } else {
                dx = xj, dy = 0.0, dz = zj - sourc1.zs(s, l);
            }
            const double r = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
            if (r == 0.0) {
                lvlctr.set_int(4, s);
                lvlctr.set_int(5, l);
                lvlctr.set_int(6, j);
                refuse(kSourceOnNode, 2);
            }
            const double c = std::cos(k * r), sn = std::sin(k * r);
            const dcomplex f = dcomplex(-c / r - k * sn, k * c - sn / r) / (r * r);
            ux(j) += q * f * dx;
            if (zebct3.geometry == kGeometry3D) uy(j) += q * f * dy;
            uz(j) += q * f * dz;
        }
    }
    for (int32_t j = 1; j <= n; ++j) {
        ux(j) = std::conj(ux(j));
        uy(j) = std::conj(uy(j));
        uz(j) = std::conj(uz(j));
    }
}

// One record of the open displacement file LU for every load case not of point sources, into column L
// of U: single complex (VECUX, VECUY, VECUZ) or double complex (VECU) values.
template <class V>
void read_displacement_records(int32_t lu, DisplacementAnchor& u) {
    std::vector<V> record(static_cast<std::size_t>(zebct3.n));
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        if (zebct3.load_kind(l) == kPointSources) continue;
        if (!exchange::read_displacements(lu, std::span<V>(record))) rio::read_failed(lu, rio::ReadFault::past_end);
        Anchor<dcomplex>& col = u.data(l);
        for (int32_t j = 1; j <= zebct3.n; ++j) col(j) = dcomplex(record[static_cast<std::size_t>(j - 1)]);
    }
    // One record a load case and no more: a file written twice would hold another run's cases.
    exchange::expect_end(lu);
}

// The baffle-normal displacements from VECU, and the matrix file MATA that the summation multiplies them by.
void rigid_baffle_inputs() {
    if (prsnti("MATA    ") != 1) refuse(kMataMissing);
    luunit.mata = 0;
    opnfi("MATA    ", kSequentialRecl, 'U', 'S', luunit.mata);
    if (prsnti("VECU    ") != 1) {
        if (required()) refuse(kVecuMissing);
        return;
    }
    int32_t lu = 0;
    opnfi("VECU    ", kSequentialRecl, 'U', 'S', lu);
    note(kVecuOpened);
    DisplacementAnchor* u = nullptr;
    switch (zebct3.baffle_plane) {
        case 1:
            u = &depla3;
            break;
        case 2:
            u = &depla2;
            break;
        case 3:
            u = &depla1;
            break;
        default:
            break;
    }
    if (u != nullptr) read_displacement_records<dcomplex>(lu, *u);
    clsf(lu);
}

void displacement_files() {
    const Input files[3] = {{"VECUX   ", 22, 23}, {"VECUY   ", 24, 25}, {"VECUZ   ", 26, 27}};
    DisplacementAnchor* arrays[3] = {&depla1, &depla2, &depla3};
    for (int c = 0; c < 3; ++c) {
        if (c == 1 && zebct3.geometry != kGeometry3D) continue;
        if (prsnti(files[c].name) != 1) {
            if (required()) refuse(files[c].missing);
            continue;
        }
        int32_t lu = 0;
        opnfi(files[c].name, kSequentialRecl, 'U', 'S', lu);
        note(files[c].opened);
        read_displacement_records<scomplex>(lu, *arrays[c]);
        clsf(lu);
    }
}

// The displacement arrays of every load case, cleared where the load reader made none: it makes them for
// prescribed displacements, and for point sources only when GENERATI came before the load, while here
// every case takes the displacements of the structural package or of its sources.
void displacement_arrays() {
    const std::string_view names[3] = {"DEPLAX", "DEPLAY", "DEPLAZ"};
    DisplacementAnchor* arrays[3] = {&depla1, &depla2, &depla3};
    for (int32_t l = 1; l <= zebct3.load_cases; ++l)
        for (int c = 0; c < 3; ++c) {
            Anchor<dcomplex>& a = arrays[c]->data(l);
            if (a.allocated()) continue;
            if (!allocate_array(names[c], a, zebct3.n)) {
                lvlctr.set_int(4, l);
                refuse(kNoMemory, 2);
            }
            clear_array(a);
        }
}

}  // namespace

void preef2() {
    trace_stage("preef2");
    if (zebct2.time_sign != 1.0f)
        fatal_message(kKey, kWrongTimeConvention, kRefusedExit, FatalUnits::terminal_listing, 1);
    // Files made for another case are refused before any of them is read, and each file of the set that
    // zebvorlink left (MATBX, MATBY, MATBZ, PRESB, PRESM) is checked against the record as it is opened. The
    // rigid baffle's MATA is the structural package's, and its record, when there is one, the
    // pre-generation's of the same case.
    check_made_by(own_case(), true);
    const bool baffle = zebct3.formulation == kRigidBaffle;
    displacement_arrays();
    if (!baffle) direct_access_inputs();
    // The rigid baffle's point-source cases as well: their normal gradient is what its matrix multiplies
    // (without it they were summed from zero displacements, a pressure of 0).
    for (int32_t l = 1; l <= zebct3.load_cases; ++l)
        if (zebct3.load_kind(l) == kPointSources) source_displacements(l);
    nwpage(2);
    vormsg(kKey, lunit.listing, 21);
    if (baffle) {
        rigid_baffle_inputs();
        return;
    }
    displacement_files();
    const bool wave = has_incident_wave();
    const bool present = prsnti("PRESB   ") == 1;
    if (present && !wave) refuse(kPresbSuperfluous);
    if (!present && wave) refuse(kPresbMissing);
    if (present) {
        check_set_file("PRESB   ");
        luunit.matb = 0;
        opnfi("PRESB   ", kSequentialRecl, 'U', 'S', luunit.matb);
    }
}

}  // namespace zeb
