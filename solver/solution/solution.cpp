// The frequency interpolation not built yet: the phases of INTERPOL. The option check refuses their paths; an entry
// reached all the same ends the run (NOTAVL 3, exit 3) rather than pass the right-hand sides on as the solution. The
// stage entries report themselves to the stage trace first.
#include "solver/solution/solution.h"

#include "runtime/fatal.h"
#include "solver/state/stage_trace.h"

namespace zeb {

void preifr() {
    trace_stage("preifr");
    unavailable_stage("preifr");
}
void prepif() {
    trace_stage("prepif");
    unavailable_stage("prepif");
}

}  // namespace zeb
