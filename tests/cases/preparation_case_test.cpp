// The solver run end to end through the checks, the preparation of the case and the end of run: the
// listing's stages in order, the corrected elements in ELE, the exit codes of refused runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cases/command_files.h"
#include "tests/solver/control/message_text.h"
#include "tests/solver/control/sphere_mesh.h"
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

TEST(PreparationCase, HelmholtzRunChecksPreparesAndEndsWithCodeZero) {
    zebtest::TempDir dir;
    std::string commands = zebtest::tetrahedron_run("Tetrahedron, one element turned");
    const std::string right = "1 4 3 7 10 6\n";
    commands.replace(commands.find(right), right.size(), "4 1 3 7 6 10\n");
    auto r = run(commands);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(zebtest::read_file("case.ele"),
              "INTEG6 / *    1*     1     3     2     6     8     5/\n"
              "INTEG6 / *    2*     1     2     4     5     9     7/\n"
              "INTEG6 / *    3*     1     4     3     7    10     6/\n"
              "INTEG6 / *    4*     2     3     4     8    10     9/\n");
    const std::string lst = zebtest::read_file("case.lst");
    EXPECT_TRUE(in_order(lst, {message_text("CHKELE", 1, 1), " Element 3 turned over", message_text("PRECAL", 1, 1),
                               "Preparation of the data of the case: 10 nodes.",
                               "Processor times (CPU seconds):", message_text("ENDZEB", 5, 1)}))
        << lst;
    EXPECT_THAT(r.out, HasSubstr(message_text("CHK3D", 10, 1)));
    EXPECT_THAT(r.out, HasSubstr(message_text("ENDZEB", 5, 1)));
}

TEST(PreparationCase, InwardSphereIsTurnedOutward) {
    zebtest::TempDir dir;
    zebtest::QuadMesh sphere = zebtest::cube_sphere(2);
    zebtest::QuadMesh inward = sphere;
    for (auto& e : inward.elements) e = zebtest::turned(e);
    auto r = run("* Inward sphere\nLANGUAGE ENGLISH\n" + zebtest::mesh_commands(inward) +
                 "EXTERNAL\n5 0 0\nALGORITH MEMORY\nSOLVING HELMHOLT\nINTEGRAT\n3 3\nEND\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::string ele = zebtest::read_file("case.ele");
    EXPECT_THAT(ele, HasSubstr("INTEG8 / *    1*     1     2     3     4     5     6     7     8/\n"));
    EXPECT_EQ(std::count(ele.begin(), ele.end(), '\n'), 24);
    EXPECT_THAT(zebtest::read_file("case.lst"), HasSubstr(message_text("CHK3D", 9, 1)));
}

TEST(PreparationCase, RefusedRunsEndWithCodeThree) {
    struct Case {
        const char* name;
        std::string commands;
        const char* key;
        int num;
    };
    const std::string mesh = "* refused\n" + zebtest::kTetrahedronMesh;
    const Case cases[] = {
        {"no SOLVING", mesh + "ALGORITH MEMORY\nINTEGRAT\n4 4\nEND\n", "VEROC", 13},
        {"no INTEGRAT", mesh + "ALGORITH MEMORY\nSOLVING HELMHOLT\nEND\n", "VEROC", 16},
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
