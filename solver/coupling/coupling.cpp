// The solver's side of the finite-element coupling not built yet (the pre-generation files are in
// pregeneration_files.cpp, the post-generation inputs and sums in postgeneration_inputs.cpp and
// postgeneration_sums.cpp): the option check refuses INTERPOL FREQUENC;
// an entry reached all the same reports itself to the stage trace and ends the run (NOTAVL 3, exit 3)
// rather than leave the system or the pressures at zero.
#include "solver/coupling/coupling.h"

#include "runtime/fatal.h"
#include "solver/state/stage_trace.h"

namespace zeb {

void pstifr() {
    trace_stage("pstifr");
    unavailable_stage("pstifr");
}
void pstifx() {
    trace_stage("pstifx");
    unavailable_stage("pstifx");
}

}  // namespace zeb
