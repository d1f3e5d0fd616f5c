// A user's plug-in whose wave is symmetric about the axis z, as a meridian (PROBLEM AXI) can take it: the
// plane wave exp(i k z) travelling along +z, built as a user would build one (libwavsrc.so exporting wavsrc_).
#include <cmath>
#include <cstdint>

extern "C" __attribute__((visibility("default"))) void wavsrc_(double* p, const double*, const double*, const double* z,
                                                               const double* ak, const int32_t*, const int32_t*) {
    p[0] = std::cos(*ak * *z);
    p[1] = std::sin(*ak * *z);
}
