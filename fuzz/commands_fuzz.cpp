// The solver's command file through the reading and checking sequence of a run: the command loop to
// its end word, the checks of the options, of the mesh and of the values, as zebsolve runs them before
// the case preparation. The input is the command file.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/harness.h"
#include "fuzz/solver_run.h"
#include "solver/control/command_loop.h"
#include "solver/control/mesh_check.h"
#include "solver/control/option_check.h"
#include "solver/control/value_checks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zebfuzz::start(21, 20000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zebfuzz::write_file("case.zeb", std::span(data, size));
    zebfuzz::run([] {
        zebfuzz::start_solver_run();
        zeb::leczeb();
        zeb::veroc();
        zeb::chkele();
        zeb::chkval();
    });
    zebfuzz::run(zebfuzz::release_solver_arrays);
    zebfuzz::finish_run();
    return 0;
}
