// The stores' entries that are not built yet.
#include "solver/stores/stores.h"

#include "solver/state/stage_trace.h"

namespace zeb {

void prepbl() { trace_stage("prepbl"); }
void clsmt(int32_t) {}
void colblc() {}
void angbc1() {}
void angbc2() {}
void angca() {}
void cldsk1(int32_t, std::span<const int32_t>) {}
void cldsk2(int32_t, std::span<const int32_t>) {}

}  // namespace zeb
