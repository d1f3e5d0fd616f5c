// Definitions of the element kernels' global blocks, zero-filled at start like every block.
#include "solver/state/gauss_blocks.h"

namespace zeb {

Gauss2 gauss2;
Gauss3 gauss3;
Gauss4 gauss4;
Gauss5 gauss5;

}  // namespace zeb
