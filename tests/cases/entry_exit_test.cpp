// The solver started as a user starts it: command-line words, a command file, and its exit; the job
// names that the programs' dialogue refuses; and a signal in the programs' first moments.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/cases/command_files.h"
#include "tests/solver/control/message_text.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kSolver = "bin/zebsolve";

// Every file and folder under the current folder, with the content of the files.
std::map<std::string, std::string> files() {
    std::map<std::string, std::string> all;
    for (const auto& e : fs::recursive_directory_iterator("."))
        all[e.path().string()] = e.is_regular_file() ? zebtest::read_file(e.path()) : "<folder>";
    return all;
}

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

// A job name that is not 1 to 8 characters from A-Z, a-z, 0-9, "_" and "-" is refused by every program of
// the dialogue, with JOBNAM 1 and exit 1, before any file is touched: a name starting with "/" would be read
// as an empty answer, "." and ".." would make the job's folder the case folder or its parent, a name with a
// "/" or a blank would be split into two answers, and a longer name would be cut to its first 8 characters.
TEST(ProgramStart, JobNamesOutsideTheRuleAreRefusedBeforeAnyFileIsTouched) {
    const std::vector<std::string> names = {
        "/x", "/cube",    ".",        "..",  "sub/cube",    "../cube",     "my cube",
        "",   "sphere,x", "sphere=x", "a.b", "sphere_long", "caf\xc3\xa9",
    };
    const std::string text = zebtest::message_text("JOBNAM", 1, 1);
    for (const char* program : {"bin/zebsolve", "bin/zeblg", "bin/zebvorlink", "bin/zebap"}) {
        for (const std::string& name : names) {
            SCOPED_TRACE(std::string(program) + " [" + name + "]");
            zebtest::TempDir dir;
            // The case in a folder of its own: what a run wrote in the parent folder is seen too.
            fs::create_directory("case");
            for (const char* file : {"case/sphere.zeb", "case/sub.zeb", "case/cube.zeb", "case/my.zeb", "case/..zeb",
                                     "case/...zeb", "case/sphere_l.zeb", "case/a.zeb"})
                zebtest::write_file(file, zebtest::sphere_run("Pulsating sphere"));
            const auto before = files();
            fs::current_path("case");
            const zebtest::ChildResult r =
                zebtest::run_child(zebtest::built(program), {name, "zeb"}, "", {"VORNE_LANGUAGE=1"});
            fs::current_path("..");
            EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
            EXPECT_THAT(r.out, HasSubstr(text));
            EXPECT_EQ(files(), before);
        }
    }
}

namespace {

// Whether a program opened PATH (a FIFO) for reading while WATCHING holds: a writer's open that does not
// wait succeeds only when a reader is there. The writer closes at once, so that a reader that waited
// sees an empty file instead of waiting for ever.
struct FifoWatch {
    explicit FifoWatch(const std::string& path)
        : thread([this, path] {
              while (watching.load()) {
                  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0) {
                      opened = true;
                      ::close(fd);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          }) {}
    ~FifoWatch() { stop(); }
    bool stop() {
        watching = false;
        if (thread.joinable()) thread.join();
        return opened.load();
    }
    std::atomic<bool> watching{true}, opened{false};
    std::thread thread;
};

}  // namespace

// A FIFO (or a folder) in place of the command file is refused before it is read: none waits for a
// writer (zebvorlink, which reads it after its exchange files, has its case with those files).
TEST(ProgramStart, ACommandFileThatIsNoRegularFileIsRefusedWithoutWaiting) {
    struct Program {
        const char* path;
        const char* second;  // the second command-line word
        int code;            // the refusal's exit code
        const char* said;
    };
    const std::string refusal = zebtest::message_text("INPERR", 8, 1);
    const Program programs[] = {{"bin/zebsolve", "zeb", 3, refusal.c_str()},
                                {"bin/zeblg", "zeb", 3, refusal.c_str()},
                                {"bin/zebvorrun", "1000", 1, "case.zeb: not a regular file"}};
    for (const Program& p : programs) {
        for (const bool fifo : {true, false}) {
            SCOPED_TRACE(std::string(p.path) + (fifo ? " FIFO" : " folder"));
            zebtest::TempDir dir;
            if (fifo) {
                ASSERT_EQ(::mkfifo("case.zeb", 0644), 0);
            } else {
                fs::create_directory("case.zeb");
            }
            FifoWatch watch("case.zeb");
            const zebtest::ChildResult r =
                zebtest::run_child(zebtest::built(p.path), {"case", p.second}, "", {"VORNE_LANGUAGE=1"});
            EXPECT_FALSE(watch.stop()) << "the command file was opened for reading";
            EXPECT_EQ(r.exit_code, p.code) << r.out << r.err;
            EXPECT_THAT(r.out + r.err, HasSubstr(p.said));
        }
    }
}

namespace {

constexpr uint64_t kEntryPointTag = 9;  // AT_ENTRY: the program's entry point in the process's auxiliary vector

// The entry point of the stopped process PID (the first instruction of the program's own after the system's loader
// and the libraries' start-up), 0 when unknown.
uint64_t entry_point(pid_t pid) {
    const std::string auxv = zebtest::read_file("/proc/" + std::to_string(pid) + "/auxv");
    for (std::size_t at = 0; at + 16 <= auxv.size(); at += 16) {
        uint64_t tag = 0, value = 0;
        std::memcpy(&tag, auxv.data() + at, 8);
        std::memcpy(&value, auxv.data() + at + 8, 8);
        if (tag == kEntryPointTag) return value;
    }
    return 0;
}

// Runs PROGRAM with ARGS (in the test's environment with VORNE_LANGUAGE=1, its output to OUT) and sends it SIG at
// its entry point: the program is traced from its start, stopped there by a breakpoint, sent the signal while it
// is stopped and let go, so that the signal waits for it at that instruction whatever the machine's load. Where
// tracing is refused (or on another processor), the signal is sent before the program starts: blocked and raised
// in the child, it waits for the program from its first instruction. The result is the program's wait status.
int signalled_at_entry(const std::string& program, const std::vector<std::string>& args, int sig,
                       const std::string& out) {
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env{"VORNE_LANGUAGE=1"};
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("VORNE_LANGUAGE=", 0) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY), to = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || to < 0 || ::dup2(in, 0) < 0 || ::dup2(to, 1) < 0 || ::dup2(to, 2) < 0) ::_exit(127);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, sig);
        ::sigprocmask(SIG_UNBLOCK, &one, nullptr);
#if defined(__x86_64__)
        const bool traced = ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0;
#else
        const bool traced = false;
#endif
        if (!traced) {
            ::sigprocmask(SIG_BLOCK, &one, nullptr);
            ::raise(sig);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
#if defined(__x86_64__)
    if (WIFSTOPPED(status)) {  // stopped at the start of the program's image, before the system's loader ran
        const uint64_t entry = entry_point(pid);
        errno = 0;
        const long word = ::ptrace(PTRACE_PEEKTEXT, pid, entry, nullptr);
        EXPECT_TRUE(entry != 0 && errno == 0) << "no entry point";
        constexpr long kBreakpoint = 0xCC;  // int3
        ::ptrace(PTRACE_POKETEXT, pid, entry, (word & ~0xFFL) | kBreakpoint);
        ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
        // Signals on the way to the breakpoint (none is expected) go on to the program.
        while (::waitpid(pid, &status, 0) == pid && WIFSTOPPED(status) && WSTOPSIG(status) != SIGTRAP)
            ::ptrace(PTRACE_CONT, pid, nullptr, WSTOPSIG(status));
        if (!WIFSTOPPED(status)) return status;
        user_regs_struct regs{};
        ::ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
        EXPECT_EQ(regs.rip, entry + 1) << "stopped elsewhere than at the entry point";
        regs.rip = entry;
        ::ptrace(PTRACE_SETREGS, pid, nullptr, &regs);
        ::ptrace(PTRACE_POKETEXT, pid, entry, word);
        ::kill(pid, sig);
        ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
        if (::waitpid(pid, &status, 0) != pid) return -1;
    }
#endif
    return status;
}

}  // namespace

// A signal in a program's first moments (the libraries' start-up, OpenBLAS starting its threads, the start of the
// program's own code) ended the process by the signal itself, with nothing said. Sent at the program's entry point,
// it now ends the run as it ends a running one: the line "run interrupted" and exit 128 + the signal, and nothing is
// touched (no lock file, no listing, no job folder).
TEST(ProgramStart, ASignalAtTheProgramsEntryPointEndsTheRunAsInterruptedTouchingNothing) {
    struct Row {
        const char* program;
        const char* second;  // the second command-line word
        int sig;
        const char* said;
    };
    const Row rows[] = {{"bin/zebsolve", "zeb", SIGTERM, "Signal 15 (SIGTERM) received: run interrupted."},
                        {"bin/zebvorlink", "zeb", SIGINT, "Signal 2 (SIGINT) received: run interrupted."},
                        {"bin/zebap", "zeb", SIGHUP, "Signal 1 (SIGHUP) received: run interrupted."},
                        {"bin/zeblg", "zeb", SIGTERM, "Signal 15 (SIGTERM) received: run interrupted."},
                        {"bin/zebvorrun", "100", SIGTERM, "Signal 15 (Terminated) received: run interrupted !"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.program);
        zebtest::TempDir dir;
        fs::create_directory("case");
        zebtest::write_file("case/sphere.zeb", zebtest::sphere_run("Pulsating sphere"));
        const std::string out = fs::absolute("run.out").string();
        fs::current_path("case");
        const auto before = files();
        const int status = signalled_at_entry(zebtest::built(row.program), {"sphere", row.second}, row.sig, out);
        const auto after = files();
        fs::current_path("..");
        const std::string said = zebtest::read_file("run.out");
        EXPECT_TRUE(WIFEXITED(status)) << "ended by the signal's default action";
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 128 + row.sig) << said;
        EXPECT_THAT(said, HasSubstr(row.said));
        EXPECT_EQ(after, before) << "a file was touched";
    }
}

// A signal while the start values are being stored (in inilv0, between the terminal's unit and the language): the
// watch read them as stored from the moment iniuse began, and told the interruption in French under VORNE_LANGUAGE=1
// (a data race between the two threads besides). It reads them only once they are stored, and until then takes the
// environment's language and the standard output, as the start values will be.
TEST(ProgramStart, ASignalWhileTheStartValuesAreStoredIsToldInTheLanguageAsked) {
    if (zebtest::kSanitized) GTEST_SKIP() << "the fault is preloaded before the sanitizers' runtime";
    for (const char* program : {"bin/zebsolve", "bin/zebvorlink", "bin/zebap", "bin/zeblg"}) {
        SCOPED_TRACE(program);
        zebtest::TempDir dir;
        zebtest::write_file("sphere.zeb", zebtest::sphere_run("Pulsating sphere"));
        const auto before = files();
        const zebtest::ChildResult r = zebtest::run_child(
            zebtest::built(program), {"sphere", "zeb"}, "",
            {"VORNE_LANGUAGE=1", "LD_PRELOAD=" + zebtest::built("tests/write_fault/libwrite_fault.so"),
             "ZEBTEST_WRITE_FAULT=VORNE_LANGUAGE$:1:term-at-getenv"});
        EXPECT_EQ(r.exit_code, 128 + SIGTERM) << r.out << r.err;
        EXPECT_THAT(r.out, HasSubstr(" >>>>> Signal 15 (SIGTERM) received: run interrupted."));
        EXPECT_THAT(r.out, Not(HasSubstr("recu")));
        EXPECT_EQ(files(), before) << "a file was touched";
    }
}
