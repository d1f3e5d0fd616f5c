// Fatal numbered messages and the refusals of what this version does not do.
#include "runtime/fatal.h"

#include <algorithm>
#include <string>

#include "runtime/blocks.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"

namespace zeb {

namespace {

constexpr std::string_view kUnavailable = "NOTAVL";
constexpr std::string_view kKeyLine = "FATAL";
constexpr int32_t kKeyLineNumber = 1;
constexpr int32_t kInternalFault = 2;
constexpr int kKeyTexts = 2;  // "ZEBL19 25": a 6-character key and a 2-digit number in two texts

// Message NUM of KEY on LU, then the line "Message: KEY NUM" that lets a user find it in the README
// and in the message file. The message's values in lvlctr are kept for the next unit.
void message_with_key(std::string_view key, int32_t num, int32_t lu) {
    vormsg(key, lu, num);  // messages: forwarded
    key_line(key, num, lu);
}

}  // namespace

void key_line(std::string_view key, int32_t num, int32_t lu) {
    const Lvlctr values = lvlctr;
    std::string name(key.substr(0, std::min<std::size_t>(key.size(), 6)));
    name.resize(name.find_last_not_of(' ') + 1);
    put_counted_text(4, name + " " + std::to_string(num), kKeyTexts);
    vormsg(kKeyLine, lu, kKeyLineNumber);  // messages: FATAL 1
    lvlctr = values;
}

namespace {

void print_message(std::string_view key, int32_t num, FatalUnits units, int32_t lines) {
    end_quiet_listing();  // a refusal is told on the listing, even while its lines are held back
    // The key line is one more listing line.
    if (lines >= 0 && units != FatalUnits::terminal) nwpage(lines + 1);
    switch (units) {
        case FatalUnits::terminal_listing:
            message_with_key(key, num, lunit.term_out);
            message_with_key(key, num, lunit.listing);
            break;
        case FatalUnits::listing_terminal:
            message_with_key(key, num, lunit.listing);
            message_with_key(key, num, lunit.term_out);
            break;
        case FatalUnits::listing:
            message_with_key(key, num, lunit.listing);
            break;
        case FatalUnits::terminal:
            message_with_key(key, num, lunit.term_out);
            break;
    }
}

}  // namespace

void fatal_message(std::string_view key, int32_t num, int32_t code, FatalUnits units, int32_t lines,
                   std::string_view routine) {
    print_message(key, num, units, lines);
    if (!routine.empty()) errlv0(routine);
    G77_exit_0(code);
}

void refusal_message(std::string_view key, int32_t num, FatalUnits units, int32_t lines) {
    print_message(key, num, units, lines);
}

void end_refused_run() { G77_exit_0(kRefusedExit); }

void internal_fault(std::string_view routine, std::string_view value) {
    constexpr int kRoutineTexts = 1;  // a routine's name, 6 characters
    constexpr int kValueTexts = 8;
    const int next = put_counted_text(4, routine, kRoutineTexts);
    put_counted_text(next, value, kValueTexts);
    const bool listing_open = lunit.listing != 0 && rio::is_open(lunit.listing);
    fatal_message(kKeyLine, kInternalFault, kInternalFaultExit,  // messages: FATAL 2
                  listing_open ? FatalUnits::terminal_listing : FatalUnits::terminal);
}

void refuse_unavailable(std::string_view word1, std::string_view word2, std::string_view word3,
                        std::string_view word4) {
    lvlctr.set_text(4, word1);
    lvlctr.set_text(6, word2);
    lvlctr.set_text(8, word3);
    lvlctr.set_text(10, word4);
    fatal_message(kUnavailable, 2, kRefusedExit, FatalUnits::terminal_listing, 2);  // messages: NOTAVL 2
}

}  // namespace zeb
