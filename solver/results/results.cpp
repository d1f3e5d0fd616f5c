// Surface results. Not built yet: the stage entries only report themselves to the stage trace; the
// impedance stage lives in impedance.cpp, the field driver dirprs in field_driver.cpp.
#include "solver/results/results.h"

#include "solver/control/stage_trace.h"

namespace zeb {

void edtprs() { trace_stage("edtprs"); }
void edtps() { trace_stage("edtps"); }
void prpost() { trace_stage("prpost"); }

}  // namespace zeb
