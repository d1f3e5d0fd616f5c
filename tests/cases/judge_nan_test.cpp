// A value that is not a number at one node of the 8-line sphere meridian, put in as a stage starts: the surface
// pressure of node 5 in "B" as the judge of the field inside the body or of the surface residual starts (NULLFIEL
// FOURIER 8 0, right and accepted as it is), node 4's solid-angle coefficient as the assembly ends (HELMHOLT).
// The run is refused with a message that says in words that the value of that node is not a number (SOLCN 26),
// where std::max once dropped the judges' NaN and the run went on, and their refusals then printed it as a figure
// of 1.00000 (SOLCN 20, 22), which reads as a residual as large as the pressure, or as "NaN" in a sentence
// (ANGMEM 1).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The stage at which the value is spoiled, set before the child is forked.
std::string spoiled_stage;

void spoil_value(std::string_view stage, int32_t) {
    if (stage != spoiled_stage) return;
    if (stage == "assend") {
        zeb::matr13(4) = kNaN;
    } else {
        // Node 5, off the axis and off the poles, of the only load case.
        zeb::matri9.b(5) = std::complex<double>(kNaN, 0.0);
    }
}

TEST(JudgeNaN, AValueThatIsNotANumberAtANodeRefusesTheRunNamingTheNodeInWords) {
    struct Row {
        const char* stage;  // where the value is spoiled: the judge or the routine that meets it first
        bool fourier;       // NULLFIEL FOURIER 8 0, else HELMHOLT
        const char* node;   // the node the message names
    };
    const Row rows[] = {{"chkext", true, "Node 5 :"}, {"chkres", true, "Node 5 :"}, {"assend", false, "Node 4 :"}};
    for (const bool fourier : {true, false}) {
        zebtest::TempDir dir;
        const zebtest::SolverRun r =
            zebtest::run_solver_in_child(zebtest::plane_wave_meridian_commands(8, fourier), nullptr, "merid");
        ASSERT_EQ(r.exit_code, 0) << "the unspoiled run must pass every judge\n" << r.terminal;
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stage);
        spoiled_stage = row.stage;
        zebtest::TempDir dir;
        const zebtest::SolverRun r =
            zebtest::run_solver_in_child(zebtest::plane_wave_meridian_commands(8, row.fourier), spoil_value, "merid");
        EXPECT_EQ(r.exit_code, 3) << r.terminal;
        EXPECT_NE(r.terminal.find("Message: SOLCN 26"), std::string::npos) << r.terminal;
        EXPECT_NE(r.terminal.find(std::string(row.node) + " a value there is not a number"), std::string::npos)
            << r.terminal;
        // No figure stands for it: neither the judges' nor the free term's messages, nor a NaN or a 1.0.
        for (const char* absent : {"NaN", "1.00000", "SOLCN 19", "SOLCN 20", "SOLCN 21", "SOLCN 22", "ANGMEM"})
            EXPECT_EQ(r.terminal.find(absent), std::string::npos) << absent << "\n" << r.terminal;
    }
}

}  // namespace
