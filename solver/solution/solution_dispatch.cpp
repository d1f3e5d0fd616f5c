// The solution step of one decomposition case. resol hands the Helmholtz formulation to solzeb and
// the null-field and coupled ones to the least-squares solver; endres always follows: it books the
// stage time, closes the stores, deletes their matrix files and, on the last case, prints the
// transfer counters that the block and page stores kept over all cases.
#include "solver/solution/solution_dispatch.h"

#include "runtime/block_files.h"
#include "runtime/blocks.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "runtime/units.h"
#include "solver/kernels/thread_fit.h"
#include "solver/solution/memory_solver.h"
#include "solver/solution/solution.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"
#include "solver/state/store_blocks.h"
#include "solver/stores/stores.h"

namespace zeb {

namespace {

bool last_case() { return sympb2.current_case == sympb2.cases; }

// The incident pressures become the right-hand sides of the scattering cases that have a wave.
// The order of one block of the out-of-core store: its tiles (SWAPPING), its disk blocks (DISKSTOR), or
// the columns of a group of pages (SKYLINE).
int64_t store_block_order() {
    if (zebct3.storage == kSkyline) return kSkylineGroupColumns;
    return zebct3.priority == kSwapping ? kTileDim : zebct3.block_dim;
}

void incident_right_hand_sides() {
    int32_t j = 0;
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        if (zebct3.load_kind(l) != kScattering || ondpl2(l) == 0) continue;
        j += 1;
        const int64_t rows = zebct3.rows;
        for (int64_t i = 1; i <= rows; ++i) matri9.b((l - 1) * int64_t{matri9.ld} + i) = -matr11((j - 1) * rows + i);
    }
}

// Deletes the store file LNAME when it exists, after message NUM of ENDRES on the listing.
void delete_store_file(std::string_view lname, int32_t num) {
    if (presnt(lname) != 1) return;
    nwpage(2);
    vormsg("ENDRES  ", lunit.listing, num);  // messages: ENDRES 1 2
    del(lname);
}

}  // namespace

void resol() {
    trace_stage("resol");
    // The in-memory storage factors the whole matrix at once, the out-of-core ones a block at a time.
    if (zebct3.storage == kMemory)
        fit_threads(zebct3.rows, zebct3.formulation == kHelmholtz ? Factorisation::kWhole : Factorisation::kWholeQr);
    else
        fit_threads(store_block_order(), zebct3.storage == kSkyline ? Factorisation::kPages : Factorisation::kBlocks);
    timer.start = second();
    if (zebct3.formulation == kHelmholtz)
        solzeb();
    else
        solcn();
    endres();
}

void solzeb() {
    nwpage(4);
    rio::write_line(lunit.listing, "");
    rio::write_line(lunit.listing, " *" + std::string(69, '-') + "*");
    incident_right_hand_sides();
    timep(timer1.time);
    const int32_t storage = zebct3.storage;
    if (storage < kMemory || storage > kSkyline) return;
    rio::write_line(lunit.listing, "");
    lvlctr.set_text(4, timer1.time.view());
    vormsg("SOLZEB  ", lunit.listing, storage);   // messages: SOLZEB 1 2 3
    vormsg("SOLZEB  ", lunit.term_out, storage);  // messages: SOLZEB 1 2 3
    list_stage_threads();
    if (storage == kMemory)
        solmem();
    else if (storage == kBlocks && zebct3.priority == kSwapping)
        solbc1();
    else if (storage == kBlocks)
        solbc2();
    else
        solca();
}

void endres() {
    timer.solution = timer.solution + (second() - timer.start);
    if (last_case() && lunit.command != 0) clsf(lunit.command);
    if (zebct3.storage == kBlocks && zebct3.priority == kSwapping) clsmt(1);
    if (blcdi2.block_unit != 0) {
        std::byte none{};
        frdblk(zebct0.view(), "MATABLC ", -1, &none, 0, blcdi2.block_unit);
        clsf(blcdi2.block_unit);
    }
    if (zebct3.col_unit != 0) clsf(zebct3.col_unit);
    if (zebct3.blc_unit != 0) clsf(zebct3.blc_unit);
    delete_store_file("MATABLC ", 1);
    delete_store_file("MATACOL ", 2);
    if (!last_case()) return;
    if (zebct3.storage == kBlocks) {
        vormsg("ENDRES  ", lunit.listing, 3);
        nwpage(zebct3.priority == kSwapping ? 2 : 1);
        lvlctr.set_int(4, zebct3.block_reads);
        lvlctr.set_int(5, zebct3.block_writes);
        vormsg("ENDRES  ", lunit.listing, zebct3.priority == kSwapping ? 4 : 5);  // messages: ENDRES 4 5
    } else if (zebct3.storage == kSkyline) {
        nwpage(3);
        vormsg("ENDRES  ", lunit.listing, 3);
        lvlctr.set_int(4, zebct3.page_reads);
        lvlctr.set_int(5, zebct3.page_writes);
        vormsg("ENDRES  ", lunit.listing, 5);
    }
}

}  // namespace zeb
