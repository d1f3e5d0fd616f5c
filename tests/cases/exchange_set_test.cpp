// The set of exchange files of the structural chain as one: the record of the case (JOB/JOB.madeby) names
// the case the files were made for and the size and checksum of each file, and every program that takes
// the set (zebvorlink, the post-generation, zeblg) compares it with its own case and with the files it
// reads. A set of another case with the same counts, one file of another run among the right ones, or a
// set cut by a kill between two renames is refused with exit 3 and the file named; the whole chain runs
// to the end with its numbers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A case edit: the command file's text in, the edited text out.
using Edit = std::function<std::string(std::string)>;

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Every coordinate of the NODES records multiplied by 1.1.
std::string scaled_mesh(std::string text) {
    const auto from = text.find("NODES\n") + 6, to = text.find("ELEMENTS");
    std::string nodes, line;
    std::istringstream in(text.substr(from, to - from));
    while (std::getline(in, line)) {
        std::istringstream values(line);
        double x, y, z;
        if (!(values >> x >> y >> z)) continue;
        char record[80];
        std::snprintf(record, sizeof record, "%.7f %.7f %.7f\n", 1.1 * x, 1.1 * y, 1.1 * z);
        nodes += record;
    }
    return text.replace(from, to - from, nodes);
}

// The chain example's case (a 74-node sphere, a radiation case, a plane wave along +z, a monostatic
// diagram) run step by step in a folder of its own, as examples/chain/run.sh runs it.
class Chain {
public:
    Chain() {
        fs::create_directory_symlink(zebtest::built("bin"), "bin");
        base_ = zebtest::read_file(zebtest::source("examples/chain/chain.zeb"));
    }
    zebtest::ChildResult run(const std::string& program, const std::vector<std::string>& fault = {}) const {
        std::vector<std::string> env = {"VORNE_LANGUAGE=1"};
        env.insert(env.end(), fault.begin(), fault.end());
        return zebtest::run_child(zebtest::built("bin/" + program), {"chain", "zeb"}, "", env);
    }
    // The command file with GENERATI MODE, the case edited by EDIT.
    void commands(const std::string& mode, const Edit& edit = {}) const {
        std::string text = replaced(base_, "GENERATI PRE-VOR", "GENERATI " + mode);
        zebtest::write_file("chain.zeb", edit ? edit(text) : text);
    }
    // The pre-generation and zebvorlink of the case edited by EDIT, then the structural package: the
    // structure held still under the waves, or moving by WAVE_MOTION under a wave of 1 Pa.
    void made_for(const Edit& edit = {}, const std::string& wave_motion = "0") const {
        commands("PRE-VOR", edit);
        for (const char* program : {"zebsolve", "zebvorlink"}) {
            const zebtest::ChildResult r = run(program);
            ASSERT_EQ(r.exit_code, 0) << program << r.out;
        }
        const zebtest::ChildResult r =
            zebtest::run_child("/usr/bin/perl", {zebtest::source("examples/chain/structure.pl"), "chain", "74",
                                                 "1.0e-6", wave_motion, "0", "45", "90", "135", "180"});
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    }

private:
    zebtest::TempDir dir_;
    std::string base_;
};

const Edit kAt300Hz = [](std::string t) { return replaced(t, "FREQUENC\n238.7324\n", "FREQUENC\n300\n"); };

// A run stopped by a SIGKILL at the rename of its file whose path holds TEXT.
std::vector<std::string> killed_at_rename(const std::string& text) {
    return {"LD_PRELOAD=" + zebtest::built("tests/write_fault/libwrite_fault.so"),
            "ZEBTEST_WRITE_FAULT=" + text + ":1:kill"};
}

// The environment of a run stopped at the N-th write (or deletion) of a file whose path holds TEXT: ACTION
// "term", "enospc" (a full disk) or "term-at-delete" (tests/support/write_fault.cpp).
std::vector<std::string> write_fault(const std::string& text, int n, const std::string& action) {
    return {"LD_PRELOAD=" + zebtest::built("tests/write_fault/libwrite_fault.so"),
            "ZEBTEST_WRITE_FAULT=" + text + ":" + std::to_string(n) + ":" + action};
}

// The whole chain of the case edited by MADE, then the pre-generation of the case edited by CHANGED, stopped
// (EXIT) by FAULT or by a folder in the way of MATA's temporary when FAULT is empty: what is left of the
// earlier set must not pass for the changed case's.
void stopped_after_change(Chain& c, const Edit& made, const Edit& changed, const std::vector<std::string>& fault,
                          int exit) {
    c.made_for(made);
    if (::testing::Test::HasFatalFailure()) return;
    c.commands("PRE-VOR", changed);
    if (fault.empty()) fs::create_directory("chain/chain.mata.part");
    const zebtest::ChildResult r = c.run("zebsolve", fault);
    ASSERT_EQ(r.exit_code, exit) << r.out;
    if (fault.empty()) fs::remove("chain/chain.mata.part");
}

// One file of the 300 Hz chain put among the files of the right one.
void one_file_of_300_hz(Chain& chain, const std::string& file) {
    chain.made_for(kAt300Hz);
    fs::copy_file(file, "other_run");
    chain.made_for();
    fs::copy_file("other_run", file, fs::copy_options::overwrite_existing);
}

TEST(ExchangeSet, AForeignOrCutSetIsRefusedWithTheFileNamedAndTheWholeChainRuns) {
    struct Row {
        const char* name;
        std::function<void(Chain&)> make;  // the files in the folder
        const char* program;               // the program that takes them, with the command file of the chain
        const char* mode;                  // its GENERATI
        int exit_code;
        std::string text;  // on the terminal (and with exit 0 on the listing)
        Edit taking = {};  // the edit of the taking program's command file
    };
    const Row rows[] = {
        {"every file of a case whose mesh is scaled by 1.1", [](Chain& c) { c.made_for(scaled_mesh); }, "zebsolve",
         "POST-VOR", 3, "made for another case: their MESH"},
        {"every file of a case whose node 1 moved by 5 %",
         [](Chain& c) {
             c.made_for([](std::string t) {
                 return replaced(t, "NODES\n0.5773503 -0.5773503 -0.5773503\n",
                                 "NODES\n0.6062178 -0.6062178 -0.6062178\n");
             });
         },
         "zebsolve", "POST-VOR", 3, "made for another case: their MESH"},
        {"every file of a case whose wave comes from another direction",
         [](Chain& c) {
             c.made_for([](std::string t) { return replaced(t, "PLANEWAV\n1\n1 0 0\n", "PLANEWAV\n1\n1 30 0\n"); });
         },
         "zebsolve", "POST-VOR", 3, "made for another case: their LOADS"},
        {"zeblg, every file of a case whose mesh is scaled", [](Chain& c) { c.made_for(scaled_mesh); }, "zeblg",
         "POST-VOR", 3, "made for another case: their MESH"},
        {"zebvorlink, a pre-generation whose wave comes from another direction",
         [](Chain& c) {
             c.commands("PRE-VOR",
                        [](std::string t) { return replaced(t, "PLANEWAV\n1\n1 0 0\n", "PLANEWAV\n1\n1 30 0\n"); });
             ASSERT_EQ(c.run("zebsolve").exit_code, 0);
         },
         "zebvorlink", "PRE-VOR", 3, "made for another case: their LOADS"},
        {"one MATBZ of a 300 Hz run", [](Chain& c) { one_file_of_300_hz(c, "chain/chain.matbz"); }, "zebsolve",
         "POST-VOR", 3, "The exchange file MATBZ"},
        {"one PRESB of a 300 Hz run", [](Chain& c) { one_file_of_300_hz(c, "chain/chain.presb"); }, "zebsolve",
         "POST-VOR", 3, "The exchange file PRESB"},
        {"zeblg, one MATBZ of a 300 Hz run", [](Chain& c) { one_file_of_300_hz(c, "chain/chain.matbz"); }, "zeblg",
         "POST-VOR", 3, "The exchange file MATBZ"},
        // A zebvorlink killed in its commit leaves no set between two: the next program puts the pre-generation's
        // set back, which asks for zebvorlink, and zebvorlink runs again on it.
        {"zebvorlink killed between the renames of PRESB and PRESM",
         [](Chain& c) {
             c.commands("PRE-VOR");
             ASSERT_EQ(c.run("zebsolve").exit_code, 0);
             ASSERT_EQ(c.run("zebvorlink", killed_at_rename("chain.presm")).exit_code, 128 + 9);
         },
         "zebsolve", "POST-VOR", 3, "MATBX is missing: run zebvorlink"},
        {"zebvorlink again on the set it cut when killed",
         [](Chain& c) {
             c.commands("PRE-VOR");
             ASSERT_EQ(c.run("zebsolve").exit_code, 0);
             ASSERT_EQ(c.run("zebvorlink", killed_at_rename("chain.presm")).exit_code, 128 + 9);
         },
         "zebvorlink", "PRE-VOR", 0, "The job's files are back as they were before that run."},
        {"zebvorlink killed between its files and the record",
         [](Chain& c) {
             c.commands("PRE-VOR");
             ASSERT_EQ(c.run("zebsolve").exit_code, 0);
             ASSERT_EQ(c.run("zebvorlink", killed_at_rename("chain.madeby")).exit_code, 128 + 9);
         },
         "zebsolve", "POST-VOR", 3, "MATBX is missing: run zebvorlink"},
        {"the pre-generation killed between its renames",
         [](Chain& c) {
             c.commands("PRE-VOR");
             ASSERT_EQ(c.run("zebsolve", killed_at_rename("chain.presb")).exit_code, 128 + 9);
         },
         // Its commit is rolled back by zebvorlink, and the set it had deleted at its start is missing.
         "zebvorlink", "PRE-VOR", 1, "run zebsolve with GENERATI PRE-VOR first"},
        // A pre-generation of a changed case stopped before it had deleted the earlier set: the set is left
        // with its record saying INCOMPLETE, and the post-generation of the changed case refuses it.
        {"the case's mesh scaled, its pre-generation stopped by a full disk at its first write of MATA",
         [](Chain& c) { stopped_after_change(c, {}, scaled_mesh, write_fault("chain.mata", 1, "enospc"), 1); },
         "zebsolve", "POST-VOR", 3, "The exchange files are not a whole set", scaled_mesh},
        {"the 300 Hz case set back, its pre-generation stopped by a folder at MATA's temporary",
         [](Chain& c) { stopped_after_change(c, kAt300Hz, {}, {}, 1); }, "zebsolve", "POST-VOR", 3,
         "The exchange files are not a whole set"},
        {"the 300 Hz case set back, its pre-generation stopped by a SIGTERM before its fifth deletion",
         [](Chain& c) { stopped_after_change(c, kAt300Hz, {}, write_fault("chain", 5, "term-at-delete"), 143); },
         "zebsolve", "POST-VOR", 3, "The exchange files are not a whole set"},
        {"the case's mesh scaled, its pre-generation stopped by a SIGTERM at its first write of MATA",
         [](Chain& c) { stopped_after_change(c, {}, scaled_mesh, write_fault("chain.mata", 1, "term"), 143); }, "zeblg",
         "POST-VOR", 3, "The exchange files are not a whole set", scaled_mesh},
        {"a PRESM that a post-generation has rewritten",
         [](Chain& c) {
             c.made_for({}, "1.0e-9");
             c.commands("POST-VOR");
             ASSERT_EQ(c.run("zebsolve").exit_code, 0);
         },
         "zebsolve", "POST-VOR", 3, "The exchange file PRESM"},
        // The rigid sphere's back-scattering in every direction (the example's exact value -6.6 dB at -178.6).
        {"the whole chain", [](Chain& c) { c.made_for(); }, "zebsolve", "POST-VOR", 0,
         "    0.0     -4.621E-07 -1.155E-08  4.623E-07 -178.6   -6.70\n"},
        // What the exchange files do not depend on may differ between the runs.
        {"the whole chain, a bistatic diagram added for the post-generation", [](Chain& c) { c.made_for(); },
         "zebsolve", "POST-VOR", 0, "Bistatic diagram 1",
         [](std::string t) {
             return replaced(t, "FARFIELD\n", "FARFIELD\nPATTERN BISTATIC\nPHI 0\nSPAN THETA 0 180\nSTEP 30\n");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The faults are preloaded before the sanitizers' runtime, which refuses to start after them.
        const std::string_view row_name = row.name;
        if (zebtest::kSanitized &&
            (row_name.find("killed") != row_name.npos || row_name.find("full disk") != row_name.npos ||
             row_name.find("SIGTERM") != row_name.npos))
            continue;
        Chain chain;
        row.make(chain);
        if (::testing::Test::HasFatalFailure()) return;
        chain.commands(row.mode, row.taking);
        const zebtest::ChildResult r = chain.run(row.program);
        EXPECT_EQ(r.exit_code, row.exit_code) << r.out;
        if (row.exit_code == 0) {
            EXPECT_THAT(zebtest::read_file(std::string_view(row.program) == "zebvorlink" ? "chain.lstef" : "chain.lst"),
                        HasSubstr(row.text));
            continue;
        }
        EXPECT_THAT(r.out, HasSubstr(row.text));
        EXPECT_THAT(r.out, HasSubstr(row.text.find("is missing") != std::string::npos      ? "Message: PREEF2 4"
                                     : row.text.find("PRE-VOR first") != std::string::npos ? "Message: INIEA 6"
                                                                                           : "Message: MADEBY"));
        // The file is named by its path too.
        const std::string name = row.text.substr(row.text.rfind(' ') + 1);
        if (name.starts_with("MAT") || name.starts_with("PRES")) {
            std::string path = "chain." + name;
            for (char& ch : path) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            EXPECT_THAT(r.out, HasSubstr(path));
        }
    }
}

// A set file that is a device (a link to /dev/zero at its name): the check of the record hashed it to its end, and
// zeblg and the post-generation read for ever (MATBX so linked was refused at once). Each is refused unread with the
// file named (INPERR 8), exit 3; timeout(1) ends a run that still reads, so that a regression fails here rather
// than hangs.
TEST(ExchangeSet, ASetFileThatIsADeviceIsRefusedUnread) {
    Chain chain;
    chain.made_for();
    if (::testing::Test::HasFatalFailure()) return;
    chain.commands("POST-VOR");
    for (const char* file : {"chain/chain.presb", "chain.presm", "chain.uxmono", "chain/chain.matbx"}) {
        fs::rename(file, "kept");
        fs::create_symlink("/dev/zero", file);
        for (const char* program : {"zeblg", "zebsolve"}) {
            SCOPED_TRACE(std::string(program) + ", " + file);
            const zebtest::ChildResult r = zebtest::run_child(
                "/usr/bin/timeout", {"60", zebtest::built(std::string("bin/") + program), "chain", "zeb"}, "",
                {"VORNE_LANGUAGE=1"});
            EXPECT_EQ(r.exit_code, 3) << r.out;
            EXPECT_THAT(r.out, HasSubstr("Input that is not a regular file (a pipe, a device, a folder): " +
                                         std::string(file)));
            EXPECT_THAT(r.out, HasSubstr("Message: INPERR 8"));
        }
        fs::remove(file);
        fs::rename("kept", file);
    }
    // The set as it was: the chain runs to its end.
    EXPECT_EQ(chain.run("zebsolve").exit_code, 0);
}

}  // namespace
