// Field stages not built yet: the tables of post-generation runs. The option check refuses every path that
// reaches them; an entry reached all the same ends the run (NOTAVL 3, exit 3) rather than leave its
// terms out of the field.
#include "solver/results/field_pending.h"

#include "runtime/fatal.h"

namespace zeb {

void edtdr() { unavailable_stage("edtdr"); }

}  // namespace zeb
