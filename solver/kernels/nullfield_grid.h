// The integration grid of the null-field rows of a three-dimensional element about the current origin.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/kernels/element_geometry.h"

namespace zeb {

// One part of the element's parameter square and the Gauss orders laid on it (NG3 along b, the first rule
// of the grid, NG4 along a).
struct NullFieldPart {
    GridPart part;
    int32_t ng3 = 0, ng4 = 0;
};

// The parts and orders that integrate the null-field rows of an element of NNE (6 or 8) nodes X, Y, Z,
// given relative to the origin, for degrees up to NMAX, at orders NG3 and NG4 at least (the INTEGRAT
// counts): the whole square at those orders when the origin is far from the element, more points and then
// smaller parts as it comes nearer.
std::vector<NullFieldPart> null_field_parts(int32_t nne, const float* x, const float* y, const float* z, int32_t nmax,
                                            int32_t ng3, int32_t ng4);

// The distance from the coordinate origin to the nearest point of an element of NNE (6 or 8) nodes X, Y, Z
// (a search over its parameter square from the nearest of a 9 x 9 sampling), and the largest distance
// between two of its nodes.
double element_distance(int32_t nne, const float* x, const float* y, const float* z);
double element_span(int32_t nne, const float* x, const float* y, const float* z);

}  // namespace zeb
