// Whole runs of the built zebvorrun. A copy of the driver is installed in a folder of its own with a stub
// under the names zebsolve and zebvorlink beside it (the driver starts the programs beside itself); the
// stubs end with the code asked for, with or without their result file, and log what they received.
// Every exit path is one row: argument counts, ZEB_DIR, the keyword search, the line replacements, the
// children's codes with the moves of the listings, and the refused case names and frequencies. The last
// test runs the real zebsolve and zebvorlink through the driver on the sphere.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/platform/job_lock.h"
#include "tests/solver/control/message_text.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The driver copied into bin/ of the current (temporary) folder, with ZEBSOLVE and ZEBVORLINK linked
// beside it under their names.
std::string install_driver(const std::string& zebsolve, const std::string& zebvorlink) {
    fs::create_directory("bin");
    fs::copy_file(zebtest::built("bin/zebvorrun"), "bin/zebvorrun");
    fs::permissions("bin/zebvorrun", fs::perms::owner_all);
    fs::create_symlink(zebsolve, "bin/zebsolve");
    fs::create_symlink(zebvorlink, "bin/zebvorlink");
    return fs::absolute("bin/zebvorrun").string();
}

std::optional<std::string> file_or_none(const fs::path& p) {
    if (!fs::exists(p)) return std::nullopt;
    return zebtest::read_file(p);
}

const std::string kOld = "listing of an earlier run\n";
const std::string kSolverListing = "listing of zebsolve\n";
const std::string kWater = "LANGUAGE ENGLISH\nMATERIAL\nWATER\n2.25e9 1000\n";
const std::string kBase = "*TITLE\n" + kWater + "  GENERATION POST-VOR TEST\nFREQUENC\n12.5\nEND\n";
const std::string kBaseEdited = "*TITLE\n" + kWater + "  GENERATION PRE-VOR      \nFREQUENC\n1000\nEND\n";
const std::string kSolverLog = "zebsolve case zeb NO_EXIT_WAIT=1 NO_CONSOLE=1 VORNE_UPCASE=- lst=0\n";
const std::string kLinkLog = "zebvorlink case zeb NO_EXIT_WAIT=1 NO_CONSOLE=1 VORNE_UPCASE=- lst=0\n";

// Where the listings stand after a run: CASE.lst, CASE_vor.lst, CASE_zeb1.lst (none = missing).
struct Listings {
    std::optional<std::string> lst, vor, zeb1;
};
const Listings kUntouched{kOld, std::nullopt, std::nullopt};
const Listings kRestored{kOld, std::nullopt, kSolverListing};  // the listing put back after the children

TEST(Vorrun, EveryExitPathWithStubChildren) {
    struct Row {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> env;  // NAME=VALUE added, NAME alone removed
        std::string zeb;               // the command file before the run
        int code;
        std::string err;                       // standard error, exactly
        std::optional<std::string> zeb_after;  // none: unchanged
        std::string log;                       // the children's log
        Listings listings;
        bool read_only = false;  // the command file's owner took its write bits away
        bool linked = false;     // case.zeb is a symbolic link to store/case.zeb
        std::string fault = {};  // ZEBTEST_WRITE_FAULT of a failing call (tests/support/write_fault.cpp)
    };
    const std::string no_gen = kWater + "FREQUENC\n1\nEND\n";
    const std::string usage = "Usage: zebvorrun CASE FREQ (the case name and the frequency in Hz) !\n";
    const std::vector<Row> rows = {
        {"no argument", {}, {}, kBase, 1, usage, std::nullopt, "", kUntouched},
        {"one argument", {"case"}, {}, kBase, 1, usage, std::nullopt, "", kUntouched},
        {"three arguments", {"case", "1000", "x"}, {}, kBase, 1, usage, std::nullopt, "", kUntouched},
        {"ZEB_DIR empty",
         {"case", "1000"},
         {"ZEB_DIR="},
         kBase,
         1,
         "The environment variable ZEB_DIR is not defined !\n",
         std::nullopt,
         "",
         kUntouched},
        {"ZEB_DIR undefined",
         {"case", "1000"},
         {"ZEB_DIR"},
         kBase,
         1,
         "The environment variable ZEB_DIR is not defined !\n",
         std::nullopt,
         "",
         kUntouched},
        {"no command file",
         {"other", "1000"},
         {},
         kBase,
         1,
         "other.zeb: No such file or directory\n",
         std::nullopt,
         "",
         kUntouched},
        {"GENERATI as a word of another record",
         {"case", "1000"},
         {},
         "X GENERATI\n" + no_gen,
         1,
         "Can't find GENERATION command in ZEB file !",
         std::nullopt,
         "",
         kUntouched},
        {"no FREQUENC command (the GENERATI edit is not written)",
         {"case", "1000"},
         {},
         kWater + "GENERATI POST-VOR\nFREQUENZ 3\n XFREQUENC 3\n* FREQUENC 3\nMATERIAL\nFR\n1 1\nEND\n",
         1,
         "Can't find FREQUENCY command in ZEB file !",
         std::nullopt,
         "",
         kUntouched},
        // A command file its owner made read-only stays as it is, for root too.
        {"a read-only command file",
         {"case", "1000"},
         {},
         kBase,
         1,
         "case.zeb is read-only: zebvorrun edits its GENERATION and FREQUENCY commands; make it writable (chmod u+w "
         "case.zeb), then run again !\n",
         std::nullopt,
         "",
         kUntouched,
         true},
        // The solver's readers refuse the file: their message on the standard output, their code.
        {"a command file the solver refuses",
         {"case", "1000"},
         {},
         "LANGUAGE ENGLISH\nGENERATI POST-VOR\nFREQUENC\n1\nEND\n",
         3,
         "",
         std::nullopt,
         "",
         kUntouched},
        // A longer new text grows the file; a shorter one keeps the columns of the rest of its line.
        {"both children end with 0", {"case", "1000"}, {}, kBase, 0, "", kBaseEdited, kSolverLog + kLinkLog, kRestored},
        {"keywords at the file start, shorter lines, later qualifying commands",
         {"CASE", "+2.50"},
         {"VORNE_UPCASE=1", "NO_EXIT_WAIT=0", "NO_CONSOLE"},
         "G POST-VOR\n" + kWater + "\tFREQUENC\n1\nfrequenc\n2\n   FREQUENCY\n 3.5 \nEND\n",
         0,
         "",
         "GENERATION PRE-VOR\n" + kWater + "\tFREQUENC\n1\nfrequenc\n2\n   FREQUENCY\n 2.5 \nEND\n",
         kSolverLog + kLinkLog,
         kRestored},
        // A run that does not end with 0 leaves the command file byte-identical: it stayed edited, the
        // user's GENERATI and FREQUENC records lost.
        {"solver ends with 3",
         {"case", "1000"},
         {"STUB_ZEBSOLVE=3"},
         kBase,
         3,
         "",
         std::nullopt,
         kSolverLog,
         kRestored},
        {"solver ends with 0 without CASE.mata",
         {"case", "1000"},
         {"STUB_ZEBSOLVE=0-nofile"},
         kBase,
         10,
         "",
         std::nullopt,
         kSolverLog,
         kRestored},
        {"zebvorlink ends with 3",
         {"case", "1000"},
         {"STUB_ZEBVORLINK=3"},
         kBase,
         3,
         "",
         std::nullopt,
         kSolverLog + kLinkLog,
         kRestored},
        {"zebvorlink ends with 0 without CASE.matbx",
         {"case", "1000"},
         {"STUB_ZEBVORLINK=0-nofile"},
         kBase,
         10,
         "",
         std::nullopt,
         kSolverLog + kLinkLog,
         kRestored},
        // A command file reached through a link is edited where it lies, and put back there; the link stays.
        {"a linked command file, both children end with 0",
         {"case", "1000"},
         {},
         kBase,
         0,
         "",
         kBaseEdited,
         kSolverLog + kLinkLog,
         kRestored,
         false,
         true},
        {"a linked command file, solver ends with 3",
         {"case", "1000"},
         {"STUB_ZEBSOLVE=3"},
         kBase,
         3,
         "",
         std::nullopt,
         kSolverLog,
         kRestored,
         false,
         true},
        // A failing change of a file names it (or its folder) with the reason and a remedy that fits.
        {"the edited text not sent to the disk",
         {"case", "1000"},
         {},
         kBase,
         1,
         "Can't write the edited case.zeb in the folder .: Input/output error: have the disk (or its network share) "
         "checked, or work in another folder, then run again !\n",
         std::nullopt,
         "",
         kUntouched,
         false,
         false,
         "zebvor:1:fsync-eio"},
        {"the edited text's rename on a full quota",
         {"case", "1000"},
         {},
         kBase,
         1,
         "Can't put the edited text in place of case.zeb: No space left on device: free some space on the disk (or "
         "raise the quota), then run again !\n",
         std::nullopt,
         "",
         kUntouched,
         false,
         false,
         "case.zeb$:1:rename-enospc"},
        {"the user's listing cannot be saved",
         {"case", "1000"},
         {},
         kBase,
         1,
         "Can't move the listing case.lst to case_vor.lst: Permission denied: make the folder writable (a read-only "
         "disk: work in another folder), then run again !\n",
         std::nullopt,
         "",
         kUntouched,
         false,
         false,
         "case_vor.lst$:1:rename-eacces"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (!row.fault.empty() && zebtest::kSanitized) continue;  // preloaded before the sanitizers' runtime
        zebtest::TempDir dir;
        const std::string stub = zebtest::built("tests/vorrun_stub_child");
        const std::string driver = install_driver(stub, stub);
        if (row.linked) {
            fs::create_directory("store");
            zebtest::write_file("store/case.zeb", row.zeb);
            fs::create_symlink("store/case.zeb", "case.zeb");
        } else {
            zebtest::write_file("case.zeb", row.zeb);
        }
        zebtest::write_file("case.lst", kOld);
        constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
        if (row.read_only) fs::permissions("case.zeb", kReadOnly);
        std::vector<std::string> env = row.env;
        if (!row.fault.empty()) {
            env.push_back("LD_PRELOAD=" + zebtest::built("tests/write_fault/libwrite_fault.so"));
            env.push_back("ZEBTEST_WRITE_FAULT=" + row.fault);
        }
        const zebtest::ChildResult r = zebtest::run_child(driver, row.args, "", env);
        if (row.read_only) {
            EXPECT_EQ(fs::status("case.zeb").permissions(), kReadOnly);
        }
        if (row.linked) {
            EXPECT_TRUE(fs::is_symlink("case.zeb"));
            EXPECT_EQ(std::distance(fs::directory_iterator("store"), fs::directory_iterator{}), 1)
                << "nothing but the command file in store/";
        }
        EXPECT_EQ(r.exit_code, row.code) << r.err;
        EXPECT_EQ(r.err, row.err);
        EXPECT_EQ(zebtest::read_file("case.zeb"), row.zeb_after.value_or(row.zeb));
        EXPECT_EQ(file_or_none("stub.log").value_or(""), row.log);
        EXPECT_EQ(file_or_none("case.lst"), row.listings.lst);
        EXPECT_EQ(file_or_none("case_vor.lst"), row.listings.vor);
        EXPECT_EQ(file_or_none("case_zeb1.lst"), row.listings.zeb1);
        EXPECT_FALSE(fs::exists("case_vor.zeb"));
        // Nothing else is left in the folder: no temporary file of the rewrite.
        for (const auto& entry : fs::directory_iterator(".")) {
            const std::string name = entry.path().filename().string();
            EXPECT_THAT(name, ::testing::Not(::testing::StartsWith("zebvor"))) << name;
        }
    }
}

// Without a listing before the run there is nothing to save or put back.
TEST(Vorrun, NoListingBeforeTheRun) {
    zebtest::TempDir dir;
    const std::string stub = zebtest::built("tests/vorrun_stub_child");
    const std::string driver = install_driver(stub, stub);
    zebtest::write_file("case.zeb", kBase);
    const zebtest::ChildResult r = zebtest::run_child(driver, {"case", "1000"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(fs::exists("case.lst"));
    EXPECT_FALSE(fs::exists("case_vor.lst"));
    EXPECT_EQ(zebtest::read_file("case_zeb1.lst"), kSolverListing);
}

// A failed run puts the user's listing back: the next run, which saves CASE.lst again, keeps it.
TEST(Vorrun, AFailedRunThenASuccessfulOneKeepTheUsersListing) {
    zebtest::TempDir dir;
    const std::string stub = zebtest::built("tests/vorrun_stub_child");
    const std::string driver = install_driver(stub, stub);
    zebtest::write_file("case.zeb", kBase);
    zebtest::write_file("case.lst", kOld);
    EXPECT_EQ(zebtest::run_child(driver, {"case", "1000"}, "", {"STUB_ZEBSOLVE=3"}).exit_code, 3);
    EXPECT_EQ(file_or_none("case.lst"), kOld);
    const zebtest::ChildResult r = zebtest::run_child(driver, {"case", "1000"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(file_or_none("case.lst"), kOld);
    EXPECT_FALSE(fs::exists("case_vor.lst"));
}

// A child missing beside the driver ends the run before the command file or a listing is touched.
TEST(Vorrun, MissingChildEndsBeforeAnythingIsTouched) {
    zebtest::TempDir dir;
    const std::string stub = zebtest::built("tests/vorrun_stub_child");
    const std::string driver = install_driver(stub, "no-such-program");
    zebtest::write_file("case.zeb", kBase);
    zebtest::write_file("case.lst", kOld);
    const zebtest::ChildResult r = zebtest::run_child(driver, {"case", "1000"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, fs::absolute("bin/zebvorlink").string() + ": No such file or directory\n");
    EXPECT_EQ(zebtest::read_file("case.zeb"), kBase);
    EXPECT_EQ(zebtest::read_file("case.lst"), kOld);
    EXPECT_FALSE(fs::exists("stub.log"));
}

// Names and frequencies that could add dialogue answers or commands in the child, or reach files outside
// the current folder, end with a message and exit 1 before anything is touched or started.
TEST(Vorrun, UnsafeNamesAndFrequenciesAreRefused) {
    const std::string name_message = "The case name must have 1 to 8 characters from a-z, 0-9, _ and - !\n";
    const std::string frequency_message = "The frequency must be a finite positive decimal number !\n";
    const std::string range_message =
        "The frequency must lie between 1.17549E-38 and 3.40282E+38 Hz (the solver keeps it in 32 bits) !\n";
    const std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
        {{"a,b", "1000"}, name_message},
        {{"a=b", "1000"}, name_message},
        {{"../x", "1000"}, name_message},
        {{"/x", "1000"}, name_message},
        {{".", "1000"}, name_message},
        {{"..", "1000"}, name_message},
        {{"sub/cube", "1000"}, name_message},
        {{"a b", "1000"}, name_message},
        {{"", "1000"}, name_message},
        {{"toolongname", "1000"}, name_message},
        {{"case", "1e3\nGENERATION POST-VOR"}, frequency_message},
        {{"case", "1000/"}, frequency_message},
        {{"case", "nan"}, frequency_message},
        {{"case", "inf"}, frequency_message},
        {{"case", "-5"}, frequency_message},
        {{"case", "0"}, frequency_message},
        {{"case", "1e400"}, frequency_message},
        // Beyond the 32-bit reals the solver reads it into: 0 Hz or infinity there.
        {{"case", "1e-300"}, range_message},
        {{"case", "1e-39"}, range_message},
        {{"case", "1e39"}, range_message},
    };
    for (const auto& [args, message] : rows) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        zebtest::TempDir dir;
        const std::string stub = zebtest::built("tests/vorrun_stub_child");
        const std::string driver = install_driver(stub, stub);
        zebtest::write_file("case.zeb", kBase);
        zebtest::write_file("case.lst", kOld);
        const zebtest::ChildResult r = zebtest::run_child(driver, args);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, message);
        EXPECT_EQ(zebtest::read_file("case.zeb"), kBase);
        EXPECT_EQ(zebtest::read_file("case.lst"), kOld);
        EXPECT_FALSE(fs::exists("stub.log"));
    }
}

// The real programs through the driver, run from the build's bin/ as the README tells (the children beside
// the driver): a command file prepared for a post-generation run at another frequency is run in
// pre-generation at 1000 Hz, and zebvorlink leaves the coupling matrices. The frequency stands on the
// keyword's line, or on its own record (so that "FREQUENC = 1000" leaves no record behind to be read as an
// unknown command).
TEST(Vorrun, PreGenerationOfTheSphereThroughTheRealPrograms) {
    struct Row {
        const char* what;
        std::string frequency_records;  // in place of "FREQUENC\n500\n"
        std::string edited;             // what the driver makes of them
    };
    const Row rows[] = {
        {"value on the keyword's line", "FREQUENC = 500\n", "\nFREQUENC = 1000\n"},
        {"value on its own record", "FREQUENCY\n500\n", "\nFREQUENCY\n1000\n"},
        // The solver takes the last: the first was edited, the files made at 700 Hz with exit 0.
        {"two commands, the last abbreviated", "FREQUENC\n500\nfreq\n700\n", "\nFREQUENC\n500\nfreq\n1000\n"},
        // A MATERIAL named FR after FREQUENC: its values were replaced by the frequency (exit 3, values lost).
        {"a MATERIAL named FR after FREQUENC", "FREQUENC\n500\nMATERIAL\nFR\n2.25e9 1000\n",
         "\nFREQUENC\n1000\nMATERIAL\nFR\n2.25e9 1000\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        zebtest::TempDir dir;
        const zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(2, 1.0);
        zebtest::SphereRun run;
        run.frequency = 500.0;
        run.time_sign = 1;
        std::string commands = zebtest::sphere_command_file("chain", mesh, 1.0, {zebtest::SphereLoad{}}, run);
        // A post-generation request the driver must replace.
        const std::size_t freq = commands.find("FREQUENC\n500\n");
        ASSERT_NE(freq, std::string::npos);
        commands.replace(freq, 13, row.frequency_records);
        commands.insert(commands.rfind("END\n"), "GENERATION POST-VOR\n");
        zebtest::write_file("case.zeb", commands);
        zebtest::write_file("case.lst", kOld);

        const zebtest::ChildResult r =
            zebtest::run_child(zebtest::built("bin/zebvorrun"), {"case", "1000"}, "", {"VORNE_LANGUAGE"});
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_TRUE(fs::exists("case/case.matbx"));
        EXPECT_TRUE(fs::exists("case/case.matbz"));
        EXPECT_EQ(zebtest::read_file("case.lst"), kOld);
        const std::string zeb = zebtest::read_file("case.zeb");
        EXPECT_THAT(zeb, ::testing::HasSubstr("\nGENERATION PRE-VOR \n"));
        EXPECT_THAT(zeb, ::testing::HasSubstr(row.edited));
        // The solver's listing, kept under its own name, shows the pre-generation run at the new frequency,
        // every record read as a command or its data.
        const std::string listing = zebtest::read_file("case_zeb1.lst");
        EXPECT_THAT(listing, ::testing::HasSubstr("Frequency (Hz):   1000.00"));
        EXPECT_THAT(listing, ::testing::HasSubstr("Pre-processing phase"));
        EXPECT_THAT(listing, ::testing::Not(::testing::HasSubstr("Unknown or ambiguous command")));
    }
}

// The real solver refuses the pre-generation (no TIMEDEP +IWT): the run ends with its code and the command
// file is the user's again, byte for byte, its GENERATI and FREQUENC records as the user wrote them.
TEST(Vorrun, ARunTheRealSolverRefusesLeavesTheCommandFileAsItWas) {
    zebtest::TempDir dir;
    const zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(2, 1.0);
    zebtest::SphereRun run;
    run.frequency = 500.0;
    std::string commands = zebtest::sphere_command_file("chain", mesh, 1.0, {zebtest::SphereLoad{}}, run);
    commands.insert(commands.rfind("END\n"), "GENERATION POST-VOR\nMATERIAL\nFR\n2.25e9 1000\n");
    zebtest::write_file("case.zeb", commands);
    zebtest::write_file("case.lst", kOld);
    const zebtest::ChildResult r =
        zebtest::run_child(zebtest::built("bin/zebvorrun"), {"case", "300"}, "", {"VORNE_LANGUAGE"});
    EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
    EXPECT_EQ(zebtest::read_file("case.zeb"), commands);
    EXPECT_FALSE(fs::exists("case_vor.zeb"));
    EXPECT_EQ(file_or_none("case.lst"), kOld);
    EXPECT_THAT(zebtest::read_file("case_zeb1.lst"), ::testing::HasSubstr("Frequency (Hz):   300.000"));
}

// A child that dies of a signal is named with the signal, and its code is 128 + the signal.
TEST(Vorrun, AChildDyingOfASignalIsNamed) {
    zebtest::TempDir dir;
    const std::string stub = zebtest::built("tests/vorrun_stub_child");
    const std::string driver = install_driver(stub, stub);
    zebtest::write_file("case.zeb", kBase);
    const zebtest::ChildResult r = zebtest::run_child(driver, {"case", "1000"}, "", {"STUB_ZEBSOLVE=crash"});
    EXPECT_EQ(r.exit_code, 128 + SIGABRT);
    EXPECT_THAT(r.err, ::testing::MatchesRegex(".*/bin/zebsolve: ended by signal 6 \\(Aborted\\)\n"));
    EXPECT_EQ(file_or_none("case_zeb1.lst"), kSolverListing) << "its listing is kept as after any failed solver run";
    EXPECT_EQ(zebtest::read_file("case.zeb"), kBase) << "the command file as it was";
    EXPECT_FALSE(fs::exists("case_vor.zeb"));
}

// The driver started on the case at 1000 Hz without waiting for it, with ENV added to its environment and
// the signals IGNORED ignored (SIGHUP as under nohup); its standard error goes to err.txt.
pid_t start_driver(const std::string& driver, const std::vector<std::string>& env, const std::vector<int>& ignored) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (int sig : ignored) std::signal(sig, SIG_IGN);
        for (const std::string& e : env) ::putenv(::strdup(e.c_str()));
        const int fd = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) ::_exit(126);
        ::execl(driver.c_str(), driver.c_str(), "case", "1000", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// The driver installed beside the stub in the current folder, with the case kBase and the user's listing
// kOld there.
std::string install_driver_on_base() {
    const std::string stub = zebtest::built("tests/vorrun_stub_child");
    const std::string driver = install_driver(stub, stub);
    zebtest::write_file("case.zeb", kBase);
    zebtest::write_file("case.lst", kOld);
    return driver;
}

// Whether a stub that waits has written stub.ready within 30 s.
bool stub_ready() {
    for (int i = 0; i < 3000 && !fs::exists("stub.ready"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists("stub.ready");
}

// An interruption of the driver reaches the running child, which ends as the programs do (128 + the
// signal); the driver then puts the listings back, starts nothing more, removes its lock and ends with
// 128 + the signal: no child runs on after the driver's end to write its files, no listing is left as
// CASE_vor.lst, no lock names a dead driver. A signal ignored when the driver started (SIGHUP under nohup)
// stays ignored, in the driver and in its child.
TEST(Vorrun, AnInterruptionReachesTheChildAndTheListingsArePutBack) {
    struct Row {
        const char* what;
        std::string mode;  // the child that waits for the signal
        std::vector<int> signals;
        bool ignore_hup;
        int code;
        std::string log;
    };
    const std::string solver_waits = "STUB_ZEBSOLVE=wait", link_waits = "STUB_ZEBVORLINK=wait";
    const std::vector<Row> rows = {
        {"SIGTERM in zebsolve", solver_waits, {SIGTERM}, false, 143, kSolverLog + "zebsolve signal 15\n"},
        {"SIGINT in zebsolve", solver_waits, {SIGINT}, false, 130, kSolverLog + "zebsolve signal 2\n"},
        {"SIGHUP in zebsolve", solver_waits, {SIGHUP}, false, 129, kSolverLog + "zebsolve signal 1\n"},
        {"SIGTERM in zebvorlink", link_waits, {SIGTERM}, false, 143, kSolverLog + kLinkLog + "zebvorlink signal 15\n"},
        {"SIGHUP ignored at the start, then SIGTERM",
         solver_waits,
         {SIGHUP, SIGTERM},
         true,
         143,
         kSolverLog + "zebsolve ignores 1\nzebsolve signal 15\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        zebtest::TempDir dir;
        const std::string driver = install_driver_on_base();
        const pid_t pid =
            start_driver(driver, {row.mode}, row.ignore_hup ? std::vector<int>{SIGHUP} : std::vector<int>{});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(stub_ready());
        for (int sig : row.signals) {
            ::kill(pid, sig);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // time to act on it, or not
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "the driver died of the signal";
        EXPECT_EQ(WEXITSTATUS(status), row.code);
        const int sig = row.signals.back();
        EXPECT_EQ(zebtest::read_file("err.txt"),
                  "Signal " + std::to_string(sig) + " (" + ::strsignal(sig) + ") received: run interrupted !\n");
        const std::string log = file_or_none("stub.log").value_or("");
        if (log.find(" signal ") == std::string::npos) {  // a child left running: end it
            const long child = std::stol(zebtest::read_file("stub.ready"));
            if (child > 0) ::kill(static_cast<pid_t>(child), SIGKILL);
        }
        EXPECT_EQ(log, row.log);
        EXPECT_EQ(file_or_none("case.lst"), kOld);
        EXPECT_FALSE(fs::exists("case_vor.lst"));
        EXPECT_EQ(file_or_none("case_zeb1.lst"), kSolverListing);
        EXPECT_FALSE(fs::exists("case.lock"));
        EXPECT_EQ(zebtest::read_file("case.zeb"), kBase);
        EXPECT_FALSE(fs::exists("case_vor.zeb"));
    }
}

// An interruption that reaches zebvorlink once it has begun to close its complete set does not stop it (it ends with
// 0, its set in place): the chain is complete, and the driver ends with 0, the command file left edited for the set.
// It ended with 128 + the signal and put the user's command file back, so that the structural package and the
// post-generation then refused the set (MADEBY 3).
TEST(Vorrun, AnInterruptionThatZebvorlinkOutlivesLeavesTheChainComplete) {
    zebtest::TempDir dir;
    const std::string driver = install_driver_on_base();
    const pid_t pid = start_driver(driver, {"STUB_ZEBVORLINK=wait-done"}, {});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(stub_ready());
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the driver died of the signal";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(zebtest::read_file("err.txt"), "");
    EXPECT_EQ(file_or_none("stub.log").value_or(""), kSolverLog + kLinkLog + "zebvorlink signal 15\n");
    EXPECT_EQ(zebtest::read_file("case.zeb"), kBaseEdited);
    EXPECT_FALSE(fs::exists("case_vor.zeb"));
    EXPECT_EQ(file_or_none("case.lst"), kOld);
    EXPECT_FALSE(fs::exists("case_vor.lst"));
    EXPECT_FALSE(fs::exists("case.lock"));
}

// Whether process PID has ended (gone, or a zombie that its new parent has not collected yet).
bool ended(pid_t pid) {
    if (::kill(pid, 0) != 0) return true;
    const std::string stat = zebtest::read_file("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t paren = stat.rfind(')');
    return paren == std::string::npos || stat.substr(paren + 2, 1) == "Z";
}

// A driver killed by SIGKILL cannot pass anything on: its running child ends all the same (SIGTERM, or
// SIGKILL when SIGTERM was ignored from the start) rather than run on to its end. What the killed driver
// leaves is what the README says: the user's listing saved as CASE_vor.lst, the user's command file
// as CASE_vor.zeb beside the edited CASE.zeb, the lock file (whose lock died with the driver), the
// children's listings as far as they got. The next run refuses to save CASE.lst over CASE_vor.lst, or to
// edit CASE.zeb again beside CASE_vor.zeb, and runs once the user has put both back.
TEST(Vorrun, ADriverKilledBySigkillTakesItsChildWithIt) {
    struct Row {
        const char* what;
        std::string mode;  // the child that is running
        std::vector<int> ignored;
        std::string log_end;  // the child's last log line
        Listings listings;    // as the killed driver leaves them
    };
    const std::vector<Row> rows = {
        {"during zebsolve", "STUB_ZEBSOLVE=wait", {}, "zebsolve signal 15\n", {kSolverListing, kOld, std::nullopt}},
        {"during zebvorlink",
         "STUB_ZEBVORLINK=wait",
         {},
         "zebvorlink signal 15\n",
         {std::nullopt, kOld, kSolverListing}},
        {"during zebsolve, SIGTERM ignored from the start",
         "STUB_ZEBSOLVE=wait",
         {SIGTERM},
         "zebsolve ignores 15\n",
         {kSolverListing, kOld, std::nullopt}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        zebtest::TempDir dir;
        const std::string driver = install_driver_on_base();
        const pid_t pid = start_driver(driver, {row.mode}, row.ignored);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(stub_ready());
        const pid_t child = static_cast<pid_t>(std::stol(zebtest::read_file("stub.ready")));
        ASSERT_GT(child, 0);
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        bool child_ended = false;
        for (int i = 0; i < 500 && !(child_ended = ended(child)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!child_ended) ::kill(child, SIGKILL);
        EXPECT_TRUE(child_ended) << "the child ran on after the driver's death";
        const std::string log = file_or_none("stub.log").value_or("");
        EXPECT_THAT(log, ::testing::EndsWith(row.log_end));
        EXPECT_EQ(file_or_none("case.lst"), row.listings.lst);
        EXPECT_EQ(file_or_none("case_vor.lst"), row.listings.vor);
        EXPECT_EQ(file_or_none("case_zeb1.lst"), row.listings.zeb1);
        EXPECT_TRUE(fs::exists("case.lock"));
        EXPECT_EQ(zebtest::read_file("case.zeb"), kBaseEdited);
        EXPECT_EQ(file_or_none("case_vor.zeb"), kBase);

        const std::string refusal =
            "case_vor.lst holds the listing that a killed run of zebvorrun saved: rename it to "
            "case.lst (or delete it), then run again !\n";
        const std::string zeb = zebtest::read_file("case.zeb");
        const zebtest::ChildResult again = zebtest::run_child(driver, {"case", "1000"});
        EXPECT_EQ(again.exit_code, 1);
        EXPECT_EQ(again.err, refusal);
        EXPECT_EQ(file_or_none("case_vor.lst"), kOld);
        EXPECT_EQ(zebtest::read_file("case.zeb"), zeb);
        fs::rename("case_vor.lst", "case.lst");
        const zebtest::ChildResult kept = zebtest::run_child(driver, {"case", "1000"});
        EXPECT_EQ(kept.exit_code, 1);
        EXPECT_EQ(kept.err,
                  "case_vor.zeb holds the command file as it was before a killed run of zebvorrun: rename it to "
                  "case.zeb (or delete it), then run again !\n");
        EXPECT_EQ(zebtest::read_file("case.zeb"), zeb);
        fs::rename("case_vor.zeb", "case.zeb");
        const zebtest::ChildResult after = zebtest::run_child(driver, {"case", "1000"});
        EXPECT_EQ(after.exit_code, 0) << after.err;
        EXPECT_EQ(file_or_none("case.lst"), kOld);
        EXPECT_EQ(zebtest::read_file("case.zeb"), kBaseEdited);
        EXPECT_FALSE(fs::exists("case_vor.zeb"));
        EXPECT_FALSE(fs::exists("case.lock"));
    }
}

// A child that ends with 4 completed its run, its files in place, complete and valid, and could not complete its
// listing after that (OUTERR 11). The driver ended with the pre-generation's 4 without running zebvorlink, and put the
// user's command file back after zebvorlink's 4, so that the set (made at the driver's frequency) was refused by the
// chain's next steps. The chain now goes on, the command file stays edited as after 0, and the driver ends with 4,
// its last lines ZEBVOR 30 naming the incomplete listings, in the job's language. The other ends of a chain told as
// they are: a zebvorlink that fails puts the user's command file back and is followed by ZEBVOR 31 (after the
// pre-generation's 4) or 32 (after its 0), whose remedy is zebvorrun again, not zebvorlink's "run the job again", and
// so does a pre-generation that fails (ZEBVOR 34: the command file is back, zebvorlink not run); a user's listing that
// cannot be put back once both children completed (a folder at CASE.lst's name) ended with 1 and the command file put
// back, the set then refused: the set and the edited command file now stay, exit 4, and ZEBVOR 33 names the listing
// kept as CASE_vor.lst and the name to give it. A pre-generation that ended with 0 or 4 without CASE/CASE.mata printed
// no message of a failure, which ZEBVOR 34 sent the user to ("see its message above"): ZEBVOR 35 names the missing
// matrix and the pre-generation's listing; likewise ZEBVOR 36 after a zebvorlink that ended with 0 or 4 without
// CASE/CASE.matbx, where ZEBVOR 31 and 32 sent the user to its message. Each message is followed by its key line
// ("Message: ZEBVOR 34").
TEST(Vorrun, AChildsExit4GoesOnWithTheChainAndEndsWith4) {
    struct Row {
        const char* what;
        std::vector<std::string> env;
        int code;
        std::string log;
        bool edited;           // the command file left edited, as after 0
        int message;           // ZEBVOR 30 to 36 last on the standard output; 0: nothing there
        std::string listings;  // the listings it names
        bool french = false;   // the job's messages in French (its LANGUAGE), the driver's environment English
        bool back = true;      // the user's listing put back as case.lst; else left as case_vor.lst
    };
    const std::string both = kSolverLog + kLinkLog;
    const std::vector<Row> rows = {
        {"the pre-generation's listing cut", {"STUB_ZEBSOLVE=4"}, 4, both, true, 30, "case_zeb1.lst"},
        {"zebvorlink's listing cut", {"STUB_ZEBVORLINK=4"}, 4, both, true, 30, "case.lstef"},
        {"both listings cut", {"STUB_ZEBSOLVE=4", "STUB_ZEBVORLINK=4"}, 4, both, true, 30, "case_zeb1.lst case.lstef"},
        {"the pre-generation's listing cut, a French job",
         {"STUB_ZEBSOLVE=4", "VORNE_LANGUAGE=1"},
         4,
         both,
         true,
         30,
         "case_zeb1.lst",
         true},
        {"the pre-generation's listing cut, zebvorlink refuses",
         {"STUB_ZEBSOLVE=4", "STUB_ZEBVORLINK=3"},
         3,
         both,
         false,
         31,
         "case_zeb1.lst"},
        {"the pre-generation's listing cut, zebvorlink leaves no CASE.matbx",
         {"STUB_ZEBSOLVE=4", "STUB_ZEBVORLINK=0-nofile"},
         10,
         both,
         false,
         36,
         "case/case.matbx case.lstef"},
        {"the pre-generation's listing cut, no CASE.mata",
         {"STUB_ZEBSOLVE=4-nofile"},
         10,
         kSolverLog,
         false,
         35,
         "case/case.mata case_zeb1.lst"},
        {"the pre-generation leaves no CASE.mata",
         {"STUB_ZEBSOLVE=0-nofile"},
         10,
         kSolverLog,
         false,
         35,
         "case/case.mata case_zeb1.lst"},
        {"the pre-generation leaves no CASE.mata, a French job",
         {"STUB_ZEBSOLVE=0-nofile"},
         10,
         kSolverLog,
         false,
         35,
         "case/case.mata case_zeb1.lst",
         true},
        {"the pre-generation refuses", {"STUB_ZEBSOLVE=3"}, 3, kSolverLog, false, 34, ""},
        {"the pre-generation fails, a French job", {"STUB_ZEBSOLVE=1"}, 1, kSolverLog, false, 34, "", true},
        {"zebvorlink's listing cut, no CASE.matbx",
         {"STUB_ZEBVORLINK=4-nofile"},
         10,
         both,
         false,
         36,
         "case/case.matbx case.lstef"},
        {"zebvorlink refuses", {"STUB_ZEBVORLINK=3"}, 3, both, false, 32, ""},
        {"zebvorlink fails", {"STUB_ZEBVORLINK=1"}, 1, both, false, 32, ""},
        {"zebvorlink leaves no CASE.matbx",
         {"STUB_ZEBVORLINK=0-nofile"},
         10,
         both,
         false,
         36,
         "case/case.matbx case.lstef"},
        {"zebvorlink leaves no CASE.matbx, a French job",
         {"STUB_ZEBVORLINK=0-nofile"},
         10,
         both,
         false,
         36,
         "case/case.matbx case.lstef",
         true},
        {"zebvorlink refuses, a French job", {"STUB_ZEBVORLINK=3"}, 3, both, false, 32, "", true},
        {"the user's listing not put back",
         {"STUB_ZEBVORLINK=0-lstdir"},
         4,
         both,
         true,
         33,
         "case_vor.lst case.lst",
         false,
         false},
        {"the user's listing not put back, a French job",
         {"STUB_ZEBVORLINK=0-lstdir"},
         4,
         both,
         true,
         33,
         "case_vor.lst case.lst",
         true,
         false},
        // Both are told, ZEBVOR 33 last.
        {"zebvorlink's listing cut, the user's listing not put back",
         {"STUB_ZEBVORLINK=4-lstdir"},
         4,
         both,
         true,
         33,
         "case_vor.lst case.lst",
         false,
         false},
    };
    const std::string french = kBase.substr(0, kBase.rfind("END\n")) + "LANGUAGE FRENCH\nFIN\n";
    const std::string french_edited = kBaseEdited.substr(0, kBaseEdited.rfind("END\n")) + "LANGUAGE FRENCH\nFIN\n";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        zebtest::TempDir dir;
        const std::string driver = install_driver_on_base();
        if (row.french) zebtest::write_file("case.zeb", french);
        const zebtest::ChildResult r = zebtest::run_child(driver, {"case", "1000"}, "", row.env);
        EXPECT_EQ(r.exit_code, row.code) << r.out << r.err;
        // The listing that could not be put back, with the reason and its remedy, not "run again".
        EXPECT_EQ(r.err, row.back ? ""
                                  : "Can't move the listing case_vor.lst to case.lst: Is a directory: move away "
                                    "what stands at that name !\n");
        const std::string user = row.french ? french : kBase, edited = row.french ? french_edited : kBaseEdited;
        EXPECT_EQ(zebtest::read_file("case.zeb"), row.edited ? edited : user);
        EXPECT_FALSE(fs::exists("case_vor.zeb"));
        EXPECT_EQ(file_or_none("stub.log").value_or(""), row.log);
        EXPECT_EQ(row.back ? file_or_none("case.lst") : file_or_none("case_vor.lst"), kOld);
        EXPECT_EQ(fs::exists("case_vor.lst"), !row.back);
        EXPECT_EQ(file_or_none("case_zeb1.lst"), kSolverListing);
        EXPECT_FALSE(fs::exists("case.lock"));
        if (row.message == 0) {
            EXPECT_EQ(r.out, "");
            continue;
        }
        // The message's first line, the names it holds, and its last line last.
        const int language = row.french ? 0 : 1;
        const std::string first = zebtest::message_text("ZEBVOR", row.message, language);
        ASSERT_THAT(r.out, ::testing::HasSubstr(first));
        const std::string message = r.out.substr(r.out.find(first));
        std::istringstream listings(row.listings);
        for (std::string listing; listings >> listing;) EXPECT_THAT(message, ::testing::HasSubstr(" " + listing + " "));
        EXPECT_THAT(message, ::testing::HasSubstr(" case.zeb "));
        // ZEBVOR 30 before 33 when a listing was cut too, else the driver's only message.
        const std::string cut = zebtest::message_text("ZEBVOR", 30, language);
        if (row.message == 33) {
            const bool cut_too = row.env[0].starts_with("STUB_ZEBVORLINK=4");
            EXPECT_EQ(r.out.substr(0, r.out.find(first)).find(cut) != std::string::npos, cut_too);
        }
        const char* last = row.message == 35 ? (row.french ? "(pas le job seul).\n" : "(not the job alone).\n")
                           : row.message == 31 || row.message == 32 || row.message == 34 || row.message == 36
                               ? (row.french ? "refait la pre-generation.\n" : "pre-generation anew.\n")
                               : "GENERATI POST-VOR.\n";
        const std::string key = (row.french ? " Message : ZEBVOR " : " Message: ZEBVOR ") + std::to_string(row.message);
        ASSERT_THAT(message, ::testing::HasSubstr(last));
        EXPECT_EQ(message.substr(message.find(last) + std::strlen(last)).rfind(key, 0), 0u) << message;
        EXPECT_EQ(zebtest::text_lines(r.out).back().rfind(key, 0), 0u) << r.out;
    }
}

// The driver's last messages with a standard output that cannot be written (a full device): they were written there
// and lost. A complete chain whose driver then failed at its own last write said OUTERR 16, "the job's files are as
// they were before the run", and ended with 1 while the set was in place and the command file stayed edited; a failed
// pre-generation's OUTERR 16 (on the shared standard error) came twice, the driver's own after the child's, and
// ZEBVOR 34 was lost. Each message now reaches the standard error whole, with its key line; a complete chain adds
// OUTERR 17 and ends with 4, its set and the edited command file kept; a failed chain ends with its child's code and
// adds no report of its own.
TEST(Vorrun, TheDriversLastMessagesReachStandardErrorWhenItsStandardOutputFails) {
    struct Row {
        const char* what;
        std::string env;
        int code;
        std::vector<int> messages;  // ZEBVOR's, in order
        bool complete;              // OUTERR 17 after them, the command file left edited
    };
    const Row rows[] = {
        {"zebvorlink's listing cut", "STUB_ZEBVORLINK=4", 4, {30}, true},
        {"the user's listing not put back", "STUB_ZEBVORLINK=0-lstdir", 4, {33}, true},
        {"both", "STUB_ZEBVORLINK=4-lstdir", 4, {30, 33}, true},
        {"the pre-generation fails", "STUB_ZEBSOLVE=1", 1, {34}, false},
        {"zebvorlink refuses", "STUB_ZEBVORLINK=3", 3, {32}, false},
        {"the chain ends with 0", "STUB_ZEBVORLINK=0", 0, {}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        zebtest::TempDir dir;
        const std::string driver = install_driver_on_base();
        const zebtest::ChildResult r =
            zebtest::run_child("/bin/sh", {"-c", "exec \"$0\" case 1000 >/dev/full", driver}, "", {row.env});
        EXPECT_EQ(r.exit_code, row.code) << r.err;
        std::size_t at = 0;
        for (int num : row.messages) {
            const std::string first = zebtest::message_text("ZEBVOR", num, 1);
            const std::size_t found = r.err.find(first, at);
            ASSERT_NE(found, std::string::npos) << num << r.err;
            at = r.err.find(" Message: ZEBVOR " + std::to_string(num), found);
            ASSERT_NE(at, std::string::npos) << num << r.err;
        }
        const bool told = !row.messages.empty();
        EXPECT_EQ(r.err.find(" Message: OUTERR 17", at) != std::string::npos, row.complete && told) << r.err;
        EXPECT_THAT(r.err, ::testing::Not(::testing::HasSubstr("OUTERR 16")));
        EXPECT_EQ(zebtest::read_file("case.zeb"), row.complete ? kBaseEdited : kBase);
        EXPECT_FALSE(fs::exists("case_vor.zeb"));
        EXPECT_FALSE(fs::exists("case.lock"));
    }
}

// A case that another process is running in the folder is refused before anything is touched; the lock
// is the driver's while it runs, and gone after.
TEST(Vorrun, ACaseRunningInTheFolderIsRefused) {
    zebtest::TempDir dir;
    const std::string stub = zebtest::built("tests/vorrun_stub_child");
    const std::string driver = install_driver(stub, stub);
    zebtest::write_file("case.zeb", kBase);
    zebtest::write_file("case.lst", kOld);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t owner = ::fork();
    if (owner == 0) {
        long holder = 0;
        const char c = zeb::joblock::take("case.lock", holder) == zeb::joblock::Outcome::taken ? 'y' : 'n';
        [[maybe_unused]] ssize_t n = ::write(ready[1], &c, 1);
        for (;;) ::pause();
    }
    char c = 'n';
    [[maybe_unused]] ssize_t n = ::read(ready[0], &c, 1);
    ASSERT_EQ(c, 'y');
    const zebtest::ChildResult r = zebtest::run_child(driver, {"case", "1000"});
    ::kill(owner, SIGKILL);
    ::waitpid(owner, nullptr, 0);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "The case case is running in this folder already (process " + std::to_string(owner) +
                         "): wait for the end of that run !\n");
    EXPECT_EQ(zebtest::read_file("case.zeb"), kBase);
    EXPECT_EQ(file_or_none("case.lst"), kOld);
    EXPECT_FALSE(fs::exists("stub.log")) << "no child was started";

    // Its owner dead, the lock is taken over; the children run under the driver's lock.
    const zebtest::ChildResult again = zebtest::run_child(driver, {"case", "1000"});
    EXPECT_EQ(again.exit_code, 0) << again.err;
    EXPECT_FALSE(fs::exists("case.lock"));
}

// Every regular file under the current folder with its content, hidden ones included, the listings left out (they
// hold the times).
std::map<std::string, std::string> files_without_listings() {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator("."))
        if (e.is_regular_file() && e.path().string().find(".lst") == std::string::npos)
            files[e.path().string()] = zebtest::read_file(e.path());
    return files;
}

// zebvorlink or zebap started by hand while zebvorrun holds the job, its solver still running (before it has written
// MATA, or MATB): refused by the job's lock (LCKJOB 1, naming the driver) before any input is looked at. They said
// "File MATA missing" (INIEA 6, or zebap's INIAP 5) as though the job had never been run. Nothing of the job is
// touched, and the driver's run goes on.
TEST(Vorrun, ACouplingProgramStartedWhileTheDriverHoldsTheJobIsRefusedByTheLock) {
    struct Row {
        const char* program;
        std::string mode;  // the solver's: waits before its result file, or after it (MATA there, MATB not)
    };
    const Row rows[] = {
        {"zebvorlink", "STUB_ZEBSOLVE=wait-nofile"},
        {"zebvorlink", "STUB_ZEBSOLVE=wait"},
        {"zebap", "STUB_ZEBSOLVE=wait-nofile"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.program) + " " + row.mode);
        zebtest::TempDir dir;
        const std::string driver = install_driver_on_base();
        const pid_t pid = start_driver(driver, {row.mode}, {});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(stub_ready());
        const auto before = files_without_listings();
        const zebtest::ChildResult r =
            zebtest::run_child(zebtest::built(std::string("bin/") + row.program), {"case"}, "", {"VORNE_LANGUAGE=1"});
        const auto after = files_without_listings();
        ::kill(pid, SIGTERM);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM);
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        EXPECT_THAT(r.out, ::testing::HasSubstr(zebtest::message_text("LCKJOB", 1, 1)));
        EXPECT_THAT(r.out, ::testing::HasSubstr("(process " + std::to_string(pid) + " )"));
        EXPECT_THAT(r.out, ::testing::HasSubstr("Message: LCKJOB 1"));
        EXPECT_THAT(r.out, ::testing::Not(::testing::HasSubstr("Message: INI")));
        EXPECT_TRUE(after == before);
        EXPECT_FALSE(fs::exists("case.lstef"));
        EXPECT_FALSE(fs::exists("case.lstap"));
    }
}

// A lock file that cannot be made stops the driver before it touches anything, with the message the programs print
// for their own lock file: numbered, naming the file and the reason, with the remedy of the cause ("case.lock: No
// space left on device" gave no remedy).
TEST(Vorrun, ALockFileThatCannotBeMadeIsRefusedWithANumberedMessageAndItsRemedy) {
    struct Row {
        const char* what;
        std::string fault;   // ZEBTEST_WRITE_FAULT (tests/support/write_fault.cpp)
        bool folder;         // a folder stands at the lock file's name
        int message;         // OUTERR's number
        const char* reason;  // the system's
        const char* remedy;
    };
    const Row rows[] = {
        {"a full disk", "case.lock$:1:enospc", false, 1, "No space left on device", "Free some space on the disk"},
        {"a folder at its name", "", true, 4, "Is a directory", "Move or remove that folder"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (!row.fault.empty() && zebtest::kSanitized) continue;  // preloaded before the sanitizers' runtime
        zebtest::TempDir dir;
        const std::string stub = zebtest::built("tests/vorrun_stub_child");
        const std::string driver = install_driver(stub, stub);
        zebtest::write_file("case.zeb", kBase);
        zebtest::write_file("case.lst", kOld);
        if (row.folder) fs::create_directory("case.lock");
        std::vector<std::string> env = {"VORNE_LANGUAGE=1"};
        if (!row.fault.empty()) {
            env.push_back("LD_PRELOAD=" + zebtest::built("tests/write_fault/libwrite_fault.so"));
            env.push_back("ZEBTEST_WRITE_FAULT=" + row.fault);
        }
        const zebtest::ChildResult r = zebtest::run_child(driver, {"case", "1000"}, "", env);
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        EXPECT_THAT(r.out, ::testing::HasSubstr(zebtest::message_text("OUTERR", row.message, 1) + " " + row.reason));
        EXPECT_THAT(r.out, ::testing::HasSubstr(" File: case.lock "));
        EXPECT_THAT(r.out, ::testing::HasSubstr(row.remedy));
        EXPECT_THAT(r.out, ::testing::HasSubstr("Message: OUTERR " + std::to_string(row.message)));
        EXPECT_EQ(zebtest::read_file("case.zeb"), kBase);
        EXPECT_EQ(file_or_none("case.lst"), kOld);
        EXPECT_FALSE(fs::exists("stub.log")) << "no child was started";
        EXPECT_EQ(fs::is_directory("case.lock"), row.folder);
        EXPECT_EQ(fs::exists("case.lock"), row.folder);
    }
}

// A child of the driver killed by SIGKILL (a power cut stops it the same way) at each step of its commit on the
// disk, the solver's pre-generation or zebvorlink: the driver ends with the child's 128 + 9, and run again it puts
// the job back or completes the cut commit (its child says which) and ends with 0, every file as after a run that
// was not disturbed.
TEST(Vorrun, AChildKilledWhileItPutsItsFilesInPlaceIsMendedByTheNextRun) {
    if (zebtest::kSanitized) GTEST_SKIP() << "the fault is preloaded before the sanitizers' runtime";
    struct Row {
        const char* child;
        const char* text;  // the kill counts the steps on the paths holding it
    };
    const Row rows[] = {
        {"zebsolve, then zebvorlink", "chain/chain."},
        {"zebvorlink", "chain.matbz"},
    };
    const auto vorrun = [](const std::vector<std::string>& env) {
        std::vector<std::string> all = {"VORNE_LANGUAGE=1"};
        all.insert(all.end(), env.begin(), env.end());
        return zebtest::run_child(zebtest::built("bin/zebvorrun"), {"chain", "300"}, "", all);
    };
    std::map<std::string, std::string> undisturbed;
    {
        zebtest::TempDir dir;
        fs::copy_file(zebtest::source("examples/chain/chain.zeb"), "chain.zeb");
        ASSERT_EQ(vorrun({}).exit_code, 0);
        undisturbed = files_without_listings();
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.child);
        int cuts = 0;
        for (int n = 1;; ++n) {
            SCOPED_TRACE("killed at step " + std::to_string(n));
            ASSERT_LT(n, 200) << "the run is still killed";
            zebtest::TempDir dir;
            fs::copy_file(zebtest::source("examples/chain/chain.zeb"), "chain.zeb");
            const zebtest::ChildResult cut =
                vorrun({"LD_PRELOAD=" + zebtest::built("tests/write_fault/libwrite_fault.so"),
                        "ZEBTEST_WRITE_FAULT=" + std::string(row.text) + ":" + std::to_string(n) + ":kill-at-step"});
            if (cut.exit_code != 128 + SIGKILL) {
                EXPECT_EQ(cut.exit_code, 0) << cut.out << cut.err;
                break;
            }
            EXPECT_THAT(cut.out + cut.err, ::testing::HasSubstr("ended by signal 9"));
            cuts += fs::exists("chain.commit") ? 1 : 0;
            const bool noted = fs::exists("chain.commit");
            const zebtest::ChildResult again = vorrun({});
            EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
            if (noted) {
                EXPECT_THAT(again.out, ::testing::HasSubstr(" Its note: chain.commit"));
            }
            EXPECT_TRUE(files_without_listings() == undisturbed);
        }
        EXPECT_GE(cuts, 1) << "a kill within the commit, after its note";
    }
}

}  // namespace
