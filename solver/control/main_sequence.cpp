// The solver's main sequence: start-up, then the stages in order, then the exit routine.
#include "solver/control/main_sequence.h"

#include "runtime/startup.h"

namespace zeb {

void MAIN__() {
    iniuse();
    G77_exit_0(0);
}

}  // namespace zeb
