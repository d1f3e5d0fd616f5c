// Program entry, one-time start-up, start values of the library's blocks, the exit routine, the
// fatal end and its notice, and the call traceback printed by fatal ends.
#include "runtime/startup.h"

#include <execinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/fortran_format.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/output_faults.h"
#include "runtime/platform/interrupts.h"
#include "runtime/platform/record_io.h"
#include "runtime/reader.h"

namespace zeb {

namespace {

// Console size recorded at entry for the exit routine: columns, window rows, buffer rows.
struct ConsoleRecord {
    int32_t cols = 80;
    int32_t rows = 25;
    int32_t bufrows = 25;
};
ConsoleRecord console_record;

bool iniuse_pending = true;             // only the first call of iniuse does anything
constexpr int32_t kStandardOutput = 6;  // the terminal's unit, as inilv0 sets it

// The language of the messages, the terminal's unit and the listing's as the watch of interruptions reads them, from
// its own thread, for the last lines of an interrupted run: copies of lvlctr.language, lunit.term_out and
// lunit.listing that publish_run_ends() stores after each change of those (the run's thread writes the blocks with
// plain stores, which the watch must not read). The language is stored last, with release order, so that the watch
// that sees it sees the two units too; it is -1 until the start values are stored, and the watch then takes the
// environment's language and the standard output, as inilv0 would set them.
std::atomic<int32_t> watched_terminal{kStandardOutput};
std::atomic<int32_t> watched_listing{0};
std::atomic<int32_t> watched_language{-1};

// The language of the messages that VORNE_LANGUAGE asks for: only its first character counts, read as one
// digit; anything else is French (0).
int32_t environment_language() {
    const char* lang = std::getenv("VORNE_LANGUAGE");
    return lang && lang[0] >= '0' && lang[0] <= '9' ? lang[0] - '0' : 0;
}

int g_argc = 0;
char** g_argv = nullptr;

// Unbuffered write on standard error, after what the file layer holds for it.
bool write_stderr(std::string_view s) {
    rio::flush(0);
    while (!s.empty()) {
        ssize_t n = ::write(STDERR_FILENO, s.data(), s.size());
        if (n <= 0) return false;
        s.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Reads the size of the terminal on standard error; false when it is not a terminal.
bool read_console(int32_t& cols, int32_t& rows) {
    if (!isatty(STDERR_FILENO)) return false;
    winsize ws{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) return false;
    cols = ws.ws_col;
    rows = ws.ws_row;
    return true;
}

// Waits for one key press, read without echo; only when standard input is a terminal, so that runs
// in scripts never block.
void wait_key() {
    if (!isatty(STDIN_FILENO)) return;
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    char c;
    [[maybe_unused]] ssize_t n = ::read(STDIN_FILENO, &c, 1);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

}  // namespace

void program_entry(int argc, char** argv) {
    rio::initialise();
    // A write past the file-size limit fails with its error, reported at the write like a full disk,
    // instead of killing the process with the output still buffered.
    std::signal(SIGXFSZ, SIG_IGN);
    watch_output_faults();
    watch_input_faults();
    require_messages(runtime_messages());
    if (program_profile.interactive_exit) {
        int32_t cols, rows;
        if (read_console(cols, rows)) console_record = {cols, rows, rows};
    }
    rio::set_args(argc, argv);
    g_argc = argc;
    g_argv = argv;
}

namespace {

const char* signal_name(int sig) {
    switch (sig) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "";
    }
}

// The last lines of an interrupted run, on the listing (when open) and the terminal. A signal that came before the
// start values were stored (held since the program's first moments) is told on the standard output in the language
// the environment asks for, as the run would have told it.
void interrupted(int sig, bool locked) {
    if (!locked) return;
    const int32_t published = watched_language.load(std::memory_order_acquire);
    const bool started = published >= 0;
    const int32_t language = started ? published : environment_language();
    const int32_t terminal = started ? watched_terminal.load(std::memory_order_relaxed) : kStandardOutput;
    const int32_t listing = started ? watched_listing.load(std::memory_order_relaxed) : 0;
    const std::string signal = std::to_string(sig) + " (" + signal_name(sig) + ")";
    const std::string line = language == 1 ? " >>>>> Signal " + signal + " received: run interrupted."
                                           : " >>>>> Signal " + signal + " recu : execution interrompue.";
    if (listing != 0 && rio::is_open(listing)) {
        rio::write_line(listing, "");
        rio::write_line(listing, line);
    }
    rio::write_line(terminal, "");
    rio::write_line(terminal, line);
}

// Every orderly end of a run goes through the exit routine. A process that ends otherwise, by a call of
// exit in a library the program calls (a user's incident-pressure plug-in), would end with that code,
// 0 as likely as not, and a listing cut in the middle of a stage.
constexpr std::string_view kForeignExitKey = "EXITER";
bool exit_routine_entered = false;
bool ending_foreign_exit = false;  // the exit routine then ends the process itself, at once

void foreign_exit(int status, void*) {
    if (exit_routine_entered) return;
    ending_foreign_exit = true;
    lvlctr.set_int(4, status);
    const bool listing_open = lunit.listing != 0 && rio::is_open(lunit.listing);
    fatal_message(kForeignExitKey, 1, kRefusedExit,  // messages: EXITER 1
                  listing_open ? FatalUnits::terminal_listing : FatalUnits::terminal);
}

}  // namespace

void watch_interrupts() {
    interrupts::watch(interrupted);
    // Run before the file layer's own shutdown (registered earlier), while the units are open.
    ::on_exit(foreign_exit, nullptr);
}

void G77_exit_0(int32_t code) {
    exit_routine_entered = true;
    // Output that cannot be written is reported here, while every unit is still open for the message.
    rio::flush_all();
    // A run that ends with 0 commits its files and deletes the inputs it consumed here, while every unit is still
    // open for the message of a failure: an interruption that comes from here on no longer stops it.
    if (code == 0 && !ending_foreign_exit) {
        interrupts::begin_successful_end();
        commit_outputs();
    }
    if (program_profile.interactive_exit) {
        if (!std::getenv("NO_EXIT_WAIT")) {
            if (code != 0) {
                write_stderr("Exit code is ");
                itox(static_cast<uint32_t>(code), 8);
                write_stderr(". ");
            }
            if (write_stderr("Press any key to exit...\n")) wait_key();
        }
        if (!std::getenv("NO_CONSOLE"))
            set_console_size(console_record.cols, console_record.rows, console_record.bufrows);
    }
    if (ending_foreign_exit) {
        // Already within the end of the process: the units are closed here, and exit is not called again.
        rio::close_all();
        ::_exit(code);
    }
    rio::end_process(code);  // the file layer's shutdown flushes and closes every unit
}

void set_console_size(int32_t cols, int32_t rows, int32_t bufrows, int32_t* old_cols, int32_t* old_rows,
                      int32_t* old_bufrows) {
    int32_t c, r;
    if (!read_console(c, r)) return;
    if (old_cols) *old_cols = c;
    if (old_rows) *old_rows = r;
    if (old_bufrows) *old_bufrows = r;
    // A terminal's size belongs to its emulator: nothing to restore here.
    (void)cols;
    (void)rows;
    (void)bufrows;
}

void iniuse() {
    if (!iniuse_pending) return;
    iniuse_pending = false;
    inilv0();
    publish_run_ends();
    inichr();
    initty(lunit.term_in, lunit.term_out);
    datep(timer1.date);
    timep(timer1.time);
    timer.start = second();
    timer.total = 0.0f;
    reader_load_words(g_argc, g_argv);
}

void publish_run_ends() {
    watched_terminal.store(lunit.term_out, std::memory_order_relaxed);
    watched_listing.store(lunit.listing, std::memory_order_relaxed);
    watched_language.store(lvlctr.language, std::memory_order_release);
}

void inilv0() {
    lunit = {};
    lunit.term_in = 5;
    lunit.term_out = kStandardOutput;
    lunit.listing = 0;
    lunit.read_unit = 5;
    lunit.command = 22;
    lunit.scratch = 24;
    for (int i = 0; i < 6; ++i) lunit.fixed14_19[i] = 25 + i;
    lunit.fixed20 = 34;
    lunit.fixed21 = 35;

    for (int i = 0; i < kPoolMax; ++i) {
        ludisp[i] = i < program_profile.pool_units ? kPoolFirst + i : 0;
        luused[i] = 0;
    }

    ctrimp = {};
    ctrimp.print_level = 2;
    ctrimp.lines_per_page = 55;
    ctrimp.line_count = 0;
    ctrimp.page = 1;

    locctr.int_bytes = 4;
    locctr.real_bytes = 4;
    locctr.dble_bytes = 8;
    locctr.i16_min = -32768;
    locctr.i16_max = 32767;
    locctr.big = std::bit_cast<double>(uint64_t{0x7E967699FE967699});
    locctr.mask28 = 0x0FFFFFFF;

    lvlctr.w1 = 3;
    lvlctr.language = environment_language();

    getusr(vaxvm1.user);
    gksctr.dialog = 0;
    ctrhdr = Text<56>();
}

void fin() {
    static constexpr const char* kTexts[2] = {"UNE ERREUR EST DETECTEE, JOB TERMINE.",
                                              "AN ERROR HAS BEEN FOUND, JOB ENDED.  "};
    int k = (lvlctr.language == 0 || lvlctr.language == 1) ? lvlctr.language : 0;
    std::string line = std::string(" >>>>> ") + kTexts[k];
    for (int32_t lu : {lunit.listing, lunit.term_out}) {
        rio::write_line(lu, "");
        rio::write_line(lu, line);
    }
    errtra();
    G77_exit_0(1);
}

void errlv0(std::string_view name) {
    std::string text = lvlctr.language == 0 ? " >>>ERREUR DETECTEE DANS LE SOUS PROGRAMME: "
                                            : " >>>ERROR DETECTED IN THE SUBROUTINE: ";
    text += Name8(name).view();
    if (gksctr.dialog > 0) {
        gksmsg.assign(text);
        gmsg(gksmsg.view(), gksctr.msg_kind);
        return;
    }
    rio::write_line(lunit.term_out, text);
}

void errtra() {
    rio::flush(0);
    std::fputs("\nERRTRA called. Traceback follows:\n\n", stderr);
    std::fflush(stderr);
    show_frame();
}

void show_frame() {
    constexpr int kMaxFrames = 20;
    write_stderr("Call frame traceback EIPs:");
    void* frames[kMaxFrames + 2];
    int n = backtrace(frames, kMaxFrames + 2);
    // Frame 0 is show_frame itself and frame 1 errtra: start at the routine that called errtra.
    for (int i = 2; i < n && i < kMaxFrames + 2; ++i) {
        auto addr = reinterpret_cast<uintptr_t>(frames[i]);
        if (addr == 0) break;
        write_stderr("\r\n  0x");
        if (addr > 0xFFFFFFFFu) itox(static_cast<uint32_t>(addr >> 32), 8);
        itox(static_cast<uint32_t>(addr), 8);
    }
    write_stderr("\r\n");
}

void itox(uint32_t value, int n) {
    char buf[8];
    for (int i = 7; i >= 8 - n && i >= 0; --i) {
        buf[i] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    }
    if (n > 0) write_stderr(std::string_view(buf + 8 - n, static_cast<size_t>(n)));
}

void clrscr() {}
void initty(int32_t, int32_t) {}

void gmsg(std::string_view text, int32_t) { rio::write_line(lunit.term_out, text); }

}  // namespace zeb
