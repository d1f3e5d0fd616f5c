// Regular element integrals of the Helmholtz kernels over a three-dimensional element seen from a point P:
// G(k) = int N_k g dS, H(k) = int N_k dg/dn dS with g = e^{ikr}/(4 pi r), and the solid-angle term
// ALPHA = int d(1/(4 pi r))/dn dS. inthel integrates on the element's grid (gauss3 to gauss5); icalc2 adds
// one point of any rule, for the singular schemes.
#pragma once

#include <cstdint>

#include "solver/kernels/element_data.h"
#include "solver/kernels/vec3.h"

namespace zeb {

// Which element terms the run computes, and the kernel's constants, read from the run-control blocks.
struct TermChoice {
    bool g;         // G: load kinds 1 or 3 present, interpolation storage phase, or pre-generation mode
    bool h;         // H and ALPHA: every formulation but the rigid baffle
    int32_t phase;  // interpolation phase: 0 none, 1 storage (phases relative to DIST), 2 ALPHA only
    double k;       // wave number
    double pi;
};
TermChoice term_choice();

// Clears the terms that CHOICE computes: G(1..NNE), and H(1..NNE) and ALPHA.
void clear_terms(const TermChoice& choice, int32_t nne, dcomplex* g, dcomplex* h, double& alpha);

// The element last evaluated by p6n2d or p8n2d (NNE nodes) seen from P: clears and fills G, H, ALPHA as
// the run computes them. DIST(k), the distance from P to node k, serves the storage phase.
void inthel(int32_t nne, const Vec3& p, dcomplex* g, dcomplex* h, double& alpha, const double* dist);

// Adds the contribution of one point Q of full weight W (surface Jacobian included), with shape values NV,
// normal NQ of length AJQ, seen from P, to G, H and ALPHA.
void icalc2(int32_t nne, const double* nv, const Vec3& q, const Vec3& p, double ajq, double w, const Vec3& nq,
            dcomplex* g, dcomplex* h, double& alpha, const double* dist);

}  // namespace zeb
