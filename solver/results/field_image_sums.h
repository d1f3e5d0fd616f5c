// The field of a body with load-symmetry planes: the element loop integrates the generating elements at
// the field point (or direction) and at its mirror images, each image counted with the parity of the
// load in the planes that make it. The position test says on which load planes the point lies; the image
// sum of the load planes then adds the images' terms, or zeroes or scales the direct term for a point on
// the planes.
#pragma once

#include <cstdint>

#include "solver/state/run_blocks.h"

namespace zeb {

// Position code ICAS of a field point or direction against one, two or three load planes; negligible
// components are set to zero in place.
void bnsas1(double& x, double& y, double& z, int32_t& icas);
void bnsas2(double& x, double& y, double& z, int32_t& icas);
void bnsas3(double& x, double& y, double& z, int32_t& icas);

// The image sums of an element at one field point or direction, for s symmetric and a antisymmetric
// load planes ("qcs" s "a" a): the images' terms added into FH and FG, or the terms zeroed or scaled
// for a point on the planes.
using FieldImageSum = void(int32_t icas, int32_t nnod, double d1, double d2, double d3, double rp, dcomplex* fh,
                           dcomplex* fg);
FieldImageSum qcs1a0, qcs0a1, qcs2a0, qcs1a1, qcs0a2, qcs3a0, qcs2a1, qcs1a2, qcs0a3;

}  // namespace zeb
