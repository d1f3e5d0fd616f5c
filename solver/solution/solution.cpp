// The linear solution, the frequency interpolation and the time domain not built yet: the phases of
// INTERPOL, the pre-generation
// inversion and the time-domain driver. The option check refuses their paths; an entry reached all the
// same ends the run (NOTAVL 3, exit 3) rather than pass the right-hand sides on as the solution. The
// stage entries report themselves to the stage trace first.
#include "solver/solution/solution.h"

#include "runtime/fatal.h"
#include "solver/state/stage_trace.h"

namespace zeb {

void zebtr() {
    trace_stage("zebtr");
    unavailable_stage("zebtr");
}
void prefei() {
    trace_stage("prefei");
    unavailable_stage("prefei");
}
void preifr() {
    trace_stage("preifr");
    unavailable_stage("preifr");
}
void prepif() {
    trace_stage("prepif");
    unavailable_stage("prepif");
}

}  // namespace zeb
