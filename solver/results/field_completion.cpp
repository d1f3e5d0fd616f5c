// Completion of the field's node coefficients over the geometry-only symmetry planes (not built yet).
#include "solver/results/field_completion.h"

#include "runtime/fatal.h"

namespace zeb {

void symdir() { unavailable_stage("symdir"); }

}  // namespace zeb
