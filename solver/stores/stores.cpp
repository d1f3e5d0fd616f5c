// The stores' entries that are not built yet: the element columns of the SKYLINE store and the free
// terms on its diagonal. The option check refuses that storage; an entry reached all the same ends the
// run (NOTAVL 3, exit 3) rather than leave the matrix unfilled.
#include "solver/stores/stores.h"

#include "runtime/fatal.h"

namespace zeb {

void angca() { unavailable_stage("angca"); }
void cldsk2(int32_t, std::span<const int32_t>) { unavailable_stage("cldsk2"); }

}  // namespace zeb
