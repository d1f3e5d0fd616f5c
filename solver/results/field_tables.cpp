// Field tables and pattern files of the far and near field.
#include "solver/results/field_output.h"

namespace zeb {

void edtdir() {}

}  // namespace zeb
