// Radiation impedance and self-scattering: the element loop over the complete mesh that integrates the
// surface pressure of each load case against the normal velocity of a radiation case, and the Z and D
// lines of the listing. imped and clcimp, which the harmonic driver reaches, are declared in results.h.
#pragma once

#include <cstdint>

#include "solver/kernels/element_data.h"
#include "solver/state/run_blocks.h"

namespace zeb {

// Element IEL of NNE nodes (6 or 8) and its images under the geometry-only planes: node numbers,
// coordinates and velocity factors (the normal velocity over the reference velocity), then impwrk.
void impel(int32_t iel, int32_t nne);

// Adds the element's terms into the impedance sums Q and the self-scattering sums C of zebct1: the mass
// matrix of the element times its velocity factors VN and the pressures of B at its nodes NODE, then the
// same for each image op with INODE(m, op) at inode[op-1][m-1], its coordinates XI(m, op) at
// xi[op-1][m-1] and its factors VNIMG(., ., op) at vnimg[op-1].
void impwrk(int32_t nne, const int32_t* node, const int32_t (*inode)[kMaxElementNodes], const float* x, const float* y,
            const float* z, const ElementLoads& vn, const ElementLoads* vnimg, const float (*xi)[kMaxElementNodes],
            const float (*yi)[kMaxElementNodes], const float (*zi)[kMaxElementNodes]);

// The listing of the impedance stage: the area, then per radiation case its velocities and its Z line,
// per self-scattering pair its reference incident pressure and its D line.
void edtimp();

}  // namespace zeb
