// Results stages not built yet: the result files of the oblique harmonics. The option check refuses their paths; an
// entry reached all the same ends the run (NOTAVL 3, exit 3) rather than print nothing as the result. The impedance
// stage lives in impedance.cpp, the field driver dirprs in field_driver.cpp, the surface results in surface_results.cpp
// and nullfield_results.cpp.
#include "solver/results/results.h"

#include "runtime/fatal.h"

namespace zeb {

void stodsk() { unavailable_stage("stodsk"); }
void stoc1() { unavailable_stage("stoc1"); }

}  // namespace zeb
