// Field summation of one field computation and the end of the field step.
#include "solver/results/field_output.h"

namespace zeb {

void dirsom() {}
void dirend() {}

}  // namespace zeb
