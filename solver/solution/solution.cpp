// The linear solution, the frequency interpolation and the time domain not built yet: the solvers of
// the out-of-core stores, the phases of INTERPOL, the pre-generation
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
void solbc1() { unavailable_stage("solbc1"); }
void solbc2() { unavailable_stage("solbc2"); }
void solca() { unavailable_stage("solca"); }
void preifr() {
    trace_stage("preifr");
    unavailable_stage("preifr");
}
void prepfc() {
    trace_stage("prepfc");
    // Every run prepares its case here. The available paths solve in memory: the matrix and the
    // right-hand sides stay in their arrays and the solution step reads or writes no file, so there is
    // nothing to prepare. The files of the out-of-core stores, of the generation modes and of the
    // interpolation phases belong to paths that the option check refuses, and whose own stages end the
    // run if reached.
}
void prepif() {
    trace_stage("prepif");
    unavailable_stage("prepif");
}

}  // namespace zeb
