// The solver's main sequence: start-up, command loop, checks, the harmonic or time-domain driver,
// the end of run and the exit routine; and inizeb, which starts a run.
#include "solver/sequence/main_sequence.h"

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/file_names.h"
#include "runtime/job_lock.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/named_arrays.h"
#include "runtime/reader.h"
#include "runtime/startup.h"
#include "runtime/units.h"
#include "solver/control/command_loop.h"
#include "solver/control/end_of_run.h"
#include "solver/control/made_by_check.h"
#include "solver/control/mesh_check.h"
#include "solver/control/option_check.h"
#include "solver/control/value_checks.h"
#include "solver/kernels/thread_fit.h"
#include "solver/sequence/harmonic_driver.h"
#include "solver/sequence/time_domain_driver.h"
#include "solver/solution/solution.h"
#include "solver/state/run_blocks.h"

namespace zeb {

void MAIN__() {
    park_blas_threads();  // started with the library; the first factorisation starts them again
    matr11.iptr = -1;     // PRSINC counts as never allocated, so that its release does nothing
    inizeb();
    leczeb();
    note_case_digest();  // what the exchange files depend on, as the command file gives it
    veroc();
    chkele();
    chkval();
    if (zebtrn1.analysis == 1)
        zebhr();
    else
        zebtr();
    endzeb();
    G77_exit_0(0);
}

namespace {

constexpr std::string_view kKey = "INIZEB";
constexpr int32_t kTerminalInputEnded = 6;  // the terminal input ended before a data file was named
constexpr int32_t kNoDataFileExit = 1;      // the exit code of that end, as the job-name prompt's
constexpr int kPathTexts = 20;              // the path tried, up to 160 characters (its end kept)

}  // namespace

Name8 ask_job_and_data_file(std::string_view banner_key, int32_t banner_num) {
    for (;;) {
        vormsg(banner_key, lunit.term_out, banner_num);  // messages: INIZEB 1; ZEBLG 1
        jobnam();
        Name8 data;
        for (;;) {
            vormsg(kKey, lunit.term_out, 2);
            int32_t n = 0;
            reada(1, n, std::span<Name8>(&data, 1));
            if (n >= 1) break;
            // The terminal input ended: the prompt could never be answered. The run ends as the
            // job-name prompt ends it in the same case.
            if (n < 0) fatal_message(kKey, kTerminalInputEnded, kNoDataFileExit, FatalUnits::terminal);
        }
        if (prsntr(data.view()) == 1) return data;
        // The message names the path tried, which shows a job name cut to its first 8 characters.
        const std::string tried(current_path());
        lvlctr.set_text(4, data.view());
        put_counted_text(6, tried, kPathTexts);
        vormsg(kKey, lunit.term_out, 3);
    }
}

void inizeb() {
    clrscr();
    iniuse();
    const Name8 data = ask_job_and_data_file();
    opnjob();  // the job opened: its lock, then the checked note of a cut commit, before its files are replaced

    opnfsw("LST", 121, lunit.listing);
    publish_run_ends();
    lunit.command = 0;
    opnfsr(data.view(), 80, 'F', lunit.command);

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
    vormsg(kKey, lunit.listing, 4);
    vormsg(kKey, lunit.term_out, 5);
    report_cut_commit();

    store_start_values();
}

}  // namespace zeb
