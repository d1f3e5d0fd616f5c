// The main sequence of zebvorlink: start-up and its dialogue, the check of MATB's header, the three
// assembly passes, the products with the inverse and the end of the run with its times.
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "coupling/vorlink.h"
#include "exchange/blocks.h"
#include "exchange/exchange_files.h"
#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/file_names.h"
#include "runtime/job_lock.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/output_faults.h"
#include "runtime/platform/record_io.h"
#include "runtime/reader.h"
#include "runtime/startup.h"
#include "runtime/units.h"
#include "solver/control/command_loop.h"
#include "solver/control/made_by_check.h"
#include "solver/state/run_blocks.h"
#include "solver/state/run_state_copy.h"

namespace zeb::vorlink {

VorlinkCase vcase;
std::optional<exchange::MadeBy> vorlink_record;

namespace {

constexpr std::string_view kStart = "INIEA   ";
constexpr std::string_view kMain = "ZEBVOR  ";
constexpr int32_t kNoMoreAnswersExit = 1;  // as the job-name prompt ends at the end of its input

// A missing input file: asked again when the answers come from the terminal; with the answers on the
// command line, asking again would read the same answers forever, so the run stops.
void missing(std::string_view lname, int32_t num) {
    vormsg(kStart, lunit.term_out, num);  // messages: INIEA 2 3
    if (rio::arg_count() > 1) {
        lvlctr.set_text(4, lname);
        fatal_message(kStart, 6, kNoMoreAnswersExit, FatalUnits::terminal);
    }
}

// The job name, asked until MATA and MATB are there; an empty answer ends the run with code 0 and
// the end of the input with code 1 (jobnam). The job is opened before its inputs are looked at: a run of it in
// the folder (zebvorrun's, before its solver has written MATA) refuses this one with LCKJOB 1, not with a missing
// MATA, and the note of a cut commit puts the inputs back before they are checked. A job whose inputs are missing
// is closed again before the dialogue asks for another name.
void ask_job() {
    for (;;) {
        vormsg(kStart, lunit.term_out, 1);
        jobnam();
        opnjob();
        // prsnti first: a MATA or MATB that is there but cannot be read is refused with the reason, and
        // one that cannot be written too.
        if (prsnti("MATA    ") != 1) {
            missing("MATA", 2);
            clsjob();
            continue;
        }
        refuse_unwritable("MATA    ");
        if (prsnti("MATB    ") != 1) {
            missing("MATB", 3);
            clsjob();
            continue;
        }
        refuse_unwritable("MATB    ");
        return;
    }
}

// What zebvorlink takes from the job's command file (read is false without one).
struct JobCase {
    bool read = false;
    int32_t incident_cases = 0;       // load cases with an incident field: PRESB's vectors
    int32_t monostatic_diagrams = 0;  // PRESM is written exactly when there is one
    exchange::MadeBy own{};           // the case, compared with the pre-generation's record (MADEBY)
    int32_t language = 0;             // the language of the job's messages at its end (LANGUAGE)
} job_case;

void refuse(int32_t num) {
    // messages: ZEBVOR 20 21 22 23 24 25 26 27 28 29
    fatal_message(kMain, num, kRefusedFileExit, FatalUnits::terminal_listing, 2);
}

// The time of day into timer1 and lvlctr words 4-5.
void time_of_day() {
    timep(timer1.time);
    lvlctr.set_text(4, timer1.time.view());
}

// Message NUM on the terminal and then on the listing, after LINES listing lines (the first of them left
// empty on the listing when BLANK).
void both(int32_t num, int32_t lines, bool blank = false) {
    time_of_day();
    nwpage(lines);
    if (blank) rio::write_line(lunit.listing, "");
    vormsg(kMain, lunit.term_out, num);  // messages: ZEBVOR 7 9 10 12 13 14 15 16
    vormsg(kMain, lunit.listing, num);   // messages: ZEBVOR 7 9 10 12 13 14 15 16
}

int32_t monostatic_diagrams() {
    int32_t d = 0;
    for (int32_t k = 1; k <= dirc7.nfar; ++k)
        if (dirc7.mode(k) == kMonostatic) ++d;
    return d;
}

// The command file of the job, read with the solver's command loop from the solver's start values, so
// that it reads as the pre-generation read it; a command file that the solver would refuse now is refused
// here, before any file is touched, with its message on the terminal and the listing. The reading's other
// lines (the input echo, the reports of the readers) stay off the listing, which keeps to zebvorlink's
// own lines, and every block the reading writes is put back as it was: zebvorlink keeps only the JobCase,
// and from there on prints in the language of the job's messages, as the solver did for the job.
JobCase read_command_file() {
    JobCase c;
    if (prsntr("ZEB     ") != 1) return c;
    // The rest of the record of the job name (the command-line word "zeb") is not a command.
    if (record_unfinished()) {
        int32_t line = 0;
        skip_rest_of_record(line);
    }
    const RunStateCopy before;
    {
        const QuietListing quiet;
        program_profile.writes_files = false;  // the readers open no pattern file of the job: it is the solver's
        store_start_values();
        lunit.command = 0;
        opnfsr("ZEB     ", 80, 'F', lunit.command);
        leczeb(ListingHeader::program);
        clsf(lunit.command);
    }
    note_case_digest();
    c.read = true;
    c.incident_cases = incident_field_cases();
    c.monostatic_diagrams = monostatic_diagrams();
    c.own = own_case();
    c.language = lvlctr.language;
    before.restore();
    lvlctr.language = c.language;
    publish_run_ends();
    return c;
}

// PRESB against the load cases. MATA, MATB and PRESM carry no record of the loads, and the pre-generation
// writes PRESB only when some scattering case has an incident field: without this check a run that lost
// PRESB, or took the PRESB of another case, would write the coupling matrices, delete MATA and MATB, and
// leave the post-generation to refuse, with the pre-generation to run again.
void check_presb_against_loads() {
    const int32_t cases = job_case.incident_cases;
    if (!job_case.read) {
        nwpage(3);
        vormsg(kStart, lunit.listing, 8);  // messages: INIEA 8
        return;
    }
    if (luunit.presb == 0) {
        if (cases == 0) return;
        lvlctr.set_int(4, cases);
        refuse(26);
    }
    rio::rewind(luunit.presb);
    const int32_t vectors = exchange::read_presb_header(luunit.presb).vectors;
    rio::rewind(luunit.presb);
    if (vectors != cases) {
        lvlctr.set_int(4, vectors);
        lvlctr.set_int(5, cases);
        refuse(27);
    }
}

// PRESM against the far-field diagrams, as PRESB against the loads: the pre-generation writes PRESM exactly
// when a diagram is monostatic. A PRESM lost would leave the monostatic products unmade, and MATA and MATB
// deleted, for the post-generation to refuse; one of another case would be multiplied for this one.
void check_presm_against_diagrams() {
    if (!job_case.read) return;
    const int32_t diagrams = job_case.monostatic_diagrams;
    const bool present = prsnti("PRESM   ") == 1;
    if (diagrams > 0 && !present) {
        lvlctr.set_int(4, diagrams);
        refuse(28);
    }
    if (diagrams == 0 && present) refuse(29);
}

VorlinkCase from_header(const exchange::MatbHeader& h) {
    VorlinkCase c{};
    c.nel = h.nel;
    c.n = h.n;
    c.rows = h.rows;
    c.columns = h.columns;
    c.geometry = h.geometry;
    c.terms = h.terms;
    c.origins = h.origins;
    return c;
}

bool same(const VorlinkCase& a, const VorlinkCase& b) {
    return a.nel == b.nel && a.n == b.n && a.rows == b.rows && a.columns == b.columns && a.geometry == b.geometry &&
           a.terms == b.terms && a.origins == b.origins;
}

// Reads MATB's header from its start into vcase (the first pass) or checks that it is the same.
void read_header(bool first) {
    rio::rewind(luunit.matb);
    const exchange::MatbHeader h = exchange::read_matb_header(luunit.matb);
    if (h.interpolation) refuse(24);
    const VorlinkCase c = from_header(h);
    if (first) {
        vcase = c;
        check_header();
        // The record of the pre-generation against the files (MATB's header) and the command file.
        exchange::MadeBy own = job_case.read ? job_case.own : own_case();
        own.nodes = vcase.n;
        own.equations = vcase.rows;
        // Each input against the record too: one of another run, or a set cut by a kill, is refused.
        if (const exchange::MadeBy* made = check_made_by(own, job_case.read)) {
            vorlink_record = *made;
            for (std::string_view lname : {"MATA    ", "MATB    ", "PRESB   ", "PRESM   "})
                if (lname.starts_with("MAT") || prsnti(lname) == 1) check_set_file(lname);
        }
    } else if (!same(c, vcase)) {
        refuse(25);
    }
}

}  // namespace

void refuse_unwritable(std::string_view lname) {
    constexpr int kReasonTexts = 6;
    if (presnt(lname) == 1) return;
    const int err = errno;  // of the access test of presnt
    modnam(lname);
    lvlctr.set_text(4, std::string_view(lname).substr(0, 4));
    put_counted_text(6, std::strerror(err), kReasonTexts);
    fatal_message(kStart, 7, kRefusedFileExit, FatalUnits::terminal);
}

void iniea() {
    iniuse();
    ask_job();  // the job opened there: its lock, then the checked note of a cut commit
    // The record of the case is rewritten at the end with the outputs: one that may not be written is refused
    // before any file is touched.
    chkwrt("MADEBY  ");
    // The listing first, so that a refused input is told there too.
    opnfsw("LSTEF   ", 121, lunit.listing);
    publish_run_ends();
    luunit.matb = 0;
    opnfi("MATB    ", kSequentialRecl, 'U', 'S', luunit.matb);
    luunit.presb = 0;
    if (prsnti("PRESB   ") == 1) opnfi("PRESB   ", kSequentialRecl, 'U', 'S', luunit.presb, true);

    datep(timer1.date);
    timep(timer1.time);
    ctrimp.page = 0;
    nwpage(2);
    Name8 job;
    int32_t len = 0;
    getjob(job, len);
    lvlctr.set_text(4, timer1.date.view());
    lvlctr.set_text(6, timer1.time.view());
    lvlctr.set_text(8, job.view());
    vormsg(kStart, lunit.listing, 4);
    vormsg(kStart, lunit.listing, 5);
    report_cut_commit();
    ctrimp.print_level = 0;
    job_case = read_command_file();
}

void check_header() {
    const VorlinkCase& c = vcase;
    if (c.geometry < 1 || c.geometry > 3) {
        lvlctr.set_int(4, c.geometry);
        refuse(20);
    }
    // Rows 1..n take the coefficient records, columns 1..M the element nodes.
    if (c.n < 1 || c.nel < 0 || c.columns < 1 || c.rows < c.columns || c.rows < c.n) {
        lvlctr.set_int(4, c.n);
        lvlctr.set_int(5, c.nel);
        lvlctr.set_int(6, c.rows);
        lvlctr.set_int(7, c.columns);
        refuse(21);
    }
    if (c.rows > kBatchTerms || c.columns > kWorkTerms) {
        lvlctr.set_int(4, c.rows);
        lvlctr.set_int(5, c.columns);
        refuse(22);
    }
    // The supplementary records fill rows M + 1 .. M + NO x NR.
    if (c.terms != 0 && (c.terms < 0 || c.terms > kMaxSupplementaryRows || c.origins < 0 ||
                         int64_t{c.columns} + int64_t{c.origins} * c.terms > c.rows)) {
        lvlctr.set_int(4, c.origins);
        lvlctr.set_int(5, c.terms);
        lvlctr.set_int(6, c.columns);
        lvlctr.set_int(7, c.rows);
        refuse(23);
    }
}

const char* coupling_file(int32_t k) {
    static constexpr const char* kNames[3] = {"MATBX   ", "MATBY   ", "MATBZ   "};
    return kNames[k - 1];
}

void zebvorlink_main() {
    iniea();
    timer.start = second();  // word 1: the processor time after start-up

    // The record of the case first: a set cut by a kill, or of another case, is told as such before the
    // files are counted against the command file.
    read_header(true);
    check_presb_against_loads();
    check_presm_against_diagrams();
    nwpage(6);
    vormsg(kMain, lunit.listing, vcase.geometry);  // messages: ZEBVOR 1 2 3
    lvlctr.set_int(4, vcase.n);
    lvlctr.set_int(5, vcase.nel);
    vormsg(kMain, lunit.listing, 4);
    if (vcase.rows == vcase.columns) {
        vormsg(kMain, lunit.listing, 5);
    } else {
        nwpage(1);
        lvlctr.set_int(4, vcase.rows);
        lvlctr.set_int(5, vcase.columns);
        vormsg(kMain, lunit.listing, 6);
    }
    ficad();
    // Every input read through before any file is written or deleted; MATB is then read from its start.
    check_matb(1);
    read_header(false);
    check_products_inputs();

    // One pass per direction: x, y for three-dimensional bodies only, z; MATB is read from its start.
    both(7, 2, true);
    assembly_pass(1);
    wmatb(1, 1, 1);
    if (vcase.geometry == 1) {
        both(9, 1);
        read_header(false);
        assembly_pass(2);
        wmatb(2, 1, 1);
    }
    both(10, 1);
    read_header(false);
    assembly_pass(3);
    clsf(luunit.matb);
    wmatb(3, 1, 1);
    timer.prep = second() - timer.start;  // word 2: the assembly
    nwpage(1);
    lvlctr.set_real(4, timer.prep);
    vormsg(kMain, lunit.listing, 11);

    memoa();
    both(12, 2, true);
    mulab(1);
    if (vcase.geometry == 1) {
        both(13, 1);
        mulab(2);
    }
    both(14, 1);
    mulab(3);
    if (luunit.presb != 0) {
        both(15, 1);
        mulapb();
    }
    if (luunit.presm != 0) {
        both(16, 1);
        mulapm();
    }
    endea();
    // The products put in place before the end-of-job lines, so that a failure ends the listing instead.
    commit_outputs();

    timer.assembly = second() - timer.prep - timer.start;  // word 3: the matrix operations
    nwpage(1);
    lvlctr.set_real(4, timer.assembly);
    vormsg(kMain, lunit.listing, 17);
    datep(timer1.date);
    timep(timer1.time);
    timer.total = timer.assembly + timer.prep;  // word 12
    nwpage(5);
    lvlctr.set_real(4, timer.prep);
    lvlctr.set_real(5, timer.assembly);
    vormsg(kMain, lunit.listing, 18);
    Name8 job;
    int32_t len = 0;
    getjob(job, len);
    lvlctr.set_text(4, timer1.date.view());
    lvlctr.set_text(6, timer1.time.view());
    lvlctr.set_text(8, job.view());
    lvlctr.set_real(10, timer.total);
    vormsg(kMain, lunit.listing, 19);
    vormsg(kMain, lunit.term_out, 19);
    clsf(lunit.listing);
    G77_exit_0(0);
}

}  // namespace zeb::vorlink
