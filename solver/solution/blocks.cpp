// Storage of the blocks of the out-of-core stores, zero at load.
#include "solver/solution/blocks.h"

namespace zeb {

Blcdi1 blcdi1;
Blcdi2 blcdi2;

}  // namespace zeb
