// The linear solution and the time domain. Not built yet: the stage entries only report themselves to
// the stage trace; the others do nothing.
#include "solver/solution/solution.h"

#include "solver/control/stage_trace.h"

namespace zeb {

void zebtr() { trace_stage("zebtr"); }
void solcn() {}
void solbc1() {}
void solbc2() {}
void solca() {}
void clsmt(int32_t) {}
void colblc() {}
void angbc1() {}
void angbc2() {}
void angca() {}
void pitr() {}
void prefei() { trace_stage("prefei"); }
void preifr() { trace_stage("preifr"); }
void prepfc() { trace_stage("prepfc"); }
void prepif() { trace_stage("prepif"); }
void prepbl() { trace_stage("prepbl"); }
void cldsk1(int32_t, std::span<const int32_t>) {}
void cldsk2(int32_t, std::span<const int32_t>) {}

}  // namespace zeb
