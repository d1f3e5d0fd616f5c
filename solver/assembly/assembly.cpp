// Stages of the assembly not built yet: the axisymmetric storage pass, the null-field terms, the
// symmetry completion, the decomposition loads and the monostatic right-hand sides. The stage entries
// report themselves to the stage trace; the others do nothing.
#include "solver/assembly/assembly.h"

#include "runtime/startup.h"
#include "solver/assembly/nullfield_terms.h"
#include "solver/state/stage_trace.h"

namespace zeb {

void asintx() {
    trace_stage("asintx");
    G77_exit_0(0);
}
void cnxsmi() { trace_stage("cnxsmi"); }
void cncpl(int32_t, int32_t) {}
void prelm1(int32_t) {}
void prelm2(int32_t) {}
void prelm3(int32_t) {}
void symmat() {}
void pitr() {}
void cnw3d(int32_t, const int32_t*, const int32_t (*)[kMaxElementNodes], const ElementLoads&, const ElementLoads*,
           const int32_t*) {}
void cnwaxi(const int32_t*, const ElementLoads&, const MeridianWork&, const int32_t*) {}
void cnwobl(const int32_t*, const ElementLoads&, const MeridianWork&, const int32_t*) {}
void norcnq() {}
void cml3d() {}
void cmaxi() {}
void cmqobl() {}

}  // namespace zeb
