// The solution step of a case: the incident fields put into the right-hand sides of the scattering
// cases with waves, the solver of the storage mode, and the end of the solution (stage time, store
// files deleted, command file closed and transfer counters printed on the last case).
#include "solver/solution/solution_dispatch.h"

#include <gtest/gtest.h>

#include "runtime/units.h"
#include "tests/solver/solution/solution_fixture.h"

namespace {

using namespace zeb;
using zebtest::cd;
using zebtest::line_with;

using SolutionDispatch = zebtest::SolutionTest;

// Case 1 point sources, 2 scattering without a wave, 3 plane waves, 4 a user wave: cases 3 and 4 take
// PRSINC columns 1 and 2, negated; cases 1 and 2 keep what the assembly left.
TEST_F(SolutionDispatch, IncidentFieldsBecomeTheRightHandSides) {
    std::vector<cd> rhs(8);
    for (int e = 0; e < 8; ++e) rhs[e] = cd(e + 1, 0);
    system(2, {{1, 0}, {0, 0}, {0, 0}, {1, 0}}, 4, rhs);
    zebct3.load_kind(1) = 1;
    zebct3.load_kind(2) = zebct3.load_kind(3) = zebct3.load_kind(4) = 3;
    ondpl2(3) = 1, ondpl2(4) = -1;
    getsvm(matr11, 4, 16);
    for (int e = 1; e <= 4; ++e) matr11(e) = cd(10 * e, -e);
    zebct3.storage = 0;  // no ALGORITH command: nothing is solved
    solzeb();
    EXPECT_EQ(b(1, 1), cd(1, 0));
    EXPECT_EQ(b(2, 2), cd(4, 0));
    EXPECT_EQ(b(1, 3), cd(-10, 1));
    EXPECT_EQ(b(2, 3), cd(-20, 2));
    EXPECT_EQ(b(1, 4), cd(-30, 3));
    EXPECT_EQ(b(2, 4), cd(-40, 4));
    EXPECT_TRUE(matri1.allocated());
    EXPECT_NE(listing().find(" *" + std::string(69, '-') + "*"), std::string::npos);
}

TEST_F(SolutionDispatch, MemoryStorageSolvesAndEndsTheSolution) {
    system(2, {{2, 0}, {0, 0}, {0, 0}, {0, 4}}, 1, {{2, 0}, {0, 8}});
    timer.solution = 0.0f;
    ASSERT_NE(lunit.command, 0);
    resol();
    EXPECT_EQ(b(1, 1), cd(1, 0));
    EXPECT_EQ(b(2, 1), cd(2, 0));
    EXPECT_FALSE(matri1.allocated());
    EXPECT_EQ(lunit.command, 0);  // the last case closes the command file
    EXPECT_GE(timer.solution, 0.0f);
    EXPECT_NE(listing().find("In-memory solution started at"), std::string::npos);
    EXPECT_NE(terminal().find("In-memory solution started at"), std::string::npos);
    EXPECT_EQ(listing().find("Transfers of the matrix store"), std::string::npos);
}

// The store files are deleted whenever they exist; the counters come only after the last case.
TEST_F(SolutionDispatch, EndOfSolutionDeletesTheStoreFilesAndReportsTransfers) {
    zebct3.storage = kSkyline;
    zebct3.page_reads = 12, zebct3.page_writes = 34;
    for (int32_t current : {1, 2}) {
        SCOPED_TRACE(current);
        sympb2.cases = 2, sympb2.current_case = current;
        opnfd("MATACOL ", 16, 'U', zebct3.col_unit);
        opnfd("MATABLC ", 16, 'U', zebct3.blc_unit);
        const auto before = listing().size();
        endres();
        EXPECT_EQ(zebct3.col_unit, 0);
        EXPECT_EQ(zebct3.blc_unit, 0);
        EXPECT_EQ(presnt("MATACOL "), 0);
        EXPECT_EQ(presnt("MATABLC "), 0);
        const std::string lst = listing().substr(before);
        EXPECT_NE(lst.find("Matrix file MATABLC deleted."), std::string::npos);
        EXPECT_NE(lst.find("Matrix file MATACOL deleted."), std::string::npos);
        EXPECT_EQ(lst.find("Transfers of the matrix store on disk:") != std::string::npos, current == 2);
        EXPECT_EQ(line_with(lst, "records read"), current == 2 ? "   records read: 12 , records written: 34" : "");
    }
    // Nothing to delete: no message.
    const auto before = listing().size();
    endres();
    EXPECT_EQ(listing().substr(before).find("deleted"), std::string::npos);
}

}  // namespace
