// A value that is not a number put in as a stage starts, on the 8-line sphere meridian: the surface pressure of
// node 5 in "B" as the judge of the field inside the body or of the surface residual starts (NULLFIEL FOURIER 8 0,
// right and accepted as it is), node 4's solid-angle coefficient as the assembly ends (HELMHOLT), or the incident
// wave's amplitude as the judge of the field inside the body starts, so that the field it forms is not a number
// at its points while every surface pressure is one. The run is refused with a message that says in words that
// the value is not a number and where (SOLCN 26 naming the node, SOLCN 27 the point), where std::max once dropped
// the judges' NaN and the run went on, and their refusals then printed it as a figure of 1.00000 (SOLCN 20, 22),
// which reads as a residual as large as the pressure, or as "NaN" in a sentence (ANGMEM 1). An infinite value is
// refused alike (SOLCN 28 naming the node, SOLCN 29 the point), where an infinite largest pressure gave the judges
// a figure of NaN over an infinite field or residual, and of 0, which passed, beside a finite one.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <string_view>

#include "solver/state/field_blocks.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The stage at which the value is spoiled, and whether it is the incident wave's amplitude, set before the
// child is forked.
std::string spoiled_stage;
bool spoiled_wave = false;
double spoiled_by = kNaN;

void spoil_value(std::string_view stage, int32_t) {
    if (stage != spoiled_stage) return;
    if (stage == "assend") {
        zeb::matr13(4) = kNaN;
    } else if (spoiled_wave) {
        zeb::ondpl1.amp(1, 1) = static_cast<float>(spoiled_by);
    } else if (stage == "chkfld") {
        // The field at the first point of the first diagram formed, as the field judge weighs it.
        for (int32_t g = 1; g <= zeb::kMaxRequests; ++g)
            if (zeb::dirc2.a(g).allocated() && zeb::dirc2.a(g).n > 0) {
                zeb::dirc2.a(g)(1) = std::complex<double>(spoiled_by, 0.0);
                break;
            }
    } else {
        // Node 5, off the axis and off the poles, of the only load case.
        zeb::matri9.b(5) = std::complex<double>(spoiled_by, 0.0);
    }
}

TEST(JudgeNaN, AValueThatIsNotANumberAtANodeRefusesTheRunNamingTheNodeInWords) {
    struct Row {
        const char* stage;    // where the value is spoiled: the judge or the routine that meets it first
        bool wave;            // the incident wave's amplitude, else a node's value
        double value;         // what it is spoiled with
        bool fourier;         // NULLFIEL FOURIER 8 0, else HELMHOLT
        const char* message;  // the refusal
        const char* words;    // what it says, with the node or load case it names
    };
    const Row rows[] = {
        {"chkext", false, kNaN, true, "Message: SOLCN 26", "Node 5 : a value there is not a number"},
        {"chkres", false, kNaN, true, "Message: SOLCN 26", "Node 5 : a value there is not a number"},
        {"assend", false, kNaN, false, "Message: SOLCN 26", "Node 4 : a value there is not a number"},
        {"chkext", true, kNaN, true, "Message: SOLCN 27",
         "Load case 1 : the field inside the body is not a number at the point"},
        {"chkext", false, kInf, true, "Message: SOLCN 28", "Node 5 : a value there is infinite"},
        {"chkres", false, -kInf, true, "Message: SOLCN 28", "Node 5 : a value there is infinite"},
        {"chkext", true, kInf, true, "Message: SOLCN 29",
         "Load case 1 : the field inside the body is infinite at the point"},
    };
    for (const bool fourier : {true, false}) {
        zebtest::TempDir dir;
        const zebtest::SolverRun r =
            zebtest::run_solver_in_child(zebtest::plane_wave_meridian_commands(8, fourier), nullptr, "merid");
        ASSERT_EQ(r.exit_code, 0) << "the unspoiled run must pass every judge\n" << r.terminal;
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.stage) + (row.wave ? " wave " : " ") + std::to_string(row.value));
        spoiled_stage = row.stage;
        spoiled_wave = row.wave;
        spoiled_by = row.value;
        zebtest::TempDir dir;
        const zebtest::SolverRun r =
            zebtest::run_solver_in_child(zebtest::plane_wave_meridian_commands(8, row.fourier), spoil_value, "merid");
        EXPECT_EQ(r.exit_code, 3) << r.terminal;
        EXPECT_NE(r.terminal.find(row.message), std::string::npos) << r.terminal;
        EXPECT_NE(r.terminal.find(row.words), std::string::npos) << r.terminal;
        // No figure stands for it: neither the judges' nor the free term's messages, nor a NaN or a 1.0.
        for (const char* absent :
             {"NaN", "Infinity", "1.00000", "SOLCN 19", "SOLCN 20", "SOLCN 21", "SOLCN 22", "ANGMEM"})
            EXPECT_EQ(r.terminal.find(absent), std::string::npos) << absent << "\n" << r.terminal;
    }
}

// The judge of the null field's far field weighs its largest value against its reach: an infinite value there
// gave a gain of 0 and a figure of 0, which passed, and the run printed an infinite field at exit 0. A field
// that is not a finite number is refused with an infinite figure, NaN as before.
TEST(JudgeNaN, AFarFieldThatIsNotAFiniteNumberIsRefusedByTheFieldJudge) {
    for (const double value : {0.0, kInf, -kInf, kNaN}) {
        SCOPED_TRACE(value);
        spoiled_stage = "chkfld";
        spoiled_wave = false;
        spoiled_by = value;
        std::string commands = zebtest::plane_wave_meridian_commands(8, true);
        commands.insert(commands.rfind("END"), "FARFIELD\nPATTERN BISTATIC\nPHI 0\nSPAN THETA 0 180\nSTEP 30\n\n");
        zebtest::TempDir dir;
        const zebtest::SolverRun r = zebtest::run_solver_in_child(commands, spoil_value, "merid");
        // Spoiled with 0 the far field is right and accepted: the run reaches the judge and passes it.
        const bool spoiled = value != 0.0;
        EXPECT_EQ(r.exit_code, spoiled ? 3 : 0) << r.terminal;
        EXPECT_EQ(r.terminal.find("Message: CHKFLD 2") != std::string::npos, spoiled) << r.terminal;
    }
}

}  // namespace
