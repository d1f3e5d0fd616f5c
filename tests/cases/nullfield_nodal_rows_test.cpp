// The rows of a null-field system with nodal pressures, judged before any work by the built zebsolve: the
// rows of all the origins together (origins x terms) against the nodes. A three-dimensional body with a
// single origin is refused by the option check; one with fewer rows than twice its nodes, and a meridian
// with fewer rows than nodes, by the preparation (exit 3, the message on the terminal and the listing);
// a three-dimensional body with fewer rows than four times its nodes runs with a warning on the listing.
#include <gtest/gtest.h>

#include <string>

#include "tests/solver/control/message_text.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/test_support.h"

namespace {

constexpr int kEnglish = 1;

struct RunResult {
    int exit_code = -1;
    std::string listing, terminal;
};

// ORIGINS with the centre and the first COUNT - 1 points at D on the axes (+x, -x, +y, -y, +z, -z);
// none for one origin.
std::string origins(int count, double d) {
    if (count <= 1) return "";
    const double at[6][3] = {{d, 0, 0}, {-d, 0, 0}, {0, d, 0}, {0, -d, 0}, {0, 0, d}, {0, 0, -d}};
    std::string s = "ORIGINS\nNUMBER " + std::to_string(count) + "\n0 0 0\n";
    for (int i = 0; i < count - 1; ++i)
        s += std::to_string(at[i][0]) + ' ' + std::to_string(at[i][1]) + ' ' + std::to_string(at[i][2]) + '\n';
    return s + "CLOSENOD DESACTIV\n";
}

// A pulsating sphere of radius 1 m at ka = 1 solved by SOLVING NULLFIEL with nodal pressures and the terms
// of MAXDEGRE about the given origins: the sphere of 74 nodes, or the meridian of 8 generating lines (17
// nodes, origins on its axis).
RunResult nodal_run(bool meridian, int max_degree, const std::string& origins_commands) {
    zebtest::SphereRun run;
    run.set_ka(1.0, 1.0);
    zebtest::SphereLoad load;
    load.u = 1e-6;
    std::string s =
        meridian ? zebtest::meridian_command_file("sphere", zebtest::sphere_meridian(8), 1.0, {load}, run)
                 : zebtest::sphere_command_file("sphere", zebtest::sphere_of_quadrilaterals(2), 1.0, {load}, run);
    const std::string helmholtz = "SOLVING HELMHOLT\nINTEGRAT\n4 4\n";
    s.replace(s.find(helmholtz), helmholtz.size(),
              std::string("SOLVING NULLFIEL\nINTEGRAT\n4 4 ") + (meridian ? "16 16" : "8 8") + "\nMAXDEGRE\n" +
                  std::to_string(max_degree) + "\nPRESSURE\nQUADRATI\n" + origins_commands);
    zebtest::TempDir dir;
    zebtest::write_file("case.zeb", s);
    const zebtest::ChildResult c = zebtest::run_child(zebtest::built("bin/zebsolve"), {"case", "zeb"});
    return {c.exit_code, zebtest::read_file("case.lst"), c.out + c.err};
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The rows are those of every origin: 7 origins of 25 terms (MAXDEGRE 4) are 175 rows for 74 nodes, where
// one origin's 25 would be refused. Below twice the nodes a three-dimensional body is refused (the pressures
// came out from 30 % to 350 times off), below four times it is warned (5 to 44 % off); a meridian needs as many
// rows as nodes only.
TEST(NullFieldNodalRows, RowsOfAllOriginsAreJudgedAgainstTheNodes) {
    enum Outcome { kRefused, kWarned, kRuns };
    const struct {
        const char* name;
        bool meridian;
        int max_degree;
        int origins;
        Outcome outcome;
    } rows[] = {
        {"74 nodes, 2 origins of 25 terms: 50 rows", false, 4, 2, kRefused},
        {"74 nodes, 5 origins of 25 terms: 125 rows, below twice the nodes", false, 4, 5, kRefused},
        {"74 nodes, 6 origins of 25 terms: 150 rows, twice the nodes", false, 4, 6, kWarned},
        {"74 nodes, 7 origins of 64 terms: 448 rows, above four times the nodes", false, 7, 7, kRuns},
        {"meridian, 1 origin of 11 terms: 11 rows for 17 nodes", true, 10, 1, kRefused},
        {"meridian, 2 origins of 11 terms: 22 rows for 17 nodes", true, 10, 2, kRuns},
    };
    const std::string warning = zebtest::message_text("INIDAT", 26, kEnglish);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Origins on the axis of a meridian.
        const RunResult run =
            nodal_run(r.meridian, r.max_degree,
                      r.meridian ? (r.origins == 1 ? "" : "ORIGINS\nNUMBER 2\n0 0 0.3\n0 0 -0.3\nCLOSENOD DESACTIV\n")
                                 : origins(r.origins, 0.3));
        EXPECT_EQ(run.exit_code, r.outcome == kRefused ? 3 : 0) << run.terminal;
        EXPECT_EQ(has(run.listing, warning), r.outcome == kWarned) << run.listing;
        if (r.outcome == kRefused) {
            EXPECT_TRUE(has(run.listing, "are needed")) << run.listing;
            EXPECT_TRUE(has(run.terminal, "are needed")) << run.terminal;
            // Before the assembly: no solution begins.
            EXPECT_FALSE(has(run.listing, zebtest::message_text("SOLCN", 1, kEnglish)));
        } else {
            EXPECT_FALSE(has(run.listing, "are needed")) << run.listing;
        }
    }
}

// The message gives the counts: rows, origins, terms, nodes and the rows needed.
TEST(NullFieldNodalRows, RefusalGivesTheCounts) {
    const RunResult run = nodal_run(false, 4, origins(5, 0.3));
    ASSERT_EQ(run.exit_code, 3) << run.terminal;
    EXPECT_TRUE(has(run.listing,
                    "SOLVING NULLFIEL, PRESSURE QUADRATI: 125 null-field equations, 5 origins of 25 "
                    "terms, for 74 nodes;"))
        << run.listing;
    EXPECT_TRUE(has(run.listing, "at least 148 are needed")) << run.listing;
}

// A three-dimensional body with one origin, the default, is refused by the option check whatever its rows:
// the 74-node sphere came out 5.4 times the pulsating pressure off.
TEST(NullFieldNodalRows, SingleOriginOnAThreeDimensionalBodyIsRefused) {
    for (int degree : {4, 8}) {
        SCOPED_TRACE(degree);
        const RunResult run = nodal_run(false, degree, "");
        EXPECT_EQ(run.exit_code, 3) << run.terminal;
        EXPECT_TRUE(has(run.terminal, "with a single origin")) << run.terminal;
        EXPECT_TRUE(has(run.listing, "with a single origin")) << run.listing;
        EXPECT_FALSE(has(run.listing, zebtest::message_text("INIDAT", 1, kEnglish))) << "prepared";
    }
}

}  // namespace
