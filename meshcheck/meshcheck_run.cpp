// The main sequence of zeblg: its start-up with the dialogue, the solver's command loop and mesh check,
// the reduced case set-up, the criterion and the end of the run with its times. The set-up runs the
// solver's own checks and size computations, and the solver's own checks of the input files of a
// post-generation or interpolation run, so that a case the solver would refuse for its inputs is
// refused here with the same message. It allocates no system array and creates, deletes or writes no
// file but its listing (and the job's lock while it runs), so that the files of an earlier solver run
// of the job stay as they were.
#include "exchange/blocks.h"
#include "meshcheck/meshcheck.h"
#include "runtime/blocks.h"
#include "runtime/file_names.h"
#include "runtime/job_lock.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/named_arrays.h"
#include "runtime/output_faults.h"
#include "runtime/startup.h"
#include "runtime/units.h"
#include "solver/control/case_sizes.h"
#include "solver/control/command_loop.h"
#include "solver/control/made_by_check.h"
#include "solver/control/mesh_check.h"
#include "solver/control/request_checks.h"
#include "solver/coupling/coupling.h"
#include "solver/sequence/main_sequence.h"
#include "solver/solution/solution.h"
#include "solver/state/run_blocks.h"
#include "solver/stores/stores.h"

namespace zeb::meshcheck {

namespace {

constexpr std::string_view kStart = "INIZEB";
constexpr std::string_view kProgram = "ZEBLG";
constexpr std::string_view kEnd = "ENDZEB";

// The checker's column file: records of at most 32512 terms, at most 254 tile buffers; the layout is
// listed and checked, and no file is created.
constexpr ColumnFileLimits kCheckerColumnFile{.record_terms = 32512, .tile_buffers = 254, .presized = false};

static_assert(kCheckerNodes <= kMaxNodes && kCheckerElements <= kMaxElements,
              "the checker reads into the solver's blocks");

void close_if_open(int32_t& unit) {
    if (unit != 0) clsf(unit);
}

}  // namespace

void zeblg_main() {
    inizeb();
    leczeb(ListingHeader::program);  // the listing is headed by the checker's own banner
    note_case_digest();              // compared with the record of the case of the exchange files
    chkele();
    prezeb();
    czeblg();
    endzeb();
    G77_exit_0(0);
}

void inizeb() {
    iniuse();
    const Name8 data = ask_job_and_data_file(kProgram, 1);
    opnjob();  // the job opened (a run of the job in this folder keeps its listing: the checker is refused)

    lunit.command = 0;
    opnfsr(data.view(), 80, 'F', lunit.command);
    opnfsw("LST", 121, lunit.listing);
    publish_run_ends();

    int32_t len = 0;
    getjob(zebct0, len);
    datep(timer1.date);
    timep(timer1.time);
    timer.start = second();
    ctrimp.page = 0;

    nwpage(2);
    lvlctr.set_text(4, timer1.date.view());
    lvlctr.set_text(6, timer1.time.view());
    lvlctr.set_text(8, zebct0.view());
    vormsg(kStart, lunit.listing, 4);
    nwpage(2);
    vormsg(kProgram, lunit.listing, 2);
    report_cut_commit();

    store_checker_defaults();
}

void store_checker_defaults() {
    // The solver's own start values, so that a command file reads alike in both programs; only the mesh
    // limits are the checker's.
    store_start_values();
    mesh_limits = {.nodes = kCheckerNodes, .elements = kCheckerElements};
}

void prezeb() {
    if (dirc7.nfar != 0 || dirc7.nnear != 0) dirpro();
    if (zebct3.impedance == 1) imppro();
    if (zebct3.self_pairs > 0) atdfvt();
    if (zebtrn1.analysis == 2) anres();
    inidat(CaseArrays::none);
    column_file(kCheckerColumnFile);
    // The exchange files belong to the solver's pre-generation run: the checker only refuses the time
    // convention that such a run would refuse. The inputs of a post-generation run and of the two
    // interpolation phases go through the solver's own checks, which only read them.
    if (zebct3.generation == kPreVor)
        check_time_convention();
    else if (zebct3.generation == kPostVor || zebct3.generation == kPostVorTest)
        preef2();
    if (zebct3.interpolation != 0) check_interpolation_inputs();
}

void endzeb() {
    close_if_open(luunit.presb);
    close_if_open(dirc7.pat_unit);
    close_if_open(dirc7.patfl_unit);
    // Whatever the run has pending put in place before the end-of-job line, so that a failure ends the listing.
    commit_outputs();
    datep(timer1.date);
    timep(timer1.time);
    const float stages[] = {timer.prep,       timer.assembly, timer.solution, timer.impedance, timer.far_field,
                            timer.near_field, timer.judges,   timer.w9,       timer.w10,       timer.abort_time};
    timer.total = 0.0f;
    for (float s : stages) timer.total += s;
    nwpage(9);
    for (int w = 0; w < 6; ++w) lvlctr.set_real(4 + w, stages[w]);
    vormsg(kEnd, lunit.listing, 4);
    lvlctr.set_text(4, timer1.date.view());
    lvlctr.set_text(6, timer1.time.view());
    lvlctr.set_text(8, zebct0.view());
    lvlctr.set_real(10, timer.total);
    vormsg(kEnd, lunit.listing, 5);
    vormsg(kEnd, lunit.term_out, 5);
    clsf(lunit.listing);
}

}  // namespace zeb::meshcheck
