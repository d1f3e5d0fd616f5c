// The solver run end to end through the checks, the preparation of the case and the end of run: the
// listing's stages in order, the corrected elements in ELE, the exit codes of refused runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cases/command_files.h"
#include "tests/solver/control/message_text.h"
#include "tests/solver/control/text_order.h"
#include "tests/support/test_support.h"

using ::testing::HasSubstr;
using zebtest::in_order;
using zebtest::message_text;

namespace {

const std::string kSolver = "solver/zebsolve";
const std::vector<std::string> kEnv = {"VORNE_LANGUAGE"};

zebtest::ChildResult run(const std::string& commands) {
    zebtest::write_file("case.zeb", commands);
    return zebtest::run_child(zebtest::built(kSolver), {"case", "zeb"}, "", kEnv);
}

}  // namespace

TEST(PreparationCase, BaffledPistonIsCheckedPreparedAndEndsWithCodeZero) {
    zebtest::TempDir dir;
    std::string commands = zebtest::piston_run("Baffled piston, one element turned");
    // Element 3 given against its neighbours: corners 1-2 and 3-4, mid-sides 6-7 exchanged.
    const std::string right = "\n9 11 17 19 10 14 15 18 \n";
    ASSERT_NE(commands.find(right), std::string::npos) << commands;
    commands.replace(commands.find(right), right.size(), "\n11 9 19 17 10 15 14 18 \n");
    auto r = run(commands);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(zebtest::read_file("case.ele"),
              "INTEG8 / *    1*     1     3     9    11     2     6     7    10/\n"
              "INTEG8 / *    2*     3     5    11    13     4     7     8    12/\n"
              "INTEG8 / *    3*     9    11    17    19    10    14    15    18/\n"
              "INTEG8 / *    4*    11    13    19    21    12    15    16    20/\n");
    const std::string lst = zebtest::read_file("case.lst");
    EXPECT_TRUE(in_order(lst, {message_text("CHKELE", 1, 1), " Element 3 turned over", message_text("PRECAL", 1, 1),
                               "Preparation of the data of the case: 21 nodes.",
                               "Processor times (CPU seconds):", message_text("ENDZEB", 5, 1)}))
        << lst;
    EXPECT_THAT(r.out, HasSubstr(message_text("CHK3D", 10, 1)));
    EXPECT_THAT(r.out, HasSubstr(message_text("ENDZEB", 5, 1)));
}

TEST(PreparationCase, RefusedRunsEndWithCodeThree) {
    struct Case {
        const char* name;
        std::string commands;
        const char* key;
        int num;
    };
    const std::string mesh = "* refused\n" + zebtest::piston_mesh();
    const Case cases[] = {
        {"no SOLVING", mesh + "ALGORITH MEMORY\nINTEGRAT\n4 4\nEND\n", "VEROC", 13},
        {"no INTEGRAT", mesh + "ALGORITH MEMORY\nSOLVING RIGIDBAF\nXOY\nEND\n", "VEROC", 16},
        {"3-node elements in a 3D mesh",
         "* refused\nLANGUAGE ENGLISH\nNODES\n0 0 0\n1 0 0\n0 1 0\n\nELEMENTS\nINTEG3\n1 2 3\n\n\n"
         "ALGORITH MEMORY\nSOLVING HELMHOLT\nINTEGRAT\n4 4\nEND\n",
         "CHK3D", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zebtest::TempDir dir;
        auto r = run(c.commands);
        EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
        EXPECT_THAT(r.out, HasSubstr(message_text(c.key, c.num, 1)));
        EXPECT_THAT(zebtest::read_file("case.lst"), HasSubstr(message_text(c.key, c.num, 1)));
    }
}
