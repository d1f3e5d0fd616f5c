// The free-format reader of command and data lines: input lines become logical records in a character
// buffer, handed out cell by cell (words and numbers with the separator that ended them), with macro
// files, pause words and title lines; on top of the cells, the typed reads, keyword matching and the
// job-name dialogue that every program's command readers call.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/fixed_text.h"

namespace zeb {

// ---------------------------------------------------------------------------------------------------
// Reader state.

constexpr int32_t kCellChars = 24;  // characters a cell keeps
using Cell = Text<kCellChars>;

// Cell types returned by getcel.
constexpr int32_t kCellSep = 1;  // ended by a blank or a comma
constexpr int32_t kCellEnd = 2;  // ended by "/" or "=": the end of a record
constexpr int32_t kCellEof = 9;  // the input has ended: no cell

// Reader end-of-input status of rdbuf.
constexpr int32_t kEndOfInput = 999;

// Macro states (buff word 7).
constexpr int32_t kMacroNone = 0;       // no macro
constexpr int32_t kMacroName = 1;       // the next cell is a macro name
constexpr int32_t kMacroReading = 2;    // reading the macro file
constexpr int32_t kMacroParameter = 3;  // the next cell of the main input is a parameter value

// The reader's state block; S is the source: 1 the main input, 2 the macro file.
struct Buff {
    int32_t nchar[2];        //  1-2 NCHAR(S): characters in buffer S (at [S-1])
    int32_t refilled[2];     //  3-4 set to 0 whenever buffer S is refilled
    int32_t kpos[2];         //  5-6 KPOS(S): position of the last character consumed in buffer S (0: none)
    int32_t mstate;          //  7 macro state (kMacro...)
    int32_t source;          //  8 S, the current source, 1 or 2
    int32_t plen[10];        //  9-18 PLEN(1..10): lengths of the values of parameters X0-X9 (0: undefined)
    int32_t unused19_20[2];  // 19-20
};
extern Buff buff;

// The two input buffers, each program_profile.buffer_chars characters, addressed 1-based:
// buff1.at(P, S) is BUF(P, S). They are sized by the reader's first use (inichr or a refill).
struct Buff1 {
    std::vector<char> buf[2];
    char& at(int32_t p, int32_t s) { return buf[s - 1][p - 1]; }
    std::span<char> source(int32_t s) { return buf[s - 1]; }
    void ensure_size();  // both buffers program_profile.buffer_chars long, blank when new
};
extern Buff1 buff1;

// The reader's special characters, in this order: blank , ; : . / * & ? > < + - = ( ) and 0-9.
extern Text<26> carsp;

// ---------------------------------------------------------------------------------------------------
// Buffer, lines and cells.

void inichr();  // fills carsp (and sizes the buffers)

// Start-up of the reader: macro state 0, source 1, no parameters; the command-line words
// (word 1 onward; word 0, the program's name, is skipped) go into input buffer 1, each as an
// 80-character text up to and including its first blank, and the buffer is normalised by pakbuf.
// With argv null the words come from the file layer (rio::arg_count, rio::arg).
void reader_load_words(int argc, char** argv);

// Refills the buffer of the current source with the next logical record: ISTAT 0, or kEndOfInput.
void rdbuf(int32_t& istat);

// Normalises the first N characters of BUF in place (the command-line words) and updates N.
void pakbuf(int32_t& n, std::span<char> buf);

// Hands out the next cell of the current source: ITYPE kCellSep, kCellEnd or kCellEof; LEN, the
// number of its characters; CELL, its first 24 characters (a longer cell reports its whole length, so
// the typed reads can refuse a number they cannot hold). At kCellEof LEN is left as it was. Expands
// macros (MACRO name, parameters X0-X9) and skips the pause word VORPAUSE.
void getcel(int32_t& itype, int32_t& len, Cell& cell);

// Dialogue-mode line request (gksctr word 3 > 0): never turned on; gives STATUS 0 and LENGTH 0.
void grqst(int32_t id, int32_t kind, int32_t& status, int32_t& length, Text<80>& line);

// Forgets the reader's own state between calls (the end flags of the sources, the macro file and
// parameters, the pause read from VORNE_PAUSE) and empties both buffers; for tests that run several
// inputs in one process. A program never needs it.
void reader_reset();

// ---------------------------------------------------------------------------------------------------
// Typed values, keyword matching, job name and title.

// Up to NMAX values of the current record into VALS(1..N) (N = the number accepted, -1 at the end of
// the input); positions past N are 0 (blank for words). VALS holds at least NMAX entries. A read stops at
// the end of the record or after NMAX cells; in the second case the rest of the record stays in the buffer
// and the next read goes on with it ("5 1 9" gives a count and two nodes to three reads of one value).
// A bad value typed at the terminal is reported with the cell's text, the rest of its line is dropped
// and the read goes on with the next line, where the user retypes it. Read from a file (the command
// file, a macro file), the data list ends at the first cell that is not a number, so that a missing
// record never takes the next command as data: at the start of a record the cell is left for the
// next read (the command that follows) and the call returns what it had, with a line on the terminal
// and the listing naming the line; within a record, after values, the record is garbled and the run
// ends with message 1 of READI or READR naming the line and the cell, exit code 3. A typed read that
// meets the cell it put back (its caller reads on to the next number) passes over it as at the
// terminal, so that no caller can loop on it.
void readi(int32_t nmax, int32_t& n, std::span<int32_t> ivals);
void readr(int32_t nmax, int32_t& n, std::span<float> rvals);
void reada(int32_t nmax, int32_t& n, std::span<Name8> words);
// READR for values that must be finite 32-bit reals (a node's coordinates, which the blocks hold as such):
// read from a file, a cell written as a number that no finite 32-bit real holds (a real beyond
// +-3.40282E+38, or NAN, INF or INFINITY with or without a sign) stops the read before it, wherever it stands
// on its record, with its text in UNHELD for the caller to refuse naming its place (readr would end the data
// list there at the start of a record, and take the next records for commands). UNHELD is empty after any
// other ending, which is readr's.
void readr_finite(int32_t nmax, int32_t& n, std::span<float> rvals, std::string& unheld);

// True when the last readi or readr from a file stopped before a cell that is not a number (the data
// list ended there), false after any other ending of the read.
bool data_list_ended();
// Where that list ended: the line of the record that begins with the cell, and the cell's first 8
// characters (the word a command reader names when its values are missing).
int32_t data_list_end_line();
Name8 data_list_end_word();

// True when TEXT, a cell, is a number that readr would take (an integer is one too).
bool number_cell(std::string_view text);

// True when the record being read has cells left: the last typed read stopped after its count of values
// before the end of the record (FREQUENC reads one value of the record "1,5").
bool record_unfinished();
// The line where the record of the last cell handed out began (0 for the command-line words).
int32_t current_record_line();
// The cells of the record that holds the last cell handed out, whole and as they stand (separated by
// blanks), with LINE, the line where it began; nothing is consumed.
std::string current_record(int32_t& line);
// Passes over the cells left in that record, returning them as they stand (separated by blanks); LINE is
// the line where the record began.
std::string skip_rest_of_record(int32_t& line);

// INDEX = the position (1-based) of the one entry of TABLE(1..NTAB) that WORD abbreviates, else 0
// after a message for an unknown or ambiguous word (none for a blank word). An entry equal to WORD
// wins over the longer entries that WORD also begins.
void getcmd(std::span<const Name8> table, int32_t ntab, std::string_view word, int32_t& index);

// Prompts for the job name and reads it into vaxvm1.job; an empty answer ends the run with EXIT(0),
// the end of the input with a message and EXIT(1). A name that is not 1 to 8 characters from A-Z, a-z,
// 0-9, "_" and "-" (the first command-line word taken whole, before the reader could split it at a
// separator) ends the run with message JOBNAM 1 and EXIT(1), before any file is touched.
void jobnam();

// Reads the title lines (lines beginning with "*") at the head of the input file on lunit word 11:
// the first fills ctrhdr, each is echoed on the listing; the next read starts after them.
void gethdr();

// ---------------------------------------------------------------------------------------------------
// Shared by the reader's own files only.
namespace reader_detail {
// Steps of getcel below macros and pauses: the next cell of the current source, refilling its buffer.
void next_cell(int32_t& itype, int32_t& len, Cell& cell);
// The end-of-input flags of the sources back to 0 and the line counts forgotten (reader_reset).
void reset_sources();
// The last cell that next_cell handed out is put back, so that the next call hands it out again;
// false when it cannot be (forget_last_cell was called since).
bool unread_cell();
// True, with the word as given on the command line, when the next cell is the first command-line word:
// nothing consumed yet from the buffer that start-up filled with the words.
bool first_word_pending(std::string& word);
// The last cell has been taken where it cannot be put back (the value of a macro parameter).
void forget_last_cell();
// True when the last cell is the one put back last: a read meets it a second time.
bool cell_was_put_back();
// True when the last cell that next_cell handed out is the first of its record.
bool cell_begins_record();
// The line where the record of that cell began, with the file's path ("12 OF case.zeb").
std::string record_place();
// The same line as a number (0 for the command-line words).
int64_t record_line();
// A line read from a file that holds a NUL character ends the run (RDBUF 1) naming its line NUMBER: the
// file is no text, or is damaged, and the character would reach the listing.
void refuse_nul(std::string_view line, int64_t number);
// Unit LU has read LINES lines of its file so far (after a rewind, or a file opened anew).
void note_lines(int32_t lu, int64_t lines);
// One line of the reader's texts on the terminal unit, or through gmsg in dialogue mode.
void say(std::string_view text);
// The row of the reader's two-language texts: 1 English when lvlctr word 3 is 1, 0 French otherwise.
int language_row();
}  // namespace reader_detail

}  // namespace zeb
