// Complete elliptic integrals of the first and second kinds, K and E, as functions of the complementary
// parameter M1 = 1 - m, by polynomial-logarithmic approximations of degree 10. The axisymmetric ring
// kernels integrate the static Helmholtz kernels around a ring in closed form with them.
#pragma once

namespace zeb {

double dvalk(double m1);  // K(m), m = 1 - M1; M1 in (0, 1]
double dvale(double m1);  // E(m), m = 1 - M1; M1 in (0, 1]

// The two parts of dvalk: K = regular - log_factor ln(M1), with regular = ln 4 + sum a_i M1^i and
// log_factor = 1/2 + sum b_i M1^i, both smooth in M1; for integrals that treat the logarithm apart.
struct KParts {
    double regular, log_factor;
};
KParts dvalk_parts(double m1);

}  // namespace zeb
