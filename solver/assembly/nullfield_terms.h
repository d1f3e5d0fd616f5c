// The null-field terms of the assembly as the element pass and the assembly driver call them: the
// element terms of a three-dimensional element and of a meridian element, the normalisation of the
// rows and the rows of the incident waves.
#pragma once

#include <cstdint>

#include "solver/kernels/axisymmetric_tables.h"
#include "solver/kernels/element_data.h"
#include "solver/state/run_blocks.h"

namespace zeb {

// Null-field terms of the element NODES (grid of p8n2d or p6n2d already built) for the current expansion
// origin; MASK(j) = 1 when node j takes part in the origin's rows.
void cnw3d(int32_t nnod, const int32_t* nodes, const int32_t (*imgnod)[kMaxElementNodes], const ElementLoads& disp,
           const ElementLoads* imgdisp, const int32_t* mask);
// The same for a meridian element of an axisymmetric body (WORK from p3n2d) and under oblique incidence.
void cnwaxi(const int32_t* nodes, const ElementLoads& disp, const MeridianWork& work, const int32_t* mask);
void cnwobl(const int32_t* nodes, const ElementLoads& disp, const MeridianWork& work, const int32_t* mask);
// The element's supplementary null-field record on MATB: for each selected term, the NNOD node values
// that the null-field routines left in matri0.
void write_nullfield_terms(int32_t nnod);
void norcnq();  // normalisation of the null-field rows (QUADRATI with NORMALNF not 1)
void cml3d();   // null-field rows of the incident waves, three-dimensional body
void cmaxi();   // the same, axisymmetric body
void cmqobl();  // the same, oblique incidence

}  // namespace zeb
