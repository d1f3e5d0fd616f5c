// Regular element integrals of the Helmholtz kernels over a three-dimensional element seen from a point P:
// G(k) = int N_k g dS, H(k) = int N_k dg/dn dS with g = e^{ikr}/(4 pi r), and the solid-angle term
// ALPHA = int d(1/(4 pi r))/dn dS. inthel integrates on the element's grid, icalc2 adds one point of any
// rule, for the singular schemes.
//
// The element drivers take the run's choices (term_choice) and the element's grid (load_element_grid) once
// per element and hand both to every collocation node; both are read-only there, so that the nodes of one
// element can be integrated on several threads at once. The overloads without them read the run-control
// blocks and the grid of gauss3 to gauss5 at each call.
#pragma once

#include <cstdint>

#include "solver/kernels/element_data.h"
#include "solver/kernels/vec3.h"
#include "solver/state/gauss_blocks.h"

namespace zeb {

// Which element terms the run computes, and the kernel's constants, read from the run-control blocks.
struct TermChoice {
    bool g;         // G: load kinds 1 or 3 present, interpolation storage phase, pre- or post-generation mode (2)
    bool h;         // H and ALPHA: every formulation but the rigid baffle
    int32_t phase;  // interpolation phase: 0 none, 1 storage (phases relative to DIST), 2 ALPHA only
    double k;       // wave number
    double pi;
};
TermChoice term_choice();

// Clears the terms that CHOICE computes: G(1..NNE), and H(1..NNE) and ALPHA.
void clear_terms(const TermChoice& choice, int32_t nne, dcomplex* g, dcomplex* h, double& alpha);

// The points of an element grid are padded with points of zero weight and zero shape values to a multiple
// of this count, so that the loops over the points run on whole vectors and add only zeros beyond the grid.
constexpr int32_t kGridPad = 4;
constexpr int32_t kMaxGridPoints = kGaussMaxOrder3d * kGaussMaxOrder3d;
static_assert(kMaxGridPoints % kGridPad == 0);

// The grid of one element as the regular integrals read it: one array per quantity, point (j1, j2) of the
// NG1 x NG2 grid at m = (j2 - 1) NG1 + j1 - 1, the padding after the last point.
struct ElementGrid {
    int32_t nne;     // node count of the element
    int32_t points;  // NG1 NG2 rounded up to a multiple of kGridPad
    alignas(64) double x[kMaxGridPoints];
    alignas(64) double y[kMaxGridPoints];
    alignas(64) double z[kMaxGridPoints];
    alignas(64) double nx[kMaxGridPoints];  // the unit normal
    alignas(64) double ny[kMaxGridPoints];
    alignas(64) double nz[kMaxGridPoints];
    alignas(64) double w[kMaxGridPoints];                  // weight times surface Jacobian, over 4 pi
    alignas(64) double shape[kMaxGridPoints][kGridNodes];  // N_k at point m at [m][k-1], 0 past NNE
};

// The grid of the element last evaluated by p6n2d or p8n2d (NNE nodes), on the orders of gauss1 words 1
// and 2, with PI of zebct1.
void load_element_grid(int32_t nne, ElementGrid& grid);

// The element of GRID seen from P: clears and fills G, H, ALPHA as CHOICE computes them. DIST(k), the
// distance from P to node k, serves the storage phase.
void inthel(const ElementGrid& grid, const TermChoice& choice, const Vec3& p, dcomplex* g, dcomplex* h, double& alpha,
            const double* dist);
// The same on the element last evaluated by p6n2d or p8n2d (NNE nodes), with the run's choices.
void inthel(int32_t nne, const Vec3& p, dcomplex* g, dcomplex* h, double& alpha, const double* dist);

// The solid-angle term of the element of GRID seen from P: the ALPHA of inthel, to the bit.
double solid_angle(const ElementGrid& grid, const Vec3& p);

// Adds the contribution of one point Q of full weight W (surface Jacobian included), with shape values NV,
// normal NQ of length AJQ, seen from P, to G, H and ALPHA.
void icalc2(const TermChoice& choice, int32_t nne, const double* nv, const Vec3& q, const Vec3& p, double ajq, double w,
            const Vec3& nq, dcomplex* g, dcomplex* h, double& alpha, const double* dist);
void icalc2(int32_t nne, const double* nv, const Vec3& q, const Vec3& p, double ajq, double w, const Vec3& nq,
            dcomplex* g, dcomplex* h, double& alpha, const double* dist);

}  // namespace zeb
