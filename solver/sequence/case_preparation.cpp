// Per-case preparation driver. The order is fixed: an axisymmetric mesh is converted before the sizes
// are computed, and the reduction to the decomposition case comes after the set-up, so that the first
// case sizes its arrays on the complete mesh; the storage set-up works on the reduced sizes.
#include "solver/sequence/case_preparation.h"

#include "runtime/blocks.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "solver/assembly/symmetry_decomposition.h"
#include "solver/control/axisymmetric_preparation.h"
#include "solver/control/command_support.h"
#include "solver/kernels/thread_fit.h"
#include "solver/sequence/case_setup.h"
#include "solver/solution/solution.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"
#include "solver/stores/storage_setup.h"
#include "solver/stores/stores.h"

namespace zeb {

void precal() {
    trace_stage("precal");
    fit_threads();  // the large arrays are cleared by the threads
    timer.start = second();
    stage_banner("PRECAL");
    list_stage_threads();
    if (zebct3.geometry == kGeometryAxi || zebct3.geometry == kGeometryOblique) preaxi();
    prezeb();
    if (zebct3.formulation == kRigidBaffle) prebfd();
    if (sympb2.decomposed == 1) preelm(1);
    if (zebct3.storage == kSkyline) {
        prepca();
    } else if (zebct3.storage == kBlocks) {
        if (zebct3.priority == kSwapping)
            prepbl();
        else if (zebct3.priority == kDiskstor)
            prepbc();
    }
    timer.prep += second() - timer.start;
}

}  // namespace zeb
