// Definitions of the coupling blocks, zero-filled at start like every block.
#include "solver/coupling/blocks.h"

namespace zeb {

Luunit luunit;
Luea1 luea1;

}  // namespace zeb
