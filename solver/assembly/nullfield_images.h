// The null-field terms of the mirror images of a three-dimensional element about the declared symmetry
// planes (pressure as nodal values): for one grid point and one term, the outgoing wave function and its
// normal derivative at every image of the point, with the mirrored normal, each added to the element's
// own node columns (images through load-symmetry planes, with the load sign) or to those of the image
// element (images through planes without load symmetry).
#pragma once

#include <cstdint>

#include "solver/kernels/element_data.h"

namespace zeb {

// What the images of one grid point share: the grid indices, the radius, rho^2 = x^2 + y^2, the length J of
// the normal, k, the term (row L of the current origin, degree N, order M) and the spherical Bessel tables
// j_l(kr) and y_l(kr) up to degree N + 1.
struct NullImagePoint {
    int32_t i, j;
    double r, rho2, jac, k;
    int32_t n, m, l;
    const double *aj, *ay;
};

// One image: the point and normal (relative to the origin), cos theta, P_n^m(cos theta) and
// P_(n+1)^m(cos theta), cos(m phi) and sin(m phi); whether every applied plane carries a load symmetry,
// the load sign, and the positions (bits 0 to 2) in sympb2 words 27-29 of the applied planes without one.
struct NullImageState {
    double x[3], nrm[3];
    double cth, p, q, cosm, sinm;
    bool load_symmetric = true;
    int32_t sign = 1;
    int32_t free_bits = 0;
};

// The element data handed on to the accumulation: IMGNOD[op - 1] and IMGDISP[op - 1] the nodes and nodal data
// of the image element of symmetry operation op.
struct NullImageElement {
    int32_t nnod;
    const int32_t* nodes;
    const int32_t (*imgnod)[kMaxElementNodes];
    const ElementLoads* disp;
    const ElementLoads* imgdisp;
    const int32_t* mask;
};

// The images of one grid point, for the planes of sympb2 words 18-20 in declaration order: XOY (scng1), XOZ
// (scng2), YOZ (scng3), each followed by the images through it and the planes declared after it.
void null_field_images(const NullImagePoint& pt, const NullImageState& own, const NullImageElement& el);
void scng1(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el);
void scng2(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el);
void scng3(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el);
void scng12(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el);
void scng13(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el);
void scng21(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el);
void scng23(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el);
void scng31(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el);
void scng32(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el);
void scg123(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el);
void scg132(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el);
void scg213(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el);
void scg231(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el);
void scg312(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el);
void scg321(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el);

// Accumulation of one image of grid point (I, J) for term L: PSI and DPSI (the wave function and its normal
// derivative at the image, left weighted by WJ(i, j)) times the shape values, with the load sign (NEGATIVE
// = 1 for -1), into the node columns of the element (LOAD_SYMMETRIC = 1) or of the image nodes of
// operation OP, and the right-hand sides of the radiation cases (or W in the pre-generation run). Where the
// image node of node k stands at position k* of the image element, the shape value of k meets the
// image element's datum at k*, as the matrix term of k goes to the image of node k.
void scnas(int32_t i, int32_t j, dcomplex& psi, int32_t nnod, const int32_t* nodes,
           const int32_t (*imgnod)[kMaxElementNodes], int32_t op, int32_t load_symmetric, int32_t negative,
           const ElementLoads& disp, const ElementLoads* imgdisp, int32_t l, dcomplex& dpsi, const int32_t* mask);

}  // namespace zeb
