// Load-symmetry planes in the element integration. With one to three coordinate planes across which the
// body and its load are symmetric or antisymmetric, only part of the surface is meshed and every element
// stands also for its mirror images. ansas* classify a collocation point by the planes that hold it; the
// pcs* family adds the images' contributions to the element's terms G, H and ALPHA, integrating the element
// itself from the mirrored points (a reflection keeps distances and carries the normal with it).
#pragma once

#include <cstdint>

#include "solver/kernels/element_data.h"
#include "solver/kernels/regular_integrals.h"
#include "solver/kernels/vec3.h"

namespace zeb {

// Case number of a point on all three load planes (the origin): no image is integrated, the element's own
// terms stand for all eight copies.
constexpr int32_t kIcaseAllPlanes = 8;

// The case number ICASE of the point P against one, two or three load-symmetry planes (sign table
// SGNB of sympb1, images 1 to sympb2 word 7), from the point on the most planes to the point on none:
// one plane 1 (on it), 2; two planes 1 (both), 2 (plane 1), 3 (plane 2), 4; three planes 1 to 3 (planes
// 1-2, 1-3, 2-3), 4 to 6 (plane 1, 2, 3), 7 (none), kIcaseAllPlanes (all three). A point lies on a plane
// when its coordinate normal to it is within the in-plane distance of plane_tolerance.h.
void ansas1(const Vec3& p, int32_t& icase);
void ansas2(const Vec3& p, int32_t& icase);
void ansas3(const Vec3& p, int32_t& icase);

// The case number of P against PLANES (1 to 3) load planes when a coordinate at most DISTANCE from a plane
// lies in it (0 with two planes when the sign table holds no such image). The field points, whose
// components have been cleaned against their own length, are classified with DISTANCE 0.
int32_t load_plane_case(int32_t planes, const Vec3& p, double distance);

// The members "pcs" s "a" a, for s symmetric planes followed by a antisymmetric ones (1 <= s + a <= 3).
// On entry G(1..NNE), H(1..NNE) and ALPHA hold the element's own terms from the point; the member adds the
// images that do not coincide with the point (integrated from the image points, column k of DIST for
// image k) and replaces those that do by a factor. DIST(j, k) at dist[k][j-1], k = 0 to 7.
using ImageMember = void(int32_t icase, int32_t nne, const Vec3& p, dcomplex* g, dcomplex* h, double& alpha,
                         const double (*dist)[8]);
extern ImageMember &pcs1a0, &pcs0a1, &pcs2a0, &pcs1a1, &pcs0a2, &pcs3a0, &pcs2a1, &pcs1a2, &pcs0a3;

// The planes of the member for P load planes of which S are symmetric (sympb2 words 5 and 2): S symmetric
// planes and P - S antisymmetric ones; {0, 0}, no member, when P is 0 or S does not fit. One plane: S = 1
// symmetric, any other S antisymmetric.
struct ImagePlanes {
    int32_t s, a;
};
ImagePlanes image_planes(int32_t p, int32_t s);

// What the member of PLANES does, on the element of GRID with the run's terms CHOICE given: the members
// read both from the blocks (the element last evaluated by p6n2d or p8n2d) at each call. Nothing for
// {0, 0}.
void add_images(ImagePlanes planes, int32_t icase, const ElementGrid& grid, const TermChoice& choice, const Vec3& p,
                dcomplex* g, dcomplex* h, double& alpha, const double (*dist)[8]);

}  // namespace zeb
