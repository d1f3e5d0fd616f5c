// zebvorrun: the one-command pre-generation step of the coupled work-flow. It edits CASE.zeb for a
// pre-generation run at one frequency, runs zebsolve and then zebvorlink (the programs installed beside
// itself) and reports the outcome through its exit code; a run that does not end with 0 leaves CASE.zeb
// as it was (a command file reached through symbolic links: the file they lead to, the links kept). It finds the
// commands it edits with the solver's command loop; its own few refusals are built-in English texts on the
// standard error stream, and the end of a chain whose child could not complete its listing, whose zebvorlink failed
// or whose user's listing could not be put back is told with a numbered message (ZEBVOR 30 to 33) on the standard
// output, in the job's language, as the children tell theirs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zeb::vorrun {

constexpr int kExitOk = 0;
constexpr int kExitDriverError = 1;  // the driver's own errors
// Both children completed, their files in place, complete and valid, but a child could not complete its listing
// after that (it ended with this code, OUTERR 11; ZEBVOR 30), or the user's listing could not be put back (ZEBVOR 33):
// the command file stays edited as after 0.
constexpr int kExitListingCut = 4;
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

// ---- The commands the driver edits ----

// Where the solver's command loop reads the two commands the driver edits, the ones the run keeps (the
// last of each before the end command): 1-based lines of the command file, 0 when a command is not read.
struct CommandPlaces {
    int32_t generation = 0;       // the GENERATI command's record
    int32_t frequency = 0;        // the FREQUENC command's record
    int32_t frequency_value = 0;  // the record that holds the frequency's value
    bool in_command_file = true;  // false when one of them was read from a macro file
    int32_t language = 0;         // the language of the job's messages at the end of the file (LANGUAGE)
};

// Reads NAME.zeb with the solver's command loop, in a child process that writes nothing, and sets PLACES (and the
// job's language): a record is a command or a data record of the command before it exactly as the solver's readers
// take it (a MATERIAL whose name is FR is no FREQUENC). The result is 0, or the exit code of a reading
// that the solver's readers refused (OUTPUT then holds their messages), or -1 when the child could not be
// run (ERROR then holds the report).
int read_command_places(const std::string& name, CommandPlaces& places, std::string& output, std::string& error);

// Edits TEXT, the command file read at PLACES, for a pre-generation run at FREQUENCY: the GENERATI record
// becomes "GENERATION PRE-VOR" and the frequency's value becomes FREQUENCY, everything else on their
// lines kept in its columns (a shorter new text is padded with blanks). On failure TEXT is unchanged and
// MESSAGE holds the text to print: a command not read, or a line whose layout leaves the edit in doubt
// (the command shares its line with another of its kind, its record goes on past the line, it came from
// a macro file, or the edit would push text past the 80 columns the reader takes).
bool edit_for_pre_generation(std::string& text, const CommandPlaces& places, std::string_view frequency,
                             std::string& message);

// ---- Files ----

// The whole of PATH into TEXT; on failure ERROR holds the platform's report for the name, or says that
// PATH is not a regular file (a FIFO is refused, never waited on).
bool read_whole_file(const std::string& path, std::string& text, std::string& error);

// Replaces PATH (a file, not a link) by TEXT: a new file created exclusively under a random name in PATH's
// directory is written, flushed and closed, given PATH's permission bits, then renamed over PATH; with KEEP_AS,
// PATH is first kept as KEEP_AS (the old file itself, its bytes and attributes). On any failure the temporary
// file is removed, PATH is left as it was and ERROR names the file or folder that failed, the system's reason
// and the remedy that fits it.
bool rewrite_file(const std::string& path, std::string_view text, std::string& error, const std::string& keep_as = {});

// Deletes TO, then moves FROM to TO; a missing FROM is no error (nothing to move, and no stale TO left). On
// failure ERROR names both, the system's reason and the remedy, followed by "then run again" unless RUN_AGAIN is false
// (the run's files are in place: running again is no remedy).
bool move_listing(const std::string& from, const std::string& to, std::string& error, bool run_again = true);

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
// on and passed on to the child that is running; called once at the driver's entry. One that came since the
// driver's first instruction, held there (interrupts::hold_at_start), is caught too.
void catch_interruptions();
// The first interruption received since, or 0.
int interruption_received();

// ---- The run ----

// The whole driver: ARGS are the command-line words after the program name, ENV the environment the
// driver was given. Messages go to the standard error stream; the result is the exit code.
int zebvorrun(const std::vector<std::string>& args, char* const* env);

}  // namespace zeb::vorrun
