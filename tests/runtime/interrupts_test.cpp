// Interruptions and crashes: a terminating signal ends the process with 128 + the signal after the
// program's last lines, every file holding what had been written; a crash leaves the buffered output
// in its files before the process dies of the signal.
#include "runtime/platform/interrupts.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "runtime/platform/record_io.h"
#include "tests/support/test_support.h"

namespace {

using namespace zeb::rio;

constexpr int kLu = 64;

// The notice of the test: one line on the unit, naming the signal and whether the layer was free.
void notice(int sig, bool locked) {
    write_line(kLu, "notice " + std::to_string(sig) + (locked ? " locked" : " not locked"));
}

class Interrupts : public ::testing::Test {
protected:
    void SetUp() override { initialise(); }
    zebtest::TempDir dir;
};

TEST_F(Interrupts, ATerminatingSignalEndsWithTheLastLinesAndEveryFileWritten) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        EXPECT_EXIT(
            {
                zeb::interrupts::watch(notice);
                if (open_unit(kLu, "run.lst", OpenOptions{}) != 0) ::_exit(3);
                write_line(kLu, "stage line");  // buffered: only the end writes it out
                ::kill(::getpid(), sig);
                for (;;) ::pause();
            },
            ::testing::ExitedWithCode(128 + sig), "");
        EXPECT_EQ(zebtest::read_file("run.lst"), "stage line\nnotice " + std::to_string(sig) + " locked\n");
    }
}

// The hold of the programs' first moments also ignores SIGPIPE, so that a write on a pipe whose reader has gone fails
// (EPIPE) instead of ending the process, and gives a standard output or error that was closed /dev/null opened for
// reading only: the file the program opens next (zebvorrun's lock file took descriptor 1) is no longer written with the
// terminal's lines, and a write there fails (EBADF) as on the closed descriptor. A closed standard input is /dev/null
// too: the dialogue finds the end of its input, never the lock file's bytes.
TEST_F(Interrupts, TheStartHoldIgnoresSigpipeAndKeepsAClosedStandardOutputFromTheNextFile) {
    EXPECT_EXIT(
        {
            ::close(STDIN_FILENO);
            ::close(STDOUT_FILENO);
            zeb::interrupts::hold_at_start(0, nullptr, nullptr);
            struct sigaction pipe_action {};
            if (::sigaction(SIGPIPE, nullptr, &pipe_action) != 0 || pipe_action.sa_handler != SIG_IGN) ::_exit(3);
            char byte = 0;
            if (::read(STDIN_FILENO, &byte, 1) != 0) ::_exit(4);
            if ((::fcntl(STDOUT_FILENO, F_GETFL) & O_ACCMODE) != O_RDONLY) ::_exit(5);
            if (::write(STDOUT_FILENO, "x", 1) != -1 || errno != EBADF) ::_exit(6);
            const int next = ::open("job.lock", O_RDWR | O_CREAT, 0644);
            if (next <= STDERR_FILENO) ::_exit(7);
            int ends[2];
            if (::pipe(ends) != 0) ::_exit(8);
            ::close(ends[0]);
            if (::write(ends[1], "x", 1) != -1 || errno != EPIPE) ::_exit(9);
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A signal ignored when the program started (SIGHUP under nohup) stays ignored: the run goes on through
// it, and the other interruptions still end it in order.
TEST_F(Interrupts, ASignalIgnoredAtTheStartStaysIgnored) {
    for (const int sig : {SIGHUP, SIGINT}) {
        SCOPED_TRACE(sig);
        EXPECT_EXIT(
            {
                std::signal(sig, SIG_IGN);
                zeb::interrupts::watch(notice);
                if (open_unit(kLu, "run.lst", OpenOptions{}) != 0) ::_exit(3);
                write_line(kLu, "stage line");
                ::kill(::getpid(), sig);
                ::usleep(200000);  // the watch would have ended the run by now
                write_line(kLu, "went on");
                ::kill(::getpid(), SIGTERM);
                for (;;) ::pause();
            },
            ::testing::ExitedWithCode(128 + SIGTERM), "");
        EXPECT_EQ(zebtest::read_file("run.lst"), "stage line\nwent on\nnotice 15 locked\n");
    }
}

// A thread started before the watch does not block the signals (a BLAS library starts its workers when
// it is loaded, before main): a signal the system hands to it ends the run as one handed to the main
// thread does, with its last lines, not at once with the signal's default action.
TEST_F(Interrupts, ASignalHandedToAThreadStartedBeforeTheWatchEndsTheRunTheSameWay) {
    EXPECT_EXIT(
        {
            std::thread early([] {
                for (;;) ::pause();
            });
            const pthread_t worker = early.native_handle();
            early.detach();
            zeb::interrupts::watch(notice);
            if (open_unit(kLu, "run.lst", OpenOptions{}) != 0) ::_exit(3);
            write_line(kLu, "stage line");
            ::pthread_kill(worker, SIGTERM);
            for (;;) ::pause();
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "");
    EXPECT_EQ(zebtest::read_file("run.lst"), "stage line\nnotice 15 locked\n");
}

// An interruption that cannot take the layer's lock (a thread holds it, here one that stages and drops files
// without end) removes every temporary from the staged-file table as it stands, without the lock, and no
// temporary is made after it: a table read while the other thread changes it would leave behind a temporary
// made after the read, or meet a table being moved.
TEST_F(Interrupts, AnEndWithoutTheLockLeavesNoTemporaryWhileAnotherThreadChangesTheTable) {
    namespace fs = std::filesystem;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EXIT(
            {
                std::atomic<bool> started{false};
                std::thread busy([&] {
                    const Hold hold;
                    started = true;
                    for (unsigned i = 0;; ++i) {
                        stage_file("f" + std::to_string(i % 16), false);
                        if (i % 16 == 15)
                            for (unsigned k = 0; k < 16; ++k) discard_staged("f" + std::to_string((k * 7 + i) % 16));
                    }
                });
                busy.detach();
                while (!started) std::this_thread::yield();
                ::usleep(20000);
                if (hold_for_end(std::chrono::milliseconds(0))) ::_exit(4);
                finish_interrupted(128 + SIGTERM);
            },
            ::testing::ExitedWithCode(128 + SIGTERM), "");
        for (const auto& e : fs::directory_iterator(".")) EXPECT_NE(e.path().extension(), ".part") << e.path();
    }
}

// The successful end of a run (its files committed, its inputs deleted) is not interrupted: a signal that
// comes after its start is let go and the run ends with 0; one that came first ends the run as interrupted,
// and the end's start does not return.
TEST_F(Interrupts, ASignalDuringTheSuccessfulEndIsLetGoAndOneBeforeItWins) {
    struct Row {
        const char* what;
        bool signal_first;
        int code;
        const char* listing;
    };
    const Row rows[] = {{"signal during the end", false, 0, "stage line\nend\n"},
                        {"signal before the end", true, 128 + SIGTERM, "stage line\nnotice 15 locked\n"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EXIT(
            {
                zeb::interrupts::watch(notice);
                if (open_unit(kLu, "run.lst", OpenOptions{}) != 0) ::_exit(3);
                write_line(kLu, "stage line");
                if (row.signal_first) {
                    ::kill(::getpid(), SIGTERM);
                    ::usleep(200000);  // the watch has taken the signal
                }
                zeb::interrupts::begin_successful_end();
                ::kill(::getpid(), SIGTERM);
                ::usleep(200000);  // the watch would have ended the run by now
                write_line(kLu, "end");
                close_unit(kLu);
                ::_exit(0);
            },
            ::testing::ExitedWithCode(row.code), "");
        EXPECT_EQ(zebtest::read_file("run.lst"), row.listing);
    }
}

using zebtest::kSanitized;

TEST_F(Interrupts, ACrashLeavesTheBufferedOutputInItsFile) {
    if (kSanitized) GTEST_SKIP() << "the sanitizer reports crashes itself";
    EXPECT_EXIT(
        {
            zeb::interrupts::watch(notice);
            if (open_unit(kLu, "run.lst", OpenOptions{}) != 0) ::_exit(3);
            write_line(kLu, "before the crash");
            volatile int* nowhere = nullptr;
            *nowhere = 1;
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EQ(zebtest::read_file("run.lst"), "before the crash\n");
}

}  // namespace
