// End of run. Only the arrays that exist are released, each with the size it was allocated with, so
// that the release lines and the memory total match the allocations whatever the route of the run;
// likewise only the scratch and output files whose unit is open are closed (and deleted).
#include "solver/control/end_of_run.h"

#include <algorithm>

#include "exchange/blocks.h"
#include "runtime/block_files.h"
#include "runtime/blocks.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/output_faults.h"
#include "runtime/units.h"
#include "solver/control/command_loop.h"
#include "solver/control/value_checks.h"
#include "solver/state/array_triples.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

constexpr std::string_view kKey = "ENDZEB";

void release_harmonic_arrays() {
    release_array("PRSINC", matr11);
    release_array("BVOR", matr10);
    release_array("B", matri9.b);
    for (int32_t l = 1; l <= zebct3.load_cases && l <= kMaxLoadCases; ++l) {
        release_array("DEPLAZ", depla3.data(l));
        release_array("DEPLAY", depla2.data(l));
        release_array("DEPLAX", depla1.data(l));
    }
}

void release_time_domain_arrays() {
    release_array("H", zebtrn2);
    release_array("R", zebtrn3);
    release_array("PTR", zebtrn6);
    release_array("PINCTR", zebtrn4);
    release_array("PF", zebtr10);
    release_array("G", zebtrn5);
}

// A scratch file of the decomposition: its message, then closed and deleted.
void delete_scratch(int32_t& unit, std::string_view name, int32_t message) {
    if (unit == 0) return;
    nwpage(2);
    vormsg(kKey, lunit.listing, message);  // messages: ENDZEB 1 2 3
    clsf(unit);
    del(name);
}

void close_and_delete(int32_t& unit, std::string_view name) {
    if (unit == 0) return;
    clsf(unit);
    del(name);
}

void close_unit(int32_t& unit) {
    if (unit != 0) clsf(unit);
}

void delete_time_domain_files() {
    close_and_delete(zebtrn9.matg, "MATG");
    if (zebct3.generation != 0 && zebtrn9.math != 0) {
        frdblk(zebct0.view(), "MATH", -1, nullptr, 0, zebtrn9.math);
        close_and_delete(zebtrn9.math, "MATH");
    }
    if (dirc7.nnear != 0) close_and_delete(zebtrn9.matid, "MATID");
}

// The processor time of the run (the process's, every thread counted) on its lines: the stages that count
// their own time, the judges of the solution, and the rest, which is reading, checks, preparation, results and
// the steps between stages that no stage counts. The lines add up to the total.
void time_summary() {
    const float t = second();
    timer.prep += t - timer.start;
    datep(timer1.date);
    timep(timer1.time);
    const float counted[] = {timer.assembly,  timer.solution,   timer.impedance,
                             timer.far_field, timer.near_field, timer.judges};
    float named = 0.0f;
    for (float s : counted) named += s;
    timer.prep = std::max(timer.prep, t - named);
    timer.total = timer.prep + named;
    const float stages[] = {timer.prep,      timer.assembly,   timer.solution, timer.impedance,
                            timer.far_field, timer.near_field, timer.judges};
    nwpage(16);
    for (int w = 0; w < 7; ++w) lvlctr.set_real(4 + w, stages[w]);
    vormsg(kKey, lunit.listing, 4);
    lvlctr.set_text(4, timer1.date.view());
    lvlctr.set_text(6, timer1.time.view());
    lvlctr.set_text(8, vaxvm1.job.view());
    lvlctr.set_real(10, timer.total);
    vormsg(kKey, lunit.listing, 5);
    vormsg(kKey, lunit.term_out, 5);
    // The requests lost to misspelt commands, where the user reads the end of the run.
    if (ignored_commands() > 0) {
        nwpage(1);
        lvlctr.set_int(4, ignored_commands());
        vormsg(kKey, lunit.listing, 6);
        vormsg(kKey, lunit.term_out, 6);
    }
    // The warnings of the checks of the frequency and the element lengths, which the results may not show.
    if (value_warnings() > 0) {
        nwpage(1);
        lvlctr.set_int(4, value_warnings());
        vormsg(kKey, lunit.listing, 7);
        vormsg(kKey, lunit.term_out, 7);
    }
}

}  // namespace

void endzeb() {
    timer.start = second();
    const bool time_domain = zebtrn1.analysis == 2;
    if (time_domain)
        release_time_domain_arrays();
    else
        release_harmonic_arrays();
    delete_scratch(sympb2.mail_unit, "MAIL", 1);
    delete_scratch(sympb2.chpb_unit, "CHPB", 2);
    delete_scratch(sympb2.resp_unit, "RESP", 3);
    if (time_domain) delete_time_domain_files();
    close_unit(luunit.presb);
    close_unit(zebtrn9.info);
    close_unit(dirc7.pat_unit);
    close_unit(dirc7.patfl_unit);
    // The run's files put in place before the end-of-job line, so that a failure ends the listing instead.
    commit_outputs();
    time_summary();
    clsf(lunit.listing);
}

}  // namespace zeb
