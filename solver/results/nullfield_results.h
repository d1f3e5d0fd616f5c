// Surface results of the null-field formulation (edtcn and cnnodp, declared with the other result stages
// in results.h); the pressure of a Fourier representation at a point is in the kernels (math_functions.h).
#pragma once

#include "solver/kernels/math_functions.h"

namespace zeb {}  // namespace zeb
