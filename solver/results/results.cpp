// Results stages not built yet: the recombination read-back only reports itself to the stage trace;
// the null-field tables and the harmonic result files do nothing. The impedance stage lives in
// impedance.cpp, the field driver dirprs in field_driver.cpp, the surface results in surface_results.cpp.
#include "solver/results/results.h"

#include "solver/state/stage_trace.h"

namespace zeb {

void prpost() { trace_stage("prpost"); }
void edtcn() {}
void stodsk() {}
void stoc1() {}

}  // namespace zeb
