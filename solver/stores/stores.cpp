// The stores' entries that are not built yet: the tiles of BLOCKS storage with priority SWAPPING, the
// element columns of the BLOCKS and SKYLINE stores and the free terms on their diagonals. The option
// check refuses those storages; an entry reached all the same ends the run (NOTAVL 3, exit 3) rather
// than leave the matrix unfilled.
#include "solver/stores/stores.h"

#include "runtime/fatal.h"
#include "solver/state/stage_trace.h"

namespace zeb {

void prepbl() {
    trace_stage("prepbl");
    unavailable_stage("prepbl");
}
void clsmt(int32_t) { unavailable_stage("clsmt"); }
void colblc() { unavailable_stage("colblc"); }
void angbc1() { unavailable_stage("angbc1"); }
void angbc2() { unavailable_stage("angbc2"); }
void angca() { unavailable_stage("angca"); }
void cldsk1(int32_t, std::span<const int32_t>) { unavailable_stage("cldsk1"); }
void cldsk2(int32_t, std::span<const int32_t>) { unavailable_stage("cldsk2"); }

}  // namespace zeb
