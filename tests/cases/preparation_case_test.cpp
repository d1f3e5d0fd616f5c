// The solver run end to end through the checks, the preparation of the case and the end of run: the
// listing's stages in order, the corrected elements in ELE, the exit codes of refused runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/cases/command_files.h"
#include "tests/solver/control/message_text.h"
#include "tests/solver/control/text_order.h"
#include "tests/support/test_support.h"

using ::testing::HasSubstr;
using zebtest::in_order;
using zebtest::message_text;

namespace {

const std::string kSolver = "bin/zebsolve";
const std::vector<std::string> kEnv = {"VORNE_LANGUAGE"};

// Writes the commands to case.zeb in the current directory and starts the solver with the words
// "case" and "zeb" as the dialogue's answers and no terminal input, so each caller must first be
// inside its own TempDir.
zebtest::ChildResult run(const std::string& commands) {
    zebtest::write_file("case.zeb", commands);
    return zebtest::run_child(zebtest::built(kSolver), {"case", "zeb"}, "", kEnv);
}

}  // namespace

TEST(PreparationCase, TurnedElementIsCheckedPreparedAndEndsWithCodeZero) {
    zebtest::TempDir dir;
    const zebtest::SphereMesh mesh = zebtest::small_sphere();
    // Element 3 given against its neighbours: corners 1-2 and 3-4, mid-sides 6-7 exchanged.
    zebtest::SphereMesh given = mesh;
    auto& e = given.elements[2];
    std::swap(e[0], e[1]);
    std::swap(e[2], e[3]);
    std::swap(e[5], e[6]);
    auto r = run(zebtest::sphere_run("Pulsating sphere, one element turned", given));
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // The corrected elements, each with its nodes as the mesh gives them.
    std::string ele;
    // Builds the expected ELE from the untouched mesh, not from the given one, so the test passes
    // only if the solver turns element 3 back. Each line is "INTEG8 / *" with the element number
    // in five columns, then each node in six columns, then "/": element 1 starts "INTEG8 / *
    // 1*".
    for (std::size_t k = 0; k < mesh.elements.size(); ++k) {
        char line[80];
        int at = std::snprintf(line, sizeof line, "INTEG8 / *%5d*", static_cast<int>(k + 1));
        for (int32_t node : mesh.elements[k]) at += std::snprintf(line + at, sizeof line - at, "%6d", node);
        ele += std::string(line) + "/\n";
    }
    EXPECT_EQ(zebtest::read_file("case.ele"), ele);
    const std::string lst = zebtest::read_file("case.lst");
    // The listing must hold these texts in this order: the element check and its report of element
    // 3, the preparation with the mesh's 74 nodes, the processor times, then the end of the run.
    EXPECT_TRUE(in_order(lst, {message_text("CHKELE", 1, 1), " Element 3 turned over", message_text("PRECAL", 1, 1),
                               "Preparation of the data of the case: 74 nodes.",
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
    // The first two cases reuse the piston mesh and each leaves out one required command, which
    // VEROC refuses with message 13 or 16.
    const std::string mesh = "* refused\n" + zebtest::piston_mesh();
    const Case cases[] = {
        {"no SOLVING", mesh + "ALGORITH MEMORY\nINTEGRAT\n4 4\nEND\n", "VEROC", 13},
        {"no INTEGRAT", mesh + "ALGORITH MEMORY\nSOLVING RIGIDBAF\nXOY\nEND\n", "VEROC", 16},
        {"3-node elements in a 3D mesh",
         "* refused\nLANGUAGE ENGLISH\nNODES\n0 0 0\n1 0 0\n0 1 0\n\nELEMENTS\nINTEG3\n1 2 3\n\n\n"
         "ALGORITH MEMORY\nSOLVING HELMHOLT\nINTEGRAT\n4 4\nEND\n",
         "CHK3D", 11},
    };
    // A fresh directory for each case keeps the case.lst of one refused run from being read for
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zebtest::TempDir dir;
        auto r = run(c.commands);
        EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
        EXPECT_THAT(r.out, HasSubstr(message_text(c.key, c.num, 1)));
        EXPECT_THAT(zebtest::read_file("case.lst"), HasSubstr(message_text(c.key, c.num, 1)));
    }
}
