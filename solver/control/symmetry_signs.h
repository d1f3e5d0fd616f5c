// The sign tables of the symmetry images: for a list of one to three coordinate planes, the factor
// (+1.0 or -1.0) that each image gives to x, y and z. The SYMMETRY reader builds the free-plane and
// load-plane tables with it, and the preparation of a decomposition case rebuilds the load-plane one.
#pragma once

#include <cstdint>
#include <span>

#include "solver/state/run_blocks.h"

namespace zeb {

// Plane codes: the mirror in XOY negates z, in XOZ y, in YOZ x.
constexpr int32_t kPlaneXOY = 1, kPlaneXOZ = 2, kPlaneYOZ = 3;

// SX, SY, SZ (the x, y, z columns of a 7-row sign table) for the NPL planes of ICODE, and NOP =
// 2^NPL - 1 images. Image k mirrors, for one plane: 1 P1; two planes: 1 P1, 2 P2, 3 both; three
// planes: 1 P1, 2 P2, 3 P3, 4 P1 P2, 5 P1 P3, 6 P2 P3, 7 all three. Rows past NOP hold 1.0. Codes that
// are not distinct values 1 to 3 stop the run (message VALSYM 1, exit code 3).
void valsym(int32_t npl, std::span<const int32_t, kMaxPlanes> icode, std::span<float, kMaxImages> sx,
            std::span<float, kMaxImages> sy, std::span<float, kMaxImages> sz, int32_t& nop);

}  // namespace zeb
