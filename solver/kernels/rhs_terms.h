// Right-hand-side terms of the load cases of kind 1 (point sources) and 2 (prescribed displacement): the
// single-layer terms of an element times the load values of its nodes, for the element itself (savdps)
// and for its images through the free planes (dpssym), and the element's area and load integrals that the
// radiation impedance reads (dpsimn).
#pragma once

#include <cstdint>

#include "solver/kernels/element_data.h"

namespace zeb {

// B(I, L) += G(j) DEP(j, L), j = 1 to NNE, for every load case L of kind 1 or 2.
void savdps(int32_t i, int32_t nne, const ElementLoads& dep, const dcomplex* g);

// POS(j) := the position in IMGN(1..NNE), the nodes of the element's free-plane image K, of INOD(NODES(j), K),
// the image of node j. An image element that lacks the image of one of the nodes does not match the
// symmetry planes: message IMGPOS 1 and the end of the run.
void imgpos(int32_t k, int32_t nne, const int32_t* nodes, const int32_t* imgn, int32_t* pos);

// B(ISYM, L) += G(j) DEPK(m, L), ISYM the image of the collocation node under free-plane image K and m the
// position of node j's image in the image element IMGN, for every load case L of kind 1 or 2.
void dpssym(int32_t isym, int32_t k, int32_t nne, const ElementLoads& depk, const dcomplex* g, const int32_t* imgn,
            const int32_t* nodes);
// The same with the positions already found by imgpos.
void dpssym_at(int32_t isym, int32_t nne, const ElementLoads& depk, const dcomplex* g, const int32_t* pos);

// Adds the element's area (from its grid) to the area sum and, for every load case not of kind 3, the
// integral of its load values over it and over its free-plane images to the load sum Q(L).
// IMGNOD(j, K) at imgnod[K-1][j-1], DEPIMG(j, L, K) at depimg[K-1](j, L).
void dpsimn(int32_t nne, const int32_t* nodes, const int32_t (*imgnod)[kMaxElementNodes], const ElementLoads& dep,
            const ElementLoads* depimg);

}  // namespace zeb
