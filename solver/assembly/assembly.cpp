// The integral-equation assembly. Not built yet: the stage entries only report themselves to the stage
// trace; the others do nothing.
#include "solver/assembly/assembly.h"

#include "runtime/startup.h"
#include "solver/control/stage_trace.h"

namespace zeb {

void asszeb() { trace_stage("asszeb"); }
void assend() { trace_stage("assend"); }
void asintx() {
    trace_stage("asintx");
    G77_exit_0(0);
}
void cnxsmi() { trace_stage("cnxsmi"); }
void eicnel(int32_t, int32_t) {}
void cgauss(int32_t) {}
void cncpl(int32_t, int32_t) {}
void prelm1(int32_t) {}
void prelm2(int32_t) {}
void prelm3(int32_t) {}

}  // namespace zeb
