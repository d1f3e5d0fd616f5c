// Results stages not built yet: the null-field node
// tables. The option check refuses their paths; an entry
// reached all the same ends the run (NOTAVL 3, exit 3) rather than print nothing as the result. The
// impedance stage lives in impedance.cpp, the field driver dirprs in field_driver.cpp, the surface
// results in surface_results.cpp, the result files of the oblique harmonics in harmonic_files.cpp.
#include "solver/results/results.h"

#include "runtime/fatal.h"

namespace zeb {

void edtcn() { unavailable_stage("edtcn"); }

}  // namespace zeb
