// The traps of a first case, each refused with a numbered message on the terminal (and the listing when it
// is open) that says what to change: a meridian typed as (r, 0, z), ELEMENTS without its second empty
// record, and a data file that is not there; and the mistyped values that run but are warned about: a
// node with its decimal point shifted, a frequency above the mesh's quarter-wavelength limit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cases/command_files.h"
#include "tests/solver/control/message_text.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/test_support.h"

namespace {

using ::testing::HasSubstr;

const std::vector<std::string> kEnglish = {"VORNE_LANGUAGE=1"};

// The meridian of a sphere written as a user who takes y for the radius's companion would: (r, 0, z).
std::string flat_meridian(const std::string& problem) {
    const zebtest::Meridian m = zebtest::sphere_meridian(4);
    std::string s = "* meridian\nLANGUAGE ENGLISH\nPROBLEM\n" + problem + "\nNODES\n";
    for (std::size_t i = 0; i < m.r.size(); ++i) s += std::to_string(m.r[i]) + " 0 " + std::to_string(m.z[i]) + "\n";
    s += "\nELEMENTS\nINTEG3\n1 2 3\n3 4 5\n5 6 7\n7 8 9\n\n\n";
    s += "PROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\nMATERIAL\nWATER\n2.25e9 1000\nFREQUENC\n200\n";
    s += "ALGORITH MEMORY\nSOLVING HELMHOLT\nINTEGRAT\n8 4\nEND\n";
    return s;
}

// The sphere with one empty record after its elements instead of two.
std::string elements_one_empty_record() {
    zebtest::SphereRun run;
    std::string s = zebtest::sphere_command_file("sphere", zebtest::sphere_of_quadrilaterals(1), 1.0, {{}}, run);
    s.replace(s.find("\n\n\nEXTERNAL"), 10, "\n\nEXTERNAL");
    return s;
}

// TEXT with its first FROM replaced by TO.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The example sphere (pulsating, 238.7324 Hz) at the frequency F.
std::string example_sphere_at(const std::string& f) {
    return replaced(zebtest::read_file(zebtest::source("examples/sphere.zeb")), "\n238.7324\n", "\n" + f + "\n");
}

}  // namespace

TEST(FirstCaseTraps, RefusedWithAMessageThatSaysWhatToChange) {
    struct Row {
        const char* what;
        const char* program;
        std::string commands;
        std::string key;
        int num;
    };
    const Row rows[] = {
        {"meridian at y = 0, AXI", "bin/zebsolve", flat_meridian("AXI"), "CHKAXI", 5},
        {"meridian at y = 0, OBLICAXI", "bin/zebsolve", flat_meridian("OBLICAXI\nNHARMONI 1"), "CHKAXI", 5},
        {"meridian at y = 0, mesh checker", "bin/zeblg", flat_meridian("AXI"), "CHKAXI", 5},
        {"ELEMENTS with one empty record", "bin/zebsolve", elements_one_empty_record(), "ZEBL2", 8},
        {"ELEMENTS with one empty record, mesh checker", "bin/zeblg", elements_one_empty_record(), "ZEBL2", 8},
        // Its far field 3.9E-62 Pa m, -1108 dB, printed as ******* in the dB column.
        {"FREQUENC 1e-30", "bin/zebsolve", example_sphere_at("1e-30"), "CHKVAL", 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        zebtest::TempDir dir;
        zebtest::write_file("case.zeb", row.commands);
        const zebtest::ChildResult r = zebtest::run_child(zebtest::built(row.program), {"case", "zeb"}, "", kEnglish);
        EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
        const std::string text = zebtest::message_text(row.key, row.num, 1);
        EXPECT_THAT(r.out, HasSubstr(text));
        EXPECT_THAT(zebtest::read_file("case.lst"), HasSubstr(text));
    }
    // The message of the misplaced command names it and the element after which it came.
    zebtest::TempDir dir;
    zebtest::write_file("case.zeb", elements_one_empty_record());
    const zebtest::ChildResult r = zebtest::run_child(zebtest::built("bin/zebsolve"), {"case", "zeb"}, "", kEnglish);
    EXPECT_THAT(r.out, ::testing::ContainsRegex("after element 6 comes the command EXTERNAL"));
}

// A data file that is not there: the refusal shows the path tried. (A job name of more than 8 characters,
// which named the files by its first 8, is refused as a job name: tests/cases/entry_exit_test.cpp.)
TEST(FirstCaseTraps, MissingDataFileNamesThePathTried) {
    zebtest::TempDir dir;
    zebtest::write_file("sphere_long.zeb", zebtest::sphere_run("long name"));
    const zebtest::ChildResult r =
        zebtest::run_child(zebtest::built("bin/zebsolve"), {"sphere_l", "zeb"}, "", kEnglish);
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;  // asked again, and the input has ended
    EXPECT_THAT(r.out, HasSubstr(zebtest::message_text("INIZEB", 3, 1)));
    EXPECT_THAT(r.out, HasSubstr("File tried: sphere_l.zeb"));
}

// A mistyped value that still gives a case: warned on the terminal and the listing, counted at the end of the
// run (exit 0); one that makes a spike thinner than its elements is refused by the mesh check (exit 3). The examples as
// shipped are not warned about. The 74-node sphere's limit is 516.331 Hz (zeblg's figure); its node 2 at y = -4.47 for
// -0.447 makes its elements 6.0 times as long as those round them (at -1e9 1.4e9 times), and longer than a quarter of a
// wavelength at the example's 238.7 Hz (the limit falls to 86 Hz).
TEST(FirstCaseTraps, MistypedValuesAreWarned) {
    const std::string sphere = zebtest::read_file(zebtest::source("examples/sphere.zeb"));
    const std::string meridian = zebtest::read_file(zebtest::source("examples/meridian/meridian.zeb"));
    const std::string node2 = "0.8944272 -0.4472136 0.0000000";
    const std::string far_element = "Warning: element";
    const std::string above = "Warning: the frequency";
    struct Row {
        const char* what;
        std::string commands;
        std::vector<std::string> said;  // on the terminal and the listing
        int warnings;
        int exit_code = 0;
    };
    const Row rows[] = {
        {"the sphere as shipped", sphere, {}, 0},
        {"the meridian as shipped", meridian, {}, 0},
        // The spike it makes is thinner than its elements: refused before the warnings (CHK3D 17, more points
        // than INTEGRAT allows would be needed).
        {"a node's decimal point shifted",
         replaced(sphere, node2, "0.8944272 -4.472136 0.0000000"),
         {"Message: CHK3D 17", "Node 29 : the opposite face of the body lies"},
         0,
         3},
        {"a node at -1e9", replaced(sphere, node2, "0.8944272 -1e9 0.0000000"), {far_element, above}, 2},
        // Above the bound of CHKVAL 8 (5.0E-28 Hz here) the tables print (-908 dB).
        {"1e-25 Hz", example_sphere_at("1e-25"), {}, 0},
        {"the frequency ten times too high",
         example_sphere_at("2387.324"),
         {"Hz is above the highest frequency of the mesh", "516.331"},
         1},
        // The spike it makes is a needle 1.87 across the axis, not thin: the warnings name its line and the
        // frequency its lines cannot follow.
        {"a meridian node's decimal point shifted",
         replaced(meridian, "0.5555702 0.8314696 0", "0.5555702 8.314696 0"),
         {"element 2 is", "above the highest frequency of the mesh"},
         2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        zebtest::TempDir dir;
        zebtest::write_file("case.zeb", row.commands);
        const zebtest::ChildResult r =
            zebtest::run_child(zebtest::built("bin/zebsolve"), {"case", "zeb"}, "", kEnglish);
        EXPECT_EQ(r.exit_code, row.exit_code) << r.out << r.err;
        const std::string listing = zebtest::read_file("case.lst");
        for (const std::string& s : row.said) {
            EXPECT_THAT(r.out, HasSubstr(s));
            EXPECT_THAT(listing, HasSubstr(s));
        }
        if (row.exit_code != 0) continue;
        const std::string count = "Warnings about the mesh and the frequency: " + std::to_string(row.warnings);
        if (row.warnings == 0) {
            EXPECT_THAT(r.out, ::testing::Not(HasSubstr("Warning")));
            EXPECT_THAT(listing, ::testing::Not(HasSubstr("Warnings about the mesh")));
        } else {
            EXPECT_THAT(r.out, HasSubstr(count));
            EXPECT_THAT(listing, HasSubstr(count));
        }
    }
}
