// Element integrals outside the assembly: the mass matrices int N_k N_l dS of the 6- and 8-node elements
// (radiation impedance), and the static integrals of a generating-line element seen from a field point
// off the surface (time-domain near field). Plain product Gauss-Legendre rules, no singular treatment.
#pragma once

#include "solver/kernels/axisymmetric_tables.h"

namespace zeb {

// M(k, l) = int N_k N_l dS at m[(l-1)*8 + k-1] (leading dimension 8) for the triangle of node coordinates
// X, Y, Z (6 columns cleared and filled) and the quadrilateral (8 columns), on the rules of orders
// gauss1 words 1 and 2 of gauss2.
void in6xn2(const float* x, const float* y, const float* z, double* m);
void in8xn2(const float* x, const float* y, const float* z, double* m);

// For the field point (XP, 0, ZP) and the element of WORK and the ring tables (p3n2d on the counts of
// gauss1 words 1 and 2): A(k) = int N_k dS/(4 pi), B(k) = int N_k/(4 pi R) dS and
// C(k) = int N_k dn_y[1/(4 pi R)] dS, k = 1 to 3. The point must lie off the element's surface.
void cidtr(double xp, double zp, const MeridianWork& work, double* a, double* b, double* c);

}  // namespace zeb
