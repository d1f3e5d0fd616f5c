// A user's plug-in with a fault: it gives a finite pressure everywhere but at the node (0.25, 1, 2), where
// the real part is NaN (a division by zero in a user's formula).
#include <cmath>
#include <cstdint>
#include <limits>

extern "C" __attribute__((visibility("default"))) void wavsrc_(double* p, const double* x, const double* y,
                                                               const double* z, const double* ak, const int32_t*,
                                                               const int32_t*) {
    p[0] = *y == 1.0 ? std::numeric_limits<double>::quiet_NaN() : *x + *z;
    p[1] = *ak;
}
