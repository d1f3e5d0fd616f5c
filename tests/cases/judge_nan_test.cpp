// A surface pressure that is not a number at one node, put into "B" as the judge of the field inside the body
// or of the surface residual starts, on the 8-line sphere meridian (NULLFIEL FOURIER 8 0, right and accepted as it
// is): the judge's values are then not numbers, and the judge refuses the run with its own message, where
// std::max dropped them and the run went on to print its pressures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace {

// The stage at which the node's pressure is spoiled, set before the child is forked.
std::string spoiled_stage;

void spoil_pressure(std::string_view stage, int32_t) {
    if (stage != spoiled_stage) return;
    // Node 5, off the axis and off the poles, of the only load case.
    zeb::matri9.b(5) = std::complex<double>(std::numeric_limits<double>::quiet_NaN(), 0.0);
}

TEST(JudgeNaN, ANaNAmongTheJudgedValuesRefusesTheRunWithTheJudgesMessage) {
    struct Row {
        const char* stage;    // the judge that meets the NaN first
        const char* message;  // its refusal
    };
    const Row rows[] = {{"chkext", "Message: SOLCN 20"}, {"chkres", "Message: SOLCN 22"}};
    const std::string commands = zebtest::plane_wave_meridian_commands(8, true);
    {
        zebtest::TempDir dir;
        const zebtest::SolverRun r = zebtest::run_solver_in_child(commands, nullptr, "merid");
        ASSERT_EQ(r.exit_code, 0) << "the unspoiled run must pass every judge\n" << r.terminal;
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stage);
        spoiled_stage = row.stage;
        zebtest::TempDir dir;
        const zebtest::SolverRun r = zebtest::run_solver_in_child(commands, spoil_pressure, "merid");
        EXPECT_EQ(r.exit_code, 3) << r.terminal;
        EXPECT_NE(r.terminal.find(row.message), std::string::npos) << r.terminal;
    }
}

}  // namespace
