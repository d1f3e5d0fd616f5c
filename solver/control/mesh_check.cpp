// Mesh check: node numbers, element orientation and free edges. Not built yet: does nothing.
#include "solver/control/mesh_check.h"

namespace zeb {

void chkele() {}

}  // namespace zeb
