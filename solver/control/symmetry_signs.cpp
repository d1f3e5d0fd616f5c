// The sign tables of the symmetry images of one, two or three coordinate planes.
#include "solver/control/symmetry_signs.h"

#include <algorithm>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "solver/control/command_support.h"

namespace zeb {

namespace {

// The planes each image mirrors, as bits of the plane's place in the list (1 P1, 2 P2, 4 P3), by the
// number of planes.
constexpr int32_t kImagePlanes[kMaxPlanes][kMaxImages] = {
    {1},
    {1, 2, 3},
    {1, 2, 4, 3, 5, 6, 7},
};

bool distinct_codes(int32_t npl, std::span<const int32_t, kMaxPlanes> icode) {
    for (int32_t p = 0; p < npl; ++p) {
        if (icode[p] < kPlaneXOY || icode[p] > kPlaneYOZ) return false;
        for (int32_t q = 0; q < p; ++q)
            if (icode[q] == icode[p]) return false;
    }
    return true;
}

}  // namespace

void valsym(int32_t npl, std::span<const int32_t, kMaxPlanes> icode, std::span<float, kMaxImages> sx,
            std::span<float, kMaxImages> sy, std::span<float, kMaxImages> sz, int32_t& nop) {
    for (int32_t k = 0; k < kMaxImages; ++k) sx[k] = sy[k] = sz[k] = 1.0f;
    nop = npl > 0 ? (1 << std::min(npl, 30)) - 1 : 0;
    if (npl < 1 || npl > kMaxPlanes) return;
    if (!distinct_codes(npl, icode)) {
        lvlctr.set_int(4, npl);
        for (int32_t p = 0; p < kMaxPlanes; ++p) lvlctr.set_int(5 + p, p < npl ? icode[p] : 0);
        fatal_message("VALSYM", 1, kRefusedExit, FatalUnits::listing_terminal, 1);
    }
    for (int32_t k = 0; k < nop; ++k) {
        for (int32_t p = 0; p < npl; ++p) {
            if ((kImagePlanes[npl - 1][k] & (1 << p)) == 0) continue;
            switch (icode[p]) {
                case kPlaneXOY:
                    sz[k] = -1.0f;
                    break;
                case kPlaneXOZ:
                    sy[k] = -1.0f;
                    break;
                default:
                    sx[k] = -1.0f;
                    break;
            }
        }
    }
}

}  // namespace zeb
