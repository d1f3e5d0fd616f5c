// The solver's command file through the set-up of an axisymmetric or time-domain run: the reading and
// the checks as zebsolve runs them, then the case preparation (the meridian turned to the axis, the
// case sizes and arrays, the time-domain restrictions) and the ring tables of the equations. A small
// case goes on through its assembly, and a small time-domain case through its whole marching and the
// printing of its histories. The input is the command file.
#include <cstdint>
#include <string>

#include "fuzz/harness.h"
#include "fuzz/solver_run.h"
#include "solver/assembly/assembly.h"
#include "solver/control/command_loop.h"
#include "solver/control/mesh_check.h"
#include "solver/control/option_check.h"
#include "solver/control/value_checks.h"
#include "solver/kernels/axisymmetric_tables.h"
#include "solver/sequence/case_preparation.h"
#include "solver/sequence/time_domain_driver.h"
#include "solver/state/run_blocks.h"

namespace {

using namespace zeb;

// Sizes up to which the assembly and the marching stay within the fuzzer's time per input.
constexpr int32_t kSmallNodes = 16, kSmallElements = 8, kSmallGauss = 16, kSmallSteps = 64;

bool small_case() {
    return zebct3.n <= kSmallNodes && zebct3.ne <= kSmallElements && gauss1.ng1 <= kSmallGauss &&
           gauss1.ng2 <= kSmallGauss && gauss1.ng3 <= kSmallGauss && zebtrn1.steps <= kSmallSteps;
}

// The paths this target drives: a meridian solved in memory without exchange files, or a time-domain
// run; the other paths belong to the commands target (their checks) and to the exchange targets.
bool in_scope() {
    const Zebct3& c = zebct3;
    if (c.storage != kMemory || c.generation != 0 || c.interpolation != 0) return false;
    if (zebtrn1.analysis == 2) return true;
    return (c.geometry == kGeometryAxi || c.geometry == kGeometryOblique) && dirc7.nfar == 0 && dirc7.nnear == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zebfuzz::start(21, 20000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zebfuzz::write_file("case.zeb", std::span(data, size));
    zebfuzz::run([] {
        zebfuzz::start_solver_run();
        leczeb();
        veroc();
        chkele();
        chkval();
        if (!in_scope()) return;
        const bool small = small_case();
        if (zebtrn1.analysis == 2 && small) {
            zebtr();
            return;
        }
        precal();
        if (small) {
            asszeb();
        } else if (zebtrn1.analysis != 2) {
            cgauss(1);
            libaxi();
        }
    });
    zebfuzz::run(zebfuzz::release_solver_arrays);
    zebfuzz::finish_run();
    return 0;
}
