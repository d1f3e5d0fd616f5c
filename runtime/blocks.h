// The runtime library's global blocks: unit numbers, the unit pool, message language and arguments,
// print level and page counters, machine constants, run title, dialogue switch, timers and names.
// Each member's comment gives its word number, so "lunit word 11" reads as lunit.read_unit.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "runtime/fixed_text.h"

namespace zeb {

// Limits that differ between the programs linking this library; each program's entry sets them
// before the one-time start-up.
struct ProgramProfile {
    int32_t pool_units = 21;        // units in the pool: 21 (64-84), 20 in zeblg and zebap (64-83)
    int32_t buffer_chars = 20000;   // the reader's input buffer: 20000, zeblg 8000, zebap 4000
    bool interactive_exit = false;  // only zebsolve reports the code, waits for a key and restores the console
    int32_t work_file_names = 72;   // entries of the work-file table in use: 72, zebap 67 (the next four are plain)
    bool writes_files = true;       // false in zeblg: it reads and checks, and writes no file but its listing
};
extern ProgramProfile program_profile;

constexpr int32_t kPoolMax = 21;    // largest pool of any program
constexpr int32_t kPoolFirst = 64;  // first pool unit

struct Lunit {
    int32_t term_in;         //  1 terminal input (5)
    int32_t term_out;        //  2 terminal output (6): messages, prompts, reader errors
    int32_t listing;         //  3 the listing (0, standard error, until the program opens it)
    int32_t unused4_10[7];   //  4-10 not used by the library
    int32_t read_unit;       // 11 the unit the reader reads lines from
    int32_t command;         // 12 the command file (22 until the start-up opens it on a pool unit)
    int32_t scratch;         // 13 scratch unit of the assembly and the coupling (24)
    int32_t fixed14_19[6];   // 14-19 fixed units 25 to 30
    int32_t fixed20;         // 20 fixed unit 34
    int32_t fixed21;         // 21 fixed unit 35
};
extern Lunit lunit;

extern int32_t ludisp[kPoolMax];  // the pool's unit numbers 64, 65, ... (program_profile.pool_units of them)
extern int32_t luused[kPoolMax];  // 0 while pool unit i is free, its number while it is taken

// Message language and the values a routine places before it prints a numbered message.
struct Lvlctr {
    int32_t w1;        //  1 3 at start, read by nobody
    int32_t w2;        //  2 not used
    int32_t language;  //  3 0 French, 1 English
    int32_t args[101]; //  4-104 message values: integers, 32-bit reals and 8-character texts (two words)

    // Setters by word number (4 to 104), so callers read like the message tables.
    void set_int(int word, int32_t v) { args[word - 4] = v; }
    void set_real(int word, float v) { std::memcpy(&args[word - 4], &v, 4); }
    void set_text(int word, std::string_view s) {
        Name8 t(s);
        std::memcpy(&args[word - 4], t.data(), 8);
    }
    int32_t get_int(int word) const { return args[word - 4]; }
    float get_real(int word) const {
        float v;
        std::memcpy(&v, &args[word - 4], 4);
        return v;
    }
    Name8 get_text(int word) const {
        Name8 t;
        std::memcpy(t.data(), &args[word - 4], 8);
        return t;
    }
};
extern Lvlctr lvlctr;

struct Ctrimp {
    int32_t print_level;     //  1 print level against which message lines are compared
    int32_t lines_per_page;  //  2 lines per listing page (55)
    int32_t line_count;      //  3 lines on the current page
    int32_t page;            //  4 page number
    int32_t unused5_20[16];  //  5-20
};
extern Ctrimp ctrimp;

struct Locctr {
    int32_t int_bytes;   // 1 bytes of an integer (4)
    int32_t real_bytes;  // 2 bytes of a 32-bit real (4)
    int32_t dble_bytes;  // 3 bytes of a 64-bit real (8)
    int32_t i16_min;     // 4 -32768
    int32_t i16_max;     // 5 32767
    double big;          // 6-7 6.017401413698556e+301 (bit pattern 0x7E967699FE967699)
    int32_t mask28;      // 8 268435455 (0x0FFFFFFF)
};
extern Locctr locctr;

extern Text<56> ctrhdr;  // the run title: seven 8-character words

struct Gksctr {
    int32_t w1_2[2];        // 1-2
    int32_t dialog;         // 3 dialogue switch: 0, library texts go straight to their unit
    int32_t msg_kind;       // 4 passed to gmsg with the text
    int32_t unused5_20[16]; // 5-20
};
extern Gksctr gksctr;
extern Text<80> gksmsg;

// Processor times in seconds.
struct Timer {
    float start;       //  1 reference of the current stage (start of the run at start-up)
    float prep;        //  2 data reading, checking, preparation and result printing
    float assembly;    //  3 assembly
    float solution;    //  4 solution and inversion
    float impedance;   //  5 impedance and self-scattering
    float far_field;   //  6 far field
    float near_field;  //  7 near field
    float judges;      //  8 the judges of the solution: its checks after it, which may refuse the run
    float w9;          //  9
    float w10;         // 10
    float abort_time;  // 11 processor time at an abort by a message
    float total;       // 12 processor time used by the run
};
extern Timer timer;

struct Timer1 {
    Name8 date;  // words 1-2 (characters 1-8): MM/DD/YY
    Name8 time;  // words 3-4 (characters 9-16): HH:MM:SS
};
extern Timer1 timer1;

// Names of the run.
struct Vaxvm1 {
    Name8 user;              // login name
    Text<15> jobdir;         // job name in lower case and "/", blank-padded
    Name8 job;               // current job name, upper case as read
    Text<32> current_file;   // path last built by modnam
};
extern Vaxvm1 vaxvm1;

struct Vaxvm2 {
    int32_t work_file;  // 1 the logical name last given to modnam names a file of the job directory
};
extern Vaxvm2 vaxvm2;

extern Name8 stonam;  // job name saved by invnam

}  // namespace zeb
