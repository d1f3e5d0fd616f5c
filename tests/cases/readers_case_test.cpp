// The solver run as a user runs it on whole command files: the start-up dialogue answered by the
// command-line words, the listing, the readers of every command it holds, and the exit code.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/cases/command_files.h"
#include "tests/solver/control/message_text.h"
#include "tests/support/test_support.h"

using ::testing::HasSubstr;
using ::testing::Not;
using zebtest::message_text;

namespace {

const std::string kSolver = "bin/zebsolve";
// The dialogue and the first records in French whatever the developer's environment says.
const std::vector<std::string> kEnv = {"VORNE_LANGUAGE"};

const char* kWholeCase = R"(* Rigid sphere in water, every reader of the options
LANGUAGE ENGLISH
PRINTING
2
NODES
1 0 0
0 1 0
0 0 1
-1 0 0
0 -1 0
0 0 -1

ELEMENTS
INTEG3
1 2 3


MATERIAL
WATER
2.25e9 1000
FLUID
OUTSIDE
EXTERNAL
10 0 0
PROBLEM
3D
INTEGAXI
GAUSSLEG
FREQUENC
1000
ALGORITH MEMORY
SOLVING COUPLING
INTEGRAT
3 3 4 4
MAXDEGRE
4
SELECT
0 0
1 1

FOURIER
2 2
ORIGINS
NUMBER 1
0 0 0
CLOSENOD DESACTIV
NORMALNF
2.5
PRESSURE
QUADRATI
RESULTS
CARTESIA
GENERATI PRE-VOR
INTERPOL STORAGE
BOUNDS 100 200
MAXFREQ 300
TIMEDEP
-IWT
HARMONIC
0
ANALYSIS HARMONIC
NODEINFO
1
3
IMPEDANC RADIATIO
REFERENC
VELOCITY AVERAGE
SELFDIFF
PAIR
1 2

END
)";

}  // namespace

// The file combines options that the check after the reading refuses (INTERPOL with COUPLING): the
// run ends there with code 3, every command having been read.
TEST(ReadersCase, WholeCommandFileIsReadThenItsOptionsAreChecked) {
    zebtest::TempDir dir;
    zebtest::write_file("case.zeb", kWholeCase);
    zebtest::write_file("case.lst", "LEFT BY AN EARLIER RUN\n");
    auto r = zebtest::run_child(zebtest::built(kSolver), {"case", "zeb"}, "", kEnv);
    EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr(message_text("VEROC", 7, 1)));
    const std::string lst = zebtest::read_file("case.lst");
    EXPECT_THAT(lst, Not(HasSubstr("LEFT BY AN EARLIER RUN")));
    EXPECT_THAT(lst, HasSubstr("Rigid sphere in water"));
    for (auto [key, num] : std::initializer_list<std::pair<const char*, int>>{
             {"ZEBL1", 1},  {"ZEBL2", 1},  {"ZEBL3", 2},  {"ZEBL34", 3}, {"ZEBL15", 1}, {"ZEBL28", 3}, {"ZEBL30", 4},
             {"ZEBL4", 3},  {"ZEBL14", 1}, {"ZEBL9", 3},  {"ZEBL6", 1},  {"ZEBL8", 1},  {"ZEBL17", 2}, {"ZEBL16", 1},
             {"ZEBL25", 8}, {"ZEBL29", 2}, {"ZEBL24", 2}, {"ZEBL27", 3}, {"ZEBL18", 3}, {"ZEBL23", 8}, {"ZEBL13", 1},
             {"ZEBL12", 1}, {"ZEBL31", 2}, {"ZEBL33", 5}, {"ZEBL20", 2}, {"ZEBL26", 3}})
        EXPECT_THAT(lst, HasSubstr(message_text(key, num, 1))) << key << " " << num;
    EXPECT_THAT(lst, HasSubstr("Number of nodes: 6"));
    EXPECT_THAT(lst, HasSubstr("4.18879"));
    // The dialogue prompts are written although the command line answers them.
    EXPECT_THAT(r.out, HasSubstr(message_text("INIZEB", 2, 0)));
    EXPECT_THAT(r.out, HasSubstr(message_text("INIZEB", 5, 0)));
    EXPECT_THAT(lst, HasSubstr(message_text("INIZEB", 4, 0)));
}

TEST(ReadersCase, ErrorInACommandEndsTheRunWithCodeThree) {
    zebtest::TempDir dir;
    zebtest::write_file("case.zeb", "LANGUAGE ENGLISH\nORIGINS\nNUMBER 31\nEND\n");
    auto r = zebtest::run_child(zebtest::built(kSolver), {"case", "zeb"}, "", kEnv);
    EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr(message_text("ZEBL25", 3, 1)));
    EXPECT_THAT(zebtest::read_file("case.lst"), HasSubstr(message_text("ZEBL25", 3, 1)));
}

TEST(ReadersCase, MissingDataFileAsksForTheJobAgain) {
    zebtest::TempDir dir;
    zebtest::write_file("case.zeb", zebtest::sphere_run("Dialogue"));
    auto r = zebtest::run_child(zebtest::built(kSolver), {"case", "zzz"}, "case\nzeb\n", kEnv);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr(message_text("INIZEB", 3, 0)));
    const std::string banner = message_text("INIZEB", 1, 0);
    const auto first = r.out.find(banner);
    ASSERT_NE(first, std::string::npos) << r.out;
    EXPECT_NE(r.out.find(banner, first + 1), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::exists("case.lst"));
    EXPECT_FALSE(std::filesystem::exists("case.zzz"));
}

TEST(ReadersCase, TerminalInputEndingAtTheDataFilePromptEndsTheRun) {
    zebtest::TempDir dir;
    auto r = zebtest::run_child(zebtest::built(kSolver), {"case"}, "", kEnv);
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr(message_text("INIZEB", 6, 0)));
    EXPECT_FALSE(std::filesystem::exists("case.lst"));
}
