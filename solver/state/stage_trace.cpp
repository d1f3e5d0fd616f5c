// The observer of the stage trace: none in a normal run.
#include "solver/state/stage_trace.h"

namespace zeb {

StageObserver stage_observer = nullptr;

}  // namespace zeb
