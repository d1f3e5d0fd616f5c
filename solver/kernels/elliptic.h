// Complete elliptic integrals of the first and second kinds, K and E, as functions of the complementary
// parameter M1 = 1 - m, by polynomial-logarithmic approximations of degree 10. The axisymmetric ring
// kernels integrate the static Helmholtz kernels around a ring in closed form with them.
#pragma once

namespace zeb {

double dvalk(double m1);  // K(m), m = 1 - M1; M1 in (0, 1]
double dvale(double m1);  // E(m), m = 1 - M1; M1 in (0, 1]

}  // namespace zeb
