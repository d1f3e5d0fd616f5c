// The traps of a first case, each refused with a numbered message on the terminal (and the listing when it
// is open) that says what to change: a meridian typed as (r, 0, z), ELEMENTS without its second empty
// record, and a data file that is not there.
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
