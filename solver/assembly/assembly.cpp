// Stages of the assembly not built yet: the interpolated coupled system. The option check refuses every path
// that reaches them (solver/control/unavailable_options.cpp); should one be reached all the same, it ends the
// run (NOTAVL 3, exit 3) instead of leaving its terms out of the system. The stage entries report themselves
// to the stage trace first.
#include "solver/assembly/assembly.h"

#include "runtime/fatal.h"
#include "solver/state/stage_trace.h"

namespace zeb {

void cnxsmi() {
    trace_stage("cnxsmi");
    unavailable_stage("cnxsmi");
}

}  // namespace zeb
