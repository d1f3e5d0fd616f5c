// Faults injected into whole runs of the programs: a file-size limit, an unwritable folder, a missing input
// of each program, a second run of a running job and a killed run. Each ends with its message and a
// non-zero exit, and leaves every file that was there before as it was.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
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
using zebtest::SphereLoad;

const std::string kSolver = "bin/zebsolve";

// Under the sanitizers a crash is theirs to report: they end the run themselves (abort() excepted).
using zebtest::kSanitized;
const std::vector<std::string> kEnglish = {"VORNE_LANGUAGE=1"};

// Every regular file under the current folder with its content.
std::map<std::string, std::string> snapshot() {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator("."))
        if (e.is_regular_file()) files[e.path().string()] = zebtest::read_file(e.path());
    return files;
}

// The files of BEFORE are all there with the same content.
void expect_kept(const std::map<std::string, std::string>& before) {
    for (const auto& [name, text] : before) {
        ASSERT_TRUE(fs::exists(name)) << name;
        EXPECT_EQ(zebtest::read_file(name), text) << name;
    }
}

TEST(FaultInjection, AFileSizeLimitStopsTheRunAtTheFailingWriteNamingTheFile) {
    zebtest::TempDir dir;
    zebtest::write_file("sphere.zeb", zebtest::sphere_run("Pulsating sphere"));
    const auto before = snapshot();
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    const rlimit small{4000, saved.rlim_max};
    ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    const zebtest::ChildResult r = zebtest::run_child(zebtest::built(kSolver), {"sphere", "zeb"}, "", kEnglish);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_THAT(r.out, HasSubstr(" Output to a file failed: File too large"));
    EXPECT_THAT(r.out, HasSubstr(" File: sphere.lst"));
    EXPECT_EQ(fs::file_size("sphere.lst"), 4000u) << "the listing holds what fitted";
    EXPECT_FALSE(fs::exists("sphere.lock"));
    expect_kept(before);
}

// A user's plug-in that ends the process in the incident-field step. A crash or abort(): the run dies of the
// signal, its listing holds every line written before (the start, the reading of the commands, the
// preparation), not 0 bytes, and the job's lock is gone. A call of exit(0), which would end a run cut at the
// assembly with 0: EXITER 1 and exit 3. A plug-in that misbehaves and returns: SIGTERM raised in the
// solver's thread ends the run as a SIGTERM from outside does; the standard output closed is named (PIBST1 3,
// on the listing: the terminal is gone), not taken for a full disk.
TEST(FaultInjection, APluginEndingTheProcessLeavesTheListingWrittenSoFarAndNoLock) {
    struct Row {
        const char* fault;
        int code;          // the exit status, 128 + the signal for a death by a signal
        std::string said;  // on the listing, and on the terminal when it is still there
        bool terminal;
    };
    const Row rows[] = {{"segv", 128 + SIGSEGV, "", false},
                        {"abort", 128 + SIGABRT, "", false},
                        {"exit0", 3, zebtest::message_text("EXITER", 1, 1), true},
                        {"term", 128 + SIGTERM, "Signal 15 (SIGTERM) received: run interrupted.", true},
                        {"close", 3, "the plug-in routine wavsrc_ closed the standard output", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        zebtest::TempDir dir;
        SphereLoad wave;
        wave.kind = SphereLoad::kPlaneWave;
        std::string commands = zebtest::sphere_command_file("Crashing plug-in", zebtest::small_sphere(), 1.0, {wave},
                                                            zebtest::SphereRun{});
        commands = std::regex_replace(commands, std::regex("PLANEWAV\n1\n[^\n]*\n"), "PRESSURE PROGRAMM\n1\n");
        ASSERT_THAT(commands, HasSubstr("PRESSURE PROGRAMM"));
        zebtest::write_file("sphere.zeb", commands);
        const auto before = snapshot();
        const zebtest::ChildResult r =
            zebtest::run_child(zebtest::built(kSolver), {"sphere", "zeb"}, "",
                               {"VORNE_LANGUAGE=1", "LD_LIBRARY_PATH=" + zebtest::built("tests/crash_plugin"),
                                std::string("WAVSRC_FAULT=") + row.fault});
        const bool sanitizer_ends_it = kSanitized && row.code == 128 + SIGSEGV;
        if (sanitizer_ends_it) {
            EXPECT_NE(r.exit_code, 0);
        } else {
            EXPECT_EQ(r.exit_code, row.code) << r.out << r.err;
            EXPECT_FALSE(fs::exists("sphere.lock"));
        }
        const std::string listing = zebtest::read_file("sphere.lst");
        EXPECT_THAT(listing, HasSubstr("Incident pressure computed by the user routine, parameter 1"));
        EXPECT_THAT(listing, HasSubstr("Assembly of the system started at ")) << "the last stage line before the end";
        if (!row.said.empty()) {
            if (row.terminal) {
                EXPECT_THAT(r.out, HasSubstr(row.said));
            }
            EXPECT_THAT(listing, HasSubstr(row.said));
        }
        EXPECT_THAT(listing, Not(HasSubstr("Free some space"))) << listing;
        expect_kept(before);
    }
}

TEST(FaultInjection, AMissingInputOfEachProgramEndsItWithItsMessage) {
    struct Row {
        const char* program;
        std::vector<std::string> args;
        const char* message;  // on the terminal or standard error
    };
    const Row rows[] = {
        {"bin/zebsolve", {"sphere", "zeb"}, "is missing or unreadable"},
        {"bin/zebvorlink", {"sphere", "zeb"}, "The file MATA"},
        {"bin/zebap", {"sphere", "zeb"}, "The file MATB"},
        {"bin/zebvorrun", {"sphere", "100"}, "sphere.zeb: No such file or directory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.program);
        zebtest::TempDir dir;
        // Files of another job and of an earlier stage, which no failing run may touch.
        zebtest::write_file("other.zeb", zebtest::sphere_run("Another job"));
        fs::create_directory("sphere");
        zebtest::write_file("sphere/sphere.matbx", "coupling terms of an earlier run\n");
        // The driver starts the programs beside itself, in the build's bin/ as in an install.
        const std::string program = zebtest::built(row.program);
        const auto before = snapshot();
        const zebtest::ChildResult r = zebtest::run_child(program, row.args, "", kEnglish);
        EXPECT_NE(r.exit_code, 0);
        EXPECT_THAT(r.out + r.err, HasSubstr(row.message));
        expect_kept(before);
        EXPECT_FALSE(fs::exists("sphere.lock"));
    }
}

// Runs PROGRAM with ARGS as the user NOBODY when the test runs as root (whom no folder refuses), with
// standard output and error into OUT and ENV added to the environment; returns its exit status.
int run_unprivileged(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& env, const std::string& out) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(fd, STDOUT_FILENO);
        ::dup2(fd, STDERR_FILENO);
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, STDIN_FILENO);
        if (!zebtest::drop_root()) ::_exit(120);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::setenv("VORNE_LANGUAGE", "1", 1);
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        ::execv(program.c_str(), argv.data());
        ::_exit(121);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The user NOBODY may be unable to reach the build tree (a clone below a folder only its owner may
// enter, such as root's home): the solver, its plug-in and the message file are copied into the
// test's own folder, which everyone may read, and the run takes them from there.
std::vector<std::string> copy_solver_for_anyone() {
    const std::string bin = zebtest::messages_for_anyone("bin");
    fs::copy_file(zebtest::built(kSolver), "bin/zebsolve");
    fs::copy_file(zebtest::built("plugin/libwavsrc.so"), "bin/libwavsrc.so");
    const fs::perms readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec;
    for (const char* p : {"bin", "bin/zebsolve", "bin/libwavsrc.so"}) fs::permissions(p, readable);
    return {"ZEB_DIR=" + bin, "LD_LIBRARY_PATH=" + bin};
}

TEST(FaultInjection, AnUnwritableFolderIsNamedWithTheReason) {
    zebtest::TempDir dir;
    if (const std::string why = zebtest::why_nobody_cannot_run_here(); !why.empty()) GTEST_SKIP() << why;
    fs::permissions(dir.path(), fs::perms::all);  // the log below stays writable for anyone
    const std::vector<std::string> env = copy_solver_for_anyone();
    const std::string solver = fs::absolute("bin/zebsolve").string();
    fs::create_directory("case");
    zebtest::write_file("case/sphere.zeb", zebtest::sphere_run("Pulsating sphere"));
    fs::permissions("case/sphere.zeb", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions("case", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::string log = fs::absolute("run.log").string();
    fs::current_path("case");
    const auto before = snapshot();
    const int code = run_unprivileged(solver, {"sphere", "zeb"}, env, log);
    fs::current_path("..");
    fs::permissions("case", fs::perms::owner_all);
    ASSERT_NE(code, 120) << "cannot drop the privileges";
    ASSERT_NE(code, 121) << "the solver cannot be started from the test's folder";
    const std::string out = zebtest::read_file(log);
    EXPECT_EQ(code, 1) << out;
    EXPECT_THAT(out, HasSubstr(" A file cannot be opened: Permission denied"));
    EXPECT_THAT(out, HasSubstr(" File: sphere.lock"));
    fs::current_path("case");
    expect_kept(before);
    EXPECT_EQ(snapshot().size(), before.size()) << "nothing was created";
    fs::current_path("..");
}

// A run started without waiting for it, its standard output and error into OUT.
pid_t start(const std::string& program, const std::vector<std::string>& args, const std::string& out) {
    std::vector<std::string> env_text{"VORNE_LANGUAGE=1"};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("VORNE_LANGUAGE=", 0) != 0) env_text.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_text{program};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    ::posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

int wait_for(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Waits until the file PATH holds TEXT (a stage line flushed by the run); false after a minute.
bool wait_for_text(const std::string& path, const std::string& text) {
    for (int i = 0; i < 6000; ++i) {
        if (fs::exists(path) && zebtest::read_file(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(FaultInjection, ASecondRunIsRefusedAndAKilledRunSaysSoAndLeavesItsInputs) {
    zebtest::TempDir dir;
    // A sphere large enough for the assembly to last while the test acts.
    zebtest::write_file("sphere.zeb", zebtest::sphere_run("Large sphere", zebtest::sphere_of_quadrilaterals(12)));
    fs::create_directory("sphere");
    zebtest::write_file("sphere/sphere.matbx", "coupling terms of an earlier run\n");
    const auto before = snapshot();

    const pid_t first = start(zebtest::built(kSolver), {"sphere", "zeb"}, "first.out");
    ASSERT_TRUE(wait_for_text("sphere.lst", "Assembly of the system started at "))
        << "the stage line reaches the listing while the run goes on";
    const std::string listing = zebtest::read_file("sphere.lst");

    const zebtest::ChildResult second = zebtest::run_child(zebtest::built(kSolver), {"sphere", "zeb"}, "", kEnglish);
    EXPECT_EQ(second.exit_code, 1);
    EXPECT_THAT(second.out,
                HasSubstr("The job SPHERE   is running in this folder already (process " + std::to_string(first)));
    EXPECT_THAT(second.out, HasSubstr(" Lock file: sphere.lock"));
    EXPECT_EQ(zebtest::read_file("sphere.lst").substr(0, listing.size()), listing)
        << "the refused run leaves the running one's listing alone";

    ::kill(first, SIGTERM);
    EXPECT_EQ(wait_for(first), 128 + SIGTERM);
    const std::string lst = zebtest::read_file("sphere.lst");
    EXPECT_EQ(lst.substr(0, listing.size()), listing);
    EXPECT_THAT(lst, ::testing::EndsWith("\n >>>>> Signal 15 (SIGTERM) received: run interrupted.\n"));
    EXPECT_THAT(zebtest::read_file("first.out"), HasSubstr("run interrupted"));
    EXPECT_FALSE(fs::exists("sphere.lock"));
    expect_kept(before);

    // The lock of the killed run is gone, and a stale one naming a dead process is taken over.
    zebtest::write_file("sphere.zeb", zebtest::sphere_run("Pulsating sphere"));
    zebtest::write_file("sphere.lock", std::to_string(first) + "\n");
    const zebtest::ChildResult third = zebtest::run_child(zebtest::built(kSolver), {"sphere", "zeb"}, "", kEnglish);
    EXPECT_EQ(third.exit_code, 0) << third.out;
    EXPECT_FALSE(fs::exists("sphere.lock"));
}

}  // namespace

namespace {

// zebvorlink rewrites PRESB and PRESM: one that the user may read but not write is refused, naming it,
// before any file is written or deleted (MATA and MATB kept).
TEST(FaultInjection, ZebvorlinkRefusesAPresbOrPresmItMayNotWriteBeforeItTouchesAFile) {
    for (const std::string file : {"chain.presm", "chain/chain.presb"}) {
        SCOPED_TRACE(file);
        zebtest::TempDir dir;
        if (const std::string why = zebtest::why_nobody_cannot_run_here(); !why.empty()) GTEST_SKIP() << why;
        fs::permissions(dir.path(), fs::perms::all);
        const std::vector<std::string> env = copy_solver_for_anyone();
        fs::copy_file(zebtest::built("bin/zebvorlink"), "bin/zebvorlink");
        fs::permissions("bin/zebvorlink", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                              fs::perms::others_read | fs::perms::others_exec);
        const std::string vorlink = fs::absolute("bin/zebvorlink").string();
        const std::string log = fs::absolute("run.log").string();
        fs::create_directory("case");
        fs::current_path("case");
        fs::copy_file(zebtest::source("examples/chain/chain.zeb"), "chain.zeb");
        ASSERT_EQ(zebtest::run_child(zebtest::built(kSolver), {"chain", "zeb"}, "", kEnglish).exit_code, 0);
        // Everything in the case folder open to anyone, but the one file read-only.
        fs::permissions(".", fs::perms::all);
        for (const auto& e : fs::recursive_directory_iterator("."))
            fs::permissions(e.path(), e.is_directory() ? fs::perms::all
                                                       : fs::perms::owner_read | fs::perms::owner_write |
                                                             fs::perms::group_read | fs::perms::group_write |
                                                             fs::perms::others_read | fs::perms::others_write);
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        const auto before = snapshot();
        const int code = run_unprivileged(vorlink, {"chain", "zeb"}, env, log);
        ASSERT_NE(code, 120) << "cannot drop the privileges";
        const std::string out = zebtest::read_file(log);
        EXPECT_EQ(code, 1) << out;
        EXPECT_THAT(out, HasSubstr(" A file cannot be opened: Permission denied"));
        EXPECT_THAT(out, HasSubstr(" File: " + file));
        expect_kept(before);
        EXPECT_FALSE(fs::exists("chain/chain.matbx"));
        fs::current_path("..");
    }
}

}  // namespace

namespace {

// A chain case in the folder "case" below the test's folder, with the programs in "bin" beside it where
// the user nobody can run them (the permission rows run as nobody when the test runs as root, whom no
// permission stops): the chain example's command file, run up to STAGE as root ("none", "pre": the
// pre-generation, "post": the pre-generation, zebvorlink and the structural package, the command file then
// asking for the post-generation), every file then open to anyone.
struct ChainCase {
    std::vector<std::string> env;  // of the programs in bin/
    explicit ChainCase(const std::string& stage) {
        env = copy_solver_for_anyone();
        for (const char* program : {"zebvorlink", "zeblg"}) {
            fs::copy_file(zebtest::built(std::string("bin/") + program), std::string("bin/") + program);
            fs::permissions(std::string("bin/") + program, fs::perms::owner_all | fs::perms::group_read |
                                                               fs::perms::group_exec | fs::perms::others_read |
                                                               fs::perms::others_exec);
        }
        fs::create_directory("case");
        fs::current_path("case");
        fs::copy_file(zebtest::source("examples/chain/chain.zeb"), "chain.zeb");
        if (stage != "none") {
            EXPECT_EQ(zebtest::run_child(zebtest::built(kSolver), {"chain", "zeb"}, "", kEnglish).exit_code, 0);
        }
        if (stage == "post") {
            EXPECT_EQ(zebtest::run_child(zebtest::built("bin/zebvorlink"), {"chain", "zeb"}, "", kEnglish).exit_code,
                      0);
            EXPECT_EQ(zebtest::run_child("/usr/bin/perl", {zebtest::source("examples/chain/structure.pl"), "chain",
                                                           "74", "1.0e-6", "0", "0", "45", "90", "135", "180"})
                          .exit_code,
                      0);
            const std::string text = zebtest::read_file("chain.zeb");
            zebtest::write_file("chain.zeb",
                                std::regex_replace(text, std::regex("GENERATI PRE-VOR"), "GENERATI POST-VOR"));
        }
        fs::permissions(".", fs::perms::all);
        for (const auto& e : fs::recursive_directory_iterator("."))
            fs::permissions(e.path(), e.is_directory() ? fs::perms::all
                                                       : fs::perms::owner_read | fs::perms::owner_write |
                                                             fs::perms::group_read | fs::perms::group_write |
                                                             fs::perms::others_read | fs::perms::others_write);
    }
};

// The files of BEFORE all there with the same content, and no other made, but for the run's own listings and
// pattern file, which it writes in place (KEPT among them when it is the file the run may not write).
void expect_kept_but_the_runs_own(const std::map<std::string, std::string>& before, const std::string& kept) {
    const auto own = [&](const std::string& name) {
        return name != "./" + kept && (name.ends_with(".lst") || name.ends_with(".lstef") || name.ends_with(".lstap") ||
                                       name.ends_with(".pat"));
    };
    for (const auto& [name, text] : before)
        if (!own(name)) {
            EXPECT_TRUE(fs::exists(name)) << name;
            EXPECT_EQ(zebtest::read_file(name), text) << name;
        }
    for (const auto& [name, text] : snapshot()) EXPECT_TRUE(before.contains(name) || own(name)) << name << " made";
}

constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms kReadOnlyFolder =
    kReadOnly | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;

// A file the run cannot write, delete or create where it must, met by each program: a numbered message that
// names the file and the cause, exit 1, every file that was there kept. The permission rows run as the user
// nobody (root writes anything); a folder at a temporary's name stops root too.
struct UnwritableRow {
    const char* what;
    const char* stage;  // of the chain before the run (ChainCase)
    const char* program;
    const char* fault_file;  // made read-only (a folder: its entries fixed); "": none
    const char* folder;      // made a folder where the program puts a file; "": none
    bool as_nobody;
    std::string said;  // the message's first words and the cause
    std::string file;  // the file it names
    std::string key;
};
const UnwritableRow kUnwritableRows[] = {
    {"zebsolve, a read-only listing", "none", "zebsolve", "chain.lst", "", true, "Writing refused: Permission denied",
     "chain.lst", "OUTERR 3"},
    {"zeblg, a read-only listing", "none", "zeblg", "chain.lst", "", true, "Writing refused: Permission denied",
     "chain.lst", "OUTERR 3"},
    {"zebvorlink, a read-only listing", "pre", "zebvorlink", "chain.lstef", "", true,
     "Writing refused: Permission denied", "chain.lstef", "OUTERR 3"},
    {"pre-generation, a read-only PRESM of an earlier run", "pre", "zebsolve", "chain.presm", "", true,
     "Writing refused: Permission denied", "chain.presm", "OUTERR 3"},
    {"zebvorlink, a read-only record of the case", "pre", "zebvorlink", "chain/chain.madeby", "", true,
     "Writing refused: Permission denied", "chain/chain.madeby", "OUTERR 3"},
    {"post-generation, a read-only job folder", "post", "zebsolve", "chain", "", true,
     "A file cannot be deleted: Permission denied", "chain/chain.pat", "OUTERR 5"},
    {"zebvorlink, a folder at MATBX's temporary", "pre", "zebvorlink", "", "chain/chain.matbx.part", false,
     "A folder stands at the file's name: Is a directory", "chain/chain.matbx.part", "OUTERR 4"},
    {"pre-generation, a folder at MATA's temporary", "none", "zebsolve", "", "chain/chain.mata.part", false,
     "A folder stands at the file's name: Is a directory", "chain/chain.mata.part", "OUTERR 4"},
};

// The rows of kUnwritableRows that run as the user nobody (AS_NOBODY) or as the test's own user.
void run_unwritable_rows(bool as_nobody) {
    for (const UnwritableRow& row : kUnwritableRows) {
        if (row.as_nobody != as_nobody) continue;
        SCOPED_TRACE(row.what);
        zebtest::TempDir dir;
        fs::permissions(dir.path(), fs::perms::all);  // the log stays writable for anyone
        const ChainCase chain(row.stage);
        const std::string file = row.fault_file;
        if (!file.empty()) {
            if (!fs::exists(file)) zebtest::write_file(file, "a file of an earlier run\n");
            fs::permissions(file, fs::is_directory(file) ? kReadOnlyFolder : kReadOnly);
        }
        if (*row.folder) fs::create_directories(row.folder);
        const auto before = snapshot();
        const std::string program = fs::absolute("../bin/" + std::string(row.program)).string();
        int code = 0;
        std::string out;
        if (row.as_nobody) {
            const std::string log = fs::absolute("../run.log").string();
            code = run_unprivileged(program, {"chain", "zeb"}, chain.env, log);
            out = zebtest::read_file(log);
        } else {
            std::vector<std::string> env = chain.env;
            env.insert(env.end(), kEnglish.begin(), kEnglish.end());
            const zebtest::ChildResult r = zebtest::run_child(program, {"chain", "zeb"}, "", env);
            code = r.exit_code;
            out = r.out + r.err;
        }
        if (!file.empty()) fs::permissions(file, fs::perms::all);
        EXPECT_NE(code, 120) << "cannot drop the privileges";
        EXPECT_EQ(code, 1) << out;
        EXPECT_THAT(out, HasSubstr(" " + row.said));
        EXPECT_THAT(out, HasSubstr(" File: " + row.file));
        EXPECT_THAT(out, HasSubstr("Message: " + row.key));
        expect_kept_but_the_runs_own(before, file);
        fs::current_path("..");
    }
}

TEST(FaultInjection, AFileTheRunMayNotWriteOrDeleteIsNamedWithTheCauseAndEndsWith1) {
    {
        const zebtest::TempDir dir;
        if (const std::string why = zebtest::why_nobody_cannot_run_here(); !why.empty()) GTEST_SKIP() << why;
    }
    run_unwritable_rows(true);
}

TEST(FaultInjection, AFolderAtAFilesNameIsNamedWithTheCauseAndEndsWith1) { run_unwritable_rows(false); }

// Files a program opens but never writes may be read-only: the mesh checker on a post-generation case opens
// PRESM and the monostatic displacement files, which only the solver's summation rewrites, and runs to its end
// with 0 (as the user nobody, whom the permission stops), leaving every file but its listing as it was and no
// temporary beside them.
TEST(FaultInjection, AFileTheProgramOnlyReadsMayBeReadOnly) {
    {
        const zebtest::TempDir dir;
        if (const std::string why = zebtest::why_nobody_cannot_run_here(); !why.empty()) GTEST_SKIP() << why;
    }
    struct Row {
        const char* what;
        std::vector<std::string> read_only;
    };
    const Row rows[] = {
        {"zeblg, a read-only PRESM", {"chain.presm"}},
        {"zeblg, read-only monostatic displacements", {"chain.uxmono", "chain.uymono", "chain.uzmono"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        zebtest::TempDir dir;
        fs::permissions(dir.path(), fs::perms::all);
        const ChainCase chain("post");
        for (const std::string& f : row.read_only) fs::permissions(f, kReadOnly);
        const auto before = snapshot();
        const std::string log = fs::absolute("../run.log").string();
        const int code = run_unprivileged(fs::absolute("../bin/zeblg").string(), {"chain", "zeb"}, chain.env, log);
        const std::string out = zebtest::read_file(log);
        for (const std::string& f : row.read_only) fs::permissions(f, fs::perms::all);
        EXPECT_NE(code, 120) << "cannot drop the privileges";
        EXPECT_EQ(code, 0) << out;
        EXPECT_THAT(out, HasSubstr("end of job CHAIN"));
        expect_kept_but_the_runs_own(before, "");
        fs::current_path("..");
    }
}

// zebap and zebvorlink on a full disk when a coupling matrix is given its size: OUTERR 1 naming the file, exit
// 1, as every other failed output.
TEST(FaultInjection, ZebapOnAFullDiskEndsWith1NamingTheFile) {
    if (zebtest::kSanitized) GTEST_SKIP() << "the write fault is preloaded before the sanitizers' runtime";
    zebtest::TempDir dir;
    std::string storage = zebtest::read_file(zebtest::source("examples/interpol/storage.zeb"));
    storage = std::regex_replace(storage, std::regex("FREQUENC\n[^\n]*\n"), "FREQUENC\n230\n");
    zebtest::write_file("interpol.zeb", storage);
    ASSERT_EQ(zebtest::run_child(zebtest::built(kSolver), {"interpol", "zeb"}, "", kEnglish).exit_code, 0);
    const auto before = snapshot();
    const zebtest::ChildResult r =
        zebtest::run_child(zebtest::built("bin/zebap"), {"interpol", "zeb"}, "",
                           {"VORNE_LANGUAGE=1", "LD_PRELOAD=" + zebtest::built("tests/write_fault/libwrite_fault.so"),
                            "ZEBTEST_WRITE_FAULT=interpol.matbx:1:enospc"});
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_THAT(r.out, HasSubstr(" Output to a file failed: No space left on device"));
    EXPECT_THAT(r.out, HasSubstr(" File: interpol/interpol.matbx"));
    EXPECT_THAT(r.out, HasSubstr("Message: OUTERR 1"));
    expect_kept_but_the_runs_own(before, "");
}

}  // namespace

namespace {

// The case folder holding FILES only, open to anyone as ChainCase leaves them: every other file, hidden ones
// included, removed.
void restore(const std::map<std::string, std::string>& files) {
    std::vector<fs::path> present;
    for (const auto& e : fs::recursive_directory_iterator("."))
        if (e.is_regular_file()) present.push_back(e.path());
    for (const fs::path& p : present) fs::remove(p);
    for (const auto& [name, content] : files) {
        zebtest::write_file(name, content);
        fs::permissions(name, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                  fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    }
}

// FILES without the listings, which the runs write in place.
std::map<std::string, std::string> without_listings(std::map<std::string, std::string> files) {
    std::erase_if(files, [](const auto& f) { return f.first.find(".lst") != std::string::npos; });
    return files;
}

// A hidden earlier file a commit keeps in the job folder (chain/.chain.presb.4711.prev): putting the job back
// or completing its commit must write that folder.
bool earlier_file_in_the_job_folder() {
    for (const auto& e : fs::directory_iterator("chain"))
        if (e.path().filename().string().starts_with(".") && e.path().string().ends_with(".prev")) return true;
    return false;
}

}  // namespace

// A commit cut by SIGKILL whose note the next program cannot carry out, the job folder closed to it (as the user
// nobody): COMMIT 3 with the reason, the file and the note, exit 1, the note and every file left as the cut left
// them; the folder mended, the program run again puts the job back (and then runs as on that job, to exit 0 and
// the undisturbed run's files) or completes the cut commit (the files are then the undisturbed run's, whose inputs
// are gone), and says which. Cuts early in zebvorlink's commit, where it is put back, and late, where it is
// completed.
TEST(FaultInjection, ACutCommitTheNextProgramCannotCarryOutIsKeptWithItsNoteUntilItsFolderIsMended) {
    if (kSanitized) GTEST_SKIP() << "the fault is preloaded before the sanitizers' runtime";
    {
        const zebtest::TempDir dir;
        if (const std::string why = zebtest::why_nobody_cannot_run_here(); !why.empty()) GTEST_SKIP() << why;
    }
    zebtest::TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    const ChainCase chain("pre");
    fs::copy_file(zebtest::built("tests/write_fault/libwrite_fault.so"), "../bin/libwrite_fault.so");
    fs::permissions("../bin/libwrite_fault.so", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    const std::string vorlink = fs::absolute("../bin/zebvorlink").string();
    const std::string log = fs::absolute("../run.log").string();
    const auto run = [&](const std::string& fault) {
        std::vector<std::string> env = chain.env;
        if (!fault.empty()) {
            env.push_back("LD_PRELOAD=" + fs::absolute("../bin/libwrite_fault.so").string());
            env.push_back("ZEBTEST_WRITE_FAULT=" + fault);
        }
        const int code = run_unprivileged(vorlink, {"chain", "zeb"}, env, log);
        EXPECT_NE(code, 120) << "cannot drop the privileges";
        return code;
    };
    const auto before = snapshot();
    ASSERT_EQ(run(""), 0) << zebtest::read_file(log);
    const auto undisturbed = without_listings(snapshot());

    // The steps of the commit at which a kill leaves a note and an earlier file hidden in the job folder.
    std::vector<int> cuts;
    for (int n = 1;; ++n) {
        ASSERT_LT(n, 200) << "the run is still killed";
        restore(before);
        if (const int code = run(":" + std::to_string(n) + ":kill-at-step"); code != 128 + SIGKILL) {
            EXPECT_EQ(code, 0) << zebtest::read_file(log);
            break;
        }
        if (fs::exists("chain.commit") && earlier_file_in_the_job_folder()) cuts.push_back(n);
    }
    ASSERT_GE(cuts.size(), 2u) << "kills within the commit, after its note";
    for (const int n : {cuts.front(), cuts.back()}) {
        SCOPED_TRACE("killed at step " + std::to_string(n));
        restore(before);
        ASSERT_EQ(run(":" + std::to_string(n) + ":kill-at-step"), 128 + SIGKILL);
        const auto cut = snapshot();
        fs::permissions("chain", kReadOnlyFolder);
        const int refused = run("");
        fs::permissions("chain", fs::perms::all);
        std::string out = zebtest::read_file(log);
        EXPECT_EQ(refused, 1) << out;
        EXPECT_THAT(out, HasSubstr("they cannot be put back:\n Permission denied"));
        EXPECT_THAT(out, HasSubstr(" File: chain/"));
        EXPECT_THAT(out, HasSubstr(" Its note: chain.commit"));
        EXPECT_THAT(out, HasSubstr("Make the file's folder writable or mend the disk"));
        EXPECT_THAT(out, HasSubstr("Message: COMMIT 3"));
        // The job as the cut left it, but for the killed run's lock, taken over and released.
        auto left = without_listings(cut);
        EXPECT_TRUE(left.erase("./chain.lock"));
        EXPECT_TRUE(without_listings(snapshot()) == left) << "the job as the cut left it";
        // No room at the recovery's deletions in the job folder (a quota reached): refused with the remedy to free
        // some space rather than the folder's or the disk's; the run after it still puts the job back or completes it.
        EXPECT_EQ(run("chain/:1-99:unlink-edquot"), 1) << zebtest::read_file(log);
        out = zebtest::read_file(log);
        EXPECT_THAT(out, HasSubstr("they cannot be put back:\n Disk quota exceeded"));
        EXPECT_THAT(out, HasSubstr("Free some space on that disk (or raise the quota)"));
        EXPECT_THAT(out, HasSubstr("Message: COMMIT 6"));

        const int again = run("");
        out = zebtest::read_file(log);
        EXPECT_FALSE(fs::exists("chain.commit"));
        if (again == 0) {
            EXPECT_THAT(out, HasSubstr("The job's files are back as they were before that run"));
            EXPECT_TRUE(without_listings(snapshot()) == undisturbed);
        } else {
            EXPECT_THAT(out, HasSubstr("That end is completed: the job's files are those of that run")) << out;
            auto now = without_listings(snapshot());
            now.erase("./chain.lock");  // left by the killed run, taken over by the next one
            EXPECT_TRUE(now == undisturbed);
        }
    }
}

// A file at the name of the job's note that is no note a commit writes (the user's own, or a note changed): the
// program touches nothing, names it (COMMIT 4) and ends with 1; moved away, the job runs.
TEST(FaultInjection, AFileAtTheNotesNameThatIsNoNoteIsLeftAloneAndEndsWith1) {
    struct Row {
        const char* what;
        std::string text;
    };
    const Row rows[] = {
        {"the user's own notes", "my own notes\n"},
        {"a note whose lines were changed", "ZEB GROUP COMMIT 1\nFILE\nchain/chain.matbx\nEND\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        zebtest::TempDir dir;
        const ChainCase chain("pre");
        zebtest::write_file("chain.commit", row.text);
        const auto before = snapshot();
        std::vector<std::string> env = chain.env;
        env.insert(env.end(), kEnglish.begin(), kEnglish.end());
        const zebtest::ChildResult r = zebtest::run_child("../bin/zebvorlink", {"chain", "zeb"}, "", env);
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_THAT(r.out, HasSubstr("is no such note:"));
        EXPECT_THAT(r.out, HasSubstr("chain.commit"));
        EXPECT_THAT(r.out, HasSubstr("Nothing was touched. Move it"));
        EXPECT_THAT(r.out, HasSubstr("Message: COMMIT 4"));
        auto now = snapshot();
        now.erase("./chain.lock");
        EXPECT_TRUE(now == before);
        EXPECT_FALSE(fs::exists("chain.lock")) << "its lock released";
        fs::rename("chain.commit", "my.notes");
        const zebtest::ChildResult again = zebtest::run_child("../bin/zebvorlink", {"chain", "zeb"}, "", env);
        EXPECT_EQ(again.exit_code, 0) << again.out;
        EXPECT_EQ(zebtest::read_file("my.notes"), row.text);
        fs::current_path("..");
    }
}
