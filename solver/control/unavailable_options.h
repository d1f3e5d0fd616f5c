// The option paths whose stages are not built in this version, refused at the end of the option check
// before any work is done, so that no run goes through empty stages to an exit 0 with unsolved numbers.
#pragma once

namespace zeb {

// Ends the run (exit 3, message NOTAVL on the terminal and the listing) when the options read take a
// path that is not built; an available set passes silently. The first path of the table that applies
// is the one reported.
void refuse_unavailable_options();

}  // namespace zeb
