// The fatal end of the element routines, one message on both units.
#include "solver/kernels/kernel_stop.h"

#include "runtime/blocks.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/startup.h"

namespace zeb {

// The callers' messages, for the check of the message file: element grids (CHKGRD), image elements (IMGPOS).
void kernel_stop(std::string_view key, int32_t num, int32_t lines, int32_t code) {
    vormsg(key, lunit.term_out, num);  // messages: CHKGRD 1; IMGPOS 1
    nwpage(lines);
    vormsg(key, lunit.listing, num);  // messages: CHKGRD 1; IMGPOS 1
    G77_exit_0(code);
}

}  // namespace zeb
