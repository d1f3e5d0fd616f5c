// The element loop of a far-field or near-field computation: every element of the current case is
// integrated against every point of every diagram of the current kind, the points of a diagram shared
// among the threads. The pressure term (normal derivative of the kernel, later multiplied by the surface
// pressure) goes into "FMAT" or the "MATDIR" records, and for the images that no point of a diagram can
// stand for into the "MTDRSM" records; the velocity term (the kernel times the prescribed normal
// derivative of the pressure) goes into "FDIR" at once.
#pragma once

#include <cstdint>

#include "solver/kernels/element_data.h"
#include "solver/state/run_blocks.h"

namespace zeb {

// Field points times Gauss points (of the elements integrated together) from which a loop over the points of
// a diagram runs on every thread: below it, starting the threads costs more than they save. The numbers are
// the same either way.
constexpr int64_t kParallelGaussPoints = 512;

// Node numbers of the images of an element: INODE(m, op) at inode[op-1][m-1].
using ImageNodes = int32_t[kMaxImages][kMaxElementNodes];

// Whether the field forms its velocity (single-layer) term, FG and the velocity terms into "FDIR": with a
// radiation load, and in a post-generation run (generation mode 2), where the structural displacements give
// every load case, scattering ones included, the normal velocity of rho omega^2 u.n.
bool field_velocity_term();

// Element loop of the current field computation (dirc7 words 7-9): the elements in blocks, each point of a
// diagram integrated over a block on one thread, element after element, as one thread would.
void assdir();

// The velocity term of the monostatic far-field diagrams of a post-generation run: each direction's surface
// pressure (PRESM) is the rigid body's less that of the direction's structural displacements, whose normal
// pressure gradient -rho omega^2 u.n enters the field as the bistatic diagrams' radiation does. The kept
// displacements (umono) are released after it.
void dirmvt();

// Element IEL of NNOD nodes and its images under the geometry-only planes, gathered and integrated.
void direl(int32_t iel, int32_t nnod);

// Field integrals of one element for every point of every diagram of the current kind: NODE and X, Y, Z
// its nodes, INODE the nodes of its images, VN its prescribed normal derivatives and VNIMG(op) those of
// image op at the image's own local nodes.
void fdwork(int32_t nnod, const int32_t* node, const ImageNodes& inode, const float* x, const float* y, const float* z,
            const ElementLoads& vn, const ElementLoads* vnimg);

// Prescribed normal derivatives VN of the element of NNOD nodes at its own nodes (integral-equation mode),
// for every load case.
void element_loads(int32_t nnod, const int32_t* node, const float* x, const float* y, const float* z, ElementLoads& vn);

// Kernel integrals of the three-dimensional element last evaluated by p6n2d or p8n2d, per local node:
// far field for the kernel direction D, FG(m) = sum N_m w |n| exp(-i k D.y) and FH(m) the same times
// (D . unit normal); near field at the point X of distance RP from the origin, FG integrating
// G = exp(-i s k R)/R and FH (i/k) dG/dn_y, s the time sign (+1 under "+IWT", -1 otherwise). FG is
// filled only when the field forms its velocity term, FH only when the formulation is not the rigid baffle.
void intdir(int32_t nnod, double d1, double d2, double d3, dcomplex* fh, dcomplex* fg);
void intfld(int32_t nnod, double xp, double yp, double zp, double rp, dcomplex* fh, dcomplex* fg);

}  // namespace zeb
