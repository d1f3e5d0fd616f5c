// Checks of the shipped message file messages/zeb.msg: every message that the sources print is
// there in French and English, and the records are in the order and the shape that the loader and
// the line builder expect.
//
// The scanner (tests/support/source_scan.h) reads every message call of the sources; a call it cannot
// read fails the test, so that no message escapes the check.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"
#include "tests/support/source_scan.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

using zebtest::check_structure;
using zebtest::key6;
using zebtest::MsgFile;
using zebtest::read_msg_file;
using zebtest::Record;
using zebtest::Scan;
using zebtest::scan_source;
using zebtest::scan_tree;

fs::path shipped_file() { return zebtest::shipped_message_file(); }

// --- Tests of the scanner ------------------------------------------------------------------------------

TEST(MessageScanner, ReadsTheFormsCallersWrite) {
    struct Case {
        const char* source;
        std::vector<std::pair<std::string, int>> uses;
        int errors;
    };
    const std::vector<Case> cases = {
        {R"(vormsg("LECZEB  ", lunit.term_out, 3);)", {{"LECZEB", 3}}, 0},
        {R"(zeb::vormsg("PREEF1", pick(a, b), 12);)", {{"PREEF1", 12}}, 0},
        {"constexpr std::string_view kKey = \"ZEBL0   \";\nvoid f() {\n  vormsg(kKey,\n    lunit.listing,\n    7);\n}",
         {{"ZEBL0", 7}},
         0},
        {"constexpr int kNoFile = 4;\nvormsg(\"A\", lu, kNoFile);", {{"A", 4}}, 0},
        {"// vormsg(\"X\", lu, 1) in a comment\n/* vormsg(\"Y\", lu, 2) */", {}, 0},
        {"void vormsg(std::string_view key, int32_t lu, int32_t num);", {}, 0},
        {R"(vormsg("A", lu, n);)", {}, 1},
        {R"(vormsg(key(), lu, 1);)", {}, 1},
        {"vormsg(\"A\", lu, n);  // messages: A 1 2", {{"A", 1}, {"A", 2}}, 0},
        {"// messages: AAA 1; BBB 7 8\nvormsg(k, lu, n);", {{"AAA", 1}, {"BBB", 7}, {"BBB", 8}}, 0},
        {"// messages: AAA\nvormsg(k, lu, n);", {}, 1},
        {R"(fatal_message("CGAUSS  ", 4, 3);)", {{"CGAUSS", 4}}, 0},
        {"constexpr std::string_view kKey = \"VEROC\";\nfatal_message(kKey, 16, kRefusedExit, FatalUnits::listing, 7);",
         {{"VEROC", 16}},
         0},
        {R"(fatal_message(key, num, 3);)", {}, 1},
        {"[[noreturn]] void fatal_message(std::string_view key, int32_t num, int32_t code);", {}, 0},
        {"vormsg(key, lu, num);  // messages: forwarded", {}, 0},
    };
    for (const auto& c : cases) {
        Scan s = scan_source("x.cpp", c.source);
        std::vector<std::pair<std::string, int>> got;
        for (const auto& u : s.uses) got.emplace_back(u.key, u.num);
        std::vector<std::pair<std::string, int>> want;
        for (const auto& [k, n] : c.uses) want.emplace_back(key6(k), n);
        EXPECT_EQ(got, want) << c.source;
        EXPECT_EQ(static_cast<int>(s.errors.size()), c.errors) << c.source;
    }
}

TEST(MessageScanner, StructureFaultsAreFound) {
    auto r = [](std::string name, int num, int lang, std::string cs) {
        static int line = 0;
        return Record{++line, key6(std::move(name)), num, lang, 0, cs[0], cs[1], {}};
    };
    EXPECT_THAT(check_structure({r("A", 1, 0, "  "), r("A", 1, 0, "E "), r("B", 1, 0, "EA")}), ::testing::IsEmpty());
    EXPECT_EQ(check_structure({r("B", 1, 0, "E "), r("A", 1, 0, "E ")}).size(), 1u);                      // order
    EXPECT_EQ(check_structure({r("A", 1, 0, "  "), r("A", 2, 0, "E ")}).size(), 1u);                      // no E
    EXPECT_EQ(check_structure({r("A", 1, 0, "E "), r("A", 2, 0, "E "), r("A", 1, 0, "E ")}).size(), 1u);  // split
    EXPECT_EQ(check_structure({r("A", 1, 0, "R3"), r("A", 1, 0, "E ")}).size(), 1u);                      // open block
    EXPECT_EQ(check_structure({r("A", 1, 0, "Q "), r("A", 1, 0, " Z"), r("A", 1, 0, "EX")}).size(), 3u);
}

// --- Tests of the shipped file -------------------------------------------------------------------------

TEST(MessageFile, EveryMessageOfTheSourcesIsThereInBothLanguages) {
    Scan scan = scan_tree(zebtest::source(""));
    for (const auto& e : scan.errors) ADD_FAILURE() << e;

    MsgFile f = read_msg_file(shipped_file());
    std::set<std::tuple<std::string, int, int>> have;
    for (const auto& r : f.records) have.insert({r.name, r.num, r.lang});
    for (const auto& u : scan.uses)
        for (int lang : {0, 1})
            if (!have.count({u.key, u.num, lang}))
                ADD_FAILURE() << u.where << ": message " << u.key << " " << u.num << " has no "
                              << (lang == 0 ? "French" : "English") << " lines in messages/zeb.msg";
}

// The table of the messages a folder's routines print (runtime/message_keys.cpp and the like): the
// programs give the tables of their folders to the loader, which refuses a message file without one of
// them. Each table lists exactly what the scan finds in its folder, so that no message escapes the check
// at load and no stale entry refuses a good file.
TEST(MessageFile, EachFolderTableListsTheMessagesItsSourcesPrint) {
    // Folder -> the table that lists its messages (the plug-in's lie with the solver, which loads it).
    const std::vector<std::pair<std::string, std::string>> tables = {
        {"runtime", "runtime/message_keys.cpp"},        {"solver", "solver/sequence/message_keys.cpp"},
        {"plugin", "solver/sequence/message_keys.cpp"}, {"coupling", "coupling/message_keys.cpp"},
        {"meshcheck", "meshcheck/message_keys.cpp"},    {"driver", "driver/message_keys.cpp"}};
    const fs::path root = zebtest::source("");
    const Scan scan = scan_tree(root);
    std::map<std::string, std::map<std::string, std::set<int>>> found;  // folder -> key -> numbers
    for (const auto& u : scan.uses) {
        const std::string folder = u.where.substr(0, u.where.find('/'));
        std::string key = u.key.substr(0, u.key.find_last_not_of(' ') + 1);
        found[folder][key].insert(u.num);
    }
    std::map<std::string, std::map<std::string, std::set<int>>> by_table;  // table file -> key -> numbers
    for (const auto& [folder, keys] : found) {
        const auto t = std::find_if(tables.begin(), tables.end(), [&](const auto& t) { return t.first == folder; });
        EXPECT_TRUE(t != tables.end()) << folder << "/ prints messages but has no table of them";
        if (t == tables.end()) continue;
        for (const auto& [key, numbers] : keys) by_table[t->second][key].insert(numbers.begin(), numbers.end());
    }
    static const std::regex entry(R"re(\{"([A-Z0-9]+)",\s*"([0-9 ]*)"\})re");
    for (const auto& file :
         std::set<std::string>{"runtime/message_keys.cpp", "solver/sequence/message_keys.cpp",
                               "coupling/message_keys.cpp", "meshcheck/message_keys.cpp", "driver/message_keys.cpp"}) {
        const std::string text = zebtest::read_file(root / file);
        std::map<std::string, std::set<int>> listed;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), entry); it != std::sregex_iterator(); ++it) {
            std::istringstream numbers((*it)[2].str());
            for (int n; numbers >> n;) listed[(*it)[1].str()].insert(n);
        }
        std::string want;  // the table the folder should have, to paste
        for (const auto& [key, numbers] : by_table[file]) {
            want += "    {\"" + key + "\", \"";
            for (int n : numbers) want += (want.back() == '"' ? "" : " ") + std::to_string(n);
            want += "\"},\n";
        }
        EXPECT_EQ(listed, by_table[file]) << file << " should list:\n" << want;
    }
}

TEST(MessageFile, RecordsAreInTheOrderAndShapeTheLoaderNeeds) {
    MsgFile f = read_msg_file(shipped_file());
    for (const auto& e : f.errors) ADD_FAILURE() << e;
    for (const auto& e : check_structure(f.records)) ADD_FAILURE() << e;

    // Both languages of every message, with the same level.
    std::map<std::pair<std::string, int>, std::map<int, int>> levels;  // (name, num) -> lang -> level
    for (const auto& r : f.records) levels[{r.name, r.num}].emplace(r.lang, r.level);
    for (const auto& [id, by_lang] : levels) {
        EXPECT_EQ(by_lang.size(), 2u) << id.first << " " << id.second << " lacks a language";
        if (by_lang.size() == 2) {
            EXPECT_EQ(by_lang.at(0), by_lang.at(1)) << id.first << " " << id.second << ": levels differ";
        }
    }
}

// Every message of the file, printed by the real loader in both languages, gives no diagnostic.
TEST(MessageFile, EveryMessagePrintsCleanly) {
    MsgFile f = read_msg_file(shipped_file());
    std::set<std::pair<std::string, int>> aborting, all;
    for (const auto& r : f.records) {
        all.insert({r.name, r.num});
        if (r.code == 'E' && r.sub == 'A') aborting.insert({r.name, r.num});
    }
    ASSERT_FALSE(all.empty());

    zebtest::TempDir dir;
    zeb::rio::initialise();
    zeb::inilv0();
    zeb::vormsg_forget();
    zeb::ctrimp.print_level = 4;
    constexpr int kOut = 30, kListing = 31;
    zeb::rio::OpenOptions opts;
    opts.status = zeb::rio::Status::Replace;
    ASSERT_EQ(zeb::rio::open_unit(kOut, (dir.path() / "out.txt").string(), opts), 0);
    ASSERT_EQ(zeb::rio::open_unit(kListing, (dir.path() / "lst.txt").string(), opts), 0);
    zeb::lunit.listing = kListing;
    for (int lang : {0, 1}) {
        zeb::lvlctr.language = lang;
        for (const auto& [name, num] : all)
            if (!aborting.count({name, num})) zeb::vormsg(name, kOut, num);
    }
    zeb::rio::close_unit(kOut);
    zeb::rio::close_unit(kListing);
    zeb::vormsg_forget();
    EXPECT_EQ(zebtest::read_file(dir.path() / "lst.txt"), "");
    EXPECT_NE(zebtest::read_file(dir.path() / "out.txt"), "");
}

}  // namespace
