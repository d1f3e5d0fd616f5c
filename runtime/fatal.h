// The one way a routine ends a run it cannot go on with: its numbered message on the units it names,
// in their order, then the exit routine with its code. Also the refusal of what this version does not
// do: an option, a combination of options or a stage that is not available ends the run with exit 3
// before any result is printed, never with unsolved numbers.
#pragma once

#include <cstdint>
#include <string_view>

namespace zeb {

// Where a fatal message goes, in the order written.
enum class FatalUnits {
    terminal_listing,  // the terminal, then the listing
    listing_terminal,  // the listing, then the terminal
    listing,           // the listing only
    terminal,          // the terminal only
};

// Exit code of a run refused for its input: a wrong or unavailable command, option or mesh.
constexpr int32_t kRefusedExit = 3;

// Message NUM of routine KEY (its values already in lvlctr) on UNITS, each time followed by the line
// that names it by its key and number ("Message: LECZEB 5", which the README's list of refusals
// cites), after counting LINES listing lines when LINES >= 0; then, when ROUTINE is given, the line
// naming the routine where the fault was found (errlv0, on the terminal); then EXIT(CODE).
[[noreturn]] void fatal_message(std::string_view key, int32_t num, int32_t code,
                                FatalUnits units = FatalUnits::terminal_listing, int32_t lines = -1,
                                std::string_view routine = {});

// A check that reports every fault it finds before it refuses the run: message NUM of KEY on UNITS
// with its key line, as fatal_message prints it, and the check goes on; once every fault is reported,
// end_refused_run() ends the run with the refusal code.
void refusal_message(std::string_view key, int32_t num, FatalUnits units = FatalUnits::terminal_listing,
                     int32_t lines = -1);
[[noreturn]] void end_refused_run();

// The line that names message NUM of KEY ("Message: ZEBVOR 34") on LU, as fatal_message prints it after a message:
// for the last messages of a run that are no refusal (zebvorrun's own, after its children's).
void key_line(std::string_view key, int32_t num, int32_t lu);

// Exit code of a run stopped by a fault of the programs themselves (an internal fault), before it put any file in
// place; the file layer's own report of a misused unit ends with the same code.
constexpr int32_t kInternalFaultExit = 2;

// An internal fault: the routine ROUTINE was given VALUE, which lies outside what it takes (a caller's mistake, not
// the user's). Message FATAL 2 naming both, on the terminal and the listing when it is open, then EXIT(2): the run
// stops there, its files not put in place, instead of aborting without a word.
[[noreturn]] void internal_fault(std::string_view routine, std::string_view value);

// "WORD1 WORD2 with WORD3 WORD4 is not available in this version" (a combination of two commands).
[[noreturn]] void refuse_unavailable(std::string_view word1, std::string_view word2, std::string_view word3,
                                     std::string_view word4);

}  // namespace zeb
