// The field of a body with load-symmetry planes: the element loop integrates the generating elements at
// the field point (or direction) and at its mirror images, each image counted with the parity of the
// load in the planes that make it. The position test says on which load planes the point lies; the image
// sum of the load planes then adds the images' terms, or zeroes or scales the direct term for a point on
// the planes.
#pragma once

#include <cstdint>

#include "solver/state/run_blocks.h"

namespace zeb {

// Position code of the zero vector (the origin) against three load planes: on all three.
constexpr int32_t kOnAllLoadPlanes = 8;

// Position code ICAS of a field point or direction against one, two or three load planes (sympb2 words
// 30-32, sign table SGNB of sympb1): one plane 1 on it, 2 off it; two planes 1 on both, 2 on P1 only, 3 on
// P2 only, 4 on neither; three planes 1 to 3 on P1-P2, P1-P3, P2-P3 only, 4 to 6 on P1, P2, P3 only, 7 on
// none, kOnAllLoadPlanes on all three. First every component whose ratio to the vector's length is at most
// 1.0E-5 is set to exactly zero in place; a point then lies on a plane when its coordinate normal to the
// plane is zero.
void bnsas1(double& x, double& y, double& z, int32_t& icas);
void bnsas2(double& x, double& y, double& z, int32_t& icas);
void bnsas3(double& x, double& y, double& z, int32_t& icas);

// The current element evaluated at one image point or direction (D1, D2, D3), RP passed on as the image
// sum has it: H(1..NNOD) the normal-derivative terms, G(1..NNOD) the kernel terms, each filled under the
// switch that enables FH or FG. A non-owning reference to any callable of that form: building one
// allocates nothing, and the callable must outlive the call that uses it.
class ImageKernel {
public:
    template <class F>
    ImageKernel(const F& f)  // NOLINT(google-explicit-constructor): callers pass a lambda as it is
        : callable_(&f),
          call_([](const void* c, int32_t nnod, double d1, double d2, double d3, double rp, dcomplex* h, dcomplex* g) {
              (*static_cast<const F*>(c))(nnod, d1, d2, d3, rp, h, g);
          }) {}
    void operator()(int32_t nnod, double d1, double d2, double d3, double rp, dcomplex* h, dcomplex* g) const {
        call_(callable_, nnod, d1, d2, d3, rp, h, g);
    }

private:
    const void* callable_;
    void (*call_)(const void*, int32_t, double, double, double, double, dcomplex*, dcomplex*);
};

// The image sum for S symmetric-load planes followed by A antisymmetric ones (1 <= S + A <= 3, the sign
// table SGNB in sympb1) of an element of NNOD nodes at the point or direction (D1, D2, D3) of position code
// ICAS. FH and FG hold the direct term on entry. Off every plane, each image row is evaluated by KERNEL in
// ascending order and added with its parity (subtracted when it mirrors an odd number of antisymmetric
// planes), FG before FH. On a plane with an antisymmetric load both arrays become zero. On symmetric planes
// Q only, the rows that mirror no plane of Q are added and the sum is multiplied by 2^|Q|. FG is touched
// only when the field forms its velocity term (field_velocity_term), FH only outside the rigid baffle, and
// only entries 1 to NNOD. A code or a plane count out of range changes nothing.
void image_sum(int32_t s, int32_t a, int32_t icas, int32_t nnod, double d1, double d2, double d3, double rp,
               dcomplex* fh, dcomplex* fg, const ImageKernel& kernel);

// The image sums of an element at one field point or direction, for s symmetric and a antisymmetric
// load planes ("qcs" s "a" a), with the kernel of the current field kind (dirc7 word 7): intdir in the far
// field, intfld in the near field, on the element whose Gauss grid was last set up.
using FieldImageSum = void(int32_t icas, int32_t nnod, double d1, double d2, double d3, double rp, dcomplex* fh,
                           dcomplex* fg);
FieldImageSum qcs1a0, qcs0a1, qcs2a0, qcs1a1, qcs0a2, qcs3a0, qcs2a1, qcs1a2, qcs0a3;

}  // namespace zeb
