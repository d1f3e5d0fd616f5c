// Standard output that cannot be written: a pipe whose reader has gone (`zebvorlink chain zeb | head -c 300`), a full
// device, a closed descriptor. Each program ended by SIGPIPE (exit 141, the lock and the staged files left, under
// zebvorrun "zebsolve: ended by signal 13") or with exit 1 and nothing said anywhere. SIGPIPE is ignored from the
// programs' first instruction and the failed terminal write is told on standard error and the listing: before the
// run's files are in place OUTERR 16, exit 1, every file of the job as it was; after, OUTERR 17, exit 4, the run's
// files in place as a run that ends with 0 leaves them. Nothing is left behind either way.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/chain_job.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using zebtest::ChainJob;
using zebtest::files_in;

// What the program's standard output is.
enum class Output {
    gone_reader,  // a pipe whose read end is closed: EPIPE (SIGPIPE without the start hold)
    full_device,  // /dev/full: ENOSPC
    closed,       // no descriptor 1: EBADF
    file,         // the file given, for a fault injected at one of its lines
};

struct Ended {
    int status = -1;  // the exit code, or 128 + the signal
    std::string err;  // standard error
};

// Runs PROGRAM with ARGS in the current folder, standard input empty, standard output as OUTPUT (FILE its path for
// Output::file), in English with ENV added; the exit code and standard error.
Ended run_with_output(const std::string& program, const std::vector<std::string>& args, Output output,
                      const std::vector<std::string>& env = {}, const std::string& file = {}) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string s = *e;
        if (const auto eq = s.find('='); eq != std::string::npos) vars[s.substr(0, eq)] = s.substr(eq + 1);
    }
    std::vector<std::string> added = env;
    added.emplace_back("VORNE_LANGUAGE=1");
    for (const std::string& e : added) vars[e.substr(0, e.find('='))] = e.substr(e.find('=') + 1);
    std::vector<std::string> env_text, argv_text{program};
    for (const auto& [k, v] : vars) env_text.push_back(k + "=" + v);
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> envp, argv;
    for (std::string& s : env_text) envp.push_back(s.data());
    for (std::string& s : argv_text) argv.push_back(s.data());
    envp.push_back(nullptr);
    argv.push_back(nullptr);

    int err_pipe[2], out_pipe[2] = {-1, -1};
    if (::pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    switch (output) {
        case Output::gone_reader:
            if (::pipe(out_pipe) != 0) throw std::runtime_error("pipe failed");
            ::close(out_pipe[0]);  // the reader has gone before the program writes
            posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 1);
            posix_spawn_file_actions_addclose(&fa, out_pipe[1]);
            break;
        case Output::full_device:
            posix_spawn_file_actions_addopen(&fa, 1, "/dev/full", O_WRONLY, 0);
            break;
        case Output::closed:
            posix_spawn_file_actions_addclose(&fa, 1);
            break;
        case Output::file:
            posix_spawn_file_actions_addopen(&fa, 1, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            break;
    }
    posix_spawn_file_actions_adddup2(&fa, err_pipe[1], 2);
    posix_spawn_file_actions_addclose(&fa, err_pipe[0]);
    posix_spawn_file_actions_addclose(&fa, err_pipe[1]);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(err_pipe[1]);
    if (out_pipe[1] >= 0) ::close(out_pipe[1]);
    if (rc != 0) {
        ::close(err_pipe[0]);
        throw std::runtime_error("cannot start " + program);
    }
    Ended ended;
    char buf[4096];
    for (ssize_t n; (n = ::read(err_pipe[0], buf, sizeof buf)) != 0;)
        if (n > 0) ended.err.append(buf, static_cast<std::size_t>(n));
    ::close(err_pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return ended;
}

// The job's files, the pattern files left out (every run of the solver opens its pattern file in place as it
// starts, empty before its results) as the listings are.
std::map<std::string, std::string> job_files() {
    auto files = files_in(".");
    std::erase_if(files, [](const auto& f) { return f.first.ends_with(".pat"); });
    return files;
}

// A program of the job at the step where it has work to do: its name, its second word, and the runs before it.
struct Step {
    const char* program;
    const char* second;                 // "zeb", or zebvorrun's frequency
    std::function<void(ChainJob&)> up;  // the runs before it, in the chain's folder
};

void pre_generation(ChainJob& job) {
    job.commands("PRE-VOR");
    ASSERT_EQ(ChainJob::run("zebsolve").exit_code, 0);
}

const Step kSteps[] = {
    {"zebsolve", "zeb", [](ChainJob& job) { job.commands("PRE-VOR"); }},
    {"zebvorlink", "zeb", pre_generation},
    {"zeblg", "zeb", pre_generation},
    {"zebvorrun", "300", [](ChainJob& job) { job.commands("PRE-VOR"); }},
};

struct Kind {
    Output output;
    const char* reason;  // the system's reason, as the message gives it
};

const Kind kKinds[] = {{Output::gone_reader, "Broken pipe"},
                       {Output::full_device, "No space left on device"},
                       {Output::closed, "Bad file descriptor"}};

// The failure told on standard error, before the run's files were put in place.
void expect_told_before_files(const Ended& r, const Kind& kind) {
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr(" Output to the terminal (standard output) failed: " + std::string(kind.reason)));
    EXPECT_THAT(r.err, HasSubstr("the job's files are as they were before the run"));
    EXPECT_THAT(r.err, HasSubstr(" Message: OUTERR 16"));
}

}  // namespace

// Each program of the chain with each standard output that cannot be written: OUTERR 16 with the reason on standard
// error, exit 1, and the job's files byte for byte as before (no lock, no staged file, no note, the command file that
// zebvorrun edits put back). zebvorrun ends with its child's 1, the child's message on the shared standard error.
TEST(StandardOutput, EachProgramToldThatItCannotWriteItEndsWith1LeavingTheJobAsItWas) {
    for (const Step& step : kSteps) {
        ChainJob job;
        step.up(job);
        if (::testing::Test::HasFatalFailure()) return;
        const auto before = job_files();
        for (const Kind& kind : kKinds) {
            SCOPED_TRACE(std::string(step.program) + ", " + kind.reason);
            const Ended r = run_with_output(zebtest::built(std::string("bin/") + step.program), {"chain", step.second},
                                            kind.output);
            expect_told_before_files(r, kind);
            const auto after = job_files();
            EXPECT_TRUE(after == before) << zebtest::differences(after, before);
        }
    }
}

// zebap, on the matrices of a storage run, the same way.
TEST(StandardOutput, ZebapToldThatItCannotWriteItEndsWith1LeavingTheJobAsItWas) {
    zebtest::TempDir dir;
    std::string storage = zebtest::read_file(zebtest::source("examples/interpol/storage.zeb"));
    storage = std::regex_replace(storage, std::regex("FREQUENC\n[^\n]*\n"), "FREQUENC\n230\n");
    zebtest::write_file("interpol.zeb", storage);
    ASSERT_EQ(zebtest::run_child(zebtest::built("bin/zebsolve"), {"interpol", "zeb"}, "", zebtest::kEnglish).exit_code,
              0);
    const auto before = job_files();
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.reason);
        const Ended r = run_with_output(zebtest::built("bin/zebap"), {"interpol", "zeb"}, kind.output);
        expect_told_before_files(r, kind);
        const auto after = job_files();
        EXPECT_TRUE(after == before) << zebtest::differences(after, before);
    }
}

// The terminal failing at a given line, its file otherwise writable (a fault injected at that line): in the middle of
// the run, the listing open and the staged files being written, it is OUTERR 16 on standard error and at the end of
// the listing, exit 1, the job's files as they were; at the end-of-job line, after the files are in place, OUTERR 17,
// exit 4, and the job's files are those of the run that ends with 0 (its inputs consumed, nothing staged left).
TEST(StandardOutput, AFailureInTheRunStopsItAndOneAfterItsFilesAreInPlaceSaysTheRunIsComplete) {
    if (zebtest::kSanitized) GTEST_SKIP() << "the write fault is preloaded before the sanitizers' runtime";
    struct Row {
        const char* program;
        const char* line;     // the terminal's line whose write fails
        const char* listing;  // the program's listing
        int status;
        const char* message;
    };
    const Row rows[] = {
        {"zebsolve", "Preparation of the case started", "chain.lst", 1, "OUTERR 16"},
        {"zebvorlink", "Computing inv(A).By", "chain.lstef", 1, "OUTERR 16"},
        {"zebsolve", "end of job CHAIN", "chain.lst", 4, "OUTERR 17"},
        {"zebvorlink", "end of job CHAIN", "chain.lstef", 4, "OUTERR 17"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.program) + " at \"" + row.line + "\"");
        ChainJob job;
        if (std::string(row.program) == "zebvorlink") pre_generation(job);
        job.commands("PRE-VOR");
        if (::testing::Test::HasFatalFailure()) return;
        const auto before = job_files();
        ASSERT_EQ(ChainJob::run(row.program).exit_code, 0);
        const auto ended_with_0 = job_files();
        zebtest::restore_files(before);
        const std::string out = fs::absolute("../terminal.out").string();
        const Ended r =
            run_with_output(zebtest::built(std::string("bin/") + row.program), {"chain", "zeb"}, Output::file,
                            {"LD_PRELOAD=" + zebtest::built("tests/write_fault/libwrite_fault.so"),
                             "ZEBTEST_WRITE_FAULT=terminal.out:1:enospc:" + std::string(row.line)},
                            out);
        EXPECT_EQ(r.status, row.status) << r.err;
        EXPECT_THAT(r.err, HasSubstr(" Output to the terminal (standard output) failed: No space left on device"));
        EXPECT_THAT(r.err, HasSubstr(std::string(" Message: ") + row.message));
        const std::string listing = zebtest::read_file(row.listing);
        EXPECT_THAT(listing, HasSubstr(" Output to the terminal (standard output) failed: No space left on device"));
        const std::vector<std::string> lines = zebtest::text_lines(listing);
        EXPECT_TRUE(!lines.empty() && lines.back() == std::string(" Message: ") + row.message) << listing;
        EXPECT_THAT(zebtest::read_file(out), Not(HasSubstr(row.line)));
        const auto after = job_files();
        const auto& want = row.status == 4 ? ended_with_0 : before;
        EXPECT_TRUE(after == want) << zebtest::differences(after, want);
    }
}
