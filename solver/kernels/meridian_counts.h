// Counts and flags that the generating-line drivers (eiwaxi, eiwntx) set per element and per collocation
// node: the ring-point count from the element's radius over the wavelength, the doubled line count at the
// element's own nodes, both bounded by 300 with a warning on the listing, and the in-plane flag of a flat
// element.
#pragma once

#include <cstdint>
#include <string_view>

namespace zeb {

// nint(VALUE) (half away from zero), at least 4; above 300: warning KEY 1 with the count and 300, and 300.
int32_t ring_count(double value, std::string_view key);

// The fewest ring points (Gauss-Legendre on the half turn) that harmonic M of an oblique wave needs for its
// factor cos(M phi) whatever the wave asks, 2 M + 6 up to 300: 0 for harmonic 0, which the wavelength alone
// sizes.
int32_t harmonic_ring_points(int32_t m);

// 2 NG1, or 300 with warning KEY 2 (the doubled count and 300) when it is larger.
int32_t doubled_count(int32_t ng1, std::string_view key);

// Flatness of the element of axial coordinates Z: 1 in the plane z = 0 (largest |Z| at most ZBOUND), 2 in a
// plane z = constant (both differences from Z(1) over the largest |Z| at most 1.0E-5), otherwise 0; ZMAX out.
int32_t flat_kind(const float* z, double zbound, double& zmax);

// 1 when the collocation point at ZP lies in the plane of a flat element of kind KIND (bound JBOUND on the
// distance, relative to ZMAX for kind 2), else 0.
int32_t in_plane_flag(int32_t kind, double zp, const float* z, double zmax, double jbound);

}  // namespace zeb
