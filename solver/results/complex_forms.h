// The forms in which the result tables print a complex value: its modulus, and its phase as atan2 of the
// imaginary and real parts (0 for a value of exactly 0), in degrees with the run's pi.
#pragma once

#include <cmath>

#include "solver/state/run_blocks.h"

namespace zeb {

inline double modulus(dcomplex z) { return std::sqrt(z.real() * z.real() + z.imag() * z.imag()); }
inline double phase(dcomplex z) { return z.real() == 0.0 && z.imag() == 0.0 ? 0.0 : std::atan2(z.imag(), z.real()); }
inline double degrees(double radians) { return radians * 180.0 / zebct1.pi; }

}  // namespace zeb
