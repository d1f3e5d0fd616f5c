// The message of a file that cannot be written or opened: the system's reason and the file's path go
// into the message words as counted lists of 8-character texts, since either may be longer than one
// text, and the run ends through the fatal-message helper.
#include "runtime/output_faults.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/platform/record_io.h"

namespace zeb {

namespace {

constexpr std::string_view kKey = "OUTERR";
constexpr int kLastWord = 104;   // the last message word of lvlctr
constexpr int kReasonTexts = 8;  // up to 64 characters of the system's reason
constexpr std::size_t kTextChars = 8;

// TEXT as a count at word W and 8-character texts from word W + 2, at most MAX_TEXTS of them (a longer
// text keeps its end, where a path has its file name). Returns the word after the last text.
int put_counted_text(int w, std::string_view text, int max_texts) {
    const std::size_t room = static_cast<std::size_t>(max_texts) * kTextChars;
    std::string shown(text);
    if (shown.size() > room) shown = "..." + shown.substr(shown.size() - (room - 3));
    const int count = static_cast<int>((shown.size() + kTextChars - 1) / kTextChars);
    lvlctr.set_int(w, count);
    for (int k = 0; k < count; ++k)
        lvlctr.set_text(w + 2 + 2 * k, std::string_view(shown).substr(k * kTextChars, kTextChars));
    return w + 2 + 2 * count;
}

[[noreturn]] void file_fault(int32_t num, std::string_view path, int err) {
    const int next = put_counted_text(4, std::strerror(err), kReasonTexts);
    put_counted_text(next, path, (kLastWord - next - 1) / 2);
    // The listing hears of it when it is open; a listing that is the failing file drops the lines.
    const bool listing_open = lunit.listing != 0 && rio::is_open(lunit.listing);
    fatal_message(kKey, num, kOutputFaultExit,  // messages: OUTERR 1 2
                  listing_open ? FatalUnits::terminal_listing : FatalUnits::terminal);
}

void write_failure(int /*lu*/, const std::string& path, int err) { outerr(path, err); }

}  // namespace

void outerr(std::string_view path, int err) { file_fault(1, path, err); }

void opnerr(std::string_view path, int err) { file_fault(2, path, err); }

void watch_output_faults() { rio::on_write_failure(write_failure); }

}  // namespace zeb
