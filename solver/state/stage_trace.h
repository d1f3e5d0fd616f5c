// Stage trace: every stage of the solver's run reports its entry here, so that a test can watch the
// order in which the drivers call the stages. A normal run sets no observer and the report costs one
// test of a null pointer.
#pragma once

#include <cstdint>
#include <string_view>

namespace zeb {

// Receives the name of the stage entered and its argument (0 for a stage without one).
using StageObserver = void (*)(std::string_view stage, int32_t arg);
extern StageObserver stage_observer;

inline void trace_stage(std::string_view stage, int32_t arg = 0) {
    if (stage_observer) stage_observer(stage, arg);
}

}  // namespace zeb
