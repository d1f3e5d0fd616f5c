// zebvorrun: the one-command pre-generation step of the coupled work-flow. It edits CASE.zeb for a
// pre-generation run at one frequency, runs zebsolve and then zebvorlink (the programs installed beside
// itself) and reports the outcome through its exit code. The driver links nothing of the numerical
// programs' runtime: its few messages are built-in English texts on the standard error stream.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zeb::vorrun {

constexpr int kExitOk = 0;
constexpr int kExitDriverError = 1;     // the driver's own errors
constexpr int kExitResultMissing = 10;  // a child ended with 0 but left no result file

// ---- Checks of the two arguments ----

// Lower-cases NAME in place and tells whether it is a case name the driver accepts: 1 to 8 characters
// from a-z, 0-9, "_" and "-". Anything else could be split into two dialogue answers by the child
// (",", "=", blanks) or make the driver rename files outside the current directory ("/", "..").
bool lower_case_name(std::string& name);

// The frequency word parsed whole as a finite positive decimal number ([+] digits [. digits]
// [E|e|D|d [sign] digits], or starting with the point), written back in its shortest exact form with a
// capital E; empty when the word is refused.
std::string normalised_frequency(std::string_view word);

// True when the normalised frequency FREQUENCY lies within the positive normal range of a 32-bit real,
// the solver's type for it: a smaller value would reach it as 0 Hz, a larger one as infinity.
bool solver_can_hold(std::string_view frequency);

// ---- Edits of the command text ----

// Replaces the command KEY (one of the solver's keywords, "GENERATI") that the solver uses, the last one
// its command loop reads before its end command, found as the loop finds it (the first word of a record,
// abbreviated and in any case as the solver takes it, comments and title lines passed over), by NEW_LINE,
// keeping the line end (the line feed, and a carriage return before it). The whole line is replaced when
// only blanks stand before the command, else the line from the command on. A longer old text keeps its
// length, its rest blanked; a shorter one makes the text grow. On failure TEXT is unchanged and MESSAGE
// holds the text to print: WORD names the command in it ("GENERATION").
bool replace_keyword_line(std::string& text, std::string_view key, std::string_view word, std::string_view new_line,
                          std::string& message);

// The frequency edit: when the FREQUENC command (found as by replace_keyword_line) holds nothing after
// the keyword but blanks or a comment and the next record the solver reads begins with a number, that
// record is replaced by FREQUENCY (the value stands on its own record); otherwise the command is replaced
// by "FREQUENC = " followed by FREQUENCY. On failure TEXT is unchanged and MESSAGE is set.
bool replace_frequency(std::string& text, std::string_view frequency, std::string& message);

// ---- Files ----

// The whole of PATH into TEXT; on failure ERROR holds the platform's report for the name, or says that
// PATH is not a regular file (a FIFO is refused, never waited on).
bool read_whole_file(const std::string& path, std::string& text, std::string& error);

// Replaces PATH by TEXT: a new file created exclusively under a random name in PATH's directory is
// written, flushed and closed, given PATH's permission bits, then renamed over PATH. On any failure the
// temporary file is removed, PATH is left as it was and ERROR holds the platform's report.
bool rewrite_file(const std::string& path, std::string_view text, std::string& error);

// Deletes TO, then moves FROM to TO; a missing FROM is no error (nothing to move, and no stale TO left).
bool move_listing(const std::string& from, const std::string& to, std::string& error);

// ---- Children ----

// The children's environment: PARENT (a null-terminated NAME=VALUE array) without VORNE_UPCASE (so that
// the children build the lower-case file names the driver looks for), with NO_EXIT_WAIT and NO_CONSOLE
// set to "1". The driver's own environment is not changed.
std::vector<std::string> child_environment(char* const* parent);

// Runs PROGRAM (an absolute path) with ARGS as its arguments and ENV as its environment, directly (no
// shell), set to end when the driver dies (SIGTERM, or SIGKILL when SIGTERM is ignored), and waits for its end: its
// exit status, or 128 plus the signal that ended it (ERROR then names the program and the signal); -1 when it could not
// be started (ERROR then holds the report).
int run_program(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
                std::string& error);

// The folder holding the running program (from /proc/self/exe); empty on failure, ERROR then set.
std::string program_folder(std::string& error);

// ---- Interruptions ----

// SIGTERM, SIGINT and SIGHUP, except those ignored when the driver started (nohup), are caught from now
// on and passed on to the child that is running; called once at the driver's entry.
void catch_interruptions();
// The first interruption received since, or 0.
int interruption_received();

// ---- The run ----

// The whole driver: ARGS are the command-line words after the program name, ENV the environment the
// driver was given. Messages go to the standard error stream; the result is the exit code.
int zebvorrun(const std::vector<std::string>& args, char* const* env);

}  // namespace zeb::vorrun
