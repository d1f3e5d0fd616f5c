// End of run: release of the dynamic arrays, deletion of the scratch files, time summary.
#pragma once

namespace zeb {

void endzeb();

}  // namespace zeb
