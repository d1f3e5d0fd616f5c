// The linear solution and the time domain. Not built yet: the stage entries only report themselves to
// the stage trace; the others do nothing.
#include "solver/solution/solution.h"

#include "solver/state/stage_trace.h"

namespace zeb {

void zebtr() { trace_stage("zebtr"); }
void solcn() {}
void solbc1() {}
void solbc2() {}
void solca() {}
void prefei() { trace_stage("prefei"); }
void preifr() { trace_stage("preifr"); }
void prepfc() { trace_stage("prepfc"); }
void prepif() { trace_stage("prepif"); }

}  // namespace zeb
