// Mesh check: node numbers, element orientation and free edges.
#pragma once

namespace zeb {

void chkele();

}  // namespace zeb
