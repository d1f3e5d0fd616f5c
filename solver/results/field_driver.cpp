// The field driver: one far-field (kind 1) or near-field (kind 2) computation of the current
// decomposition case, from the preparation of its arrays and work files through the element loop and the
// summation to, on the last case, the tables; and the preparation itself. The field values accumulate in
// "FDIR" over the decomposition cases; the coefficients are built again on every case.
#include "solver/results/field_driver.h"

#include <span>
#include <string>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"
#include "runtime/units.h"
#include "solver/assembly/assembly.h"
#include "solver/assembly/symmetry_decomposition.h"
#include "solver/kernels/axisymmetric_tables.h"
#include "solver/kernels/thread_fit.h"
#include "solver/results/field_check.h"
#include "solver/results/field_completion.h"
#include "solver/results/field_integrals.h"
#include "solver/results/field_output.h"
#include "solver/results/harmonic_files.h"
#include "solver/results/results.h"
#include "solver/state/array_triples.h"
#include "solver/state/field_blocks.h"
#include "solver/state/gauss_blocks.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"

namespace zeb {

namespace {

// PREDIR messages that end the run.
constexpr int32_t kWorkFileNotPreSized = 8;  // a work file that cannot be written to its size
constexpr int32_t kNoMemoryForArray = 9;     // an array that the memory cannot hold

// The time of day into timer1 and lvlctr words 4-5.
void time_of_day() {
    timep(timer1.time);
    lvlctr.set_text(4, timer1.time.view());
}

// N values of a field array, cleared; a request the memory cannot meet stops the run.
void allocate_field_array(std::string_view name, Anchor<dcomplex>& anchor, int64_t n) {
    if (allocate_array(name, anchor, n)) {
        clear_array(anchor);
        return;
    }
    lvlctr.set_text(4, name);
    lvlctr.set_real(6, static_cast<float>(static_cast<double>(n) * 16.0 / 1024.0));
    fatal_message("PREDIR  ", kNoMemoryForArray, kFieldStopExit, FatalUnits::terminal_listing, 3);
}

// The listing lines of a work file of N records of VALUES values: count of records, values and bytes
// per record, and the size on disk in kilobytes (below 1000) or megabytes.
void report_work_file(int32_t n, int32_t values) {
    lvlctr.set_int(4, n);
    vormsg("PREDIR  ", lunit.listing, 2);
    lvlctr.set_int(4, values);
    vormsg("PREDIR  ", lunit.listing, 3);
    lvlctr.set_int(4, 16 * values);
    vormsg("PREDIR  ", lunit.listing, 4);
    const float kb = static_cast<float>(16 * values) * static_cast<float>(n) / 1024.0f;
    if (kb < 1000.0f) {
        lvlctr.set_real(4, kb);
        vormsg("PREDIR  ", lunit.listing, 5);
    } else {
        lvlctr.set_real(4, kb / 1024.0f);
        vormsg("PREDIR  ", lunit.listing, 6);
    }
}

// Work file NAME deleted if present and opened for direct access with records of VALUES values; its
// pool unit goes into LU.
void open_work_file(const std::string& name, int32_t values, int32_t& lu) {
    lu = 0;
    if (presnt(name) == 1) del(name);
    opnfd(name, 16 * values, 'U', lu);
}

// Records 1 to N of unit LU, each of VALUES complex zeros.
void write_zero_records(int32_t lu, int32_t n, int32_t values) {
    const std::vector<dcomplex> zeros(static_cast<std::size_t>(values));
    for (int32_t i = 1; i <= n; ++i)
        if (rio::write_direct(lu, i, std::as_bytes(std::span(zeros))) != 0)
            rio::fatal(lu, "a field work record cannot be written");
}

// The largest missing-image number of diagram G: the last non-zero one over its points.
int32_t missing_images(int32_t g) {
    int32_t nmiss = 0;
    for (int32_t k = 1; k <= dirc7.ndir(g); ++k)
        if (dirc7.ord(g, k) != 0) nmiss = dirc7.ord(g, k);
    return nmiss;
}

}  // namespace

namespace {

// The rule that opens the stage's section of the listing.
void section_rule() {
    nwpage(4);
    rio::write_line(lunit.listing, "");
    rio::write_line(lunit.listing, " *" + std::string(69, '-') + "*");
    rio::write_line(lunit.listing, "");
}

// Whether the fields of kind 1 (far) and 2 (near) of the current case were formed ahead of the surface
// results (dirfrm), at [kind - 1]: the field stage then prints their tables only.
bool formed_ahead[2] = {};

// The field computation of KIND up to its values in "FDIR": the stage's banner, its arrays and work files,
// the element loop, the image completion and the summation; its time goes to the stage's line.
void form_fields(int32_t kind) {
    trace_stage("dirprs", kind);
    fit_threads(zebct3.rows);
    refuse_four_node_elements("DIRPRS  ", 4, 3);  // post-generation runs come here without the assembly
    timer.start = second();
    section_rule();
    time_of_day();
    const int32_t banner = kind == kFarField ? 1 : 2;
    vormsg("DIRPRS  ", lunit.term_out, banner);  // messages: DIRPRS 1 2
    vormsg("DIRPRS  ", lunit.listing, banner);   // messages: DIRPRS 1 2
    list_stage_threads();

    const Zebct3& c = zebct3;
    const bool axisymmetric = c.geometry == kGeometryAxi || c.geometry == kGeometryOblique;
    if (c.interpolation == kFrequencyPhase || c.generation == kPostVor || c.generation == kPostVorTest || axisymmetric)
        cgauss(kind + 1);
    const bool decomposed = sympb2.decomposed == 1;
    const bool last = sympb2.current_case == sympb2.cases;
    if (decomposed && last) preelm(2);
    dirc7.field_kind = kind;
    dirc7.field_count = kind == kFarField ? dirc7.nfar : dirc7.nnear;
    dirc7.field_offset = kind == kFarField ? 0 : kMaxDiagrams;

    predir();
    timer.start = second();
    assdir();
    if (c.formulation != kRigidBaffle) {
        if (sympb2.nf != 0) symdir();
        dirsom();
    }
    if (kind == kFarField && c.generation == kPostVor) dirmvt();
    if (axisymmetric) libaxi();
    float& stage_total = kind == kFarField ? timer.far_field : timer.near_field;
    stage_total += second() - timer.start;
}

}  // namespace

void dirfrm() {
    if (!fields_formed_ahead()) return;
    // The element loop leaves the ring count of its last element (and the line rule's) in gauss1: the
    // surface results and the impedance that come next read those of the solution.
    const int32_t ng1 = gauss1.ng1, ng2 = gauss1.ng2;
    for (const int32_t kind : {kFarField, kNearField}) {
        if ((kind == kFarField ? dirc7.nfar : dirc7.nnear) <= 0) continue;
        form_fields(kind);
        // The work files of the computation are not read again; the next kind's take their units.
        dirend();
        formed_ahead[kind - 1] = true;
    }
    gauss1.ng1 = ng1;
    gauss1.ng2 = ng2;
}

void dirprs(int32_t kind) {
    if (formed_ahead[kind - 1]) {
        formed_ahead[kind - 1] = false;
        dirc7.field_kind = kind;
        dirc7.field_count = kind == kFarField ? dirc7.nfar : dirc7.nnear;
        dirc7.field_offset = kind == kFarField ? 0 : kMaxDiagrams;
        // The tables open a section of their own after the surface results.
        if (sympb2.current_case == sympb2.cases) section_rule();
    } else {
        form_fields(kind);
    }
    timer.start = second();
    const Zebct3& c = zebct3;
    const bool decomposed = sympb2.decomposed == 1;
    const bool last = sympb2.current_case == sympb2.cases;
    if (last) {
        // The fields judged before their tables and files: a field small beside the surface pressure may
        // not bear the surface error that the judges after the solution accepted.
        chkfdr();
        if (c.formulation == kRigidBaffle) sbfd2();
        if (decomposed) inielm();
        if (c.geometry == kGeometryOblique) stoc2(kind);
        timer.start = second();
        nwpage(1);
        time_of_day();
        vormsg("DIRPRS  ", lunit.listing, 3);
        vormsg("DIRPRS  ", lunit.term_out, 3);
        if (c.generation == kPostVor)
            edtdr();
        else
            edtdir();
    }
    dirend();
    timer.prep += second() - timer.start;
}

void predir() {
    const int32_t n = zebct3.n, nload = zebct3.load_cases;
    const int32_t count = dirc7.field_count, offset = dirc7.field_offset;
    const bool in_memory = zebct3.storage == kMemory;
    for (int32_t j = 1; j <= count; ++j) {
        const int32_t g = offset + j, np = dirc7.ndir(g);
        if (in_memory && zebct3.formulation != kRigidBaffle) allocate_field_array("FMAT", dirc1.a(j), int64_t{np} * n);
        if (sympb2.current_case != 1) continue;
        if (dirc7.mode(g) == kBistatic) {
            allocate_field_array("FDIR", dirc2.a(g), int64_t{nload} * np);
            if (zebct3.generation == kPostVor) allocate_field_array("FDRVOR", dirc3.a(g), int64_t{nload} * np);
        } else if (dirc7.mode(g) == kMonostatic) {
            allocate_field_array("FDIR", dirc2.a(g), np);
        }
    }
    if (sympb2.nf != 0) {
        for (int32_t j = 1; j <= count; ++j) {
            const int32_t nmiss = missing_images(offset + j);
            dirc7.nmiss(j) = nmiss;
            if (nmiss == 0) continue;
            nwpage(7);
            lvlctr.set_int(4, j);
            vormsg("PREDIR  ", lunit.listing, 1);
            report_work_file(n, nmiss);
            open_work_file(field_work_file("MTDRSM", j), nmiss, dirc7.mtdrsm_unit(j));
            write_zero_records(dirc7.mtdrsm_unit(j), n, nmiss);
        }
    }
    if (zebct3.storage == kBlocks || zebct3.storage == kSkyline) {
        for (int32_t j = 1; j <= count; ++j) {
            const int32_t np = dirc7.ndir(offset + j);
            nwpage(6);
            lvlctr.set_int(4, j);
            vormsg("PREDIR  ", lunit.listing, 7);
            report_work_file(n, np);
            const std::string name = field_work_file("MATDIR", j);
            int32_t& lu = dirc7.matdir_unit(j);
            open_work_file(name, np, lu);
            const int32_t zero = 0;
            const int status = rio::write_direct(lu, n, std::as_bytes(std::span(&zero, 1)));
            if (status != 0) {
                lvlctr.set_text(4, name);
                lvlctr.set_int(6, status);
                // The routine's name follows the message before the exit.
                fatal_message("PREDIR  ", kWorkFileNotPreSized, kFieldStopExit, FatalUnits::terminal, -1, "PREDIR  ");
            }
            write_zero_records(lu, n, np);
        }
    }
    timer.prep += second() - timer.start;
}

}  // namespace zeb
