// Program entry, start-up and exit: the one-time start-up of the library, the start values of its
// blocks, the exit routine every orderly end goes through, the fatal end, the error notice and the
// call traceback.
#pragma once

#include <cstdint>
#include <string_view>

namespace zeb {

// The exit routine, EXIT(code). In zebsolve it reports a non-zero code, waits for a key and restores
// the console (see NO_EXIT_WAIT, NO_CONSOLE); the other programs end at once.
[[noreturn]] void G77_exit_0(int32_t code);

// Process entry common to the numerical programs: file layer, console record, argument words.
void program_entry(int argc, char** argv);
// The programs' watch of interruptions and crashes, called right after program_entry: SIGTERM, SIGINT
// and SIGHUP end the run with the line "run interrupted" (in the run's language) at the end of the
// listing and on the terminal, every file flushed and closed, and the exit code 128 + the signal (a signal
// ignored when the program started stays ignored). A crash, abort() included, leaves the buffered output
// in its files and removes the job's lock before the process dies of its signal. An end of the process by
// a call of exit that bypasses the exit routine (from the incident-pressure plug-in) is turned into
// message EXITER 1 and exit code 3.
void watch_interrupts();

void iniuse();  // one-time start-up; later calls do nothing
void inilv0();  // start values of the library's blocks
// The language of the messages (lvlctr.language), the terminal's unit (lunit.term_out) and the listing's
// (lunit.listing) made known to the watch of interruptions, which reads them from its own thread: whoever changes one
// of them once the start values are stored calls it (iniuse does for the start values).
void publish_run_ends();
[[noreturn]] void fin();             // fatal end with EXIT(1)
void errlv0(std::string_view name);  // error notice naming the routine NAME (8 characters)
void errtra();                       // traceback on standard error
void show_frame();                   // return addresses of the active calls
void itox(uint32_t value, int n);    // N low-order hexadecimal digits of VALUE on standard error
void clrscr();
void initty(int32_t luin, int32_t luout);

// Console of standard error; on Linux a terminal cannot be resized, so the restore only reads.
void set_console_size(int32_t cols, int32_t rows, int32_t bufrows, int32_t* old_cols = nullptr,
                      int32_t* old_rows = nullptr, int32_t* old_bufrows = nullptr);

// The dialogue mode's message hook (gksctr word 3 > 0): the library's texts go there instead of
// their unit. No program turns the mode on; the hook writes the text on the terminal unit.
void gmsg(std::string_view text, int32_t kind);

}  // namespace zeb
