// The check of option combinations driven over a table of option sets: the tests run in their order,
// the first that holds ends the run with its message after the common heading, on the terminal and
// the listing, and exit code 3; an accepted set passes silently.
#include "solver/control/option_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "solver/state/run_blocks.h"
#include "tests/solver/control/stage_session.h"

using namespace zeb;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// One row of the table: the label that SCOPED_TRACE shows, the options the row changes after
// valid_run has set a passing run, and the expected outcome. 0 means veroc returns, kPathNotBuilt
// means it exits through NOTAVL, and any other value is the VEROC message that must follow heading
// message 1.
struct OptionCase {
    std::string name;
    std::function<void()> set;  // options on top of a valid Helmholtz run in memory
    int message;                // VEROC message that refuses the set, 0 when it passes
};

// A set that every combination test passes, on a path that is not built: the check ends with the
// refusal of that path (NOTAVL) instead of a VEROC message.
constexpr int kPathNotBuilt = -1;

// A plain Helmholtz run in memory with 4 x 4 Gauss points, as a command file leaves it.
void valid_run() {
    zebct3.formulation = kHelmholtz;
    zebct3.storage = kMemory;
    // Only the first two Gauss counts are set. null_field also fills the third and fourth, so a
    // null-field row does not fail the count test 16 unless it clears them.
    gauss1 = {4, 4, 0, 0, 0};
}

// A null-field or coupling set with pressure_form 2 and four Gauss counts. With nothing else
// changed, COUPLING passes ("INTERPOL STORAGE with COUPLING on an axisymmetric body" expects 0),
// so each row that uses it changes only the option under test.
void null_field(int32_t formulation) {
    zebct3.formulation = formulation;
    zebct3.pressure_form = 2;
    gauss1 = {4, 4, 4, 4, 0};
}

// Raises load_cases to at least L instead of setting it, so a later call with a smaller L cannot
// shrink the count. For example, scattering_case(1, 2) then scattering_case(2, -1) leaves
// load_cases at 2, each case of kind 3 with its own ondpl2 count.
void scattering_case(int32_t l, int32_t waves) {
    zebct3.load_cases = std::max(zebct3.load_cases, l);
    zebct3.load_kind(l) = 3;
    ondpl2(l) = waves;
}

}  // namespace

TEST(OptionCheck, RefusesTheFirstCombinationInTheOrderOfTheTests) {
    const OptionCase cases[] = {
        {"Helmholtz in memory", [] {}, 0},
        {"without SOLVING the combination tests of the formulation pass",
         [] {
             // Storage 0 alone draws 14 in the "without ALGORITH" row, so expecting 13 here shows
             // that test 13 runs before test 14.
             zebct3.formulation = 0;
             zebct3.storage = 0;
             sympb2.ng = 1;
             zebct3.geometry = kGeometryAxi;
             zebct3.pressure_form = 1;
             sympb2.decomposed = 1;
         },
         13},
        {"NULLFIEL without ALGORITH",
         [] {
             null_field(kNullField);
             // On a Helmholtz run, storage 0 draws 14; under NULLFIEL the earlier message 2 is
             // printed instead.
             zebct3.storage = 0;
         },
         2},
        {"COUPLING in blocks",
         [] {
             null_field(kCoupling);
             zebct3.storage = kBlocks;
         },
         2},
        {"NULLFIEL with planes in AXI and PRESSURE FOURIER",
         [] {
             // Messages 3, 4 and 5 tell the plane cases apart: 3 for AXI with pressure_form 1, 4
             // for two planes with pressure_form 1 on the valid run's geometry, and 5 for a
             // decomposed run with the pressure_form that null_field leaves.
             null_field(kNullField);
             sympb2.ng = 1;
             zebct3.geometry = kGeometryAxi;
             zebct3.pressure_form = 1;
         },
         3},
        {"NULLFIEL with planes in 3D and PRESSURE FOURIER",
         [] {
             null_field(kNullField);
             sympb2.ng = 2;
             zebct3.pressure_form = 1;
         },
         4},
        {"NULLFIEL with planes in 3D, QUADRATI and decomposition",
         [] {
             null_field(kNullField);
             sympb2.ng = 1;
             sympb2.decomposed = 1;
         },
         5},
        {"COUPLING decomposed without planes",
         [] {
             null_field(kCoupling);
             sympb2.decomposed = 1;
         },
         5},
        {"NULLFIEL with an interior fluid: the null-field equations are those of an exterior fluid",
         [] {
             null_field(kNullField);
             // Both null-field formulations draw 22 with fluid_side 2, while the HELMHOLT row with
             // the same side passes, so the formulation decides this test.
             zebct4.fluid_side = 2;
         },
         22},
        {"COUPLING with an interior fluid",
         [] {
             null_field(kCoupling);
             zebct4.fluid_side = 2;
         },
         22},
        {"HELMHOLT with an interior fluid", [] { zebct4.fluid_side = 2; }, 0},
        {"NULLFIEL with a plane without load symmetry: the completion would mirror rows that are not the nodes'",
         [] {
             null_field(kNullField);
             // The chained assignment sets both nf and ng to 1. The next two rows keep one plane
             // but change either the formulation or the plane's counters, which turns 18 into a
             // pass.
             sympb2.ng = sympb2.nf = 1;
         },
         18},
        {"NULLFIEL with a load-symmetry plane only passes the combinations",
         [] {
             null_field(kNullField);
             // These counters pass every VEROC test, so veroc stops later at NOTAVL. The loop then
             // checks for that message and for the absence of the VEROC heading.
             sympb2.ng = sympb2.nload = sympb2.ns = 1;
         },
         kPathNotBuilt},
        {"COUPLING with a plane without load symmetry passes the combinations: its first rows are the nodes'",
         [] {
             null_field(kCoupling);
             sympb2.ng = sympb2.nf = 1;
         },
         0},
        {"PRE-VOR in blocks before the interpolation and baffle tests",
         [] {
             // The rigid baffle on AXI alone draws 10 in "RIGIDBAF on an axisymmetric body", yet 6
             // is expected here, so the PRE-VOR storage test comes first.
             zebct3.generation = 1;
             zebct3.storage = kBlocks;
             zebct3.interpolation = 1;
             zebct3.formulation = kRigidBaffle;
             zebct3.geometry = kGeometryAxi;
         },
         6},
        {"INTERPOL with COUPLING",
         [] {
             null_field(kCoupling);
             // With COUPLING, interpolation passes only in the AXI rows below. Here and on a 3D
             // body it draws 7, as it does for NULLFIEL even on AXI.
             zebct3.interpolation = 2;
         },
         7},
        {"INTERPOL FREQUENC with COUPLING on a 3D body",
         [] {
             null_field(kCoupling);
             zebct3.geometry = kGeometry3D;
             zebct3.interpolation = 2;
         },
         7},
        {"INTERPOL STORAGE with NULLFIEL on an axisymmetric body",
         [] {
             null_field(kNullField);
             zebct3.geometry = kGeometryAxi;
             zebct3.interpolation = 1;
         },
         7},
        {"INTERPOL STORAGE with COUPLING on an axisymmetric body",
         [] {
             null_field(kCoupling);
             zebct3.geometry = kGeometryAxi;
             zebct3.interpolation = 1;
         },
         0},
        {"INTERPOL FREQUENC with COUPLING on an axisymmetric body",
         [] {
             null_field(kCoupling);
             zebct3.geometry = kGeometryAxi;
             zebct3.interpolation = 2;
         },
         0},
        {"INTERPOL with COUPLING on an axisymmetric body, still in memory only",
         [] {
             null_field(kCoupling);
             zebct3.geometry = kGeometryAxi;
             zebct3.interpolation = 2;
             // Blocks storage draws 2 rather than a pass, the same message as "COUPLING in
             // blocks", even though AXI with interpolation 2 passes in memory.
             zebct3.storage = kBlocks;
         },
         2},
        {"INTERPOL with symmetry planes",
         [] {
             zebct3.interpolation = 1;
             sympb2.ng = 1;
         },
         8},
        {"INTERPOL in SKYLINE storage",
         [] {
             zebct3.interpolation = 1;
             zebct3.storage = kSkyline;
         },
         9},
        {"RIGIDBAF on an axisymmetric body",
         [] {
             zebct3.formulation = kRigidBaffle;
             zebct3.geometry = kGeometryAxi;
         },
         10},
        {"RIGIDBAF with a scattering case after a radiation case",
         [] {
             zebct3.formulation = kRigidBaffle;
             zebct3.load_cases = 2;
             zebct3.load_kind(1) = 2;
             // The scattering case 2 comes after radiation case 1 of kind 2 and draws 19. Two
             // cases of kinds 1 and 2 pass in the next row.
             scattering_case(2, 1);
         },
         19},
        {"RIGIDBAF with radiation cases only",
         [] {
             zebct3.formulation = kRigidBaffle;
             zebct3.load_cases = 2;
             zebct3.load_kind(1) = 1;
             zebct3.load_kind(2) = 2;
         },
         0},
        {"POST-VOR with decomposition",
         [] {
             zebct3.generation = 2;
             sympb2.decomposed = 1;
         },
         11},
        {"decomposed scattering case with the user incident pressure",
         [] {
             sympb2.decomposed = 1;
             // The negative count of case 2 draws 12. A decomposed kind 3 case with count 3
             // passes, and so does a kind 1 case with the same count of -1, so the kind of the
             // case matters as well as the sign.
             scattering_case(1, 2);
             scattering_case(2, -1);
         },
         12},
        {"decomposed scattering case with plane waves",
         [] {
             sympb2.decomposed = 1;
             scattering_case(1, 3);
         },
         0},
        {"decomposed radiation case with a negative count",
         [] {
             sympb2.decomposed = 1;
             zebct3.load_cases = 1;
             zebct3.load_kind(1) = 1;
             ondpl2(1) = -1;
         },
         0},
        {"without ALGORITH", [] { zebct3.storage = 0; }, 14},
        {"NULLFIEL without PRESSURE",
         [] {
             null_field(kNullField);
             // Clearing pressure_form draws 15 under NULLFIEL but 21 under COUPLING (next row).
             zebct3.pressure_form = 0;
         },
         15},
        {"COUPLING without PRESSURE: its null-field rows would have right-hand sides and no matrix terms",
         [] {
             null_field(kCoupling);
             zebct3.pressure_form = 0;
         },
         21},
        {"INTERPOL on an OBLIQUEA body",
         [] {
             zebct3.interpolation = 2;
             zebct3.geometry = kGeometryOblique;
         },
         17},
        {"without INTEGRAT", [] { gauss1 = {}; }, 16},
        {"3D with an order above the grid tables", [] { gauss1.ng2 = 11; }, 16},
        {"3D null field without null-field orders",
         [] {
             null_field(kCoupling);
             // This clears the fourth count that null_field set; the third is left at 4.
             gauss1.ng4 = 0;
         },
         16},
        {"3D orders of 10",
         [] {
             // 10 on both counts is the largest that passes; "3D with an order above the grid
             // tables" sets ng2 to 11 and draws 16.
             gauss1 = {10, 10, 0, 0, 0};
         },
         0},
        {"meridian with 150 line points and 300 ring points a wavelength",
         [] {
             zebct3.geometry = kGeometryAxi;
             // On a meridian the bounds differ from 3D: up to 150 for the first count and 300 for
             // the second, each one above it drawing 16 in the rows below.
             gauss1 = {150, 300, 0, 0, 0};
         },
         0},
        // A ring count below 1 was taken (the listing printed asterisks for the element counts).
        {"meridian without its ring count",
         [] {
             zebct3.geometry = kGeometryAxi;
             gauss1 = {16, 0, 0, 0, 0};
         },
         16},
        {"meridian with a negative ring count",
         [] {
             zebct3.geometry = kGeometryOblique;
             // The OBLIQUEA geometry draws the same 16 as AXI, so the ring-count test covers both
             // meridian geometries.
             gauss1 = {16, -5, 0, 0, 0};
         },
         16},
        {"meridian with 301 ring points a wavelength",
         [] {
             zebct3.geometry = kGeometryAxi;
             gauss1 = {16, 301, 0, 0, 0};
         },
         16},
        {"meridian with 151 line points",
         [] {
             zebct3.geometry = kGeometryAxi;
             gauss1 = {151, 0, 0, 0, 0};
         },
         16},
        {"meridian null field without its count",
         [] {
             null_field(kNullField);
             zebct3.geometry = kGeometryOblique;
             // Resetting gauss1 clears the third and fourth counts that null_field set, which a
             // meridian null-field run needs.
             gauss1 = {4, 4, 0, 0, 0};
         },
         16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zebtest::StageSession s;
        // valid_run goes first so that each setter overrides it. A fresh StageSession is made per
        // case, and its listing and terminal are what the checks read.
        valid_run();
        c.set();
        if (c.message == 0) {
            veroc();
            EXPECT_THAT(s.listing(), Not(HasSubstr(zebtest::message_text("VEROC", 1, 1))));
            continue;
        }
        if (c.message == kPathNotBuilt) {
            EXPECT_EXIT(veroc(), ::testing::ExitedWithCode(3), "");
            EXPECT_THAT(s.listing(), Not(HasSubstr(zebtest::message_text("VEROC", 1, 1))));
            EXPECT_THAT(s.listing(), HasSubstr(zebtest::message_text("NOTAVL", 2, 1)));
            continue;
        }
        EXPECT_EXIT(veroc(), ::testing::ExitedWithCode(3), "");
        // Both outputs get the same checks: heading, then this case's message, and no other VEROC
        // message.
        for (const std::string& out : {s.listing(), s.terminal()}) {
            const std::string heading = zebtest::message_text("VEROC", 1, 1);
            const std::string text = zebtest::message_text("VEROC", c.message, 1);
            const auto at = out.find(heading);
            // ASSERT_NE returns from the whole test body, so a missing heading also stops the rows
            // after this one.
            ASSERT_NE(at, std::string::npos) << out;
            // The search starts at the heading, so the message text must come after it, not merely
            // be somewhere in the output.
            EXPECT_NE(out.find(text, at), std::string::npos) << "VEROC " << c.message << "\n" << out;
            // Messages 2 to 22 cover every number the table expects, so exactly one refusal is
            // printed per run.
            for (int other = 2; other <= 22; ++other) {
                if (other == c.message) continue;
                EXPECT_THAT(out, Not(HasSubstr(zebtest::message_text("VEROC", other, 1))));
            }
        }
    }
}

// The count as read, in full: -2147483648 fits the message's ten columns (no stars).
TEST(OptionCheck, GaussCountMessageNamesTheCountItsValueAndTheBound) {
    for (const auto& [count, shown] :
         {std::pair<int32_t, std::string>{12, "12"}, std::pair<int32_t, std::string>{INT32_MIN, "-2147483648"}}) {
        SCOPED_TRACE(shown);
        zebtest::StageSession s;
        valid_run();
        // 12 is above the 3D bound of 10 seen in the first test. INT32_MIN is below 1.
        gauss1.ng2 = count;
        EXPECT_EXIT(veroc(), ::testing::ExitedWithCode(3), "");
        // The full terminal text: the option, the count's position and value, the range 1 to 10,
        // then the message key and number on the next line.
        EXPECT_THAT(s.terminal(), HasSubstr(" INTEGRAT: Gauss point count number 2 is " + shown +
                                            " ;\n"
                                            "    this problem needs a value from 1 to 10 : correct it in INTEGRAT.\n"
                                            " Message: VEROC 16"));
    }
}
