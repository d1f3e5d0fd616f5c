// Field-request readers (FARFIELD, NEARFIEL): the far-field diagrams of observation directions and
// the near-field diagrams at a distance or lists of points that the field computation evaluates once
// the surface solution is known, echoed on the listing, with the pattern files PAT and PATFL opened
// for the results.
#include <algorithm>
#include <cmath>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/reader.h"
#include "runtime/units.h"
#include "solver/control/command_readers.h"
#include "solver/control/command_support.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

constexpr int32_t kNearFirst = kMaxDiagrams;  // near-field request k is d = 80 + k

// A sweep from A to B by S covers a whole number of steps; a step of 0 never does, and a negative
// step is no step: the direction count taken from it would be negative.
bool whole_steps(float a, float b, float s) {
    if (!(s > 0.0f)) return false;
    const float q = (b - a) / s;
    return std::isfinite(q) && q == std::trunc(q);
}

// The sweep of request D whose fixed angle is FIXED: SPAN, the other angle, the two bounds on one
// record, STEP and the step. The matchers tell which entry of the reader's tables a word is:
// IS_SPAN and IS_STEP the two sweep words, ANGLE_OF kThetaFixed or kPhiFixed for THETA or PHI and 0
// for any other word. LAST receives each word read, for the error message. False on a wrong or
// missing item or a step that does not divide the sweep.
template <class IsSpan, class AngleOf, class IsStep>
bool read_sweep(int32_t d, int32_t fixed, Name8& last, IsSpan is_span, AngleOf angle_of, IsStep is_step) {
    if (read_word(last) != 1 || !is_span(last)) return false;
    if (read_word(last) != 1) return false;
    const int32_t swept = angle_of(last);
    if (swept == 0 || swept == fixed) return false;
    float bounds[2];
    int32_t got = 0;
    readr(2, got, bounds);
    if (got != 2) return false;
    dirc6.start(d) = std::min(bounds[0], bounds[1]);
    dirc6.end(d) = std::max(bounds[0], bounds[1]);
    if (read_word(last) != 1 || !is_step(last)) return false;
    if (read_real(dirc6.step(d)) != 1) return false;
    return whole_steps(bounds[0], bounds[1], dirc6.step(d));
}

// A wrong or missing item of request K of a command (LAST, the word read last, is the message's
// value): message NUM of KEY on the listing, then on the terminal, and the end of the run.
[[noreturn]] void refuse_item(std::string_view key, int32_t num, int32_t k, const Name8& last) {
    lvlctr.set_int(4, k);
    lvlctr.set_text(6, last.view());
    fatal_message(key, num, kRefusedExit, FatalUnits::listing_terminal, 1);  // messages: ZEBL7 9; ZEBL21 11
}

// More requests than the 80 places of a kind (the limit is the message's value): message 1 of KEY on
// the listing and the end of the run.
[[noreturn]] void refuse_81st(std::string_view key) {
    lvlctr.set_int(4, kMaxDiagrams);
    fatal_message(key, 1, kRefusedExit, FatalUnits::listing_terminal, 1);  // messages: ZEBL7 1; ZEBL21 1
}

// The values of a sweep line: start, end and step of request D.
void set_sweep_values(int32_t d) {
    lvlctr.set_real(4, dirc6.start(d));
    lvlctr.set_real(5, dirc6.end(d));
    lvlctr.set_real(6, dirc6.step(d));
}

// The pattern file NAME opened anew on a pool unit into UNIT; the unit of an earlier command is
// closed first, so that a repeated command does not keep it open on a deleted file. A program that
// writes no file (the mesh checker) leaves an earlier run's pattern file as it is.
void open_pattern_file(std::string_view name, int32_t& unit) {
    if (!program_profile.writes_files) return;
    if (unit != 0) clsf(unit);
    opnfsw(name, 80, unit);
}

}  // namespace

// FARFIELD: items PATTERN MONOSTAT or BISTATIC (the mode of the diagrams that follow), and diagrams
// THETA v SPAN PHI a b STEP s or PHI v SPAN THETA a b STEP s, up to an empty record. A diagram that
// comes before any PATTERN item is bistatic.
void zebl7() {
    static const Keywords<3> items{{"DIAGRAMM", "PHI", "THETA"}, {"PATTERN", "PHI", "THETA"}};
    static const Keywords<2> modes{{"MONOSTAT", "BISTATIQ"}, {"MONOSTAT", "BISTATIC"}};
    static const Keywords<2> sweep{{"VARIATIO", "PAS"}, {"SPAN", "STEP"}};
    int32_t k = 0;
    int32_t mode = kBistatic;
    Name8 last;
    auto refuse = [&] { refuse_item("ZEBL7", 9, k, last); };
    const auto angle_of = [&](const Name8& w) -> int32_t {
        const int32_t i = match(items, w);
        return i == 3 ? kThetaFixed : i == 2 ? kPhiFixed : 0;
    };
    const auto is_span = [&](const Name8& w) { return match(sweep, w) == 1; };
    const auto is_step = [&](const Name8& w) { return match(sweep, w) == 2; };
    for (;;) {
        if (read_word(last) <= 0) break;
        const int32_t item = match(items, last);
        if (item == 0) refuse();
        if (item == 1) {
            if (read_word(last) != 1) refuse();
            mode = match(modes, last);
            if (mode == 0) refuse();
            continue;
        }
        if (k == kMaxDiagrams) refuse_81st("ZEBL7");
        ++k;
        const int32_t form = item == 3 ? kThetaFixed : kPhiFixed;
        dirc7.form(k) = form;
        if (read_real(dirc6.fixed(k)) != 1) refuse();
        dirc7.mode(k) = mode;
        if (!read_sweep(k, form, last, is_span, angle_of, is_step)) refuse();
    }
    dirc7.nfar = k;

    nwpage(3);
    vormsg("ZEBL7", lunit.listing, 2);
    for (int32_t d = 1; d <= k; ++d) {
        nwpage(1);
        lvlctr.set_int(4, d);
        if (dirc7.mode(d) == kMonostatic) vormsg("ZEBL7", lunit.listing, 3);
        nwpage(1);
        if (dirc7.mode(d) == kBistatic) vormsg("ZEBL7", lunit.listing, 4);
        const bool theta_fixed = dirc7.form(d) == kThetaFixed;
        nwpage(1);
        lvlctr.set_real(4, dirc6.fixed(d));
        vormsg("ZEBL7", lunit.listing, theta_fixed ? 5 : 7);  // messages: ZEBL7 5 7
        nwpage(1);
        set_sweep_values(d);
        vormsg("ZEBL7", lunit.listing, theta_fixed ? 6 : 8);  // messages: ZEBL7 6 8
    }
    open_pattern_file("PAT", dirc7.pat_unit);
}

// NEARFIEL: items NODES NUMBER n with n records x, y, z (the one list of points, used by every
// request of this form), and PATTERN MONOSTAT or BISTATIC, THETA or PHI v, DISTANCE r, SPAN, the
// other angle, a b, STEP s; up to an empty record. At least one request.
void zebl21() {
    static const Keywords<2> items{{"DIAGRAMM", "POINTS"}, {"PATTERN", "NODES"}};
    static const Keywords<7> pattern{{"PHI", "THETA", "MONOSTAT", "BISTATIQ", "DISTANCE", "VARIATIO", "PAS"},
                                     {"PHI", "THETA", "MONOSTAT", "BISTATIC", "DISTANCE", "SPAN", "STEP"}};
    static const Keywords<1> number{{"NOMBRE"}, {"NUMBER"}};
    int32_t k = 0;
    Name8 last;
    auto refuse = [&] { refuse_item("ZEBL21", 11, k, last); };
    // A new request of FORM and MODE; its number d.
    const auto new_request = [&](int32_t form, int32_t mode) {
        if (k == kMaxDiagrams) refuse_81st("ZEBL21");
        ++k;
        const int32_t d = kNearFirst + k;
        dirc7.form(d) = form;
        dirc7.mode(d) = mode;
        return d;
    };
    const auto angle_of = [&](const Name8& w) -> int32_t {
        const int32_t i = match(pattern, w);
        return i == 2 ? kThetaFixed : i == 1 ? kPhiFixed : 0;
    };
    const auto is_span = [&](const Name8& w) { return match(pattern, w) == 6; };
    const auto is_step = [&](const Name8& w) { return match(pattern, w) == 7; };
    for (;;) {
        if (read_word(last) <= 0) break;
        const int32_t item = match(items, last);
        if (item == 2) {
            new_request(kPointList, kBistatic);
            if (read_word(last) != 1 || match(number, last) != 1) refuse();
            int32_t points = 0;
            if (read_int(points) != 1 || points < 1 || points > kMaxFieldPoints) refuse();
            dirc7.npoints = points;
            for (int32_t j = 1; j <= points; ++j) {
                float p[3];
                int32_t got = 0;
                readr(3, got, p);
                if (got <= 0) refuse();
                dirc6.px(j) = p[0];
                dirc6.py(j) = p[1];
                dirc6.pz(j) = p[2];
            }
        } else if (item == 1) {
            if (read_word(last) != 1) refuse();
            const int32_t m = match(pattern, last);
            if (m != 3 && m != 4) refuse();
            if (read_word(last) != 1) refuse();
            const int32_t form = angle_of(last);
            if (form == 0) refuse();
            const int32_t d = new_request(form, m == 3 ? kMonostatic : kBistatic);
            if (read_real(dirc6.fixed(d)) != 1) refuse();
            if (read_word(last) != 1 || match(pattern, last) != 5) refuse();
            if (read_real(dirc6.distance(k)) != 1) refuse();
            if (!read_sweep(d, form, last, is_span, angle_of, is_step)) refuse();
        } else {
            refuse();
        }
    }
    dirc7.nnear = k;
    if (k == 0) refuse();

    nwpage(2);
    vormsg("ZEBL21", lunit.listing, 2);
    for (int32_t r = 1; r <= k; ++r) {
        const int32_t d = kNearFirst + r;
        nwpage(1);
        lvlctr.set_int(4, r);
        vormsg("ZEBL21", lunit.listing, 3);
        if (dirc7.form(d) == kPointList) {
            if (ctrimp.print_level <= 1) continue;
            nwpage(1);
            vormsg("ZEBL21", lunit.listing, 9);
            for (int32_t j = 1; j <= dirc7.npoints; ++j) {
                nwpage(1);
                lvlctr.set_int(4, j);
                lvlctr.set_real(5, dirc6.px(j));
                lvlctr.set_real(6, dirc6.py(j));
                lvlctr.set_real(7, dirc6.pz(j));
                vormsg("ZEBL21", lunit.listing, 10);
            }
            continue;
        }
        const bool theta_fixed = dirc7.form(d) == kThetaFixed;
        nwpage(3);
        lvlctr.set_real(4, dirc6.fixed(d));
        vormsg("ZEBL21", lunit.listing, theta_fixed ? 4 : 7);  // messages: ZEBL21 4 7
        lvlctr.set_real(4, dirc6.distance(r));
        vormsg("ZEBL21", lunit.listing, 5);
        set_sweep_values(d);
        vormsg("ZEBL21", lunit.listing, theta_fixed ? 6 : 8);  // messages: ZEBL21 6 8
    }
    open_pattern_file("PATFL", dirc7.patfl_unit);
}

}  // namespace zeb
