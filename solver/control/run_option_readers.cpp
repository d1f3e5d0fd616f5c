// Readers of the run options: the print level, the language of keywords and messages, harmonic or
// time-domain analysis with its incident signal, the time steps, the nodes with time histories, and
// the impedance and self-scattering results.
#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/reader.h"
#include "runtime/startup.h"
#include "solver/control/command_readers.h"
#include "solver/control/command_support.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {
constexpr int32_t kMaxPrintLevel = 4;
}  // namespace

// PRINTING: the print level 0 to 4, read from the first record that holds an integer.
void zebl0() {
    int32_t level = 0;
    for (;;) {
        const int32_t count = read_int(level);
        if (count >= 1) break;
        // The input ended before any level was given.
        if (count < 0) fatal_message("ZEBL0", 2, kRefusedExit, FatalUnits::terminal_listing, 1);
    }
    // A level outside 0 to 4 is a mistyped value (65 for 5, say): taken as 0 or 4 it would print a
    // listing the user did not ask for.
    if (level < 0 || level > kMaxPrintLevel) {
        lvlctr.set_int(4, level);
        fatal_message("ZEBL0", 3, kRefusedExit, FatalUnits::terminal_listing, 2);
    }
    ctrimp.print_level = level;
    nwpage(1);
    lvlctr.set_int(4, ctrimp.print_level);
    vormsg("ZEBL0", lunit.listing, 1);
}

// LANGUE, LANGUAGE: the language of the keyword tables and messages from the next record on; the
// message that confirms it is still in the language in force before.
void zebl35(const Name8& w2) {
    static const std::array<Name8, 4> languages{"FRANCAIS", "FRENCH", "ANGLAIS", "ENGLISH"};
    const int32_t l = match_row(languages, w2);
    if (l == 0) fatal_message("ZEBL35", 2, kRefusedExit, FatalUnits::terminal_listing, 1);
    lvlctr.set_text(4, languages[l - 1].view());
    vormsg("ZEBL35", lunit.listing, 3);
    lvlctr.language = l <= 2 ? 0 : 1;
    publish_run_ends();
}

// ANALYSIS: harmonic, or time domain with the incident signal, its duration and the source position.
void zebl31(const Name8& w2) {
    static const Keywords<2> analyses{{"HARMONIQ", "TEMPOREL"}, {"HARMONIC", "TIMEDOMA"}};
    static const std::array<Name8, 1> signal{"SIGNAL"};
    static const Keywords<3> signals{{"SINUSOID", "COSINUSO", "CARRE"}, {"SINUSOID", "COSINUSO", "SQUARE"}};
    static const Keywords<2> items{{"DUREE", "POSITION"}, {"TIME", "LOCATION"}};
    const int32_t a = match(analyses, w2);
    if (a == 0) fatal_message("ZEBL31", 1, kRefusedExit, FatalUnits::terminal_listing, 2);
    zebtrn1.analysis = a;
    nwpage(2);
    if (a == 1) {
        vormsg("ZEBL31", lunit.listing, 2);
        return;
    }
    vormsg("ZEBL31", lunit.listing, 3);
    Name8 w;
    if (read_word(w) != 1) fatal_message("ZEBL31", 4, kRefusedExit, FatalUnits::terminal_listing, 2);
    if (match_row(signal, w) != 1) fatal_message("ZEBL31", 5, kRefusedExit, FatalUnits::terminal_listing, 2);
    if (read_word(w) != 1) fatal_message("ZEBL31", 6, kRefusedExit, FatalUnits::terminal_listing, 2);
    const int32_t s = match(signals, w);
    if (s == 0) fatal_message("ZEBL31", 7, kRefusedExit, FatalUnits::terminal_listing, 2);
    nwpage(1);
    vormsg("ZEBL31", lunit.listing, 7 + s);  // messages: ZEBL31 8 9 10
    zebtrn1.signal_kind = s;
    // Exactly two sub-records follow, in any order; the same one twice also counts two.
    for (int i = 0; i < 2; ++i) {
        if (read_word(w) != 1) fatal_message("ZEBL31", 6, kRefusedExit, FatalUnits::terminal_listing, 2);
        const int32_t item = match(items, w);
        if (item == 0) fatal_message("ZEBL31", 7, kRefusedExit, FatalUnits::terminal_listing, 2);
        nwpage(3);
        if (item == 1) {
            if (read_int(zebtrn1.signal_duration) != 1)
                fatal_message("ZEBL31", 11, kRefusedExit, FatalUnits::terminal_listing, 2);
            // A signal of no step would leave every history at zero.
            if (zebtrn1.signal_duration < 1) {
                lvlctr.set_int(4, zebtrn1.signal_duration);
                fatal_message("ZEBL31", 16, kRefusedExit, FatalUnits::terminal_listing, 2);
            }
            lvlctr.set_int(4, zebtrn1.signal_duration);
            vormsg("ZEBL31", lunit.listing, 12);
            if (zebtrn1.signal_duration == 1) {
                nwpage(1);
                vormsg("ZEBL31", lunit.listing, 13);
            }
        } else {
            if (read_real(zebtrn8.source_z) != 1)
                fatal_message("ZEBL31", 14, kRefusedExit, FatalUnits::terminal_listing, 2);
            lvlctr.set_real(4, zebtrn8.source_z);
            vormsg("ZEBL31", lunit.listing, 15);
        }
    }
}

// TIME: the number of time steps and the time step, each given once; the command ends as soon as
// both are known (the count starts at 1, so STEPNUMB must come before STEPVALU).
void zebl32() {
    static const Keywords<2> items{{"NOMBREPA", "VALEURPA"}, {"STEPNUMB", "STEPVALU"}};
    for (;;) {
        Name8 w;
        if (read_word(w) != 1) fatal_message("ZEBL32", 1, kRefusedExit, FatalUnits::terminal_listing, 2);
        const int32_t item = match(items, w);
        if (item == 0) fatal_message("ZEBL32", 2, kRefusedExit, FatalUnits::terminal_listing, 2);
        nwpage(1);
        listing_blank_line();
        if (item == 1) {
            if (zebtrn1.steps != 1) fatal_message("ZEBL32", 3, kRefusedExit, FatalUnits::terminal_listing, 2);
            if (read_int(zebtrn1.steps) != 1) fatal_message("ZEBL32", 4, kRefusedExit, FatalUnits::terminal_listing, 2);
            // The histories and the right-hand sides are sized on the count: it must be a count of steps.
            if (zebtrn1.steps < 1) {
                lvlctr.set_int(4, zebtrn1.steps);
                fatal_message("ZEBL32", 10, kRefusedExit, FatalUnits::terminal_listing, 2);
            }
            nwpage(1);
            lvlctr.set_int(4, zebtrn1.steps);
            vormsg("ZEBL32", lunit.listing, 5);
        } else {
            if (zebtrn8.dt != 0.0f) fatal_message("ZEBL32", 6, kRefusedExit, FatalUnits::terminal_listing, 2);
            if (read_real(zebtrn8.dt) != 1) fatal_message("ZEBL32", 7, kRefusedExit, FatalUnits::terminal_listing, 2);
            // The wave runs forward in time: a step of 0 or below (or not a number) marches nowhere.
            if (!(zebtrn8.dt > 0.0f) || !std::isfinite(zebtrn8.dt)) {
                lvlctr.set_real(4, zebtrn8.dt);
                fatal_message("ZEBL32", 11, kRefusedExit, FatalUnits::terminal_listing, 2);
            }
            nwpage(1);
            lvlctr.set_real(4, zebtrn8.dt);
            vormsg("ZEBL32", lunit.listing, 8);
        }
        if (zebtrn1.steps == 0 || zebtrn8.dt == 0.0f) continue;
        if (zebtrn1.steps > kMaxTimeSteps) {
            lvlctr.set_int(4, zebtrn1.steps);
            lvlctr.set_int(5, kMaxTimeSteps);
            fatal_message("ZEBL32", 9, kRefusedExit, FatalUnits::terminal_listing, 3);
        }
        return;
    }
}

// NODEINFO: the nodes whose time histories are printed.
void zebl33() {
    if (read_int(zebtrn1.history_count) != 1) fatal_message("ZEBL33", 1, kRefusedExit, FatalUnits::terminal_listing, 2);
    const int32_t count = zebtrn1.history_count;
    // A count below 1 gives no history at all: the command would be taken without its effect.
    if (count < 1) {
        lvlctr.set_int(4, count);
        fatal_message("ZEBL33", 6, kRefusedExit, FatalUnits::terminal_listing, 3);
    }
    if (count > kMaxHistoryNodes) {
        lvlctr.set_int(4, count);
        lvlctr.set_int(5, kMaxHistoryNodes);
        fatal_message("ZEBL33", 2, kRefusedExit, FatalUnits::terminal_listing, 3);
    }
    nwpage(2);
    lvlctr.set_int(4, count);
    vormsg("ZEBL33", lunit.listing, 3);
    for (int32_t i = 1; i <= count; ++i) {
        if (read_int(zebtrn1.history_node(i)) != 1) {
            lvlctr.set_int(4, i);
            fatal_message("ZEBL33", 4, kRefusedExit, FatalUnits::terminal_listing, 2);
        }
        nwpage(1);
        lvlctr.set_int(4, i);
        lvlctr.set_int(5, zebtrn1.history_node(i));
        vormsg("ZEBL33", lunit.listing, 5);
    }
}

// IMPEDANC: the radiation impedance with its reference velocity (average, maximum, or at a node).
void zebl20(const Name8& w2) {
    static const Keywords<1> radiation{{"RAYONNEM"}, {"RADIATIO"}};
    static const std::array<Name8, 1> reference{"REFERENC"};
    static const Keywords<4> velocities{{"VITESSE", "MOYENNE", "MAXIMUM", "NOEUD"},
                                        {"VELOCITY", "AVERAGE", "MAXIMUM", "NODE"}};
    const auto refuse = [] { fatal_message("ZEBL20", 5, kRefusedExit, FatalUnits::listing_terminal, 1); };
    if (match(radiation, w2) != 1) refuse();
    zebct3.impedance = 1;
    nwpage(2);
    vormsg("ZEBL20", lunit.listing, 1);
    Name8 w[2];
    read_word(w[0]);
    if (match_row(reference, w[0]) != 1) refuse();
    int32_t count = 0;
    reada(2, count, w);
    if (match(velocities, w[0]) != 1) refuse();
    const int32_t v = match(velocities, w[1]);
    if (v < 2) refuse();
    zebct3.ref_velocity = v - 1;
    if (zebct3.ref_velocity == 3) {
        if (read_int(zebct3.ref_node) != 1) refuse();
        lvlctr.set_int(4, zebct3.ref_node);
    }
    vormsg("ZEBL20", lunit.listing, 1 + zebct3.ref_velocity);  // messages: ZEBL20 2 3 4
}

// SELFDIFF: the pairs of a radiation and a scattering load case whose self-scattering is computed; a
// second command appends its pairs.
void zebl26() {
    static const Keywords<1> pair{{"PAIRE"}, {"PAIR"}};
    Name8 w;
    read_word(w);
    if (match(pair, w) != 1) fatal_message("ZEBL26", 4, kRefusedExit, FatalUnits::listing_terminal, 1);
    int32_t read_here = 0;
    for (;;) {
        int32_t v[2];
        int32_t count = 0;
        readi(2, count, v);
        // A lone value ends the list: the half of a pair that its read took and no pair holds.
        if (count == 1) unread_values(current_record_line(), std::to_string(v[0]));
        if (count != 2) break;
        if (zebct3.self_pairs == kMaxSelfPairs) {
            lvlctr.set_int(4, kMaxSelfPairs);
            fatal_message("ZEBL26", 5, kRefusedExit, FatalUnits::listing_terminal, 2);
        }
        const int32_t p = ++zebct3.self_pairs;
        zebct3.pair_radiation(p) = v[0];
        zebct3.pair_scattering(p) = v[1];
        ++read_here;
    }
    if (read_here == 0) fatal_message("ZEBL26", 1, kRefusedExit, FatalUnits::listing_terminal, 1);
    nwpage(4);
    vormsg("ZEBL26", lunit.listing, 2);
    for (int32_t p = 1; p <= zebct3.self_pairs; ++p) {
        nwpage(1);
        lvlctr.set_int(4, zebct3.pair_radiation(p));
        lvlctr.set_int(5, zebct3.pair_scattering(p));
        vormsg("ZEBL26", lunit.listing, 3);
    }
}

}  // namespace zeb
