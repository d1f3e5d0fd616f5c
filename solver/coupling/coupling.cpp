// The solver's side of the finite-element coupling. Not built yet: every entry only reports itself to
// the stage trace.
#include "solver/coupling/coupling.h"

#include "solver/state/stage_trace.h"

namespace zeb {

void pstifr() { trace_stage("pstifr"); }
void pstifx() { trace_stage("pstifx"); }
void somprs() { trace_stage("somprs"); }
void preef1() { trace_stage("preef1"); }
void preef2() { trace_stage("preef2"); }

}  // namespace zeb
