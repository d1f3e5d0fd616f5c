// The files of the two-frequency interpolation, opened at the end of the case set-up, and the storage of
// a three-dimensional body's matrix at a bound frequency. A storage run is made at f1 or at f2: at any
// other frequency it would store a matrix that no interpolation can use, and an axisymmetric body would
// have no ring counts at all, so it stops before the assembly. Each bound's files have their record of the
// case (made_by_check.h), begun here by the storage run and checked here by the frequency phase.
#include <algorithm>

#include "exchange/blocks.h"
#include "exchange/exchange_files.h"
#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/units.h"
#include "solver/assembly/interpolation_storage.h"
#include "solver/control/made_by_check.h"
#include "solver/solution/solution.h"
#include "solver/state/interpolation_blocks.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"

namespace zeb {

namespace {

constexpr std::string_view kPrepif = "PREPIF  ";
constexpr std::string_view kMeqap = "MEQAP   ";
constexpr int32_t kNotABound = 14;  // a storage run at neither bound frequency

void remove_stale(std::string_view lname) {
    if (presnt(lname) == 1) del(lname);
}

// A bound file of the frequency phase that must exist: failure NUM when it does not. The bound files are
// inputs of this phase, opened for reading only.
bool bound_file_present(std::string_view lname, int32_t num) {
    if (prsnti(lname) == 1) return true;
    // messages: PREPIF 1 2 7 8 9 10 11 12 13
    fatal_message(kPrepif, num, kRefusedExit, FatalUnits::terminal_listing, 1);
}

void check_storage_frequency() {
    if (zebct2.f == zebct2.f1 || zebct2.f == zebct2.f2) return;
    lvlctr.set_real(4, zebct2.f);
    lvlctr.set_real(5, zebct2.f1);
    lvlctr.set_real(6, zebct2.f2);
    fatal_message(kPrepif, kNotABound, kRefusedExit, FatalUnits::terminal_listing, 2);
}

void open_storage_files() {
    // The record of the bound says its files are being replaced before any earlier one goes.
    begin_bound_record(storage_bound());
    remove_stale("MATA    ");
    luunit.mata = 0;
    opnfs("MATA    ", kSequentialRecl, 'U', luunit.mata);
    if (zebct3.formulation == kRigidBaffle) return;
    remove_stale("MATB    ");
    luunit.matb = 0;
    opnfs("MATB    ", kSequentialRecl, 'U', luunit.matb);
    exchange::MatbHeader h;
    h.n = zebct3.n;
    h.nel = zebct3.ne;
    h.geometry = zebct3.geometry;
    // The element records of the storage run are those of the n Helmholtz rows, whatever the formulation.
    h.rows = zebct3.n;
    h.interpolation = true;
    exchange::write_matb_header(luunit.matb, h);
    remove_stale("VECALP  ");
    if (zebct2.f == zebct2.f2) {
        luunit.vecalp = 0;
        opnfs("VECALP  ", kSequentialRecl, 'U', luunit.vecalp);
    }
}

void open_frequency_files() {
    const int32_t n = zebct3.n;
    check_bound_records();
    if (bound_file_present("MATAF1  ", 1)) {
        check_bound_file("MATAF1  ", 1);
        opnfi("MATAF1  ", kSequentialRecl, 'U', 'S', luunit.mataf1 = 0);
    }
    if (bound_file_present("MATAF2  ", 2)) {
        check_bound_file("MATAF2  ", 2);
        opnfi("MATAF2  ", kSequentialRecl, 'U', 'S', luunit.mataf2 = 0);
    }
    // A meridian's ring counts, written by the storage run at f1 (the sums read them; missing: PSTIFX 4).
    if (zebct3.geometry == kGeometryAxi && prsnti(kMeqap) == 1) check_bound_file(kMeqap, 1);
    if (zebct3.formulation == kRigidBaffle) return;
    const exchange::ColumnLayout layout = exchange::column_layout(n);
    luif.records = layout.records;
    luif.terms = layout.terms;
    luif.recl = layout.recl;
    nwpage(9);
    if (zebct3.geometry == kGeometryAxi) {
        vormsg(kPrepif, lunit.listing, 4);
    } else {
        lvlctr.set_int(4, luif.terms);
        lvlctr.set_int(5, luif.recl);
        lvlctr.set_int(6, luif.records);
        vormsg(kPrepif, lunit.listing, 3);
    }
    const int32_t q = static_cast<int32_t>(4 * int64_t{n} / (int64_t{luif.records} * luif.terms));
    nwpage(2);
    lvlctr.set_int(4, q);
    vormsg(kPrepif, lunit.listing, 5);
    luif.block_columns = std::min(n, q);
    nwpage(1);
    lvlctr.set_int(4, luif.block_columns);
    vormsg(kPrepif, lunit.listing, 6);

    struct Bound {
        const char* name;
        int32_t* unit;
        int32_t failure;
        bool meridian_optional;
    };
    const Bound bounds[] = {
        {"MATBXF1 ", &luunit.matbxf1, 7, false},  {"MATBXF2 ", &luunit.matbxf2, 8, false},
        {"MATBYF1 ", &luunit.matbyf1, 9, true},   {"MATBYF2 ", &luunit.matbyf2, 10, true},
        {"MATBZF1 ", &luunit.matbzf1, 11, false}, {"MATBZF2 ", &luunit.matbzf2, 12, false},
    };
    for (const Bound& b : bounds) {
        *b.unit = 0;
        if (b.meridian_optional && zebct3.geometry == kGeometryAxi && prsnti(b.name) != 1) continue;
        if (bound_file_present(b.name, b.failure)) {
            check_bound_file(b.name, b.name[6] - '0');
            opnfi(b.name, luif.recl, 'U', 'D', *b.unit);
        }
    }
    if (bound_file_present("VECALP  ", 13)) {
        check_bound_file("VECALP  ", 2);
        opnfi("VECALP  ", kSequentialRecl, 'U', 'S', luunit.vecalp = 0);
    }
}

}  // namespace

void prepif() {
    trace_stage("prepif");
    check_interpolation_inputs();
    if (zebct3.interpolation == kStoragePhase) open_storage_files();
}

void check_interpolation_inputs() {
    luif.mata_columns = std::min(zebct3.n, 4);
    if (zebct3.interpolation == kStoragePhase) {
        check_storage_frequency();
        // The run at f2 of a meridian reads the ring counts of the run at f1 (missing: ASINTX 4).
        if (zebct3.geometry == kGeometryAxi && storage_bound() == 2 && prsnti(kMeqap) == 1) check_meqap(zebct3.n, true);
    } else if (zebct3.interpolation == kFrequencyPhase)
        open_frequency_files();
}

void preifr() {
    trace_stage("preifr");
    if (zebct4.fluid_side == kInteriorFluid) {
        std::transform(matri1.ptr, matri1.ptr + zebct3.terms, matri1.ptr, [](const dcomplex& a) { return -a; });
        for (int32_t i = 1; i <= zebct3.n; ++i) matr13(i) = 1.0 - matr13(i);
    }
    stoksa();
    if (zebct3.formulation != kRigidBaffle && zebct2.f == zebct2.f2) stokas();
    endsi();
}

}  // namespace zeb
