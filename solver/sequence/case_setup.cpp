// Per-case set-up dispatcher: each step under its condition, in a fixed order; a refused request ends
// the run inside its check.
#include "solver/sequence/case_setup.h"

#include "solver/assembly/incident_field.h"
#include "solver/control/case_sizes.h"
#include "solver/control/request_checks.h"
#include "solver/coupling/coupling.h"
#include "solver/solution/solution.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"

namespace zeb {

void prezeb() {
    trace_stage("prezeb");
    if (dirc7.nfar != 0 || dirc7.nnear != 0) dirpro();
    if (zebct3.impedance == 1) imppro();
    if (zebct3.self_pairs > 0) atdfvt();
    if (zebtrn1.analysis == 2) anres();
    if (zebct3.geometry == kGeometryAxi) check_axisymmetric_user_waves();
    inidat();
    prepfc();
    if (zebct3.generation == kPreVor)
        preef1();
    else if (zebct3.generation == kPostVor || zebct3.generation == kPostVorTest)
        preef2();
    if (zebct3.interpolation == kStoragePhase || zebct3.interpolation == kFrequencyPhase) prepif();
}

}  // namespace zeb
