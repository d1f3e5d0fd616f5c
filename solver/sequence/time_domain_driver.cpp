// The time-domain analysis from the prepared case to the printed histories. The assembly writes the
// history coefficients to MATG and the terms of the current step into H; the free terms go on its
// diagonal, it is factorised once, and the steps march on those factors.
#include "solver/sequence/time_domain_driver.h"

#include "runtime/blocks.h"
#include "runtime/listing.h"
#include "solver/assembly/assembly.h"
#include "solver/sequence/case_preparation.h"
#include "solver/solution/solution_check.h"
#include "solver/solution/time_domain.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"

namespace zeb {

void zebtr() {
    trace_stage("zebtr");
    precal();
    asszeb();
    angmem();
    timer.assembly += second() - timer.start;
    timer.start = second();
    facth();
    const bool field_points = dirc7.nnear != 0;
    if (field_points) mdcptr();
    for (int32_t m = 1; m <= zebtrn1.steps; ++m) {
        zebtrn1.step = m;
        m2tr1();
        solmtr();
        if (field_points) pcptr1();
    }
    chksol("ZEBTR");
    edttrr();
    timer.solution += second() - timer.start;
}

}  // namespace zeb
