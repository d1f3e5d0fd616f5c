// What the tests read of the sources and of the shipped message file: the scanner of the message calls
// (vormsg and the fatal helper, with their keys, numbers and exit codes) and the records of
// messages/zeb.msg. The message-file test holds the file against the calls; the README test holds the
// README's list of refusals against the calls that end a run with the refusal code.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zebtest {

// One message call of the sources.
struct Use {
    std::string where;  // file:line
    std::string key;    // the first 6 characters, blank-padded
    int num;
    std::string code;  // the exit-code argument of a fatal call as written; empty for vormsg
};

struct Scan {
    std::vector<Use> uses;
    std::vector<std::string> errors;
};

// KEY blank-padded (or cut) to 6 characters, as the message file's routine column holds it.
std::string key6(std::string k);

// The calls vormsg(KEY, UNIT, NUMBER) and fatal_message(KEY, NUMBER, CODE, ...) of one source text:
//   - KEY: a string literal ("LECZEB  "), or a name bound to one in the same file
//     (constexpr std::string_view kKey = "LECZEB  "; also kKey{"..."} and kKey("..."));
//   - NUMBER: an integer literal, or a name bound to one in the same file (constexpr int kNoFile = 4;);
//   - UNIT: anything.
// A call it cannot read this way must carry a comment, on its own line or the line just above, that
// lists what it prints: "// messages: LECZEB 3 4 5" (several keys: "// messages: AAA 1 2; BBB 7").
// A call that passes on its caller's key and number (the fatal helper itself) says so: "// messages:
// forwarded". Any other call is an error of the scan, so that no message escapes the checks.
Scan scan_source(const std::string& file, const std::string& text);

// Every *.cpp and *.h under runtime/, exchange/, solver/, coupling/, driver/, meshcheck/ and plugin/.
Scan scan_tree(const std::filesystem::path& root);

// The integer bound to NAME anywhere under those folders (constexpr ... NAME = 3;), by name.
std::map<std::string, int> integer_constants(const std::filesystem::path& root);

// The (KEY, number) of every fatal call of the tree whose exit code is CODE (a literal or a constant
// bound to it), KEY trimmed.
std::set<std::pair<std::string, int>> fatal_messages_with_code(const std::filesystem::path& root, int code);

// The calls that end the process with CODE (a literal or a constant bound to it) outside the fatal-message
// helper (runtime/fatal.cpp), as "file:line: call": G77_exit_0, end_process, exit, _exit, quick_exit.
std::vector<std::string> exits_with_code(const std::filesystem::path& root, int code);

// --- The message file ---

struct Record {
    int line;  // line number in the file
    std::string name;
    int num, lang, level;
    char code, sub;
    std::string text;  // columns 13-80
};

struct MsgFile {
    std::vector<Record> records;  // message records, comments left out
    std::vector<std::string> errors;
};

MsgFile read_msg_file(const std::filesystem::path& path);

// What the loader and the line builder need of the records: ascending routine entries, the lines of
// a message together and ending in their one "E" line, known codes, closed repeat blocks.
std::vector<std::string> check_structure(const std::vector<Record>& recs);

// The fixed texts of message NUM of KEY in LANG, one a record (blanks collapsed): what the programs print
// between the values.
std::vector<std::string> message_texts(const MsgFile& f, const std::string& key, int num, int lang);

std::filesystem::path shipped_message_file();

}  // namespace zebtest
