// Per-case set-up: the checks of the requested results against the loads, then the sizes and arrays
// of the case and the files of the solution step, of the coupling with the finite-element package and
// of the frequency interpolation.
#pragma once

namespace zeb {

void prezeb();

}  // namespace zeb
