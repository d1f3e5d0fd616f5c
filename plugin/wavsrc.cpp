// The incident-pressure plug-in: a shared library whose one export, wavsrc_, the solver calls for
// every node of a user-defined load case. This default is a plane wave travelling along -x; a user
// replaces it by a library of the same name and export placed first on the library search path.
#include "plugin/wavsrc.h"

#include <cmath>
#include <cstdio>

namespace {
bool first_call = true;  // the notice is written on the first call of the process only
}

extern "C" __attribute__((visibility("default"))) void wavsrc_(double* p, const double* x, const double*, const double*,
                                                               const double* ak, const int32_t*, const int32_t*) {
    if (first_call) {
        first_call = false;
        std::fputs("\nDefault WAVSRC subroutine called :\nPlane wave going along negative Ox direction.\n", stdout);
        std::fflush(stdout);
    }
    const double phase = -*ak * *x;
    p[0] = std::cos(phase);
    p[1] = std::sin(phase);
}
