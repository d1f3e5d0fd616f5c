// The interpolation blocks, zero until the case's interpolation files are opened.
#include "solver/state/interpolation_blocks.h"

namespace zeb {

Luif luif;
Luiff luiff;

}  // namespace zeb
