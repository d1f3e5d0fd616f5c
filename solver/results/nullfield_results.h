// Surface results of the null-field formulation (edtcn and cnnodp, declared with the other result stages
// in results.h) and the pressure of a Fourier representation at a point.
#pragma once

#include <complex>
#include <cstdint>

namespace zeb {

// The pressure at (X, Y, Z) of the coefficients A(1 .. (PMAX+1)(2 QMAX+1)): the sum of a(p, q) cos(p theta)
// exp(-i q phi), a(p, q) at (2 QMAX + 1) p + q + QMAX + 1, with theta the polar angle from +z and phi in
// [0, 2 pi), 0 on the z axis.
std::complex<double> fourier_pressure(const std::complex<double>* a, int32_t pmax, int32_t qmax, double x, double y,
                                      double z);

}  // namespace zeb
