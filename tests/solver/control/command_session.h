// Runs the solver's command loop in the test process on a small command file written in a scratch
// directory: the library started, the run-control blocks at their start values, the listing and the
// terminal output written to files of the job "CASE" that the test reads back.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/platform/record_io.h"
#include "runtime/reader.h"
#include "runtime/startup.h"
#include "runtime/units.h"
#include "solver/control/command_loop.h"
#include "solver/sequence/main_sequence.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/message_text.h"
#include "tests/support/test_support.h"

namespace zebtest {

// RECORD written TIMES times, for command files with long lists.
inline std::string repeat(const std::string& record, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += record;
    return s;
}

// Every block the command readers write, back to the zero of the program start.
inline void clear_solver_blocks() {
    using namespace zeb;
    zebct3 = {};
    zebct2 = {};
    zebct1 = {};
    zebct4 = {};
    zebtrn1 = {};
    zebtrn8 = {};
    std::memset(&xyzpt1, 0, sizeof xyzpt1);
    std::memset(&xyzpt2, 0, sizeof xyzpt2);
    std::memset(&elemen, 0, sizeof elemen);
    mater = {};
    gauss1 = {};
    cnuct2 = {};
    cnuct3 = {};
    sourc1 = {};
    std::memset(&sourc2, 0, sizeof sourc2);
    ondpl1 = {};
    std::memset(&ondpl2, 0, sizeof ondpl2);
    sympb1 = {};
    std::memset(&sympb2, 0, sizeof sympb2);
    std::memset(&dirc6, 0, sizeof dirc6);
    std::memset(&dirc7, 0, sizeof dirc7);
}

// The displacement arrays of the load cases released, the pattern files closed: what a case of the
// test left behind does not reach the next.
inline void release_load_and_field_state() {
    using namespace zeb;
    for (DisplacementAnchor* d : {&depla1, &depla2, &depla3})
        for (auto& a : d->data)
            if (a.allocated()) freevs(a, a.n, 16);
    for (int32_t* lu : {&dirc7.pat_unit, &dirc7.patfl_unit})
        if (*lu >= kPoolFirst) clsf(*lu);
}

class CommandSession {
public:
    // COMMANDS is the whole command file; LANGUAGE 0 French, 1 English keyword tables and messages.
    explicit CommandSession(const std::string& commands, int language = 0) {
        using namespace zeb;
        rio::initialise();
        iniuse();
        inilv0();
        reader_reset();
        clear_solver_blocks();
        store_start_values();
        lvlctr.language = language;
        vaxvm1.job = Name8("CASE");
        write_file("case.zeb", commands);
        opnfs("LST", 121, 'F', lunit.listing);
        lunit.term_out = 0;
        opnfs("TRM", 121, 'F', lunit.term_out);
        lunit.command = 0;
        opnfsr("ZEB", 80, 'F', lunit.command);
    }
    ~CommandSession() {
        using namespace zeb;
        release_load_and_field_state();
        for (int32_t* lu : {&lunit.command, &lunit.listing, &lunit.term_out})
            if (*lu >= kPoolFirst) clsf(*lu);
        inilv0();
    }
    CommandSession(const CommandSession&) = delete;
    CommandSession& operator=(const CommandSession&) = delete;

    // The command loop from the title lines to END; it returns or ends the process.
    void run() { zeb::leczeb(); }

    std::string listing() const { return written("case.lst", zeb::lunit.listing); }
    std::string terminal() const { return written("case.trm", zeb::lunit.term_out); }

private:
    static std::string written(const char* file, int32_t lu) {
        if (zeb::rio::is_open(lu)) zeb::rio::flush(lu);
        return read_file(file);
    }
    TempDir dir_;
};

// One case of a reader's table: a command file, how the command loop ends, the message it must
// print and what it must leave in the blocks and on the listing.
struct ReaderCase {
    ReaderCase(std::string name, std::string commands) : name(std::move(name)), commands(std::move(commands)) {}
    // A reader stops the run with exit code 3.
    ReaderCase& stops() {
        exit_code = 3;
        return *this;
    }
    // Message NUM of routine KEY is on the listing.
    ReaderCase& prints(std::string k, int n) {
        key = std::move(k);
        num = n;
        return *this;
    }
    // ... and on the terminal.
    ReaderCase& on_terminal_too() {
        terminal = true;
        return *this;
    }
    // The blocks the loop leaves, checked when it returned.
    ReaderCase& leaves(std::function<void()> c) {
        check = std::move(c);
        return *this;
    }
    // Texts the listing holds.
    ReaderCase& lists(std::vector<std::string> texts) {
        listing = std::move(texts);
        return *this;
    }
    // The command file has no end word (one is added otherwise).
    ReaderCase& without_end() {
        no_end = true;
        return *this;
    }

    std::string name;
    std::string commands;
    int exit_code = 0;
    std::string key;
    int num = 0;
    bool terminal = false;
    std::function<void()> check;
    std::vector<std::string> listing;
    bool no_end = false;
};

inline void run_case(const ReaderCase& c, int language = 1) {
    SCOPED_TRACE(c.name);
    const std::string end = c.no_end ? "" : language == 1 ? "END\n" : "FIN\n";
    CommandSession s("* " + c.name + "\n" + c.commands + end, language);
    if (c.exit_code == 0) {
        s.run();
        if (c.check) c.check();
    } else {
        EXPECT_EXIT({ s.run(); }, ::testing::ExitedWithCode(c.exit_code), "");
    }
    const std::string lst = s.listing();
    if (!c.key.empty()) {
        const std::string text = message_text(c.key, c.num, language);
        EXPECT_THAT(lst, ::testing::HasSubstr(text)) << c.key << " " << c.num;
        if (c.terminal) {
            EXPECT_THAT(s.terminal(), ::testing::HasSubstr(text)) << c.key << " " << c.num;
        }
    }
    for (const auto& t : c.listing) EXPECT_THAT(lst, ::testing::HasSubstr(t));
}

}  // namespace zebtest
