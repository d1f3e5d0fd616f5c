// The folders of the suite form one order, bottom up: the runtime, the plug-in's interface, the
// exchange-file layer, then the solver's state, kernels, stores, control, assembly, solution, results,
// coupling and sequence, and last the programs. A source includes headers of its own folder and of
// the folders before it, never of one after it, nor of another program's folder; a piece that an
// earlier folder needs from a later one, or that two programs share, belongs in the lowest folder that
// all its users reach. This test reads every #include "..." line of the tree and fails on any that
// names a later folder or another program.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The folders in their order; a path belongs to the longest prefix that names it.
const std::vector<std::pair<std::string, int>> kOrder = {
    {"runtime/", 0},         {"plugin/", 1},         {"exchange/", 2},         {"solver/state/", 3},
    {"solver/kernels/", 4},  {"solver/stores/", 5},  {"solver/control/", 6},   {"solver/assembly/", 7},
    {"solver/solution/", 8}, {"solver/results/", 9}, {"solver/coupling/", 10}, {"solver/sequence/", 11},
    {"solver/", 12},         {"coupling/", 12},      {"driver/", 12},          {"meshcheck/", 12},
};

// Rank of a path in the order, -1 for a path outside the ordered folders.
int rank_of(const std::string& path) {
    int rank = -1;
    std::size_t longest = 0;
    for (const auto& [prefix, r] : kOrder)
        if (path.compare(0, prefix.size(), prefix) == 0 && prefix.size() > longest) {
            rank = r;
            longest = prefix.size();
        }
    return rank;
}

// The program folder of a path of the programs' rank (coupling, driver, meshcheck, or solver for its
// entry), so that one program does not reach into another.
constexpr int kPrograms = 12;
std::string top_folder(const std::string& path) { return path.substr(0, path.find('/')); }

// Every include of FILE (its path relative to the tree) that names a later folder or another program's
// folder, as "file:line -> header".
std::vector<std::string> backward_includes(const std::string& file, const std::string& text) {
    std::vector<std::string> bad;
    const int own = rank_of(file);
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::size_t start = 0;
    for (int line = 1; start <= text.size(); ++line) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string row = text.substr(start, end - start);
        std::smatch m;
        const auto later = [&](const std::string& h) {
            return rank_of(h) > own ||
                   (own == kPrograms && rank_of(h) == kPrograms && top_folder(h) != top_folder(file));
        };
        if (std::regex_search(row, m, include) && later(m[1]))
            bad.push_back(file + ":" + std::to_string(line) + " -> " + m[1].str());
        start = end + 1;
    }
    return bad;
}

TEST(IncludeOrder, RanksFollowTheLongestFolderPrefix) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"runtime/platform/record_io.h", 0},     {"exchange/blocks.h", 2},
        {"solver/state/run_blocks.h", 3},        {"solver/kernels/gauss_rules.h", 4},
        {"solver/sequence/main_sequence.h", 11}, {"solver/zebsolve.cpp", 12},
        {"tests/support/test_support.h", -1},
    };
    for (const auto& [path, rank] : cases) EXPECT_EQ(rank_of(path), rank) << path;
}

TEST(IncludeOrder, FindsAnIncludeOfALaterFolder) {
    const std::string text =
        "// a kernel\n#include \"solver/state/run_blocks.h\"\n#include <vector>\n"
        "  #include \"solver/assembly/assembly.h\"\n#include \"runtime/messages.h\"\n";
    const auto bad = backward_includes("solver/kernels/x.cpp", text);
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(bad[0], "solver/kernels/x.cpp:4 -> solver/assembly/assembly.h");
    EXPECT_TRUE(backward_includes("solver/sequence/y.cpp", text).empty());
    // A program includes the layers below it and its own folder, not another program.
    const std::string program =
        "#include \"meshcheck/meshcheck.h\"\n#include \"coupling/vorlink.h\"\n"
        "#include \"solver/sequence/main_sequence.h\"\n";
    EXPECT_EQ(backward_includes("meshcheck/zeblg.cpp", program),
              std::vector<std::string>{"meshcheck/zeblg.cpp:2 -> coupling/vorlink.h"});
}

TEST(IncludeOrder, NoSourceIncludesALaterFolder) {
    const fs::path root = zebtest::source("");
    std::vector<std::string> bad;
    int files = 0;
    for (const char* dir : {"runtime", "plugin", "exchange", "solver", "coupling", "driver", "meshcheck"}) {
        if (!fs::exists(root / dir)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root / dir)) {
            const auto ext = e.path().extension();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            ++files;
            const auto found =
                backward_includes(fs::relative(e.path(), root).generic_string(), zebtest::read_file(e.path()));
            bad.insert(bad.end(), found.begin(), found.end());
        }
    }
    EXPECT_GT(files, 100);
    for (const auto& b : bad) ADD_FAILURE() << "include of a later folder: " << b;
}

}  // namespace
