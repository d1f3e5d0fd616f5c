// What the structural chain's runs leave when they stop or fail, and what the next program makes of it. Each
// writer (the pre-generation, zebvorlink, the post-generation) is stopped at each stage by a SIGTERM or a
// full disk injected at its N-th write of a file: no file it had not finished is readable under its name,
// its inputs are as it found them, and the next program refuses. The record of the case that made the
// exchange files (JOB/JOB.madeby) is compared by zebvorlink, the post-generation and zeblg with their own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/solver/control/message_text.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

const std::vector<std::string> kEnglish = {"VORNE_LANGUAGE=1"};

// The chain example's case (a 74-node sphere, a radiation case, a plane wave, a monostatic diagram), run
// step by step in a folder of its own as examples/chain/run.sh runs it, the build's programs in bin/.
class Chain {
public:
    Chain() {
        fs::create_directory_symlink(zebtest::built("bin"), "bin");
        fs::copy_file(zebtest::source("examples/chain/chain.zeb"), "chain.zeb");
        commands_ = zebtest::read_file("chain.zeb");
    }
    zebtest::ChildResult solver(const std::vector<std::string>& env = {}) const { return run("bin/zebsolve", env); }
    zebtest::ChildResult vorlink(const std::vector<std::string>& env = {}) const { return run("bin/zebvorlink", env); }
    zebtest::ChildResult zeblg(const std::vector<std::string>& env = {}) const { return run("bin/zeblg", env); }
    // The structural package: a structure held still under the waves, the sphere moving along z in the
    // radiation case.
    // MOTION: the structure moving along z by MOTION under a wave of 1 Pa too (PRESM then rewritten by the
    // post-generation).
    void structure(const std::string& motion = "0") const {
        const zebtest::ChildResult r =
            zebtest::run_child("/usr/bin/perl", {zebtest::source("examples/chain/structure.pl"), "chain", "74",
                                                 "1.0e-6", motion, "0", "45", "90", "135", "180"});
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    }
    // The command file with GENERATI MODE and the frequency FREQUENCY (empty: the example's).
    void commands(const std::string& mode, const std::string& frequency = {}) const {
        std::string text = std::regex_replace(commands_, std::regex("GENERATI PRE-VOR"), "GENERATI " + mode);
        if (!frequency.empty())
            text = std::regex_replace(text, std::regex("FREQUENC\n[^\n]*\n"), "FREQUENC\n" + frequency + "\n");
        zebtest::write_file("chain.zeb", text);
    }
    // The whole chain up to the displacements: what a post-generation run reads.
    void up_to_post(const std::string& motion = "0") const {
        commands("PRE-VOR");
        ASSERT_EQ(solver().exit_code, 0);
        ASSERT_EQ(vorlink().exit_code, 0);
        structure(motion);
        commands("POST-VOR");
    }

private:
    static zebtest::ChildResult run(const std::string& program, std::vector<std::string> env) {
        env.insert(env.end(), kEnglish.begin(), kEnglish.end());
        return zebtest::run_child(zebtest::built(program), {"chain", "zeb"}, "", env);
    }
    zebtest::TempDir dir_;
    std::string commands_;
};

// The environment of a run stopped at the N-th write of the file whose path holds TEXT: ACTION "term" (a
// SIGTERM) or "enospc" (a full disk); see tests/support/write_fault.cpp for the others.
std::vector<std::string> write_fault(const std::string& text, int n, const std::string& action) {
    return {"LD_PRELOAD=" + zebtest::built("tests/write_fault/libwrite_fault.so"),
            "ZEBTEST_WRITE_FAULT=" + text + ":" + std::to_string(n) + ":" + action};
}

// The files of the chain with their content: the listings, the command file and the far-field pattern file
// (the run's own results, which no program of the chain takes) left out.
std::map<std::string, std::string> exchange_files() {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(".")) {
        const std::string name = e.path().string();
        if (!e.is_regular_file() || name.find(".lst") != std::string::npos || name == "./chain.zeb" ||
            e.path().extension() == ".pat")
            continue;
        files[name] = zebtest::read_file(e.path());
    }
    return files;
}

// The run that did not finish left the files as they were before it: none created, none changed, none
// deleted, and no temporary.
void expect_as_before(const std::map<std::string, std::string>& before) {
    const auto after = exchange_files();
    for (const auto& [name, text] : after) {
        const auto was = before.find(name);
        EXPECT_TRUE(was != before.end()) << name << " was written by a run that did not finish";
        if (was != before.end()) {
            EXPECT_TRUE(text == was->second) << name << " was changed by a run that did not finish";
        }
    }
    EXPECT_EQ(after.size(), before.size()) << "a file was deleted by a run that did not finish";
}

// RUN is refused with exit 3 and TEXT on the terminal, every file left as it was.
template <class Run>
void expect_refused_changing_nothing(Run run, const std::string& text) {
    const auto before = exchange_files();
    const zebtest::ChildResult r = run();
    EXPECT_EQ(r.exit_code, 3) << r.out;
    EXPECT_THAT(r.out, HasSubstr(text));
    expect_as_before(before);
}

TEST(StagedFiles, AWriterStoppedAtAnyStageLeavesNoFileItHadNotFinishedAndTheNextProgramRefuses) {
    if (zebtest::kSanitized) GTEST_SKIP() << "the write fault is preloaded before the sanitizers' runtime";
    enum class Writer { pre, link, post };
    enum class Next { vorlink_refuses, post_refuses, post_runs };
    struct Row {
        const char* stage;
        Writer writer;
        const char* file;  // the file whose N-th write stops the writer
        int n;
        const char* action;
        int exit_code;  // the writer's
        Next next;
    };
    const Row rows[] = {
        {"pre-generation, MATA pre-sized", Writer::pre, "chain.mata", 1, "term", 143, Next::vorlink_refuses},
        {"pre-generation, assembly into PRESM", Writer::pre, "chain.presm", 2, "term", 143, Next::vorlink_refuses},
        {"pre-generation, inversion into MATA", Writer::pre, "chain.mata", 40, "term", 143, Next::vorlink_refuses},
        {"pre-generation, a full disk in the inversion", Writer::pre, "chain.mata", 40, "enospc", 1,
         Next::vorlink_refuses},
        {"zebvorlink, assembly of Bx", Writer::link, "chain.matbx", 20, "term", 143, Next::post_refuses},
        {"zebvorlink, products into MATBZ", Writer::link, "chain.matbz", 100, "term", 143, Next::post_refuses},
        {"zebvorlink, products into PRESM", Writer::link, "chain.presm", 3, "term", 143, Next::post_refuses},
        {"zebvorlink, a full disk in MATBY", Writer::link, "chain.matby", 100, "enospc", 1, Next::post_refuses},
        {"post-generation, monostatic products into UZMONO", Writer::post, "chain.uzmono", 3, "term", 143,
         Next::post_runs},
        {"post-generation, a full disk in PRESM", Writer::post, "chain.presm", 4, "enospc", 1, Next::post_runs},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stage);
        Chain chain;
        chain.commands("PRE-VOR");
        if (row.writer != Writer::pre) {
            ASSERT_EQ(chain.solver().exit_code, 0);
        }
        if (row.writer == Writer::post) {
            ASSERT_EQ(chain.vorlink().exit_code, 0);
            chain.structure();
            chain.commands("POST-VOR");
        }
        const auto before = exchange_files();
        const std::vector<std::string> fault = write_fault(row.file, row.n, row.action);
        const zebtest::ChildResult r = row.writer == Writer::link ? chain.vorlink(fault) : chain.solver(fault);
        ASSERT_EQ(r.exit_code, row.exit_code) << r.out << r.err;
        const char* end = row.exit_code == 143 ? "run interrupted" : "Output to a file failed: No space left on device";
        EXPECT_THAT(r.out, HasSubstr(end));
        expect_as_before(before);

        switch (row.next) {
            case Next::vorlink_refuses: {
                const zebtest::ChildResult next = chain.vorlink();
                EXPECT_NE(next.exit_code, 0) << next.out;
                EXPECT_THAT(next.out, HasSubstr("The file MATA"));
                break;
            }
            case Next::post_refuses: {
                // The inputs are there for zebvorlink to run again; the post-generation refuses what is left.
                EXPECT_TRUE(fs::exists("chain/chain.mata"));
                EXPECT_TRUE(fs::exists("chain/chain.matb"));
                chain.structure();
                chain.commands("POST-VOR");
                const zebtest::ChildResult next = chain.solver();
                EXPECT_EQ(next.exit_code, 3) << next.out;
                EXPECT_THAT(next.out, HasSubstr("MATBX is missing"));
                chain.commands("PRE-VOR");
                EXPECT_EQ(chain.vorlink().exit_code, 0) << "zebvorlink runs again on the inputs it left";
                break;
            }
            case Next::post_runs: {
                // Its inputs as the structural package left them: the run again gives the chain's result.
                const zebtest::ChildResult next = chain.solver();
                EXPECT_EQ(next.exit_code, 0) << next.out;
                break;
            }
        }
    }
}

// A refused post-generation changes no file: a monostatic displacement whose product overflows is refused
// after the products of UXMONO, UYMONO and UZMONO are formed (the refusal rewrote all three).
TEST(StagedFiles, APostGenerationRefusedAfterItsProductsLeavesItsInputsAsTheyWere) {
    Chain chain;
    chain.up_to_post();
    {
        std::fstream f("chain.uxmono", std::ios::in | std::ios::out | std::ios::binary);
        const double huge = std::numeric_limits<double>::max();
        f.seekp(74 * 16 + 3 * 16);  // node 4 of the first direction, after the header record
        f.write(reinterpret_cast<const char*>(&huge), sizeof huge);
    }
    expect_refused_changing_nothing([&] { return chain.solver(); }, "not finite");
}

// An exchange file behind a symbolic link (PRESM kept in another folder) is rewritten through the link, which
// stays: zebvorlink and the post-generation replaced the link by a plain file.
TEST(StagedFiles, AFileBehindASymbolicLinkIsRewrittenThroughIt) {
    Chain chain;
    chain.commands("PRE-VOR");
    ASSERT_EQ(chain.solver().exit_code, 0);
    fs::create_directory("store");
    fs::rename("chain.presm", "store/chain.presm");
    fs::create_symlink("store/chain.presm", "chain.presm");
    const std::string before = zebtest::read_file("store/chain.presm");
    ASSERT_EQ(chain.vorlink().exit_code, 0);
    EXPECT_TRUE(fs::is_symlink("chain.presm"));
    EXPECT_NE(zebtest::read_file("store/chain.presm"), before) << "rewritten through the link";
    chain.structure();
    chain.commands("POST-VOR");
    const zebtest::ChildResult post = chain.solver();
    EXPECT_EQ(post.exit_code, 0) << post.out;
    EXPECT_TRUE(fs::is_symlink("chain.presm"));
    for (const auto& e : fs::recursive_directory_iterator(".")) EXPECT_NE(e.path().extension(), ".part") << e.path();
}

// zebvorlink checks every input and output before it writes or deletes a file.
TEST(StagedFiles, ZebvorlinkRefusesAMissingPresmBeforeItDeletesItsInputs) {
    Chain chain;
    chain.commands("PRE-VOR");
    ASSERT_EQ(chain.solver().exit_code, 0);
    fs::remove("chain.presm");
    expect_refused_changing_nothing([&] { return chain.vorlink(); }, "PRESM is missing, but the command file gives");
}

// The record of the case that made the exchange files against the case of the program that takes them.
TEST(StagedFiles, FilesMadeForAnotherCaseAreRefusedAndFilesWithoutARecordAreTakenWithANote) {
    struct Row {
        const char* name;
        const char* frequency;  // of the taking run, empty: the chain's
        std::string record;     // the record as it is replaced ("-" removed, empty: as written)
        const char* program;    // "post", "zeblg" or "vorlink"
        int exit_code;
        std::string text;  // on the terminal
    };
    const std::string frequency =
        "The exchange files were made at   238.732     Hz (JOB.madeby), this case is at   300.000";
    const Row rows[] = {
        {"post-generation at another frequency", "300", "", "post", 3, frequency},
        {"zeblg at another frequency", "300", "", "zeblg", 3, frequency},
        {"zebvorlink for a command file at another frequency", "300", "", "vorlink", 3, frequency},
        {"zebvorlink, a record of another mesh", "", "NODES 98", "vorlink", 3, "in their record (JOB.madeby):"},
        {"post-generation, another load-case count", "", "LOADCASES 3", "post", 3, "in their record (JOB.madeby):"},
        {"post-generation, a damaged record", "", "SOUNDSPEED 1,5E+03", "post", 3,
         "The record of the pre-generation (JOB.madeby) cannot be read"},
        {"post-generation, files without a record", "", "-", "post", 0, ""},
        {"post-generation, the same case", "", "", "post", 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Chain chain;
        const std::string program = row.program;
        if (program == "vorlink") {
            chain.commands("PRE-VOR");
            ASSERT_EQ(chain.solver().exit_code, 0);
        } else {
            chain.up_to_post();
        }
        if (row.record == "-") {
            fs::remove("chain/chain.madeby");
        } else if (!row.record.empty()) {
            const std::string key = row.record.substr(0, row.record.find(' '));
            const std::string text = zebtest::read_file("chain/chain.madeby");
            zebtest::write_file("chain/chain.madeby",
                                std::regex_replace(text, std::regex(key + " +[^\n]*"), row.record));
        }
        chain.commands(program == "vorlink" ? "PRE-VOR" : "POST-VOR", row.frequency);
        const auto before = exchange_files();
        const zebtest::ChildResult r = program == "vorlink" ? chain.vorlink()
                                       : program == "zeblg" ? chain.zeblg()
                                                            : chain.solver();
        EXPECT_EQ(r.exit_code, row.exit_code) << r.out;
        EXPECT_THAT(r.out, HasSubstr(row.text));
        if (row.exit_code != 0) {
            expect_as_before(before);
        }
        const std::string listing = zebtest::read_file(program == "vorlink" ? "chain.lstef" : "chain.lst");
        const bool note = listing.find("The exchange files have no record of the pre-generation") != std::string::npos;
        EXPECT_EQ(note, row.record == "-") << "the note of files without a record, and no other";
    }
}

}  // namespace

namespace {

// ---- The ends of a run: stopped before its successful end, or during it ----

// Every regular file under the current folder with its content, the listings left out (they hold the times).
std::map<std::string, std::string> files_here() {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator("."))
        if (e.is_regular_file() && e.path().string().find(".lst") == std::string::npos)
            files[e.path().string()] = zebtest::read_file(e.path());
    return files;
}

// FILES without the pattern files: a run writes its own in place, as it does its listing, so a run that stops
// may leave it changed.
std::map<std::string, std::string> kept(std::map<std::string, std::string> files) {
    std::erase_if(files, [](const auto& f) { return f.first.ends_with(".pat"); });
    return files;
}

// The names of the files that differ between two sets, for the failure message.
std::string differences(const std::map<std::string, std::string>& got, const std::map<std::string, std::string>& want) {
    std::string text;
    for (const auto& [name, content] : got) {
        const auto w = want.find(name);
        if (w == want.end())
            text += " " + name + " (not expected)";
        else if (w->second != content)
            text += " " + name + " (changed)";
    }
    for (const auto& [name, content] : want)
        if (!got.contains(name)) text += " " + name + " (missing)";
    return text;
}

// The two-frequency interpolation on the 24-element sphere or its 4-line meridian, the pulsating sphere at
// ka 1.1 between ka 1 and ka 1.25, as README's steps run it: a storage run at each bound, zebap on its MATB,
// the outputs given the bound's names.
struct Interpolation {
    bool meridian;

    static zebtest::SphereRun at(double ka) {
        zebtest::SphereRun run;
        run.set_ka(ka, 1.0);
        run.time_sign = 1;
        return run;
    }
    static std::string text_of(double v) {
        std::ostringstream s;
        s.precision(10);
        s << v;
        return s.str();
    }
    std::string commands(double ka, const std::string& options) const {
        zebtest::SphereLoad pulsating;
        std::string c = meridian ? zebtest::meridian_command_file("interpolation", zebtest::sphere_meridian(4), 1.0,
                                                                  {pulsating}, at(ka))
                                 : zebtest::sphere_command_file("interpolation", zebtest::sphere_of_quadrilaterals(2),
                                                                1.0, {pulsating}, at(ka));
        return c.insert(c.rfind("END\n"), options);
    }
    std::string bounds() const { return "BOUNDS " + text_of(at(1.0).frequency) + ' ' + text_of(at(1.25).frequency); }
    // The command file of the storage run at bound KA, the sweep up to MAX_KA.
    void storage_commands(double ka, double max_ka = 1.4) const {
        zebtest::write_file("case.zeb", commands(ka, "INTERPOL STORAGE\n" + bounds() + "\nMAXFREQ " +
                                                         text_of(at(max_ka).frequency) + '\n'));
    }
    // The storage run at bound KA, its MATB left for zebap.
    void storage(double ka, double max_ka = 1.4) const {
        storage_commands(ka, max_ka);
        ASSERT_EQ(solver({}).exit_code, 0);
    }
    // BOUND ("1" or "2") stored, its coupling matrices made by zebap, and its files renamed for the frequency run.
    void bound_done(const char* bound) const {
        storage(bound[0] == '1' ? 1.0 : 1.25);
        ASSERT_EQ(zebap({}).exit_code, 0);
        for (const char* name : {"mata", "matbx", "matby", "matbz"}) {
            const std::string from = std::string("case/case.") + name;
            if (fs::exists(from)) fs::rename(from, from + "f" + bound);
        }
    }
    // Both bounds done; the command file of the frequency run with MATRICES REMOVAL.
    void up_to_frequency_run() const {
        for (const char* bound : {"1", "2"}) bound_done(bound);
        zebtest::write_file("case.zeb", commands(1.1, "INTERPOL FREQUENC\n" + bounds() + "\nMATRICES\nREMOVAL\n"));
    }
    static zebtest::ChildResult solver(std::vector<std::string> env) {
        env.insert(env.end(), kEnglish.begin(), kEnglish.end());
        return zebtest::run_child(zebtest::built("bin/zebsolve"), {"case", "zeb"}, "", env);
    }
    static zebtest::ChildResult zebap(std::vector<std::string> env) {
        env.insert(env.end(), kEnglish.begin(), kEnglish.end());
        return zebtest::run_child(zebtest::built("bin/zebap"), {"case", "zeb"}, "", env);
    }
};

using ProgramRun = std::function<zebtest::ChildResult(const std::vector<std::string>&)>;

// The programs whose end commits a group, and the job a row of the commit tables runs one of them in.
enum class Program { pre, vorlink, post, zebap, frequency };
struct Job {
    std::optional<Chain> chain;
    std::optional<zebtest::TempDir> dir;
    ProgramRun run;  // the program, on the job's files, with the environment given
    std::string name = "chain";

    Job() = default;
    Job(const Job&) = delete;  // RUN holds the job's address
    Job& operator=(const Job&) = delete;
};

// JOB made for PROGRAM in a folder of its own: its inputs, and the earlier files the run replaces (a
// pre-generation's set, zebap's coupling matrices).
void prepare(Program program, Job& job) {
    switch (program) {
        case Program::pre:
        case Program::vorlink:
            job.chain.emplace();
            job.chain->commands("PRE-VOR");
            ASSERT_EQ(job.chain->solver().exit_code, 0);
            if (program == Program::pre) {
                job.run = [&job](const std::vector<std::string>& env) { return job.chain->solver(env); };
            } else {
                job.run = [&job](const std::vector<std::string>& env) { return job.chain->vorlink(env); };
            }
            break;
        case Program::post:
            job.chain.emplace();
            job.chain->up_to_post("1.0e-6");
            job.run = [&job](const std::vector<std::string>& env) { return job.chain->solver(env); };
            break;
        case Program::zebap:
            job.dir.emplace();
            job.name = "case";
            Interpolation{false}.storage(1.0);
            ASSERT_EQ(Interpolation::zebap({}).exit_code, 0);
            Interpolation{false}.storage(1.0);
            job.run = Interpolation::zebap;
            break;
        case Program::frequency:
            job.dir.emplace();
            job.name = "case";
            Interpolation{false}.up_to_frequency_run();
            job.run = Interpolation::solver;
            break;
    }
}

// A run that ends with 0 has committed its outputs and then deleted the inputs it consumes (zebap's MATB,
// the bound files of MATRICES REMOVAL, put aside by a rename until the whole group is in) or replaced those it
// rewrites (POST-VOR's PRESM), or zebvorlink's record written after its files: a SIGTERM (or a SIGINT) that comes
// during that end is let go, and the files are those of a run that was not disturbed, with exit 0, a set the
// post-generation takes. A SIGTERM that comes before it ends the run with 143 and every file as it
// was, VECALP of the frequency run included, and the same program run again ends as the undisturbed run does.
TEST(StagedFiles, ARunStoppedBeforeItsEndKeepsEveryInputAndOneStoppedDuringItEndsWithZero) {
    if (zebtest::kSanitized) GTEST_SKIP() << "the write fault is preloaded before the sanitizers' runtime";
    enum class Setup { zebap, frequency, meridian_frequency, vorlink, post };
    const char* const kAtTheSolution = "term:In-memory solution started";  // the listing's line after the rebuilding
    struct Row {
        const char* stage;
        Setup setup;
        const char* file;  // the file whose N-th write (of the line given), deletion or renaming brings the SIGTERM
        int n;
        const char* action;
        int exit_code;
    };
    const Row rows[] = {
        {"zebap, assembly into MATBZ", Setup::zebap, "case.matbz", 5, "term", 143},
        {"zebap, MATB put aside to be deleted", Setup::zebap, "case.matb$", 1, "term-at-rename", 0},
        {"frequency run, after it read VECALP", Setup::frequency, "case.lst", 1, kAtTheSolution, 143},
        {"frequency run, VECALP put aside to be deleted", Setup::frequency, "case.vecalp$", 1, "term-at-rename", 0},
        {"meridian frequency run, after it read VECALP", Setup::meridian_frequency, "case.lst", 1, kAtTheSolution, 143},
        {"meridian frequency run, VECALP put aside to be deleted", Setup::meridian_frequency, "case.vecalp$", 1,
         "term-at-rename", 0},
        {"zebvorlink, MATB put aside to be deleted", Setup::vorlink, "chain.matb$", 1, "term-at-rename", 0},
        // The record is written after zebvorlink's files are closed: its successful end has begun.
        {"zebvorlink, the first line of its record", Setup::vorlink, "chain.madeby", 1, "term", 0},
        {"zebvorlink, the last line of its record", Setup::vorlink, "chain.madeby", 1, "term:END", 0},
        {"zebvorlink, a Ctrl-C within its record", Setup::vorlink, "chain.madeby", 3, "int", 0},
        {"post-generation, PRESM replaced", Setup::post, "chain.presm$", 1, "term-at-rename", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stage);
        std::optional<Chain> chain;
        std::optional<zebtest::TempDir> dir;
        const Interpolation interpolation{row.setup == Setup::meridian_frequency};
        std::function<zebtest::ChildResult(const std::vector<std::string>&)> run;
        switch (row.setup) {
            case Setup::zebap:
                dir.emplace();
                interpolation.storage(1.0);
                run = Interpolation::zebap;
                break;
            case Setup::frequency:
            case Setup::meridian_frequency:
                dir.emplace();
                interpolation.up_to_frequency_run();
                run = Interpolation::solver;
                break;
            case Setup::vorlink:
                chain.emplace();
                chain->commands("PRE-VOR");
                ASSERT_EQ(chain->solver().exit_code, 0);
                run = [&](const std::vector<std::string>& env) { return chain->vorlink(env); };
                break;
            case Setup::post:
                chain.emplace();
                chain->up_to_post();
                run = [&](const std::vector<std::string>& env) { return chain->solver(env); };
                break;
        }
        if (::testing::Test::HasFatalFailure()) return;
        const auto before = files_here();
        std::map<std::string, std::string> undisturbed;
        {
            zebtest::TempDir other;
            for (const auto& [name, content] : before) {
                fs::create_directories(fs::path(name).parent_path());
                zebtest::write_file(name, content);
            }
            const zebtest::ChildResult r = run({});
            ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
            undisturbed = files_here();
        }

        const zebtest::ChildResult r = run(write_fault(row.file, row.n, row.action));
        EXPECT_EQ(r.exit_code, row.exit_code) << r.out << r.err;
        if (row.exit_code == 0) {
            EXPECT_THAT(r.out, Not(HasSubstr("run interrupted")));
            EXPECT_TRUE(files_here() == undisturbed) << differences(files_here(), undisturbed);
            if (row.setup == Setup::vorlink) {
                // The set is whole: the post-generation takes it, its record and every file of it.
                chain->structure();
                chain->commands("POST-VOR");
                const zebtest::ChildResult post = chain->solver();
                EXPECT_EQ(post.exit_code, 0) << post.out;
                EXPECT_THAT(post.out, Not(HasSubstr("MADEBY")));
            }
            continue;
        }
        EXPECT_THAT(r.out, HasSubstr("run interrupted"));
        EXPECT_TRUE(kept(files_here()) == kept(before)) << differences(kept(files_here()), kept(before));
        const zebtest::ChildResult again = run({});
        EXPECT_EQ(again.exit_code, 0) << again.out;
        EXPECT_TRUE(files_here() == undisturbed) << differences(files_here(), undisturbed);
    }
}

// A commit at a program's end that fails (the note not written, the data or a folder's entries not sent to the disk,
// a rename refused, with EIO, ENOSPC or EDQUOT as network and quota file systems return them), and the pre-generation's
// commit of its record during the run: a numbered message naming the file and the reason, with the remedy of the
// cause, exit 1, and every file as it was before the run, PRESB and PRESM of zebvorlink, PRESM of a post-generation
// whose structure moves or of zeblg, and zebap's three matrices included; run again, the program ends as the
// undisturbed run does. (A roll-back that fails too: commit_faults_test.cpp.)
TEST(StagedFiles, ACommitThatFailsAtTheEndLeavesEveryFileAsItWasWithItsMessage) {
    if (zebtest::kSanitized) GTEST_SKIP() << "the write fault is preloaded before the sanitizers' runtime";
    struct Row {
        const char* what;
        Program setup;
        std::string fault;  // ZEBTEST_WRITE_FAULT's TEXT:N:ACTION; "@" stands for the test's folder
        std::string reason;
        std::string file;         // the file or folder named
        int message;              // OUTERR's number, by the cause: its remedy
        std::string folder = {};  // a folder made at this name before the run: what stands in the way
    };
    const std::string eio = "Input/output error", enospc = "No space left on device", edquot = "Disk quota exceeded";
    // The first words of each remedy: the disk, room, permissions, something in the way, two file systems.
    const std::map<int, std::string> remedies = {{6, "before the run. The disk"},
                                                 {7, "before the run. Free some"},
                                                 {8, "before the run. Make the file"},
                                                 {9, "before the run. Something"},
                                                 {10, "before the run. The file and"}};
    const Row rows[] = {
        {"zebvorlink, PRESM's data not sent", Program::vorlink, "chain.presm.part:1:fdatasync-eio", eio, "chain.presm",
         6},
        {"zebvorlink, PRESM's rename on a full quota", Program::vorlink, "chain.presm$:1:rename-enospc", enospc,
         "chain.presm", 7},
        {"zebvorlink, the record's rename", Program::vorlink, "chain.madeby$:1:rename-eio", eio, "chain/chain.madeby",
         6},
        {"zebvorlink, the job folder's entries not sent", Program::vorlink, "/chain$:1:fsync-eio", eio, "chain", 6},
        {"zebvorlink, the case folder's entries on a full disk", Program::vorlink, "@$:1:fsync-enospc", enospc, ".", 7},
        {"zebvorlink, PRESB's rename across two file systems", Program::vorlink, "chain.presb$:1:rename-exdev",
         "Invalid cross-device link", "chain/chain.presb", 10},
        {"zebvorlink, PRESM's rename refused", Program::vorlink, "chain.presm$:1:rename-eacces", "Permission denied",
         "chain.presm", 8},
        {"zebvorlink, a folder at MATBX's name", Program::vorlink, "", "Is a directory", "chain/chain.matbx", 9,
         "chain/chain.matbx/earlier"},
        {"post-generation, PRESM's data on a full disk", Program::post, "chain.presm.part:1:fdatasync-enospc", enospc,
         "chain.presm", 7},
        {"post-generation, PRESM's rename", Program::post, "chain.presm$:1:rename-eio", eio, "chain.presm", 6},
        {"post-generation, the case folder's entries not sent", Program::post, "@$:1:fsync-eio", eio, ".", 6},
        {"zebap, MATBY's data not sent", Program::zebap, "case.matby.part:1:fdatasync-eio", eio, "case/case.matby", 6},
        {"zebap, MATBZ's rename on a full quota", Program::zebap, "case.matbz$:1:rename-enospc", enospc,
         "case/case.matbz", 7},
        {"zebap, the job folder's entries not sent", Program::zebap, "/case$:1:fsync-eio", eio, "case", 6},
        {"zebvorlink, the note not written", Program::vorlink, "chain.commit$:1:eio", eio, "chain.commit", 6},
        {"zebvorlink, the note on a full disk", Program::vorlink, "chain.commit$:1:enospc", enospc, "chain.commit", 7},
        {"zebvorlink, the note over a quota", Program::vorlink, "chain.commit$:1:edquot", edquot, "chain.commit", 7},
        {"zebvorlink, the note not sent", Program::vorlink, "chain.commit$:1:fdatasync-eio", eio, "chain.commit", 6},
        {"zebvorlink, MATBY's rename over a quota", Program::vorlink, "chain.matby$:1:rename-edquot", edquot,
         "chain/chain.matby", 7},
        {"post-generation, the case folder's entries over a quota", Program::post, "@$:1:fsync-edquot", edquot, ".", 7},
        // The pre-generation's record of the case, put in place during the run: its note was told as the record's
        // write with a full disk's remedy (OUTERR 1).
        {"pre-generation, the note of its record not written", Program::pre, "chain.commit$:1:eio", eio, "chain.commit",
         6},
        {"pre-generation, the note of its record over a quota", Program::pre, "chain.commit$:1:edquot", edquot,
         "chain.commit", 7},
        {"pre-generation, the record's rename", Program::pre, "chain.madeby$:1:rename-eio", eio, "chain/chain.madeby",
         6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Job job;
        prepare(row.setup, job);
        if (::testing::Test::HasFatalFailure()) return;
        if (!row.folder.empty()) fs::create_directories(row.folder);
        const auto before = files_here();
        std::string fault = row.fault;
        if (!fault.empty() && fault.front() == '@') fault = fs::current_path().string() + fault.substr(1);
        const zebtest::ChildResult r = job.run(
            {"LD_PRELOAD=" + zebtest::built("tests/write_fault/libwrite_fault.so"), "ZEBTEST_WRITE_FAULT=" + fault});
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        const std::string message = "Message: OUTERR " + std::to_string(row.message);
        const std::string failed = " The files of the run could not be put in place: " + row.reason;
        EXPECT_THAT(r.out, HasSubstr(failed));
        EXPECT_THAT(r.out, HasSubstr(" File: " + row.file + " "));
        EXPECT_THAT(r.out, HasSubstr(message));
        EXPECT_THAT(r.out, HasSubstr(remedies.at(row.message)));
        // The listing ends with the same message, and no end of job is told before it.
        const std::string listing = zebtest::read_file(row.setup == Program::vorlink ? "chain.lstef"
                                                       : row.setup == Program::zebap ? "case.lstap"
                                                                                     : "chain.lst");
        EXPECT_THAT(listing, HasSubstr(failed));
        EXPECT_THAT(listing, HasSubstr(message));
        EXPECT_THAT(listing, Not(HasSubstr("end of job")));
        EXPECT_TRUE(kept(files_here()) == kept(before)) << differences(kept(files_here()), kept(before));
        if (!row.folder.empty()) fs::remove_all(row.file);
        const zebtest::ChildResult again = job.run({});
        EXPECT_EQ(again.exit_code, 0) << again.out;
    }
}

// A write that the disk's own error stops (EIO) was told with a full disk's remedy (OUTERR 1: "Free some space on the
// disk"): it is OUTERR 23 now, naming the file, with the disk's remedy, as the commit's OUTERR 6 gives it; a full disk
// at the same write keeps OUTERR 1. Every file of the job but those the run writes in place stays as it was.
TEST(StagedFiles, AWriteTheDisksErrorStopsIsToldWithTheDisksRemedy) {
    if (zebtest::kSanitized) GTEST_SKIP() << "the write fault is preloaded before the sanitizers' runtime";
    struct Row {
        const char* what;
        Program setup;
        std::string fault;  // ZEBTEST_WRITE_FAULT's TEXT:N:ACTION
        std::string file;
        int message;
        std::string remedy;
    };
    const Row rows[] = {
        {"pre-generation, its record", Program::pre, "chain.madeby:1:eio", "chain/chain.madeby", 23,
         "Have the disk (or its network share) checked"},
        {"zebvorlink, MATBX", Program::vorlink, "chain.matbx:1:eio", "chain/chain.matbx", 23,
         "Have the disk (or its network share) checked"},
        {"zebvorlink, MATBX on a full disk", Program::vorlink, "chain.matbx:1:enospc", "chain/chain.matbx", 1,
         "Free some space on the disk"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Job job;
        prepare(row.setup, job);
        if (::testing::Test::HasFatalFailure()) return;
        const zebtest::ChildResult r = job.run({"LD_PRELOAD=" + zebtest::built("tests/write_fault/libwrite_fault.so"),
                                                "ZEBTEST_WRITE_FAULT=" + row.fault});
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        EXPECT_THAT(r.out, HasSubstr(" File: " + row.file + " "));
        EXPECT_THAT(r.out, HasSubstr(row.remedy));
        EXPECT_THAT(r.out, HasSubstr("Message: OUTERR " + std::to_string(row.message) + " "));
    }
}

// A full disk at the last write of a program's listing, after its files were put in place and the inputs it consumes
// deleted: the run told the user to free some space and run the job again (OUTERR 1, exit 1), which the job then
// refused (its inputs gone) while every file was an undisturbed run's. It now says what happened, the files in place
// and complete and the listing cut, with the reason and the listing named (OUTERR 11, exit 4): every file is the
// undisturbed run's, the listing keeps the lines before its last write, and zebvorlink's set is taken by the
// post-generation. zeblg, which consumes nothing, keeps OUTERR 1: running it again is its remedy.
TEST(StagedFiles, AFullDiskAtTheListingsLastWriteAfterTheFilesAreInPlaceSaysTheFilesAreComplete) {
    if (zebtest::kSanitized) GTEST_SKIP() << "the write fault is preloaded before the sanitizers' runtime";
    struct Row {
        const char* program;
        Program setup;
        const char* listing;
        const char* last;  // a text of the listing's last write (its end of job)
    };
    const Row rows[] = {
        {"pre-generation", Program::pre, "chain.lst", "end of job"},
        {"zebvorlink", Program::vorlink, "chain.lstef", "end of job"},
        {"post-generation of a moving structure", Program::post, "chain.lst", "end of job"},
        {"zebap", Program::zebap, "case.lstap", "end of job"},
        {"frequency run deleting its bound files", Program::frequency, "case.lst", "end of job"},
    };
    const std::string cut = zebtest::message_text("OUTERR", 11, 1);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.program);
        Job job;
        prepare(row.setup, job);
        if (::testing::Test::HasFatalFailure()) return;
        const auto before = files_here();
        std::map<std::string, std::string> undisturbed;
        std::string whole_listing;
        {
            zebtest::TempDir other;
            zebtest::restore_files(before);
            ASSERT_EQ(job.run({}).exit_code, 0);
            undisturbed = files_here();
            whole_listing = zebtest::read_file(row.listing);
        }
        const zebtest::ChildResult r =
            job.run({"LD_PRELOAD=" + zebtest::built("tests/write_fault/libwrite_fault.so"),
                     "ZEBTEST_WRITE_FAULT=" + std::string(row.listing) + "$:1:enospc:" + row.last});
        EXPECT_EQ(r.exit_code, 4) << r.out << r.err;
        EXPECT_THAT(r.out, HasSubstr(cut + " No space left on device"));
        EXPECT_THAT(r.out, HasSubstr(" File: " + std::string(row.listing) + " "));
        EXPECT_THAT(r.out, HasSubstr("Message: OUTERR 11"));
        EXPECT_THAT(r.out, Not(HasSubstr("run the job again")));
        EXPECT_TRUE(files_here() == undisturbed) << differences(files_here(), undisturbed);
        EXPECT_FALSE(fs::exists(job.name + ".lock"));
        // The listing keeps what it held before its last write: every line but the end of job.
        const std::string listing = zebtest::read_file(row.listing);
        EXPECT_THAT(whole_listing, HasSubstr(row.last));
        EXPECT_THAT(listing, Not(HasSubstr(row.last)));
        EXPECT_FALSE(listing.empty());
        EXPECT_LT(listing.size(), whole_listing.size());
        if (row.setup == Program::vorlink) {
            // As the message says, the next program of the job takes the files.
            job.chain->structure();
            job.chain->commands("POST-VOR");
            const zebtest::ChildResult post = job.chain->solver();
            EXPECT_EQ(post.exit_code, 0) << post.out;
        }
    }
    // zeblg writes no file but its listing and consumes nothing: its listing cut is a failed run, which runs again.
    Chain chain;
    chain.up_to_post();
    const zebtest::ChildResult r = chain.zeblg(write_fault("chain.lst$", 1, "enospc:end of job"));
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("Message: OUTERR 1 "));
    EXPECT_THAT(r.out, HasSubstr("run the job again"));
    const zebtest::ChildResult again = chain.zeblg();
    EXPECT_EQ(again.exit_code, 0) << again.out;
    EXPECT_THAT(zebtest::read_file("chain.lst"), HasSubstr("end of job"));
}

// A commit cut by SIGKILL (a power cut stops a run the same way) at each of its steps on the disk, for each program
// that commits a group: the pre-generation, zebvorlink, a post-generation whose structure moves (it rewrites PRESM
// and the monostatic displacement files), zeblg, zebap and a frequency run that deletes its bound files. The same
// program run again puts the job back as it was before the cut run (and ends as the undisturbed run does) or
// completes the cut commit (the job is then as after the undisturbed run, which this program may refuse to take
// again), and says so; no note, no hidden earlier file is left, and the user's own NAME.prev is kept. A
// post-generation killed after its second rename was refused with MADEBY 8, and with PRESM put back by hand gave a
// monostatic level of 234.44 dB where the chain gives 59.98 dB.
TEST(StagedFiles, ACommitCutAtAnyStepLeavesTheJobAsBeforeTheRunOrAsAfterIt) {
    if (zebtest::kSanitized) GTEST_SKIP() << "the fault is preloaded before the sanitizers' runtime";
    // (zeblg reads the chain's files and writes none of them: it has no commit to cut.)
    struct Row {
        const char* program;
        Program setup;
        const char* listing;  // the listing of the run again, when it ends with 0, and a line it holds
        const char* line;
    };
    const Row rows[] = {
        {"pre-generation", Program::pre, "chain.lst", "end of job"},
        {"zebvorlink", Program::vorlink, "chain.lstef", "end of job"},
        {"post-generation of a moving structure", Program::post, "chain.lst", "maximum level (dB):      59.98"},
        {"zebap", Program::zebap, "case.lstap", ""},
        {"frequency run deleting its bound files", Program::frequency, "case.lst", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.program);
        Job job;
        prepare(row.setup, job);
        const ProgramRun& run = job.run;
        const std::string& name = job.name;
        if (::testing::Test::HasFatalFailure()) return;
        zebtest::write_file(name + "." + (name == "chain" ? "presm" : "zeb") + ".prev", "the user's own\n");
        const auto before = files_here();
        std::map<std::string, std::string> undisturbed;
        {
            zebtest::TempDir other;
            zebtest::restore_files(before);
            ASSERT_EQ(run({}).exit_code, 0);
            undisturbed = files_here();
        }
        int noted = 0;
        for (int n = 1;; ++n) {
            SCOPED_TRACE("killed at step " + std::to_string(n));
            ASSERT_LT(n, 200) << "the run is still killed";
            zebtest::restore_files(before);
            const zebtest::ChildResult cut = run({"LD_PRELOAD=" + zebtest::built("tests/write_fault/libwrite_fault.so"),
                                                  "ZEBTEST_WRITE_FAULT=:" + std::to_string(n) + ":kill-at-step"});
            if (cut.exit_code != 128 + SIGKILL) {
                EXPECT_EQ(cut.exit_code, 0) << cut.out;
                EXPECT_TRUE(files_here() == undisturbed) << differences(files_here(), undisturbed);
                break;
            }
            const bool note = fs::exists(name + ".commit");
            noted += note ? 1 : 0;
            const zebtest::ChildResult again = run({});
            if (note) {
                EXPECT_THAT(again.out, HasSubstr(" Its note: " + name + ".commit"));
            }
            if (again.exit_code == 0) {
                EXPECT_TRUE(files_here() == undisturbed) << differences(files_here(), undisturbed);
                EXPECT_THAT(zebtest::read_file(row.listing), HasSubstr(row.line));
            } else {
                // The cut run had put every file in place (its end completed from its note, or killed after the
                // note was gone, at the removal of its lock): the files are those of that run, which this program does
                // not take twice.
                if (note) {
                    EXPECT_THAT(again.out, HasSubstr("That end is completed")) << again.out;
                }
                EXPECT_NE(again.exit_code, 128 + SIGKILL);
                auto now = kept(files_here());
                now.erase("./" + name + ".lock");  // left by the killed run, taken over by the next one
                EXPECT_TRUE(now == kept(undisturbed)) << differences(now, undisturbed);
            }
        }
        EXPECT_GT(noted, 3) << "kills within the commit, after its note";
    }
}

// A symbolic link at the name of a file a program writes again (an exchange file kept in another folder, a
// listing sent elsewhere) stays a link, and the file it leads to takes the new content: the pre-generation deletes
// the earlier set first, zebvorlink and zebap replace the coupling matrices, and a run deletes its earlier listing.
TEST(StagedFiles, ALinkAtAFileAProgramWritesAgainStaysALink) {
    enum class Setup { chain, zebap };
    struct Row {
        Setup setup;
        const char* file;
        const char* program;  // the run again, after the file is behind the link: "pre", "vorlink", "zebap"
    };
    const Row rows[] = {
        {Setup::chain, "chain/chain.mata", "pre"},
        {Setup::chain, "chain/chain.matb", "pre"},
        {Setup::chain, "chain/chain.presb", "pre"},
        {Setup::chain, "chain.presm", "pre"},
        {Setup::chain, "chain.lst", "pre"},
        {Setup::chain, "chain/chain.matbx", "vorlink"},
        {Setup::chain, "chain/chain.matbz", "vorlink"},
        {Setup::zebap, "case/case.matbx", "zebap"},
        {Setup::zebap, "case/case.matbz", "zebap"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string program = row.program;
        std::optional<Chain> chain;
        std::optional<zebtest::TempDir> dir;
        const Interpolation interpolation{false};
        // The whole step the row runs again: the pre-generation first, then zebvorlink; or the storage run, then
        // zebap.
        const auto run = [&] {
            if (row.setup == Setup::zebap) {
                interpolation.storage(1.0);
                return Interpolation::zebap({});
            }
            chain->commands("PRE-VOR");
            zebtest::ChildResult r = chain->solver();
            if (r.exit_code == 0 && program == "vorlink") r = chain->vorlink();
            return r;
        };
        if (row.setup == Setup::chain)
            chain.emplace();
        else
            dir.emplace();
        ASSERT_EQ(run().exit_code, 0);
        const std::string made = zebtest::read_file(row.file);
        fs::create_directory("store");
        const std::string kept = "store/" + fs::path(row.file).filename().string();
        fs::rename(row.file, kept);
        fs::create_symlink(fs::absolute(kept), row.file);
        zebtest::write_file(kept, "a file of an earlier run\n");

        const zebtest::ChildResult r = run();
        ASSERT_EQ(r.exit_code, 0) << r.out;
        EXPECT_TRUE(fs::is_symlink(row.file));
        const std::string now = zebtest::read_file(kept);
        if (std::string(row.file).ends_with(".lst"))
            EXPECT_THAT(now, HasSubstr("start of job CHAIN"));
        else
            EXPECT_TRUE(now == made) << "the file the link leads to holds the new file";
        for (const auto& e : fs::recursive_directory_iterator("."))
            EXPECT_TRUE(e.path().extension() != ".part" && e.path().extension() != ".prev") << e.path();
    }
}

}  // namespace

namespace {

// One byte in the middle of FILE changed.
void change_one_byte(const std::string& file) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(static_cast<std::streamoff>(fs::file_size(file) / 2));
    const char c = static_cast<char>(f.get());
    f.seekp(static_cast<std::streamoff>(fs::file_size(file) / 2));
    f.put(static_cast<char>(c ^ 0x10));
}

// One ring count of MEQAP (one record of n + 1 integers, the largest first) raised by one, still below the
// largest: a table that the readers' own checks take.
void raise_one_ring_count(const std::string& file) {
    std::string bytes = zebtest::read_file(file);
    const std::size_t words = bytes.size() / 4 - 2;
    int32_t largest = 0;
    std::memcpy(&largest, bytes.data() + 4, 4);
    for (std::size_t j = 1; j < words; ++j) {
        int32_t count = 0;
        std::memcpy(&count, bytes.data() + 4 + 4 * j, 4);
        if (count >= largest) continue;
        ++count;
        std::memcpy(bytes.data() + 4 + 4 * j, &count, 4);
        zebtest::write_file(file, bytes);
        return;
    }
    FAIL() << "no ring count below the largest in " << file;
}

// MEQAP of the same meridian stored at f1 with a higher MAXFREQ (other ring counts), made in another folder.
void meqap_of_another_sweep() {
    std::string meqap;
    {
        zebtest::TempDir other;
        Interpolation{true}.storage(1.0, 2.0);
        meqap = zebtest::read_file("case/case.meqap");
    }
    ASSERT_NE(meqap, zebtest::read_file("case/case.meqap"));
    zebtest::write_file("case/case.meqap", meqap);
}

void swap_files(const std::string& a, const std::string& b) {
    fs::rename(a, "swapped");
    fs::rename(b, a);
    fs::rename("swapped", b);
}

// The bound files of the interpolation, zebap's MATB and a meridian's MEQAP in the record of their bound
// (JOB/JOB.madebyf1 and JOB.madebyf2): a file of the other bound or of another sweep, or one changed byte, is
// refused by each program that reads or checks it, with exit 3 and the file named, before any file changes;
// the files as made run to the end.
TEST(StagedFiles, TheBoundFilesOfTheInterpolationAreCheckedAgainstTheRecordOfTheirBound) {
    // The storage run reads MEQAP at f2 only; zebap's MATB and MEQAP are those of the storage run at f2.
    enum class Reader { storage, zebap, frequency, zeblg };
    struct Row {
        const char* name;
        Reader reader;
        bool meridian;
        std::function<void()> change;
        int exit_code;
        const char* text;  // on the terminal
    };
    const Row rows[] = {
        {"MATBZF1 and MATBZF2 swapped", Reader::frequency, false,
         [] { swap_files("case/case.matbzf1", "case/case.matbzf2"); }, 3, "The exchange file MATBZF1"},
        {"one byte of MATAF1", Reader::frequency, false, [] { change_one_byte("case/case.mataf1"); }, 3,
         "The exchange file MATAF1"},
        {"one byte of MATBXF1", Reader::frequency, false, [] { change_one_byte("case/case.matbxf1"); }, 3,
         "The exchange file MATBXF1"},
        {"one byte of MATBZF2", Reader::frequency, false, [] { change_one_byte("case/case.matbzf2"); }, 3,
         "The exchange file MATBZF2"},
        {"one byte of VECALP", Reader::frequency, false, [] { change_one_byte("case/case.vecalp"); }, 3,
         "The exchange file VECALP"},
        {"meridian, MATAF1 and MATAF2 swapped", Reader::frequency, true,
         [] { swap_files("case/case.mataf1", "case/case.mataf2"); }, 3, "The exchange file MATAF1"},
        {"meridian, one byte of MATBZF1", Reader::frequency, true, [] { change_one_byte("case/case.matbzf1"); }, 3,
         "The exchange file MATBZF1"},
        {"meridian, a ring count of MEQAP", Reader::frequency, true, [] { raise_one_ring_count("case/case.meqap"); }, 3,
         "The exchange file MEQAP"},
        {"meridian storage at f2, a ring count of MEQAP", Reader::storage, true,
         [] { raise_one_ring_count("case/case.meqap"); }, 3, "The exchange file MEQAP"},
        {"meridian storage at f2, MEQAP of another sweep", Reader::storage, true, meqap_of_another_sweep, 3,
         "The exchange file MEQAP"},
        {"zeblg, MATBZF1 and MATBZF2 swapped", Reader::zeblg, false,
         [] { swap_files("case/case.matbzf1", "case/case.matbzf2"); }, 3, "The exchange file MATBZF1"},
        {"zeblg, one byte of MATBXF1", Reader::zeblg, false, [] { change_one_byte("case/case.matbxf1"); }, 3,
         "The exchange file MATBXF1"},
        {"zeblg, meridian, a ring count of MEQAP", Reader::zeblg, true, [] { raise_one_ring_count("case/case.meqap"); },
         3, "The exchange file MEQAP"},
        {"zebap, one byte of MATB", Reader::zebap, false, [] { change_one_byte("case/case.matb"); }, 3,
         "The exchange file MATB"},
        {"zebap, meridian, a ring count of MEQAP", Reader::zebap, true, [] { raise_one_ring_count("case/case.meqap"); },
         3, "The exchange file MEQAP"},
        {"the bound files as made", Reader::frequency, false, [] {}, 0, "end of job"},
        {"meridian, the bound files as made", Reader::frequency, true, [] {}, 0, "end of job"},
        {"zeblg, the bound files as made", Reader::zeblg, false, [] {}, 0, ""},
        {"zeblg, meridian, the bound files as made", Reader::zeblg, true, [] {}, 0, ""},
        {"zebap, MATB as made", Reader::zebap, false, [] {}, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        zebtest::TempDir dir;
        const Interpolation interpolation{row.meridian};
        switch (row.reader) {
            case Reader::storage:
                interpolation.bound_done("1");
                interpolation.storage_commands(1.25);
                break;
            case Reader::zebap:
                if (row.meridian) interpolation.bound_done("1");
                if (!::testing::Test::HasFatalFailure()) interpolation.storage(1.25);
                break;
            case Reader::frequency:
            case Reader::zeblg:
                interpolation.up_to_frequency_run();
                break;
        }
        if (::testing::Test::HasFatalFailure()) return;
        row.change();
        if (::testing::Test::HasFatalFailure()) return;
        const auto before = files_here();
        const zebtest::ChildResult r = row.reader == Reader::zebap   ? Interpolation::zebap({})
                                       : row.reader == Reader::zeblg ? zebtest::run_child(zebtest::built("bin/zeblg"),
                                                                                          {"case", "zeb"}, "", kEnglish)
                                                                     : Interpolation::solver({});
        EXPECT_EQ(r.exit_code, row.exit_code) << r.out;
        EXPECT_THAT(r.out, HasSubstr(row.text));
        if (row.exit_code != 0) {
            EXPECT_THAT(r.out, HasSubstr("Message: MADEBY 8"));
            EXPECT_TRUE(files_here() == before) << differences(files_here(), before);
        }
    }
}

// A storage run stopped at a bound whose earlier files are there (renamed for the frequency run) leaves the
// record of that bound saying so, and the frequency run refuses the bound.
TEST(StagedFiles, AStorageRunStoppedLeavesItsBoundRefused) {
    if (zebtest::kSanitized) GTEST_SKIP() << "the write fault is preloaded before the sanitizers' runtime";
    zebtest::TempDir dir;
    const Interpolation interpolation{false};
    interpolation.up_to_frequency_run();
    if (::testing::Test::HasFatalFailure()) return;
    const std::string frequency_run = zebtest::read_file("case.zeb");
    zebtest::write_file(
        "case.zeb", interpolation.commands(1.25, "INTERPOL STORAGE\n" + interpolation.bounds() + "\nMAXFREQ " +
                                                     Interpolation::text_of(Interpolation::at(1.4).frequency) + '\n'));
    const zebtest::ChildResult stopped = Interpolation::solver(write_fault("case.mata", 1, "term"));
    ASSERT_EQ(stopped.exit_code, 143) << stopped.out;
    zebtest::write_file("case.zeb", frequency_run);
    const zebtest::ChildResult r = Interpolation::solver({});
    EXPECT_EQ(r.exit_code, 3) << r.out;
    EXPECT_THAT(r.out, HasSubstr("Message: MADEBY 7"));
}

}  // namespace
