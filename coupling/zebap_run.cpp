// The main sequence of zebap: start-up and its dialogue, the storage run's MATB header and its checks,
// the allocation of "A" and the layout of the matrix files, the three-dimensional and the axisymmetric
// assembly, and the end of the run with its times.
#include <algorithm>
#include <string_view>
#include <vector>

#include "coupling/vorlink.h"
#include "coupling/zebap.h"
#include "exchange/blocks.h"
#include "exchange/exchange_files.h"
#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/file_names.h"
#include "runtime/job_lock.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/named_arrays.h"
#include "runtime/output_faults.h"
#include "runtime/platform/record_io.h"
#include "runtime/reader.h"
#include "runtime/startup.h"
#include "runtime/units.h"
#include "solver/control/made_by_check.h"

namespace zeb::zebap {

using vorlink::vcase;

namespace {

constexpr std::string_view kStart = "INIAP   ";
constexpr std::string_view kMain = "ZEBAP   ";
constexpr std::string_view kLayout = "FICADD  ";
constexpr std::string_view kSolid = "ZEBAP3  ";
constexpr std::string_view kAxi = "ZEBAPX  ";
constexpr std::string_view kMatb = "MATB    ";
constexpr std::string_view kMeqap = "MEQAP   ";
constexpr int32_t kNoMoreAnswersExit = 1;  // as the job-name prompt ends at the end of its input
constexpr int32_t kProgress = 2;           // the progress line of both assemblies

int32_t matb_bound = 0;  // the bound of the interpolation whose record lists MATB (0: no record)

// The job name, asked until MATB is there; an empty answer ends the run with code 0 and the end of the
// input with code 1 (jobnam). With the answers on the command line, asking again would read the same
// answers forever, so a missing MATB stops the run.
void ask_job() {
    for (;;) {
        vormsg(kStart, lunit.term_out, 1);
        jobnam();
        opnjob();                  // as zebvorlink: a run of the job in the folder refuses this one first
        if (prsnti(kMatb) == 1) {  // an unreadable MATB refused with the reason
            vorlink::refuse_unwritable(kMatb);
            return;
        }
        vormsg(kStart, lunit.term_out, 2);
        if (rio::arg_count() > 1) fatal_message(kStart, 5, kNoMoreAnswersExit, FatalUnits::terminal);
        clsjob();
    }
}

// The time of day into timer1 and lvlctr words 4-5.
void time_of_day() {
    timep(timer1.time);
    lvlctr.set_text(4, timer1.time.view());
}

// Message NUM of KEY on the terminal and then on the listing, at the time of day.
void both(std::string_view key, int32_t num) {
    time_of_day();
    vormsg(key, lunit.term_out, num);  // messages: ZEBAP3 1 3 4; ZEBAPX 1 3
    vormsg(key, lunit.listing, num);   // messages: ZEBAP3 1 3 4; ZEBAPX 1 3
}

// The start of a pass: its message, after LINES listing lines (the first pass adds an empty line).
void pass_start(std::string_view key, int32_t num, bool first) {
    if (first) {
        nwpage(2);
        rio::write_line(lunit.listing, "");
    } else {
        nwpage(1);
    }
    both(key, num);
}

// Reads MATB's header from its start. The first reading takes the case into vcase after its checks;
// the later ones must find the same header.
void read_header(bool first) {
    rio::rewind(luunit.matb);
    const exchange::MatbHeader h = exchange::read_matb_header(luunit.matb);
    if (!h.interpolation) {
        // messages: ZEBAP 5
        fatal_message(kMain, 5, kRefusedExit, FatalUnits::terminal_listing, 2);
    }
    vorlink::VorlinkCase c{};
    c.nel = h.nel;
    c.n = h.n;
    c.rows = h.rows;
    c.columns = h.n;  // one column per node
    c.geometry = h.geometry;
    if (first) {
        vcase = c;
        return;
    }
    if (c.nel != vcase.nel || c.n != vcase.n || c.rows != vcase.rows || c.geometry != vcase.geometry) {
        // messages: ZEBAP 7
        fatal_message(kMain, 7, kRefusedExit, FatalUnits::terminal_listing, 2);
    }
}

// The counts must describe a storage run these programs can assemble: N = n equations (no
// supplementary rows in that phase), 1 <= n within the coupling programs' bound, NEL >= 0.
void check_counts() {
    if (vcase.n < 1 || vcase.n > kLargestNodeCount || vcase.rows != vcase.n || vcase.nel < 0) {
        lvlctr.set_int(4, vcase.n);
        lvlctr.set_int(5, vcase.nel);
        lvlctr.set_int(6, vcase.rows);
        lvlctr.set_int(7, kLargestNodeCount);
        // messages: ZEBAP 6
        fatal_message(kMain, 6, kRefusedExit, FatalUnits::terminal_listing, 2);
    }
}

// The end of both assemblies: assembly time, the matrix files left to the end, the summary and the end of the job.
void finish(std::string_view key, int32_t first) {
    timer.prep = second() - timer.start;  // word 2: the assembly
    nwpage(1);
    lvlctr.set_real(4, timer.prep);
    vormsg(key, lunit.listing, first);  // messages: ZEBAP3 5; ZEBAPX 4
    endap();
    // The matrices put in place (MATB deleted) before the end-of-job lines, so that a failure ends the listing.
    commit_outputs();
    datep(timer1.date);
    timep(timer1.time);
    timer.total = timer.prep;  // word 12
    nwpage(5);
    lvlctr.set_real(4, timer.prep);
    vormsg(key, lunit.listing, first + 1);  // messages: ZEBAP3 6; ZEBAPX 5
    Name8 job;
    int32_t len = 0;
    getjob(job, len);
    lvlctr.set_text(4, timer1.date.view());
    lvlctr.set_text(6, timer1.time.view());
    lvlctr.set_text(8, job.view());
    lvlctr.set_real(10, timer.total);
    vormsg(key, lunit.listing, first + 2);   // messages: ZEBAP3 7; ZEBAPX 6
    vormsg(key, lunit.term_out, first + 2);  // messages: ZEBAP3 7; ZEBAPX 6
    clsf(lunit.listing);
}

}  // namespace

void iniap() {
    iniuse();
    ask_job();  // the job opened there: its lock, then the checked note of a cut commit
    // The listing first, so that a refused input is told there too.
    opnfsw("LSTAP   ", 121, lunit.listing);
    publish_run_ends();
    luunit.matb = 0;
    opnfi(kMatb, kSequentialRecl, 'U', 'S', luunit.matb);

    datep(timer1.date);
    timep(timer1.time);
    nwpage(2);
    Name8 job;
    int32_t len = 0;
    getjob(job, len);
    lvlctr.set_text(4, timer1.date.view());
    lvlctr.set_text(6, timer1.time.view());
    lvlctr.set_text(8, job.view());
    vormsg(kStart, lunit.listing, 3);
    vormsg(kStart, lunit.listing, 4);
    report_cut_commit();
    ctrimp.page = 0;
    ctrimp.print_level = 0;
}

void ficadd() {
    const int64_t n = vcase.n;
    getsvm(vorlink::matri1.a, n * n, 16);
    if (vorlink::matri1.a.exhausted()) {
        // After the allocator's own line; nothing may touch "A".
        fatal_message(kLayout, 5, kRefusedExit, FatalUnits::terminal_listing, 2);
    }
    const double kilobytes = static_cast<double>(n) * static_cast<double>(n) * 16.0 / 1024.0;
    nwpage(2);
    if (kilobytes < 1000.0) {
        lvlctr.set_real(4, static_cast<float>(kilobytes));
        vormsg(kLayout, lunit.listing, 1);
    } else {
        lvlctr.set_real(4, static_cast<float>(kilobytes / 1024.0));
        vormsg(kLayout, lunit.listing, 2);
    }

    const exchange::ColumnLayout layout = exchange::column_layout(vcase.n);
    luea1.records = layout.records;
    luea1.terms = layout.terms;
    luea1.recl = layout.recl;
    nwpage(7);
    lvlctr.set_int(4, layout.terms);
    lvlctr.set_int(5, layout.recl);
    lvlctr.set_int(6, layout.records);
    vormsg(kLayout, lunit.listing, vcase.geometry == 1 ? 3 : 4);  // messages: FICADD 3 4
}

int32_t ring_repetitions() {
    if (prsnti(kMeqap) != 1) {
        // messages: ZEBAPX 7
        fatal_message(kAxi, 7, kRefusedExit, FatalUnits::terminal_listing, 2);
    }
    check_meqap(vcase.n, false);
    lunit.scratch = 0;
    opnfi(kMeqap, kSequentialRecl, 'U', 'S', lunit.scratch);
    std::vector<int32_t> counts;
    const bool read = exchange::read_meqap(lunit.scratch, counts);
    clsf(lunit.scratch);
    lunit.scratch = 0;
    const auto want = static_cast<std::size_t>(vcase.n) + 1;
    if (!read || counts.size() != want) {
        lvlctr.set_int(4, read ? static_cast<int32_t>(std::min<std::size_t>(counts.size(), INT32_MAX)) : 0);
        lvlctr.set_int(5, static_cast<int32_t>(want));
        // messages: ZEBAPX 8
        fatal_message(kAxi, 8, kRefusedExit, FatalUnits::terminal_listing, 2);
    }
    // Every count from 1 to the solver's table bound, the first the largest: it is the number of sets
    // of MATB and of blocks of each matrix file.
    int32_t largest = 0;
    for (std::size_t i = 1; i < want; ++i) {
        const int32_t c = counts[i];
        if (c < 1 || c > kLargestRingCount) {
            lvlctr.set_int(4, static_cast<int32_t>(i));
            lvlctr.set_int(5, c);
            lvlctr.set_int(6, kLargestRingCount);
            // messages: ZEBAPX 9
            fatal_message(kAxi, 9, kRefusedExit, FatalUnits::terminal_listing, 2);
        }
        largest = std::max(largest, c);
    }
    if (counts[0] != largest) {
        lvlctr.set_int(4, 0);
        lvlctr.set_int(5, counts[0]);
        lvlctr.set_int(6, largest);
        // messages: ZEBAPX 9
        fatal_message(kAxi, 9, kRefusedExit, FatalUnits::terminal_listing, 2);
    }
    return counts[0];
}

void zebap3() {
    pass_start(kSolid, 1, true);
    vcase.columns = vcase.n;
    vorlink::assembly_pass(1, kSolid, kProgress);
    vorlink::wmatb(1, 1, 1);
    pass_start(kSolid, 3, false);
    read_header(false);
    vorlink::assembly_pass(2, kSolid, kProgress);
    vorlink::wmatb(2, 1, 1);
    pass_start(kSolid, 4, false);
    read_header(false);
    vorlink::assembly_pass(3, kSolid, kProgress);
    clsf(luunit.matb);
    vorlink::wmatb(3, 1, 1);
    finish(kSolid, 5);
}

void zebapx(int32_t h) {
    pass_start(kAxi, 1, true);
    vcase.columns = vcase.n;
    // MATB is read straight on: set IREP follows set IREP - 1.
    for (int32_t irep = 1; irep <= h; ++irep) {
        vorlink::assembly_pass(1, kAxi, kProgress);
        vorlink::wmatb(1, irep, h);
    }
    pass_start(kAxi, 3, false);
    read_header(false);
    for (int32_t irep = 1; irep <= h; ++irep) {
        vorlink::assembly_pass(3, kAxi, kProgress);
        vorlink::wmatb(3, irep, h);
    }
    clsf(luunit.matb);
    finish(kAxi, 4);
}

void endap() {
    // The coupling matrices stay pending on their open units: they become their files, and MATB is deleted
    // after them, only when the run ends with 0, so that a run that stops or fails before leaves MATB and
    // the earlier matrices as they were (a run past that point is no longer stopped by an interruption).
    // The record of the bound lists them in MATB's place, pending with them.
    const int32_t units[] = {luea1.matbx, luea1.matby, luea1.matbz};
    seal_zebap_record(matb_bound, units);
    delend(kMatb);
}

void zebap_main() {
    iniap();
    timer.start = second();  // word 1: the processor time after start-up

    read_header(true);
    nwpage(4);
    lvlctr.set_int(4, vcase.n);
    lvlctr.set_int(5, vcase.nel);
    vormsg(kMain, lunit.listing, 1);
    nwpage(2);
    if (vcase.geometry == 1) {
        vormsg(kMain, lunit.listing, 2);
    } else if (vcase.geometry == 2) {
        vormsg(kMain, lunit.listing, 3);
    } else {
        // The oblique kind and anything else: no matrix file is written, and the run does not pass
        // for a complete one.
        lvlctr.set_int(4, vcase.geometry);
        // messages: ZEBAP 4
        fatal_message(kMain, 4, kRefusedExit, FatalUnits::listing_terminal, -1);
    }
    check_counts();
    matb_bound = check_zebap_matb(vcase.n);
    vcase.terms = 0;
    vcase.origins = 0;
    ficadd();
    // Every input read through before any file is written or deleted; MATB is then read from its start.
    vcase.columns = vcase.n;
    const int32_t sets = vcase.geometry == 2 ? ring_repetitions() : 1;
    vorlink::check_matb(sets);
    read_header(false);
    if (vcase.geometry == 2)
        zebapx(sets);
    else
        zebap3();
    G77_exit_0(0);
}

}  // namespace zeb::zebap
