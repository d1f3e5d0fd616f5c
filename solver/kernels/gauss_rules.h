// Gauss-Legendre rules on [-1, 1], computed rather than tabulated: for every order, Newton's method on the
// Legendre polynomial from an asymptotic start value. The points of a rule come middle first, then the pairs
// outwards, positive before negative; every reader sums over all points of a rule.
#pragma once

#include <cstdint>

namespace zeb {

// Builds the rules for the geometry (zebct3 word 42): for 1 (three-dimensional) the orders 1 to 10 into
// gauss2; for 2 and 3 (axisymmetric) the orders 1 to nmax (gauss1 word 5) into the tables of the named arrays
// "XGAXI " and "PGAXI ", whose leading dimension is nmax: point i of rule n at element (n - 1) nmax + i.
// The axisymmetric tables are allocated by the caller; they are not read for geometry 1.
void ingaus(int32_t geometry, int32_t nmax, double* xgaxi, double* pgaxi);

}  // namespace zeb
