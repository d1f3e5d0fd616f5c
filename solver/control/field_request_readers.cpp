// Field-request readers (FARFIELD, NEARFIEL). Not built yet: read nothing.
#include "solver/control/command_readers.h"

namespace zeb {

void zebl7() {}
void zebl21() {}

}  // namespace zeb
