// Storage of the blocks of the out-of-core stores, zero at load.
#include "solver/state/store_blocks.h"

namespace zeb {

Blcdi1 blcdi1;
Blcdi2 blcdi2;
Stokc1 stokc1;
Stokc7 stokc7;

}  // namespace zeb
