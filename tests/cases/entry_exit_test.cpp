// The solver started as a user starts it: command-line words, a command file, and its exit.
#include <gtest/gtest.h>

#include "tests/cases/command_files.h"
#include "tests/support/test_support.h"

namespace {

const std::string kSolver = "bin/zebsolve";

}  // namespace

TEST(SolverRun, EndsThroughItsExitRoutineWithoutWaitingWhenInputIsNotATerminal) {
    zebtest::TempDir dir;
    zebtest::write_file("sphere.zeb", zebtest::sphere_run("Pulsating sphere"));
    // No NO_EXIT_WAIT: the prompt is written, but standard input is a pipe, so no key is awaited.
    auto r = zebtest::run_child(zebtest::built(kSolver), {"sphere", "zeb"}, "", {"NO_EXIT_WAIT", "NO_CONSOLE"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("Press any key to exit...\n"), std::string::npos) << r.err;
}

TEST(SolverRun, NoExitWaitAndNoConsoleEndSilently) {
    zebtest::TempDir dir;
    zebtest::write_file("sphere.zeb", zebtest::sphere_run("Pulsating sphere"));
    auto r = zebtest::run_child(zebtest::built(kSolver), {"sphere", "zeb"}, "", {"NO_EXIT_WAIT=1", "NO_CONSOLE=1"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("Press any key"), std::string::npos) << r.err;
}
