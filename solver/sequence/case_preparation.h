// Per-case preparation driver: the conversion of an axisymmetric problem, the set-up of the case
// (sizes, arrays, files), the rigid-baffle checks, the reduction to the decomposition case and the
// out-of-core storage, with the stage banner and the preparation time.
#pragma once

namespace zeb {

void precal();

}  // namespace zeb
