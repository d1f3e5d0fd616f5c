// Definitions of the coupling blocks, zero-filled at start like every block.
#include "exchange/blocks.h"

namespace zeb {

Luunit luunit;
Luea1 luea1;
Luea2 luea2;
Luea3 luea3;
Lumade lumade;

}  // namespace zeb
