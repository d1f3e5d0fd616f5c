// Check of the combinations of the options read: the formulation, the storage, the generation mode,
// the interpolation phase, the geometry, the null-field pressure, the symmetry planes and
// decomposition, the incident field of decomposed scattering cases and the Gauss counts in use.
#pragma once

#include <cstdint>

namespace zeb {

// Largest Gauss counts: the element grids of three-dimensional elements hold the rules of order 1 to
// 10; on a meridian the element's own nodes take 2 x NG1 points and the null-field terms NG3 points,
// in rule tables of order at most 300 (2 x kMaxMeridian).
constexpr int32_t kMaxGrid3D = 10;
constexpr int32_t kMaxMeridian = 150;

// Refuses the first combination that the later stages cannot run: its messages on the terminal and
// the listing, then exit code 3. An accepted set passes silently.
void veroc();

}  // namespace zeb
