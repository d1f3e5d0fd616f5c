// Page headers of the listing and the texts of dates and times.
#include "runtime/listing.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "runtime/blocks.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"
#include "tests/support/test_support.h"

using namespace zeb;

namespace {

constexpr int kListing = 40;

class ListingTest : public ::testing::Test {
protected:
    void SetUp() override {
        rio::initialise();
        inilv0();
        vaxvm1.job = "PLATE";
        timer1.date = "02/03/27";
        ctrhdr = "Pulsating sphere";
        ASSERT_EQ(rio::open_unit(kListing, "case.lst", {}), 0);
        lunit.listing = kListing;
    }
    void TearDown() override { rio::close_unit(kListing); }

    std::vector<std::string> lines() {
        rio::flush(kListing);
        std::vector<std::string> out;
        std::istringstream in(zebtest::read_file("case.lst"));
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    zebtest::TempDir dir;
};

}  // namespace

TEST_F(ListingTest, HeaderLines) {
    ctrimp.page = 0;
    nwpage(0);
    auto l = lines();
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0], "1");
    EXPECT_EQ(l[1], " Job:PLATE    Le:02/03/27  Pulsating sphere                                          Page:  1");
    EXPECT_EQ(l[2], "");
    rio::write_line(kListing, " a line");
    lvlctr.language = 1;
    nwpage(0);
    EXPECT_EQ(lines()[5].substr(0, 22), " Job:PLATE    On:02/03");
}

TEST_F(ListingTest, NewPageWhenTheCountReaches55) {
    rio::write_line(kListing, " a line");
    nwpage(0);  // page 2, count 1
    EXPECT_EQ(ctrimp.page, 2);
    EXPECT_EQ(ctrimp.line_count, 1);
    for (int i = 0; i < 53; ++i) {
        nwpage(1);
        rio::write_line(kListing, " a line");
    }
    EXPECT_EQ(ctrimp.line_count, 54);
    EXPECT_EQ(ctrimp.page, 2);
    nwpage(1);  // the 54th call reaches 55: new page, count back to 1
    EXPECT_EQ(ctrimp.page, 3);
    EXPECT_EQ(ctrimp.line_count, 1);
    rio::write_line(kListing, " a line");
    nwpage(60);  // however many lines were announced
    EXPECT_EQ(ctrimp.page, 4);
    EXPECT_EQ(ctrimp.line_count, 1);
    EXPECT_EQ(lines().size(), 1u + 3u + 53u + 3u + 1u + 3u);
    nwpage(0);  // always a new page, even an empty one
    EXPECT_EQ(ctrimp.page, 5);
    EXPECT_EQ(lines().size(), 1u + 3u + 53u + 3u + 1u + 3u + 3u);
}

// Lines announced and then not printed (a message above the print level) never close a page that holds
// nothing yet; a page asked for with N = 0 is started all the same.
TEST_F(ListingTest, NoEmptyPage) {
    ctrimp.page = 0;
    nwpage(0);
    EXPECT_EQ(ctrimp.page, 1);
    for (int i = 0; i < 200; ++i) nwpage(1);  // announced, never printed
    EXPECT_EQ(ctrimp.page, 1);
    EXPECT_EQ(lines().size(), 3u);
    rio::write_line(kListing, " printed");
    nwpage(60);  // more lines than the page holds: a new one
    EXPECT_EQ(ctrimp.page, 2);
    EXPECT_EQ(ctrimp.line_count, 1);
    const auto l = lines();
    ASSERT_EQ(l.size(), 7u);
    EXPECT_EQ(l[3], " printed");
    EXPECT_EQ(l[4], "1");
    nwpage(0);  // a page asked for is started even on an empty page
    EXPECT_EQ(ctrimp.page, 3);
    // A listing opened anew on the same unit starts with its header, whatever the last one's mark.
    rio::close_unit(kListing);
    ASSERT_EQ(rio::open_unit(kListing, "other.lst", {}), 0);
    nwpage(0);
    rio::flush(kListing);
    EXPECT_EQ(zebtest::read_file("other.lst").substr(0, 2), "1\n");
}

TEST_F(ListingTest, PagesPast999ArePrintedInFull) {
    ctrimp.page = 1233;
    nwpage(0);
    EXPECT_TRUE(lines()[1].ends_with("  Page:1234"));
}

TEST(ClockTest, DateIsMonthFirstAndTimeHasLeadingZeros) {
    std::tm tm{};
    tm.tm_year = 2027 - 1900;
    tm.tm_mon = 1;
    tm.tm_mday = 3;
    tm.tm_hour = 9;
    tm.tm_min = 5;
    tm.tm_sec = 7;
    EXPECT_EQ(date_text(tm), "02/03/27");
    EXPECT_EQ(time_text(tm), "09:05:07");
    Name8 d, t;
    datep(d);
    timep(t);
    EXPECT_EQ(d[2], '/');
    EXPECT_EQ(t[5], ':');
}

TEST(ClockTest, UserNameCutOrPaddedTo8) {
    Name8 u;
    unsetenv("USER");
    getusr(u);
    EXPECT_EQ(u.view(), "        ");
    setenv("USER", "engineer42", 1);
    getusr(u);
    EXPECT_EQ(u.view(), "engineer");
    setenv("USER", "bob", 1);
    getusr(u);
    EXPECT_EQ(u.view(), "bob     ");
}

namespace {

// Keeps the calling thread busy until its own processor time has grown by SECONDS; returns that growth.
double spin_thread(double seconds) {
    const auto thread_time = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
    };
    const double from = thread_time();
    volatile double sink = 0.0;
    while (thread_time() - from < seconds) sink = sink + 1.0;
    return thread_time() - from;
}

}  // namespace

// The run's processor time is the process's: work on other threads (the OpenMP loops) counts too.
TEST(ClockTest, ProcessorTimeCountsEveryThread) {
    const float before = second();
    double others = 0.0, first = 0.0, second_thread = 0.0;
    std::thread a([&] { first = spin_thread(0.05); });
    std::thread b([&] { second_thread = spin_thread(0.05); });
    a.join();
    b.join();
    others = first + second_thread;
    EXPECT_GE(second() - before, 0.95 * others);
}

// A judge's time leaves its stage: the stage's reference moves on by what the judges' line gains.
TEST(ClockTest, JudgeTimeMovesItsTimeFromTheStageToTheJudges) {
    timer = {};
    timer.start = second();
    const float stage_start = timer.start;
    timer.judges = 1.0f;
    {
        const JudgeTime judged;
        spin_thread(0.02);
    }
    EXPECT_GE(timer.judges - 1.0f, 0.015f);
    EXPECT_NEAR(timer.start - stage_start, timer.judges - 1.0f, 1e-4f);
    timer = {};
}
