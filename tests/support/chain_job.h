// The chain example's job as the whole-run tests of the coupling chain set it up: the pre-generation, zebvorlink and
// the structural package's stand-in run in a folder of their own, with a decoy folder beside it; and the helpers that
// compare a job's files, put them back, and kill a run at a given step of its writes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace zebtest {

namespace fs = std::filesystem;

inline const std::vector<std::string> kEnglish = {"VORNE_LANGUAGE=1"};

// Every regular file below FOLDER with its content, the listings left out (they hold the times).
inline std::map<std::string, std::string> files_in(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (!e.is_symlink() && e.is_regular_file() && e.path().string().find(".lst") == std::string::npos)
            files[fs::relative(e.path(), folder).string()] = read_file(e.path());
    return files;
}

inline std::string differences(const std::map<std::string, std::string>& got,
                               const std::map<std::string, std::string>& want) {
    std::string text;
    for (const auto& [name, content] : got)
        if (const auto w = want.find(name); w == want.end() || w->second != content) text += " " + name;
    for (const auto& [name, content] : want)
        if (!got.contains(name)) text += " " + name + " (missing)";
    return text;
}

// The chain example's job in the folder "case" below the test's folder, the programs reached by a link, and a
// decoy folder "victim" beside it that no note of the job may reach.
class ChainJob {
public:
    ChainJob() {
        fs::create_directory("victim");
        write_file("victim/file.txt", "a file outside the job\n");
        fs::create_directory("case");
        fs::current_path("case");
        fs::create_directory_symlink(built("bin"), "bin");
        fs::copy_file(source("examples/chain/chain.zeb"), "chain.zeb");
        commands_ = read_file("chain.zeb");
    }
    ~ChainJob() { fs::current_path(dir_.path()); }
    ChainJob(const ChainJob&) = delete;
    ChainJob& operator=(const ChainJob&) = delete;

    static ChildResult run(const std::string& program, std::vector<std::string> env = {}) {
        env.insert(env.end(), kEnglish.begin(), kEnglish.end());
        return run_child(built("bin/" + program), {"chain", "zeb"}, "", env);
    }
    void commands(const std::string& mode) const {
        write_file("chain.zeb", std::regex_replace(commands_, std::regex("GENERATI PRE-VOR"), "GENERATI " + mode));
    }
    // The pre-generation and zebvorlink, then the structural package's displacements of a moving structure: what
    // a post-generation that rewrites PRESM and the monostatic displacement files reads.
    void up_to_post() const {
        commands("PRE-VOR");
        ASSERT_EQ(run("zebsolve").exit_code, 0);
        ASSERT_EQ(run("zebvorlink").exit_code, 0);
        structure();
        commands("POST-VOR");
    }
    // The structural package's stand-in: the monostatic displacement files (and VECUX...) of a moving structure.
    static void structure() {
        const ChildResult r = run_child("/usr/bin/perl", {source("examples/chain/structure.pl"), "chain", "74",
                                                          "1.0e-6", "1.0e-6", "0", "45", "90", "135", "180"});
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    }
    std::string victim() const { return read_file(dir_.path() / "victim/file.txt"); }

private:
    TempDir dir_;
    std::string commands_;
};

inline std::vector<std::string> kill_at(int n) {
    return {"LD_PRELOAD=" + built("tests/write_fault/libwrite_fault.so"),
            "ZEBTEST_WRITE_FAULT=:" + std::to_string(n) + ":kill-at-step"};
}

// The hidden earlier names a cut commit left below the current folder whose file has been renamed already (its
// temporary gone): what the user sees as stray hidden files.
inline std::vector<std::string> renamed_earlier_names() {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(".")) {
        const std::string leaf = e.path().filename().string();
        if (e.is_symlink() || !leaf.starts_with(".") || !leaf.ends_with(".prev")) continue;
        const std::string target = leaf.substr(1, leaf.find('.', leaf.find('.', 1) + 1) - 1);
        if (!fs::exists(e.path().parent_path() / (target + ".part")))
            names.push_back(fs::relative(e.path(), ".").string());
    }
    return names;
}

}  // namespace zebtest
