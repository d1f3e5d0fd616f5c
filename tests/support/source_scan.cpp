// The scanner of the message calls in the sources and the reader of the shipped message file
// (source_scan.h).
#include "tests/support/source_scan.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <sstream>
#include <tuple>

#include "tests/support/test_support.h"

namespace zebtest {

namespace fs = std::filesystem;

// Pads or cuts a key to the six columns of a message record. "AB" becomes "AB" followed by four
// blanks, and "ABCDEFGH" becomes "ABCDEF". Keys compare with the records in read_msg_file in this
// form.
std::string key6(std::string k) {
    k.resize(6, ' ');
    return k;
}

namespace {

// Every refusal_message use is given this code as its exit code, since its own arguments carry
// none.
constexpr int kRefusalCode = 3;  // the exit code of refusal_message's run

// F(path relative to ROOT, path) for every *.cpp and *.h of the program folders under ROOT.
template <class F>
void for_each_source(const fs::path& root, F f) {
    // A folder that does not exist under ROOT is skipped, so a smaller tree still scans.
    for (const char* dir : {"runtime", "exchange", "solver", "coupling", "driver", "meshcheck", "plugin"}) {
        if (!fs::exists(root / dir)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root / dir)) {
            const auto ext = e.path().extension();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            // The path relative to ROOT with forward slashes, so names such as "runtime/fatal.cpp"
            // compare the same on any platform.
            f(fs::relative(e.path(), root).generic_string(), e.path());
        }
    }
}

// The text with comments replaced by blanks (line breaks kept); string and character literals kept.
// The comments "messages: ..." are returned by line number.
std::string strip_comments(const std::string& s, std::map<int, std::string>& notes) {
    // The output begins as a copy and only comment characters are blanked, so every offset and
    // line number in it matches the source text.
    std::string out = s;
    int line = 1;
    // Keeps the trimmed text after "messages:" of a line comment under the current line number.
    // Block comments are not passed here, so only a // comment can carry a note.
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
            // The comment is blanked up to its newline but not past it. Setting i to e - 1 lets
            // the loop's ++i land on that newline, which then counts the line.
            std::size_t e = s.find('\n', i);
            if (e == std::string::npos) e = s.size();
            note(i + 2, e);
            std::fill(out.begin() + i, out.begin() + e, ' ');
            i = e - 1;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            // An unclosed block runs to the end of the text. Its newlines are kept and counted, so
            // the lines after it keep their numbers.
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
    // Depth counts all three bracket kinds, and the opening "(" itself is left out. A comma splits
    // only at depth 1, so "(a, g(b, c), {d, e})" gives three untrimmed arguments: "a", " g(b, c)"
    // and " {d, e}".
    int depth = 0;
    std::string cur;
    for (std::size_t i = open; i < code.size(); ++i) {
        const char c = code[i];
        // The whole literal is copied, so a comma or bracket inside it neither splits nor nests.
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
    // The first match in the file wins, and capture 1 of value_re becomes the value. For example,
    // with a string value_re, `kKey{"ABC"}` binds kKey to ABC.
    const std::regex re("\\b" + name + "\\s*(?:=|\\{|\\()\\s*" + value_re);
    std::smatch m;
    if (!std::regex_search(code, m, re)) return false;
    value = m[1];
    return true;
}

// The key is either a string literal without escapes, or a name, possibly qualified, whose last
// part is looked up in the same file as bound to such a literal. For example, zeb::kKey is looked
// up as kKey.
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

// As read_key, for a plain decimal literal or a name bound to one. A suffixed literal such as 12u
// does not read.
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
    // "AAA 1 2; BBB 7" gives (AAA, 1), (AAA, 2) and (BBB, 7), with quotes removed from the keys. A
    // group with no number, or with a word that is not all digits, fails the whole note, and so
    // does an empty note.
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

}  // namespace

Scan scan_source(const std::string& file, const std::string& text) {
    Scan scan;
    std::map<int, std::string> notes;
    const std::string code = strip_comments(text, notes);
    // Matches the three names wherever they appear in the stripped code, declarations included;
    // those are dropped below.
    static const std::regex call(R"(\b(vormsg|fatal_message|refusal_message)\b)");
    for (auto it = std::sregex_iterator(code.begin(), code.end(), call); it != std::sregex_iterator(); ++it) {
        const std::size_t at = it->position();
        // Counted in the stripped code, whose newlines match the source, so the line is the line
        // in the file.
        const int line = 1 + static_cast<int>(std::count(code.begin(), code.begin() + at, '\n'));
        const std::string where = file + ":" + std::to_string(line);
        // Declarations and definitions: the word before is the return type.
        static const std::regex void_before(R"(\bvoid\s+(?:zeb::)?$)");
        // Up to 32 characters before the name are checked for a trailing "void" or "void zeb::".
        // For example, "void zeb::vormsg(" is a declaration or definition, not a call.
        if (std::regex_search(code.substr(at >= 32 ? at - 32 : 0, std::min<std::size_t>(at, 32)), void_before))
            continue;
        // A refusal_message refuses the run with the refusal code once its check has reported every fault.
        const bool refusal = (*it)[1] == "refusal_message";
        const bool fatal = (*it)[1] == "fatal_message" || refusal;

        std::vector<std::pair<std::string, int>> noted;
        bool bad_note = false;
        // A note on the call's own line is checked first, then one on the line above. The first
        // one found is used.
        for (int l : {line, line - 1}) {
            auto n = notes.find(l);
            // "forwarded" adds a placeholder with an empty key. The call then counts as noted, so
            // it is neither parsed nor reported, yet records no use.
            if (n != notes.end() && n->second == "forwarded") {
                noted.emplace_back("", 0);
                break;
            }
            if (n != notes.end()) {
                // An unreadable note is reported, and the call is skipped instead of falling back
                // to reading its arguments.
                bad_note = !read_note(n->second, noted);
                if (bad_note) scan.errors.push_back(where + ": unreadable \"messages:\" comment: " + n->second);
                break;
            }
        }
        if (bad_note) continue;
        // The exit code a fatal call passes, as written (empty for vormsg or when it cannot be read).
        auto code_arg = [&]() -> std::string {
            if (!fatal) return {};
            if (refusal) return std::to_string(kRefusalCode);
            const std::size_t open = code.find_first_not_of(" \t\r\n", at + it->length());
            std::vector<std::string> args;
            if (open == std::string::npos || code[open] != '(' || !call_args(code, open, args) || args.size() < 3)
                return {};
            return trim(args[2]);
        };
        // A noted call records one use for each (key, number) pair of its note, each with the
        // call's exit code.
        if (!noted.empty()) {
            for (auto& [k, n] : noted)
                if (!k.empty()) scan.uses.push_back({where, key6(k), n, code_arg()});
            continue;
        }

        const std::size_t open = code.find_first_not_of(" \t\r\n", at + it->length());
        std::vector<std::string> args;
        std::string key;
        int num = 0;
        // A refusal needs at least 2 arguments, a fatal call at least 3, and vormsg exactly 3. The
        // key is always the first argument; the number is the second for fatal calls and the third
        // for vormsg.
        if (open == std::string::npos || code[open] != '(' || !call_args(code, open, args) ||
            !(refusal ? args.size() >= 2
              : fatal ? args.size() >= 3
                      : args.size() == 3) ||
            !read_key(code, trim(args[0]), key) || !read_number(code, trim(args[fatal ? 1 : 2]), num)) {
            scan.errors.push_back(where + ": cannot read the key and number of this " + (*it)[1].str() +
                                  " call; write them as literals or add a \"// messages: KEY n ...\" comment");
            continue;
        }
        scan.uses.push_back({where, key6(key), num, code_arg()});
    }
    return scan;
}

Scan scan_tree(const fs::path& root) {
    Scan all;
    for_each_source(root, [&](const std::string& file, const fs::path& path) {
        Scan s = scan_source(file, zebtest::read_file(path));
        all.uses.insert(all.uses.end(), s.uses.begin(), s.uses.end());
        all.errors.insert(all.errors.end(), s.errors.begin(), s.errors.end());
    });
    return all;
}

// Collects "constexpr T kName = digits;" from every source, keyed by the bare name. emplace keeps
// the first value when the same name is defined in two files.
std::map<std::string, int> integer_constants(const fs::path& root) {
    static const std::regex bound(R"(\bconstexpr\s+[\w:]+\s+(k\w+)\s*=\s*(\d+)\s*;)");
    std::map<std::string, int> out;
    for_each_source(root, [&](const std::string&, const fs::path& path) {
        const std::string text = read_file(path);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), bound); it != std::sregex_iterator(); ++it)
            out.emplace((*it)[1].str(), std::stoi((*it)[2].str()));
    });
    return out;
}

// A use matches when its exit code is CODE written as digits, or a constant whose bare name (after
// the last ':') has value CODE. A refusal's "3" therefore matches CODE 3.
std::set<std::pair<std::string, int>> fatal_messages_with_code(const fs::path& root, int code) {
    const std::map<std::string, int> constants = integer_constants(root);
    std::set<std::pair<std::string, int>> out;
    for (const Use& u : scan_tree(root).uses) {
        if (u.code.empty()) continue;
        const std::string name = u.code.substr(u.code.rfind(':') == std::string::npos ? 0 : u.code.rfind(':') + 1);
        const auto c = constants.find(name);
        const bool match = u.code == std::to_string(code) || (c != constants.end() && c->second == code);
        // The key's padding blanks are cut off, so "AB" plus four blanks is returned as "AB".
        if (match) out.insert({u.key.substr(0, u.key.find_last_not_of(' ') + 1), u.num});
    }
    return out;
}

std::vector<std::string> exits_with_code(const fs::path& root, int code) {
    const std::map<std::string, int> constants = integer_constants(root);
    // Matches only calls whose single argument is a plain word or qualified name; an expression
    // such as exit(n + 1) is not matched.
    static const std::regex call(R"(\b(G77_exit_0|end_process|_exit|exit|quick_exit)\s*\(\s*([\w:]+)\s*\))");
    std::vector<std::string> out;
    for_each_source(root, [&](const std::string& file, const fs::path& path) {
        if (file == "runtime/fatal.cpp") return;  // the helper's own exits
        std::map<int, std::string> notes;
        // Comments are stripped, so an exit that is commented out is not reported. Line numbers
        // stay right because the newlines are kept.
        const std::string text = strip_comments(read_file(path), notes);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
            const std::string arg = (*it)[2];
            const std::string name = arg.substr(arg.rfind(':') == std::string::npos ? 0 : arg.rfind(':') + 1);
            const auto c = constants.find(name);
            if (arg != std::to_string(code) && (c == constants.end() || c->second != code)) continue;
            const auto line = 1 + std::count(text.begin(), text.begin() + it->position(), '\n');
            out.push_back(file + ":" + std::to_string(line) + ": " + it->str());
        }
    });
    return out;
}

// The first 8 lines of the message file are header records and are not read as messages; each
// record holds at most 80 columns.
constexpr std::size_t kHeaderRecords = 8;
constexpr std::size_t kRecordLen = 80;

MsgFile read_msg_file(const fs::path& path) {
    MsgFile f;
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // A short file is reported, and no records are read from it.
    if (lines.size() < kHeaderRecords) f.errors.push_back("fewer than 8 header records");
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t i = kHeaderRecords; i < lines.size(); ++i) {
        const std::string where = "zeb.msg:" + std::to_string(i + 1) + ": ";
        std::string l = lines[i];
        // Length and carriage returns are checked on the raw line, which is then padded to 80
        // columns so that the fixed-column reads below stay in range.
        if (l.size() > kRecordLen) f.errors.push_back(where + "longer than 80 columns");
        if (l.find('\r') != std::string::npos) f.errors.push_back(where + "carriage return");
        l.resize(kRecordLen, ' ');
        // A line whose six name columns are blank is not a message record.
        if (l.substr(0, 6) == "      ") continue;
        // Columns 0-5 hold the name and columns 6-7 the number, whose first digit may be blank
        // (stoi(" 7") is 7). Column 8 is the language, 0 or 1, and column 9 a digit. Column 10 is
        // the control code, column 11 the sub-code, and the text starts at column 12. The record's
        // line is the 1-based line of the file.
        const bool ok = (digit(l[6]) || l[6] == ' ') && digit(l[7]) && (l[8] == '0' || l[8] == '1') && digit(l[9]);
        if (!ok) {
            f.errors.push_back(where + "number, language (0 or 1) or level column wrong");
            continue;
        }
        f.records.push_back({static_cast<int>(i + 1), l.substr(0, 6), std::stoi(l.substr(6, 2)), l[8] - '0', l[9] - '0',
                             l[10], l[11], l.substr(12)});
    }
    return f;
}

// What the loader and the line builder need of the records: ascending routine entries, the lines of
// a message together and ending in their one "E" line, known codes, closed repeat blocks.
std::vector<std::string> check_structure(const std::vector<Record>& recs) {
    std::vector<std::string> err;
    auto at = [](const Record& r) { return "zeb.msg:" + std::to_string(r.line) + ": "; };
    // The (routine, number, language) of each message already closed, so that a later line of the
    // same message is reported.
    std::set<std::tuple<std::string, int, int>> done;  // messages already ended
    std::string routine;
    int depth = 0;
    for (std::size_t i = 0; i < recs.size(); ++i) {
        const Record& r = recs[i];
        // Routine names must rise strictly each time the name changes, so a return to an earlier
        // routine is reported.
        if (r.name != routine) {
            if (!routine.empty() && r.name <= routine)
                err.push_back(at(r) + "routine " + r.name + " out of order (after " + routine + ")");
            routine = r.name;
        }
        const auto id = std::make_tuple(r.name, r.num, r.lang);
        if (done.count(id)) err.push_back(at(r) + "line after the end of its message");
        // A message ends where the next record has another routine, number or language, so each
        // message is taken to be one contiguous run of records.
        const bool last =
            i + 1 == recs.size() || std::make_tuple(recs[i + 1].name, recs[i + 1].num, recs[i + 1].lang) != id;
        const char c = r.code, s = r.sub;
        // An E line must have a blank, R or A sub-code, close every repeat block and be its
        // message's last line. It closes the message and resets the depth.
        if (c == 'E') {
            if (std::string(" RA").find(s) == std::string::npos)
                err.push_back(at(r) + "end sub-code not blank, R or A");
            if (depth != 0) err.push_back(at(r) + "repeat block left open at the end");
            if (!last) err.push_back(at(r) + "lines after the E line");
            done.insert(id);
            depth = 0;
            continue;
        }
        // RE closes a block. A digit or V opens one, up to 10 deep. Any other sub-code is a bad
        // repeat factor.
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
        // The message's last line is not an E line. It is reported and closed here so that the
        // next message starts clean.
        if (last) {
            err.push_back(at(r) + "message without an E line");
            done.insert(id);
            depth = 0;
        }
    }
    return err;
}

// One string per record of the message, in file order, with its words joined by single blanks so
// that column alignment does not matter. The result is empty when no record matches.
std::vector<std::string> message_texts(const MsgFile& f, const std::string& key, int num, int lang) {
    std::vector<std::string> texts;
    const std::string k = key6(key);
    for (const Record& r : f.records) {
        if (r.name != k || r.num != num || r.lang != lang) continue;
        std::istringstream in(r.text);
        std::string words;
        for (std::string w; in >> w;) words += (words.empty() ? "" : " ") + w;
        texts.push_back(words);
    }
    return texts;
}

fs::path shipped_message_file() { return source("messages/zeb.msg"); }

}  // namespace zebtest
