// The list of refusals against the code: every message that ends a run of the programs with the refusal
// code (3) is listed on docs/refusals.md, the page "What the system does not do" that the README links, by
// its key, its number and its first words, and the list names no message that the code no longer prints
// that way, so the list cannot drift. Every exit with that code goes through the fatal-message helper, so no
// refusal escapes the list.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/source_scan.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRefused = 3;

std::string collapse(const std::string& s) {
    std::istringstream in(s);
    std::string out;
    for (std::string w; in >> w;) out += (out.empty() ? "" : " ") + w;
    return out;
}

struct Entry {
    std::string key;
    int num;
    std::string words;  // the quoted first words
};

// The entries `KEY n` "first words" of the page "What the system does not do".
std::vector<Entry> refusal_entries(const std::string& page) {
    if (page.rfind("# What the system does not do\n", 0) != 0) return {};
    static const std::regex entry(R"re(`([A-Z][A-Z0-9]{1,5}) (\d+)` "([^"]+)")re");
    std::vector<Entry> out;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), entry); it != std::sregex_iterator(); ++it)
        out.push_back({(*it)[1].str(), std::stoi((*it)[2].str()), collapse((*it)[3].str())});
    return out;
}

TEST(ReadmeRefusals, TheScanResolvesExitCodesAcrossFiles) {
    zebtest::TempDir dir;
    fs::create_directories(dir.path() / "runtime");
    fs::create_directories(dir.path() / "solver");
    zebtest::write_file(dir.path() / "runtime/fatal.h", "constexpr int32_t kRefusedExit = 3;\n");
    zebtest::write_file(dir.path() / "solver/a.cpp",
                        "constexpr int32_t kOtherExit = 1;\n"
                        "void f() {\n"
                        "  fatal_message(\"AAA\", 1, kRefusedExit);\n"
                        "  fatal_message(\"BBB\", 2, kOtherExit);\n"
                        "  fatal_message(\"CCC   \", 4, 3, FatalUnits::listing);\n"
                        "  fatal_message(key, num, zeb::kRefusedExit);  // messages: DDD 5 6\n"
                        "  vormsg(\"EEE\", lu, 7);\n"
                        "  refusal_message(\"FFF\", 8);\n"
                        "  refusal_message(\"GGG\", 9, FatalUnits::listing, 2);\n"
                        "  if (bad) G77_exit_0(kRefusedExit);\n"
                        "  G77_exit_0(kOtherExit);\n"
                        "  rio::end_process(3);  // exit(3) in a comment is no call\n"
                        "}\n");
    const std::set<std::pair<std::string, int>> want = {{"AAA", 1}, {"CCC", 4}, {"DDD", 5},
                                                        {"DDD", 6}, {"FFF", 8}, {"GGG", 9}};
    EXPECT_EQ(zebtest::fatal_messages_with_code(dir.path(), kRefused), want);
    const std::vector<std::string> exits = {"solver/a.cpp:10: G77_exit_0(kRefusedExit)",
                                            "solver/a.cpp:12: end_process(3)"};
    EXPECT_EQ(zebtest::exits_with_code(dir.path(), kRefused), exits);
}

// A run refused through any other call than the fatal-message helper's would print a message that the
// list below cannot see: every exit with the refusal code goes through fatal_message, or through
// refusal_message and end_refused_run where a check reports every fault before it refuses.
TEST(ReadmeRefusals, EveryRefusalGoesThroughTheFatalMessageHelper) {
    std::string found;
    for (const std::string& e : zebtest::exits_with_code(zebtest::source(""), kRefused)) found += "\n  " + e;
    EXPECT_EQ(found, "") << "these end a run with exit 3 outside runtime/fatal.cpp, so the list of refusals cannot see "
                            "their messages: call fatal_message, or refusal_message then end_refused_run:"
                         << found;
}

TEST(ReadmeRefusals, TheRefusalPageListsExactlyTheRefusalsOfTheCode) {
    const fs::path root = zebtest::source("");
    const std::vector<Entry> entries = refusal_entries(zebtest::read_file(root / "docs/refusals.md"));
    ASSERT_FALSE(entries.empty()) << "docs/refusals.md: no page \"What the system does not do\" with `KEY n` \"first "
                                     "words\" entries";
    const std::set<std::pair<std::string, int>> code = zebtest::fatal_messages_with_code(root, kRefused);
    const zebtest::MsgFile msgs = zebtest::read_msg_file(zebtest::shipped_message_file());

    std::set<std::pair<std::string, int>> listed;
    for (const Entry& e : entries) {
        EXPECT_TRUE(listed.insert({e.key, e.num}).second) << e.key << " " << e.num << " is listed twice";
        EXPECT_TRUE(code.count({e.key, e.num}))
            << e.key << " " << e.num << " is listed, but no program ends a run with it and exit 3";
        // The quoted words as the terminal shows them: within one stretch of text between two values.
        const std::vector<std::string> texts = zebtest::message_texts(msgs, e.key, e.num, 1);
        std::string all;
        bool found = false;
        for (const std::string& t : texts) {
            found = found || t.find(e.words) != std::string::npos;
            all += "\n  " + t;
        }
        EXPECT_TRUE(found) << e.key << " " << e.num << ": \"" << e.words << "\" is not in its English text:" << all;
    }
    std::string missing;  // ready to paste
    for (const auto& [key, num] : code)
        if (!listed.count({key, num})) {
            // The first stretch of text of two words or more, at most eight of them.
            std::string first;
            for (const std::string& t : zebtest::message_texts(msgs, key, num, 1)) {
                std::istringstream in(t);
                std::vector<std::string> words;
                for (std::string w; words.size() < 8 && in >> w;) words.push_back(w);
                if (words.size() < 2) continue;
                for (const std::string& w : words) first += (first.empty() ? "" : " ") + w;
                break;
            }
            missing += "- `" + key + " " + std::to_string(num) + "` \"" + first + "\"\n";
        }
    EXPECT_EQ(missing, "") << "refusals of the code that docs/refusals.md does not list:\n" << missing;
}

}  // namespace
