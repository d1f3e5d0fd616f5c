// Helpers shared by the command readers: keyword matching in the row of the current language, the
// reads of a single word or value, and the stage banner. A fatal input error ends the run through the
// runtime's fatal_message (runtime/fatal.h) with kRefusedExit.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "runtime/fixed_text.h"

namespace zeb {

// A keyword table of N entries in a French and an English row. A table that is the same in both
// languages is a plain std::array matched with match_row.
template <std::size_t N>
struct Keywords {
    std::array<Name8, N> french;
    std::array<Name8, N> english;
};

// The row of the current language: lvlctr word 3 = 1 selects English, any other value French.
bool language_is_english();
template <std::size_t N>
std::span<const Name8> current_row(const Keywords<N>& k) {
    return language_is_english() ? std::span<const Name8>(k.english) : std::span<const Name8>(k.french);
}

// The position (1-based) of the one entry of ROW (or of the current row) that WORD abbreviates (an
// entry equal to WORD winning over longer ones it begins), else 0 after the unknown or ambiguous line
// of getcmd (none for a blank word).
int32_t match_row(std::span<const Name8> row, const Name8& word);
template <std::size_t N>
int32_t match(const Keywords<N>& k, const Name8& word) {
    return match_row(current_row(k), word);
}

// Single reads of the current record; each returns the count of the typed read (1, 0, or -1 at the
// end of the input) and leaves the value 0 (blank) when none was read. A number read that finds a word
// at the start of the record (a command where the values should stand) ends the run naming the command
// whose values are missing (values_missing).
int32_t read_word(Name8& word);
int32_t read_int(int32_t& value);
int32_t read_real(float& value);
// The same for up to NMAX values of one record, for the commands that read one record of values (not a
// list that ends at the next command).
int32_t read_ints(int32_t nmax, std::span<int32_t> values);
int32_t read_reals(int32_t nmax, std::span<float> values);

// The command whose reader runs (set by the command loop), named by values_missing.
void set_current_command(const Name8& command);
// The values of the current command are missing: the record where they should stand begins with a word
// (LECZEB 5 with the command, the line and the word; exit code 3).
[[noreturn]] void values_missing();

// The end of a command's reading: the cells its last record still holds were read by none of its reads.
// Numbers there are values the command does not take (a decimal comma makes two of one, 238,73): the run
// stops, naming the line and the values (unread_values). Words are named on the terminal and the listing
// and passed over (LECZEB 6). An ignored record (INDEX 0, no command) goes whole without a word.
void end_command_record(int32_t index);
// LECZEB 7 on the terminal and the listing, exit code 3: the values VALUES of the record of LINE that the
// current command did not read.
[[noreturn]] void unread_values(int32_t line, std::string_view values);

// One empty line on the listing.
void listing_blank_line();

// The banner of a stage: the time of day into timer1, two listing lines reserved, an empty line, then
// message 1 of KEY with that time on the terminal and on the listing.
void stage_banner(std::string_view key);

}  // namespace zeb
