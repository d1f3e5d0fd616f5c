// A user's plug-in that crashes: a fault in the user's own code (here an explicit segmentation fault) kills
// the solver in the middle of its incident-field step.
#include <csignal>
#include <cstdint>

extern "C" __attribute__((visibility("default"))) void wavsrc_(double* p, const double*, const double*, const double*,
                                                               const double*, const int32_t*, const int32_t*) {
    p[0] = p[1] = 0.0;
    std::raise(SIGSEGV);
}
