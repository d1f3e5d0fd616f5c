// The incident pressure that the plug-in gives at one node, as the solver takes it: the routine is a
// user's, so its value is checked before it enters a right-hand side. A value that is not a finite
// number (NaN or infinity) would only come out later as tables of NaN; the run stops at once instead,
// naming the user wave, the node and the load case. What the routine may have done to the process is
// checked too: a signal it raised ends the run as one from outside would, and a standard output or error
// stream it closed ends the run with a message naming that cause (the next line on the terminal would
// fail, and a file opened next would take the stream's place).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdint>

#include "plugin/wavsrc.h"
#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/platform/interrupts.h"

namespace zeb {

// The plug-in's routine, as wavsrc_ is declared.
using WavsrcRoutine = void (*)(double* p, const double* x, const double* y, const double* z, const double* ak,
                               const int32_t* icas, const int32_t* iuser);

// PIBST1: the plug-in gave a value that is not finite (load case, user wave and node as its values);
// it closed the standard output or error stream.
constexpr int32_t kPluginValueNotFinite = 1;
constexpr int32_t kPluginClosedStream = 3;

// Ends the run with PIBST1 message 3 (on the listing alone when the standard output is gone), exit
// code 3, when the plug-in's routine closed the standard output or the standard error stream.
inline void check_standard_streams(int32_t l, int32_t iuser) {
    const bool output = ::fcntl(STDOUT_FILENO, F_GETFD) != -1, error = ::fcntl(STDERR_FILENO, F_GETFD) != -1;
    if (output && error) return;
    lvlctr.set_int(4, l);
    lvlctr.set_int(5, iuser);
    fatal_message("PIBST1", kPluginClosedStream, kRefusedExit,
                  output ? FatalUnits::terminal_listing : FatalUnits::listing, 3);
}

// The incident pressure of ROUTINE for load case L and user wave IUSER at NODE, the point (X, Y, Z),
// for the wave number AK (the time factor exp(-i w t)). Ends the run with PIBST1 message 1, exit code 3,
// when either part is not finite.
inline std::complex<double> plugin_pressure(int32_t l, int32_t iuser, int32_t node, double x, double y, double z,
                                            double ak, WavsrcRoutine routine = wavsrc_) {
    double v[2] = {0.0, 0.0};
    routine(v, &x, &y, &z, &ak, &l, &iuser);
    interrupts::pass_on_pending();
    check_standard_streams(l, iuser);
    if (!std::isfinite(v[0]) || !std::isfinite(v[1])) {
        lvlctr.set_int(4, l);
        lvlctr.set_int(5, iuser);
        lvlctr.set_int(6, node);
        fatal_message("PIBST1", kPluginValueNotFinite, kRefusedExit, FatalUnits::terminal_listing, 3);
    }
    return {v[0], v[1]};
}

}  // namespace zeb
