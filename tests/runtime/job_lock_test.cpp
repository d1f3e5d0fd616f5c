// The job lock: taken when free or left by a dead process, refused while another live process holds it,
// run under by a child of the owner, never taken through a symbolic link; and the message of a refused run.
#include "runtime/platform/job_lock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "runtime/blocks.h"
#include "runtime/job_lock.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using zeb::joblock::Outcome;

const std::string kLock = "job.lock";

std::string own_pid_line() { return std::to_string(::getpid()) + "\n"; }

// The id of a process that has ended.
pid_t dead_pid() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// A process of its own (not the test's parent nor its child's parent) holding the lock of PATH until
// it is killed.
class Holder {
public:
    explicit Holder(const std::string& path) {
        int ready[2];
        if (::pipe(ready) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            long holder = 0;
            const char c = zeb::joblock::take(path, holder) == Outcome::taken ? 'y' : 'n';
            [[maybe_unused]] ssize_t n = ::write(ready[1], &c, 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char c = 'n';
        [[maybe_unused]] ssize_t n = ::read(ready[0], &c, 1);
        ::close(ready[0]);
        taken_ = c == 'y';
    }
    ~Holder() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }
    bool taken() const { return taken_; }

private:
    pid_t pid_ = -1;
    bool taken_ = false;
};

class JobLock : public ::testing::Test {
protected:
    void TearDown() override { zeb::joblock::release(); }
    zebtest::TempDir dir;
};

TEST_F(JobLock, AFreeOrStaleLockIsTakenAndReleased) {
    struct Row {
        const char* what;
        std::string before;  // the lock file's content before, "-" for no file
    };
    const Row rows[] = {
        {"no lock file", "-"},
        {"the file of a process that has died", std::to_string(dead_pid()) + "\n"},
        {"a file that names nobody", "garbage"},
        {"an empty file", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.before != "-") zebtest::write_file(kLock, row.before);
        long holder = -1;
        ASSERT_EQ(zeb::joblock::take(kLock, holder), Outcome::taken);
        EXPECT_EQ(holder, 0);
        EXPECT_EQ(zebtest::read_file(kLock), own_pid_line());
        zeb::joblock::release();
        EXPECT_FALSE(fs::exists(kLock));
    }
}

TEST_F(JobLock, ALiveOwnerRefusesOthersAndLetsItsChildrenRun) {
    {
        Holder other(kLock);
        ASSERT_TRUE(other.taken());
        long holder = 0;
        EXPECT_EQ(zeb::joblock::take(kLock, holder), Outcome::held);
        EXPECT_EQ(holder, other.pid());
        EXPECT_EQ(zebtest::read_file(kLock), std::to_string(other.pid()) + "\n");
    }
    // The owner died without removing its file: the lock is free again.
    long holder = 0;
    ASSERT_EQ(zeb::joblock::take(kLock, holder), Outcome::taken);
    const pid_t child = ::fork();
    if (child == 0) {
        long h = 0;
        ::_exit(zeb::joblock::take(kLock, h) == Outcome::inherited && h == ::getppid() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the owner's child runs under its lock";
    EXPECT_EQ(zebtest::read_file(kLock), own_pid_line()) << "the child leaves the owner's lock alone";
}

TEST_F(JobLock, ASymbolicLinkIsNotFollowed) {
    zebtest::write_file("target", "kept\n");
    fs::create_symlink("target", kLock);
    long holder = 0;
    EXPECT_EQ(zeb::joblock::take(kLock, holder), Outcome::failed);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(zebtest::read_file("target"), "kept\n");
}

TEST_F(JobLock, ASecondRunOfTheJobIsRefusedWithItsMessage) {
    zeb::rio::initialise();
    zeb::inilv0();
    zeb::lvlctr.language = 1;
    zeb::vaxvm1.job = "JOB";
    Holder other(kLock);
    ASSERT_TRUE(other.taken());
    const std::string pid = std::to_string(other.pid());
    EXPECT_EXIT(
        {
            ::dup2(STDERR_FILENO, STDOUT_FILENO);
            zeb::lckjob();
            ::_exit(4);
        },
        ::testing::ExitedWithCode(zeb::kJobRunningExit),
        "The job JOB +is running in this folder already \\(process +" + pid + " *\\)\\.\n Lock file: job\\.lock");
    EXPECT_EQ(zebtest::read_file(kLock), pid + "\n");
}

TEST_F(JobLock, TheProgramsLockIsGoneAfterItsRun) {
    zeb::rio::initialise();
    zeb::inilv0();
    zeb::vaxvm1.job = "JOB";
    EXPECT_EXIT(
        {
            zeb::lckjob();
            if (zebtest::read_file(kLock) != own_pid_line()) ::_exit(5);
            zeb::G77_exit_0(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(fs::exists(kLock));
}

}  // namespace
