// Node data of a three-dimensional element: the unit normal at each local node and, for every load case,
// the prescribed normal pressure gradient there (DEP), from the point sources or the prescribed
// displacements of the case. DEP feeds the right-hand sides, the impedance sums and the field stages.
#pragma once

#include <cstdint>

#include "solver/kernels/element_data.h"

namespace zeb {

// The 6-node triangle (dpsi6) and the 8-node quadrilateral (dpsi8) of global nodes NODES at X, Y, Z.
// UNRM(c, k) at unrm[k-1][c-1]: the unit normal at local node k, negated for an interior fluid. DEP(k, L)
// for every load case L of kind 1 or 2 (every case not of kind 1 in post-generation mode 2), except in
// pre-generation mode 1 where only the normals are produced. MODE 1 gives the load values of the integral
// equations; MODE 2 the normal velocities over the reference velocity V_L of the impedance computation.
void dpsi6(int32_t mode, const int32_t* nodes, const float* x, const float* y, const float* z, ElementLoads& dep,
           double unrm[][3]);
void dpsi8(int32_t mode, const int32_t* nodes, const float* x, const float* y, const float* z, ElementLoads& dep,
           double unrm[][3]);

}  // namespace zeb
