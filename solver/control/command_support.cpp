// Helpers shared by the command readers: keyword rows, single reads and the stage banner.
#include "solver/control/command_support.h"

#include <algorithm>
#include <string>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "runtime/reader.h"

namespace zeb {

// Only the value 1 selects the English row; any other value selects the French one.
bool language_is_english() { return lvlctr.language == 1; }

int32_t match_row(std::span<const Name8> row, const Name8& word) {
    int32_t index = 0;
    // getcmd searches the whole row and writes the 1-based position into INDEX, leaving 0 when the
    // word matches no entry or more than one.
    getcmd(row, static_cast<int32_t>(row.size()), word.view(), index);
    return index;
}

int32_t read_word(Name8& word) {
    int32_t n = 0;
    reada(1, n, std::span<Name8>(&word, 1));
    return n;
}

namespace {

// The command named in the messages of values_missing, end_command_record and unread_values.
Name8 command_running;

// A read of values that took none and stopped before a word at the start of a record.
void check_values_read(int32_t n) {
    // Only a read that took nothing and stopped at a word ends the run; other counts, including -1
    // at the end of input, go back to the caller.
    if (n == 0 && data_list_ended()) values_missing();
}

}  // namespace

void set_current_command(const Name8& command) { command_running = command; }

void values_missing() {
    lvlctr.set_text(4, command_running.view());
    lvlctr.set_int(6, data_list_end_line());
    lvlctr.set_text(8, data_list_end_word().view());
    fatal_message("LECZEB", 5, kRefusedExit, FatalUnits::terminal_listing, 3);
}

namespace {

// The start of a long text of values or words is enough to find the record.
std::string shown_start(std::string_view text) {
    // Example: a 100-character rest shows its first 64 characters followed by "..."; 64 or fewer
    // are shown whole.
    constexpr std::size_t kShown = 64;
    return text.size() > kShown ? std::string(text.substr(0, kShown)) + "..." : std::string(text);
}

bool holds_number(std::string_view cells) {
    std::size_t p = 0;
    while (p < cells.size()) {
        // Cells are split at each space; the scan returns true at the first cell number_cell
        // accepts, so "1 9" stops at "1".
        const std::size_t end = std::min(cells.find(' ', p), cells.size());
        if (number_cell(cells.substr(p, end - p))) return true;
        p = end + 1;
    }
    return false;
}

}  // namespace

void end_command_record(int32_t index) {
    if (!record_unfinished()) return;
    int32_t line = 0;
    const std::string rest = skip_rest_of_record(line);
    // An ignored record's rest is dropped silently, numbers included.
    if (index == 0) return;
    // unread_values does not return, so the LECZEB 6 lines below are reached only when the rest
    // holds words alone.
    if (holds_number(rest)) unread_values(line, rest);
    lvlctr.set_int(4, line);
    lvlctr.set_text(6, command_running.view());
    put_counted_text(8, shown_start(rest), 9);
    nwpage(3);
    vormsg("LECZEB", lunit.term_out, 6);
    vormsg("LECZEB", lunit.listing, 6);
}

void unread_values(int32_t line, std::string_view values) {
    lvlctr.set_int(4, line);
    lvlctr.set_text(6, command_running.view());
    put_counted_text(8, shown_start(values), 9);
    fatal_message("LECZEB", 7, kRefusedExit, FatalUnits::terminal_listing, 4);
}

int32_t read_int(int32_t& value) { return read_ints(1, std::span<int32_t>(&value, 1)); }

int32_t read_real(float& value) { return read_reals(1, std::span<float>(&value, 1)); }

int32_t read_ints(int32_t nmax, std::span<int32_t> values) {
    int32_t n = 0;
    readi(nmax, n, values);
    check_values_read(n);
    return n;
}

int32_t read_reals(int32_t nmax, std::span<float> values) {
    int32_t n = 0;
    readr(nmax, n, values);
    check_values_read(n);
    return n;
}

void listing_blank_line() { rio::write_line(lunit.listing, ""); }

void stage_banner(std::string_view key) {
    // The time is read first because message 1 of every stage shows it from lvlctr word 4.
    timep(timer1.time);
    nwpage(2);
    listing_blank_line();
    lvlctr.set_text(4, timer1.time.view());
    vormsg(key, lunit.term_out, 1);  // messages: LECZEB 1; CHKELE 1; PRECAL 1; EDTPS 1
    vormsg(key, lunit.listing, 1);
}

}  // namespace zeb
