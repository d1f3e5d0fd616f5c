// A solver session for the tests of the checks and the case stages: the command loop's session (a
// scratch directory, the listing and the terminal output on files of the job "CASE") with every block
// the stages read back at its start value, the named arrays released at the end, and a recorder of
// the stage trace.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "exchange/blocks.h"
#include "solver/state/array_triples.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"
#include "tests/solver/control/command_session.h"

namespace zebtest {

// The stages entered, as "name" or "name(arg)" for a stage with an argument.
inline std::vector<std::string>& recorded_stages() {
    static std::vector<std::string> stages;
    return stages;
}

inline void record_stage(std::string_view stage, int32_t arg) {
    std::string s(stage);
    if (stage == "dirprs" || stage == "preelm") s.append("(").append(std::to_string(arg)).append(")");
    recorded_stages().push_back(s);
}

// Every named array the stages of a case allocate, released.
inline void release_case_arrays() {
    using namespace zeb;
    release_array("A", matri1);
    release_array("ZWRK", matri7);
    release_array("ACOL8", matri8);
    release_array("B", matri9.b);
    release_array("BVOR", matr10);
    release_array("PRSINC", matr11);
    release_array("H", zebtrn2);
    release_array("R", zebtrn3);
    release_array("PINCTR", zebtrn4);
    release_array("G", zebtrn5);
    release_array("PTR", zebtrn6);
    release_array("PF", zebtr10);
    release_array("BLC", matri2);
    release_array("CDA", matri3);
    release_array("CDA2", matri4);
    release_array("CDB", matri5);
    release_array("CDB2", matri6);
    for (int32_t l = 1; l <= kMaxLoadCases; ++l) {
        release_array("DEPLAX", depla1.data(l));
        release_array("DEPLAY", depla2.data(l));
        release_array("DEPLAZ", depla3.data(l));
    }
}

class StageSession : public CommandSession {
public:
    // COMMANDS is the command file (END added); the blocks it does not set keep their start values.
    explicit StageSession(const std::string& commands = "", int language = 1)
        : CommandSession("* stage test\n" + commands + (language == 1 ? "END\n" : "FIN\n"), language) {
        using namespace zeb;
        std::memset(&sympb1, 0, sizeof sympb1);
        std::memset(&sympb2, 0, sizeof sympb2);
        std::memset(&dirc6, 0, sizeof dirc6);
        std::memset(&dirc7, 0, sizeof dirc7);
        std::memset(&ondpl2, 0, sizeof ondpl2);
        std::memset(&zebtrn9, 0, sizeof zebtrn9);
        std::memset(&luunit, 0, sizeof luunit);
        std::memset(&timer, 0, sizeof timer);
        release_case_arrays();
        store_start_values();
        matr11.iptr = -1;
        recorded_stages().clear();
        stage_observer = record_stage;
    }
    ~StageSession() {
        zeb::stage_observer = nullptr;
        release_case_arrays();
    }
    // Reads the command file: the command loop to END.
    StageSession& read() {
        run();
        return *this;
    }
};

}  // namespace zebtest
