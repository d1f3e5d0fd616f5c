// Singular element integrals: the terms G, H and ALPHA of a 6-node triangle (i6n2d) or an 8-node
// quadrilateral (i8n2d) seen from its own local node K. The element is cut into triangles that share node K,
// and each is integrated on a square collapsed onto K, whose Jacobian cancels the 1/r singularity.
#pragma once

#include <cstdint>

#include "solver/kernels/element_data.h"
#include "solver/kernels/regular_integrals.h"
#include "solver/kernels/vec3.h"

namespace zeb {

// Member K of the family with the other arguments; K outside 1 to 6 (1 to 8) does nothing. CHOICE, the
// run's terms, is read from the run-control blocks when not given.
void i6n2d(int32_t k, const TermChoice& choice, const Vec3& p, const float* x, const float* y, const float* z,
           dcomplex* g, dcomplex* h, double& alpha, const double* dist);
void i8n2d(int32_t k, const TermChoice& choice, const Vec3& p, const float* x, const float* y, const float* z,
           dcomplex* g, dcomplex* h, double& alpha, const double* dist);
void i6n2d(int32_t k, const Vec3& p, const float* x, const float* y, const float* z, dcomplex* g, dcomplex* h,
           double& alpha, const double* dist);
void i8n2d(int32_t k, const Vec3& p, const float* x, const float* y, const float* z, dcomplex* g, dcomplex* h,
           double& alpha, const double* dist);

// The members, one per local node: P is that node; X, Y, Z the element's nodes.
using SingularMember = void(const Vec3& p, const float* x, const float* y, const float* z, dcomplex* g, dcomplex* h,
                            double& alpha, const double* dist);
extern SingularMember &i6n2d1, &i6n2d2, &i6n2d3, &i6n2d4, &i6n2d5, &i6n2d6;
extern SingularMember &i8n2d1, &i8n2d2, &i8n2d3, &i8n2d4, &i8n2d5, &i8n2d6, &i8n2d7, &i8n2d8;

}  // namespace zeb
