// Results and fields. Not built yet: the stage entries only report themselves to the stage trace; the
// impedance stage lives in impedance.cpp.
#include "solver/results/results.h"

#include "solver/control/stage_trace.h"

namespace zeb {

void edtprs() { trace_stage("edtprs"); }
void edtps() { trace_stage("edtps"); }
void prpost() { trace_stage("prpost"); }
void dirprs(int32_t kind) { trace_stage("dirprs", kind); }

}  // namespace zeb
