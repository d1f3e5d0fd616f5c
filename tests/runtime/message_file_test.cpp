// Checks of the shipped message file messages/zeb.msg: every message that the sources print is
// there in French and English, and the records are in the order and the shape that the loader and
// the line builder expect.
//
// The scanner reads every *.cpp and *.h under runtime/, solver/, coupling/, driver/, meshcheck/ and
// plugin/ (comments removed) and takes from each call vormsg(KEY, UNIT, NUMBER) and each call
// fatal_message(KEY, NUMBER, CODE, ...) of the runtime's fatal helper:
//   - KEY: a string literal ("LECZEB  "), or a name bound to one in the same file
//     (constexpr std::string_view kKey = "LECZEB  "; also kKey{"..."} and kKey("..."));
//   - NUMBER: an integer literal, or a name bound to one in the same file (constexpr int kNoFile = 4;);
//   - UNIT: anything.
// A call it cannot read this way must carry a comment, on its own line or the line just above, that
// lists what it prints: "// messages: LECZEB 3 4 5" (several keys: "// messages: AAA 1 2; BBB 7").
// A call that passes on its caller's key and number (the fatal helper itself) says so: "// messages:
// forwarded". Any other call fails the test, so that no message escapes the check.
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
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// --- Scanner of the sources ----------------------------------------------------------------------------

struct Use {
    std::string where;  // file:line
    std::string key;    // the first 6 characters, blank-padded
    int num;
};

struct Scan {
    std::vector<Use> uses;
    std::vector<std::string> errors;
};

std::string key6(std::string k) {
    k.resize(6, ' ');
    return k;
}

// The text with comments replaced by blanks (line breaks kept); string and character literals kept.
// The comments "messages: ..." are returned by line number.
std::string strip_comments(const std::string& s, std::map<int, std::string>& notes) {
    std::string out = s;
    int line = 1;
    auto note = [&](std::size_t from, std::size_t to) {
        static const std::regex re(R"(^\s*messages:\s*(.*?)\s*$)");
        std::smatch m;
        std::string body = s.substr(from, to - from);
        if (std::regex_match(body, m, re)) notes[line] = m[1];
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\n') {
            ++line;
        } else if (c == '"' || c == '\'') {
            for (++i; i < s.size() && s[i] != c && s[i] != '\n'; ++i)
                if (s[i] == '\\') ++i;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            std::size_t e = s.find('\n', i);
            if (e == std::string::npos) e = s.size();
            note(i + 2, e);
            std::fill(out.begin() + i, out.begin() + e, ' ');
            i = e - 1;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            std::size_t e = s.find("*/", i + 2);
            e = (e == std::string::npos) ? s.size() : e + 2;
            for (std::size_t k = i; k < e; ++k) {
                if (s[k] == '\n')
                    ++line;
                else
                    out[k] = ' ';
            }
            i = e - 1;
        }
    }
    return out;
}

// Splits the arguments of the call whose "(" is at `open`; false when the ")" is missing.
bool call_args(const std::string& code, std::size_t open, std::vector<std::string>& args) {
    int depth = 0;
    std::string cur;
    for (std::size_t i = open; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"' || c == '\'') {
            std::size_t j = i + 1;
            for (; j < code.size() && code[j] != c; ++j)
                if (code[j] == '\\') ++j;
            cur += code.substr(i, j - i + 1);
            i = j;
            continue;
        }
        if (c == '(' || c == '{' || c == '[') {
            if (depth++ == 0) continue;
        } else if (c == ')' || c == '}' || c == ']') {
            if (--depth == 0) {
                args.push_back(cur);
                return true;
            }
        } else if (c == ',' && depth == 1) {
            args.push_back(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    return false;
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// The value bound to NAME in the file: `NAME = VALUE`, `NAME{VALUE}` or `NAME(VALUE)`, VALUE
// matching `value_re`.
bool binding(const std::string& code, const std::string& name, const std::string& value_re, std::string& value) {
    const std::regex re("\\b" + name + "\\s*(?:=|\\{|\\()\\s*" + value_re);
    std::smatch m;
    if (!std::regex_search(code, m, re)) return false;
    value = m[1];
    return true;
}

bool read_key(const std::string& code, const std::string& arg, std::string& key) {
    static const std::regex literal(R"lit(^"([^"\\]*)"$)lit");
    static const std::regex name(R"(^(?:[A-Za-z_]\w*::)*([A-Za-z_]\w*)$)");
    std::smatch m;
    if (std::regex_match(arg, m, literal)) {
        key = m[1];
        return true;
    }
    if (std::regex_match(arg, m, name)) return binding(code, m[1], R"lit("([^"\\]*)")lit", key);
    return false;
}

bool read_number(const std::string& code, const std::string& arg, int& num) {
    static const std::regex literal(R"(^(\d+)$)");
    static const std::regex name(R"(^(?:[A-Za-z_]\w*::)*([A-Za-z_]\w*)$)");
    std::smatch m;
    std::string digits;
    if (std::regex_match(arg, m, literal))
        digits = m[1];
    else if (!std::regex_match(arg, m, name) || !binding(code, m[1], R"((\d+)\b)", digits))
        return false;
    num = std::stoi(digits);
    return true;
}

// "AAA 1 2; BBB 7" as (key, number) pairs; false when it is not of that shape.
bool read_note(const std::string& note, std::vector<std::pair<std::string, int>>& out) {
    std::istringstream groups(note);
    for (std::string group; std::getline(groups, group, ';');) {
        std::istringstream words(group);
        std::string key, w;
        if (!(words >> key)) return false;
        key.erase(std::remove(key.begin(), key.end(), '"'), key.end());
        int count = 0;
        while (words >> w) {
            if (w.find_first_not_of("0123456789") != std::string::npos) return false;
            out.emplace_back(key, std::stoi(w));
            ++count;
        }
        if (count == 0) return false;
    }
    return !out.empty();
}

Scan scan_source(const std::string& file, const std::string& text) {
    Scan scan;
    std::map<int, std::string> notes;
    const std::string code = strip_comments(text, notes);
    static const std::regex call(R"(\b(vormsg|fatal_message)\b)");
    for (auto it = std::sregex_iterator(code.begin(), code.end(), call); it != std::sregex_iterator(); ++it) {
        const std::size_t at = it->position();
        const int line = 1 + static_cast<int>(std::count(code.begin(), code.begin() + at, '\n'));
        const std::string where = file + ":" + std::to_string(line);
        // Declarations and definitions: the word before is the return type.
        static const std::regex void_before(R"(\bvoid\s+(?:zeb::)?$)");
        if (std::regex_search(code.substr(at >= 32 ? at - 32 : 0, std::min<std::size_t>(at, 32)), void_before))
            continue;
        const bool fatal = (*it)[1] == "fatal_message";

        std::vector<std::pair<std::string, int>> noted;
        bool bad_note = false;
        for (int l : {line, line - 1}) {
            auto n = notes.find(l);
            if (n != notes.end() && n->second == "forwarded") {
                noted.emplace_back("", 0);
                break;
            }
            if (n != notes.end()) {
                bad_note = !read_note(n->second, noted);
                if (bad_note) scan.errors.push_back(where + ": unreadable \"messages:\" comment: " + n->second);
                break;
            }
        }
        if (bad_note) continue;
        if (!noted.empty()) {
            for (auto& [k, n] : noted)
                if (!k.empty()) scan.uses.push_back({where, key6(k), n});
            continue;
        }

        const std::size_t open = code.find_first_not_of(" \t\r\n", at + it->length());
        std::vector<std::string> args;
        std::string key;
        int num = 0;
        if (open == std::string::npos || code[open] != '(' || !call_args(code, open, args) ||
            !(fatal ? args.size() >= 3 : args.size() == 3) || !read_key(code, trim(args[0]), key) ||
            !read_number(code, trim(args[fatal ? 1 : 2]), num)) {
            scan.errors.push_back(where + ": cannot read the key and number of this " + (*it)[1].str() +
                                  " call; write them as literals or add a \"// messages: KEY n ...\" comment");
            continue;
        }
        scan.uses.push_back({where, key6(key), num});
    }
    return scan;
}

Scan scan_tree(const fs::path& root) {
    Scan all;
    for (const char* dir : {"runtime", "exchange", "solver", "coupling", "driver", "meshcheck", "plugin"}) {
        if (!fs::exists(root / dir)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root / dir)) {
            const auto ext = e.path().extension();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            Scan s = scan_source(fs::relative(e.path(), root).string(), zebtest::read_file(e.path()));
            all.uses.insert(all.uses.end(), s.uses.begin(), s.uses.end());
            all.errors.insert(all.errors.end(), s.errors.begin(), s.errors.end());
        }
    }
    return all;
}

// --- The message file ----------------------------------------------------------------------------------

constexpr std::size_t kHeaderRecords = 8;
constexpr std::size_t kRecordLen = 80;

struct Record {
    int line;  // line number in the file
    std::string name;
    int num, lang, level;
    char code, sub;
};

struct MsgFile {
    std::vector<Record> records;  // message records, comments left out
    std::vector<std::string> errors;
};

MsgFile read_msg_file(const fs::path& path) {
    MsgFile f;
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    if (lines.size() < kHeaderRecords) f.errors.push_back("fewer than 8 header records");
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t i = kHeaderRecords; i < lines.size(); ++i) {
        const std::string where = "zeb.msg:" + std::to_string(i + 1) + ": ";
        std::string l = lines[i];
        if (l.size() > kRecordLen) f.errors.push_back(where + "longer than 80 columns");
        if (l.find('\r') != std::string::npos) f.errors.push_back(where + "carriage return");
        l.resize(kRecordLen, ' ');
        if (l.substr(0, 6) == "      ") continue;
        const bool ok = (digit(l[6]) || l[6] == ' ') && digit(l[7]) && (l[8] == '0' || l[8] == '1') && digit(l[9]);
        if (!ok) {
            f.errors.push_back(where + "number, language (0 or 1) or level column wrong");
            continue;
        }
        f.records.push_back(
            {static_cast<int>(i + 1), l.substr(0, 6), std::stoi(l.substr(6, 2)), l[8] - '0', l[9] - '0', l[10], l[11]});
    }
    return f;
}

// What the loader and the line builder need of the records: ascending routine entries, the lines of
// a message together and ending in their one "E" line, known codes, closed repeat blocks.
std::vector<std::string> check_structure(const std::vector<Record>& recs) {
    std::vector<std::string> err;
    auto at = [](const Record& r) { return "zeb.msg:" + std::to_string(r.line) + ": "; };
    std::set<std::tuple<std::string, int, int>> done;  // messages already ended
    std::string routine;
    int depth = 0;
    for (std::size_t i = 0; i < recs.size(); ++i) {
        const Record& r = recs[i];
        if (r.name != routine) {
            if (!routine.empty() && r.name <= routine)
                err.push_back(at(r) + "routine " + r.name + " out of order (after " + routine + ")");
            routine = r.name;
        }
        const auto id = std::make_tuple(r.name, r.num, r.lang);
        if (done.count(id)) err.push_back(at(r) + "line after the end of its message");
        const bool last =
            i + 1 == recs.size() || std::make_tuple(recs[i + 1].name, recs[i + 1].num, recs[i + 1].lang) != id;
        const char c = r.code, s = r.sub;
        if (c == 'E') {
            if (std::string(" RA").find(s) == std::string::npos)
                err.push_back(at(r) + "end sub-code not blank, R or A");
            if (depth != 0) err.push_back(at(r) + "repeat block left open at the end");
            if (!last) err.push_back(at(r) + "lines after the E line");
            done.insert(id);
            depth = 0;
            continue;
        }
        if (c == 'R') {
            if (s == 'E') {
                if (--depth < 0) err.push_back(at(r) + "RE without a block");
            } else if (std::string("0123456789V").find(s) == std::string::npos) {
                err.push_back(at(r) + "bad repeat factor");
            } else if (++depth > 10) {
                err.push_back(at(r) + "more than 10 nested blocks");
            }
        } else if (c == ' ' || c == 'V' || std::isdigit(static_cast<unsigned char>(c))) {
            if (std::string(" X/IJRFC").find(s) == std::string::npos) err.push_back(at(r) + "bad sub-code");
        } else if (c != '+') {
            err.push_back(at(r) + "bad control code");
        }
        if (last) {
            err.push_back(at(r) + "message without an E line");
            done.insert(id);
            depth = 0;
        }
    }
    return err;
}

fs::path shipped_file() { return zebtest::source("messages/zeb.msg"); }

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
        return Record{++line, key6(std::move(name)), num, lang, 0, cs[0], cs[1]};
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
    const std::vector<std::pair<std::string, std::string>> tables = {{"runtime", "runtime/message_keys.cpp"},
                                                                     {"solver", "solver/sequence/message_keys.cpp"},
                                                                     {"plugin", "solver/sequence/message_keys.cpp"},
                                                                     {"coupling", "coupling/message_keys.cpp"},
                                                                     {"meshcheck", "meshcheck/message_keys.cpp"}};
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
    for (const auto& file : std::set<std::string>{"runtime/message_keys.cpp", "solver/sequence/message_keys.cpp",
                                                  "coupling/message_keys.cpp", "meshcheck/message_keys.cpp"}) {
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
