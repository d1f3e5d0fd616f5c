// The listing's processor times of a whole run: a sphere's meridian solved as a Fourier series, whose judges
// (the series one lower, the field inside the body) run beside the solution, partly on the OpenMP threads.
// The judges have their line and the lines add up to the total. (How the total compares with the system's count of
// the whole process, which also holds its start and exit, is a figure of bench_judges_share, not a test: it moves
// with the machine's load.)
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/listing.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace {

TEST(TimeSummary, JudgesHaveTheirLineAndTheLinesAddUpToTheTotal) {
    zebtest::TempDir dir;
    const std::string commands = zebtest::plane_wave_meridian_commands(40, true);
    ASSERT_NE(commands.find("SOLVING NULLFIEL"), std::string::npos) << commands;
    const zebtest::SolverRun r = zebtest::run_solver_in_child(commands, nullptr, "times");
    ASSERT_EQ(r.exit_code, 0) << r.terminal;
    const std::string lst = zebtest::read_file("times.lst");
    const auto times = zebtest::processor_times(lst);
    ASSERT_EQ(times.size(), 7u) << lst;
    EXPECT_EQ(times[6].first, "checks of the solution") << lst;
    double sum = 0.0;
    for (const auto& [name, seconds] : times) sum += seconds;
    const double total = zebtest::number_after(lst, "total CPU time:");
    // Each line is rounded to 0.01 s.
    EXPECT_NEAR(sum, total, 7 * 0.005 + 1e-9) << lst;
}

}  // namespace
