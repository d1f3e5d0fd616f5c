// Harmonic driver: one pass per symmetry-decomposition case.
#pragma once

namespace zeb {

void zebhr();

}  // namespace zeb
