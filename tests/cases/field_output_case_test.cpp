// Whole solver runs that print far-field and near-field tables: a point source inside a closed sphere,
// whose field outside the surface must be the source's own, so that the point-source comparison of the
// tables measures the whole field computation; and the pattern files PAT and PATFL that the run leaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/listing.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/test_support.h"

namespace {

using ::testing::ContainsRegex;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

TEST(FieldOutputCase, PointSourceInsideASphereGivesTheSourceField) {
    zebtest::SphereRun run;
    run.set_ka(0.5, 1.5);
    zebtest::SphereLoad source;
    source.kind = zebtest::SphereLoad::kPointSource;
    source.source = {0.3, 0.2, 0.1};
    source.strength = 2.0;
    std::string commands = zebtest::sphere_command_file("point source in a sphere",
                                                        zebtest::sphere_of_quadrilaterals(2, 1.5), 1.5, {source}, run);
    commands.insert(commands.rfind("END\n"),
                    "PRINTING\n2\n"
                    "FARFIELD\nPATTERN BISTATIC\nTHETA 90\nSPAN PHI 0 90\nSTEP 45\n\n"
                    "NEARFIEL\nNODES NUMBER 2\n3 4 0\n0 0 -6\n\n");
    zebtest::TempDir dir;
    zebtest::write_file("sphere.zeb", commands);
    const zebtest::ChildResult r = zebtest::run_child(zebtest::built("bin/zebsolve"), {"sphere", "zeb"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

    // Far field: the angle and level of each direction after the title and the two header lines.
    EXPECT_THAT(zebtest::listed_lines(zebtest::read_file("sphere/sphere.pat")),
                ElementsAre(StartsWith(" FAR TH=      90.00 DB="), "      1  7.9577E+01", "        3  'DECB'",
                            MatchesRegex("    0\\.0     12[56]\\.[0-9][0-9]"),
                            MatchesRegex("   45\\.0     12[56]\\.[0-9][0-9]"),
                            MatchesRegex("   90\\.0     12[56]\\.[0-9][0-9]")));
    // Near field: a list of points gives its title and one line per point, without header lines.
    EXPECT_THAT(zebtest::listed_lines(zebtest::read_file("sphere/sphere.patfl")),
                ElementsAre(StartsWith(" NEAR POINTS N= 2"),
                            MatchesRegex("   3\\.000E\\+00  4\\.000E\\+00  0\\.000E\\+00     11[0-9]\\.[0-9][0-9]"),
                            MatchesRegex("   0\\.000E\\+00  0\\.000E\\+00 -6\\.000E\\+00     11[0-9]\\.[0-9][0-9]")));

    // The far-field modulus of the coarse sphere is within 3 % of the source's everywhere.
    const std::string lst = zebtest::read_file("sphere.lst");
    const std::size_t at = lst.find("Largest modulus error");
    ASSERT_NE(at, std::string::npos) << lst;
    std::istringstream summary(lst.substr(lst.find('\n', at) + 1));
    double deviation = 100.0;
    summary >> deviation;
    EXPECT_LT(std::abs(deviation), 3.0) << lst.substr(at, 200);

    // Near field: each point's row and the source's row under it agree within 3 % in modulus.
    int compared = 0;
    for (const zebtest::FieldTable& t : zebtest::field_tables(lst)) {
        if (t.columns.find("REAL PART  IMAG. PART") == std::string::npos) continue;
        ASSERT_EQ(t.rows.size(), 4u) << lst;
        const std::vector<double> at[] = {{3.0, 4.0, 0.0}, {0.0, 0.0, -6.0}};
        for (std::size_t i = 0; i < 2; ++i) {
            const zebtest::FieldRow &computed = t.rows[2 * i], &exact = t.rows[2 * i + 1];
            EXPECT_EQ(computed.at, at[i]);
            ASSERT_TRUE(exact.under && exact.at.empty());
            EXPECT_NEAR(computed.modulus / exact.modulus, 1.0, 0.03) << lst;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 2) << lst;
    EXPECT_THAT(lst, ContainsRegex("Dynamic array FDIR +released"));
}

// A run whose fields the field judge weighs (SOLVING NULLFIEL on the sphere's meridian, a far and a near field)
// integrates each field once: the field stage forms both ahead of the surface results, the judge prints its
// figure of each diagram from them before those results, and the stage's tables follow the surface results.
// A judge that integrated the points again, or that read the fields after the surface results were written,
// shows here.
TEST(FieldOutputCase, AJudgedRunFormsEachFieldOnceAndJudgesItBeforeTheSurfaceResults) {
    std::string commands = zebtest::plane_wave_meridian_commands(8, true);
    commands.insert(commands.rfind("END\n"),
                    "FARFIELD\nPATTERN BISTATIC\nPHI 0\nSPAN THETA 0 180\nSTEP 45\n\n"
                    "NEARFIEL\nNODES NUMBER 2\n3 4 0\n1.2 0 0\n\n");
    zebtest::TempDir dir;
    zebtest::write_file("merid.zeb", commands);
    const zebtest::ChildResult r = zebtest::run_child(zebtest::built("bin/zebsolve"), {"merid", "zeb"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::string lst = zebtest::read_file("merid.lst");
    auto count = [&](const std::string& text) {
        int n = 0;
        for (std::size_t at = lst.find(text); at != std::string::npos; at = lst.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("Integration of the elements for the field"), 2) << lst;
    EXPECT_EQ(count("Field summation with the surface solution"), 2) << lst;
    EXPECT_EQ(count("error figure of the field"), 2) << lst;
    const std::size_t summed = lst.rfind("Field summation with the surface solution");
    const std::size_t far = lst.find("of FARFIELD : error figure of the field");
    const std::size_t near = lst.find("of NEARFIEL : error figure of the field");
    const std::size_t surface = lst.find("Results of load case");
    const std::size_t tables = lst.find("Field tables of load case");
    ASSERT_NE(tables, std::string::npos) << lst;
    EXPECT_LT(summed, far);
    EXPECT_LT(far, near);
    EXPECT_LT(near, surface);
    EXPECT_LT(surface, tables);
    EXPECT_EQ(lst.find("Pressure in the fluid", surface), std::string::npos) << "the fields formed again";
}

}  // namespace
