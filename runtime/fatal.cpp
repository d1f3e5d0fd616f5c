// Fatal numbered messages and the refusals of what this version does not do.
#include "runtime/fatal.h"

#include "runtime/blocks.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/startup.h"

namespace zeb {

namespace {

constexpr std::string_view kUnavailable = "NOTAVL";

}  // namespace

void fatal_message(std::string_view key, int32_t num, int32_t code, FatalUnits units, int32_t lines) {
    if (lines >= 0 && units != FatalUnits::terminal) nwpage(lines);
    switch (units) {
        case FatalUnits::terminal_listing:
            vormsg(key, lunit.term_out, num);  // messages: forwarded
            vormsg(key, lunit.listing, num);   // messages: forwarded
            break;
        case FatalUnits::listing_terminal:
            vormsg(key, lunit.listing, num);   // messages: forwarded
            vormsg(key, lunit.term_out, num);  // messages: forwarded
            break;
        case FatalUnits::listing:
            vormsg(key, lunit.listing, num);  // messages: forwarded
            break;
        case FatalUnits::terminal:
            vormsg(key, lunit.term_out, num);  // messages: forwarded
            break;
    }
    G77_exit_0(code);
}

void refuse_unavailable(std::string_view word1, std::string_view word2) {
    lvlctr.set_text(4, word1);
    lvlctr.set_text(6, word2);
    fatal_message(kUnavailable, 1, kRefusedExit, FatalUnits::terminal_listing, 2);  // messages: NOTAVL 1
}

void refuse_unavailable(std::string_view word1, std::string_view word2, std::string_view word3,
                        std::string_view word4) {
    lvlctr.set_text(4, word1);
    lvlctr.set_text(6, word2);
    lvlctr.set_text(8, word3);
    lvlctr.set_text(10, word4);
    fatal_message(kUnavailable, 2, kRefusedExit, FatalUnits::terminal_listing, 2);  // messages: NOTAVL 2
}

void unavailable_stage(std::string_view name) {
    lvlctr.set_text(4, name);
    fatal_message(kUnavailable, 3, kRefusedExit, FatalUnits::terminal_listing, 2);  // messages: NOTAVL 3
}

}  // namespace zeb
