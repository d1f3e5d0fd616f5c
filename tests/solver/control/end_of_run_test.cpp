// The end of run: the arrays that exist released with the size they were allocated with (and no
// others), the scratch files of the decomposition and of the time domain closed and deleted, the
// output files closed, the time summary and the end-of-job line, the listing closed.
#include "solver/control/end_of_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "exchange/blocks.h"
#include "runtime/block_files.h"
#include "runtime/blocks.h"
#include "runtime/file_names.h"
#include "runtime/listing.h"
#include "runtime/units.h"
#include "solver/state/array_triples.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/stage_session.h"
#include "tests/solver/control/text_order.h"

using namespace zeb;
using ::testing::HasSubstr;
using ::testing::Not;
using zebtest::in_order;
using zebtest::message_text;

namespace {

const std::string kTimes = "Processor times (CPU seconds):";

// Opens the file of logical name NAME on a pool unit into LU.
void open_file(std::string_view name, int32_t& lu) {
    lu = 0;
    opnfs(name, 80, 'F', lu);
    rio::write_line(lu, "x");
}

bool present(std::string_view name) { return presnt(name) == 1; }

}  // namespace

TEST(EndOfRun, ReleasesOnlyTheArraysThatExistWithTheirSizes) {
    zebtest::StageSession s;
    ctrimp.print_level = 2;
    zebct3.n = 10;
    zebct3.rows = 4;  // the rows of a later case: the release takes the size allocated
    zebct3.load_cases = 2;
    zebct3.load_kinds = 3;
    zebct3.load_kind(1) = 2;
    zebct3.load_kind(2) = 3;
    ondpl2(2) = 1;
    ASSERT_TRUE(allocate_array("B", matri9.b, 20));
    ASSERT_TRUE(allocate_array("PRSINC", matr11, 10));
    ASSERT_TRUE(allocate_array("DEPLAX", depla1.data(1), 10));
    ASSERT_TRUE(allocate_array("DEPLAY", depla2.data(1), 10));
    ASSERT_TRUE(allocate_array("DEPLAZ", depla3.data(1), 10));
    endzeb();
    EXPECT_FALSE(matri9.b.allocated());
    EXPECT_FALSE(matr11.allocated());
    EXPECT_FALSE(depla1.data(1).allocated());
    EXPECT_EQ(zebct3.memory_in_use, 0);
    EXPECT_EQ(lunit.listing, 0);
    const std::string lst = s.listing();
    EXPECT_TRUE(
        in_order(lst, {"PRSINC   released:       0.16 KB", "B        released:       0.31 KB", "DEPLAZ   released",
                       "DEPLAY   released", "DEPLAX   released", kTimes, message_text("ENDZEB", 5, 1)}))
        << lst;
    EXPECT_THAT(lst, Not(HasSubstr("BVOR")));
    EXPECT_THAT(s.terminal(), HasSubstr(message_text("ENDZEB", 5, 1)));
    EXPECT_THAT(s.terminal(), Not(HasSubstr(kTimes)));
}

TEST(EndOfRun, DecompositionFilesAreDeletedInOrderBeforeTheTimes) {
    zebtest::StageSession s;
    open_file("MAIL", sympb2.mail_unit);
    open_file("CHPB", sympb2.chpb_unit);
    open_file("RESP", sympb2.resp_unit);
    endzeb();
    EXPECT_FALSE(present("MAIL"));
    EXPECT_FALSE(present("CHPB"));
    EXPECT_FALSE(present("RESP"));
    EXPECT_EQ(sympb2.mail_unit, 0);
    EXPECT_TRUE(in_order(s.listing(), {message_text("ENDZEB", 1, 1), message_text("ENDZEB", 2, 1),
                                       message_text("ENDZEB", 3, 1), kTimes}));
}

TEST(EndOfRun, OutputFilesAreClosedAndKept) {
    zebtest::StageSession s;
    open_file("PAT", dirc7.pat_unit);
    open_file("PATFL", dirc7.patfl_unit);
    open_file("PRESB", luunit.presb);
    endzeb();
    EXPECT_EQ(dirc7.pat_unit, 0);
    EXPECT_EQ(dirc7.patfl_unit, 0);
    EXPECT_EQ(luunit.presb, 0);
    EXPECT_TRUE(present("PAT"));
    EXPECT_TRUE(present("PATFL"));
    EXPECT_TRUE(present("PRESB"));
}

TEST(EndOfRun, TimeDomainArraysAndFiles) {
    zebtest::StageSession s;
    ctrimp.print_level = 2;
    zebtrn1.analysis = 2;
    zebct3.generation = 1;
    dirc7.nnear = 1;
    zebtrn1.history_count = 1;
    ASSERT_TRUE(allocate_array("H", zebtrn2, 100));
    ASSERT_TRUE(allocate_array("R", zebtrn3, 10));
    ASSERT_TRUE(allocate_array("PTR", zebtrn6, 50));
    ASSERT_TRUE(allocate_array("PINCTR", zebtrn4, 10));
    ASSERT_TRUE(allocate_array("PF", zebtr10, 5));
    ASSERT_TRUE(allocate_array("G", zebtrn5, 10));
    ASSERT_TRUE(allocate_array("B", matri9.b, 10));  // not a time-domain array: left alone
    open_file("MATG", zebtrn9.matg);
    open_file("MATID", zebtrn9.matid);
    open_file("INFO", zebtrn9.info);
    taklu(zebtrn9.math);
    const double block[4] = {1, 2, 3, 4};
    fwrblk(zebct0.view(), "MATH", 1, block, sizeof block, zebtrn9.math);
    endzeb();
    for (const char* name : {"MATG", "MATID", "MATH"}) EXPECT_FALSE(present(name)) << name;
    EXPECT_TRUE(present("INFO"));
    EXPECT_EQ(zebtrn9.info, 0);
    EXPECT_TRUE(matri9.b.allocated());
    EXPECT_TRUE(in_order(s.listing(), {"H        released", "R        released", "PTR      released",
                                       "PINCTR   released", "PF       released", "G        released"}));
    ctrimp.print_level = 0;  // the session releases B after the listing is closed
}

TEST(EndOfRun, TimeSummaryIsTheSumOfTheStageTimes) {
    zebtest::StageSession s;
    timer = {};
    timer.assembly = 2.0f;
    timer.solution = 3.0f;
    timer.impedance = 0.5f;
    timer.far_field = 0.25f;
    timer.near_field = 0.125f;
    timer.prep = 1.0f;
    endzeb();
    EXPECT_GE(timer.prep, 1.0f);
    EXPECT_FLOAT_EQ(timer.total, timer.prep + 5.875f);
    const std::string lst = s.listing();
    EXPECT_THAT(lst, HasSubstr("   assembly                              :       2.00 s\n"));
    EXPECT_THAT(lst, HasSubstr("   near-field pressure                   :       0.12 s\n"));
    EXPECT_THAT(lst, HasSubstr("end of job CASE     total CPU time:"));
}

// The judges of the solution have their own line, and time that no stage counted (here the whole process's
// before the summary) goes to the first line, so that the total is the processor time of the run.
TEST(EndOfRun, JudgesHaveTheirLineAndTheTotalIsTheProcessorTime) {
    zebtest::StageSession s;
    timer = {};
    timer.assembly = 0.0625f;
    timer.judges = 0.25f;
    // The process's time well beyond what the stages counted: the test busies itself until so.
    volatile double sink = 0.0;
    while (second() < 0.5f) sink = sink + 1.0;
    timer.start = second();
    const float before = second();
    endzeb();
    EXPECT_GE(timer.total, before);
    EXPECT_LE(timer.total, second());
    EXPECT_FLOAT_EQ(timer.total, timer.prep + 0.3125f);
    EXPECT_GE(timer.prep, 0.5f - 0.3125f);
    const std::string lst = s.listing();
    EXPECT_TRUE(in_order(lst, {kTimes, "   near-field pressure                   :       0.00 s\n",
                               "   checks of the solution                :       0.25 s\n", "total CPU time:"}))
        << lst;
}
