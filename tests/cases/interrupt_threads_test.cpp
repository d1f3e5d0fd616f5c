// SIGTERM during the element pass of a solver run, whatever the BLAS library's thread count: its worker
// threads start when the library is loaded, before the program blocks the signals, and a signal the
// system handed to one of them ended the run at once (exit 143 without the last line, the lock file
// left behind). The run must end as with one thread: "run interrupted" on the listing and the terminal,
// exit 143, no lock file.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/cases/command_files.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The solver started on job SPHERE without waiting for it, with EXTRA added to the environment, its
// standard output and error into OUT.
pid_t start_solver(const std::vector<std::string>& extra, const std::string& out) {
    std::vector<std::string> env_text = extra;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const std::string& x : extra) replaced |= entry.rfind(x.substr(0, x.find('=') + 1), 0) == 0;
        if (!replaced) env_text.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = zebtest::built("bin/zebsolve"), job = "sphere", kind = "zeb";
    char* argv[] = {program.data(), job.data(), kind.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    ::posix_spawn(&pid, program.c_str(), &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Whether TEXT came on the file PATH within a minute, looked for every 2 ms.
bool wait_for_text(const std::string& path, const std::string& text) {
    for (int i = 0; i < 30000; ++i) {
        if (fs::exists(path) && zebtest::read_file(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

TEST(InterruptThreads, SigtermInTheElementPassEndsTheRunInOrderWithAnyThreadCount) {
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(std::string("OPENBLAS_NUM_THREADS=") + threads);
        zebtest::TempDir dir;
        zebtest::write_file("sphere.zeb", zebtest::sphere_run("Large sphere", zebtest::sphere_of_quadrilaterals(12)));
        const pid_t pid = start_solver(
            {std::string("OPENBLAS_NUM_THREADS=") + threads, "OMP_NUM_THREADS=2", "VORNE_LANGUAGE=1"}, "run.out");
        ASSERT_GT(pid, 0);
        // At once when the assembly's banner is on the listing: the element pass (of 2594 nodes, a tenth of
        // a second or more however fast the machine) has begun or is about to, and the BLAS's threads run
        // from the library's load; no guess at how long the pass lasts.
        ASSERT_TRUE(wait_for_text("sphere.lst", "Assembly of the system started at "));
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal's default action";
        EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
        EXPECT_THAT(zebtest::read_file("sphere.lst"),
                    ::testing::EndsWith("\n >>>>> Signal 15 (SIGTERM) received: run interrupted.\n"));
        EXPECT_THAT(zebtest::read_file("run.out"), ::testing::HasSubstr("run interrupted"));
        EXPECT_FALSE(fs::exists("sphere.lock"));
    }
}

}  // namespace
