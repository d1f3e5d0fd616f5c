// End of run: release of the dynamic arrays, deletion of the scratch files, time summary. Not built yet: does nothing.
#include "solver/control/end_of_run.h"

namespace zeb {

void endzeb() {}

}  // namespace zeb
