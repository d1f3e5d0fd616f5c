// The last stages of a field computation: summation of the field coefficients with the surface
// solution, end of the field step (work files closed and deleted), and the field tables and pattern files.
#pragma once

#include <cstdint>

#include "solver/state/run_blocks.h"

namespace zeb {

// The words of diagram g (1-160) and of the current field computation that these stages read.
inline int32_t npts(int32_t g) { return dirc7.ndir(g); }
inline bool monostatic(int32_t g) { return dirc7.mode(g) == kMonostatic; }
inline bool far_field() { return dirc7.field_kind == 1; }

void dirsom();  // adds the field of the current decomposition case into FDIR (and FDRVOR)
void dirend();  // closes and deletes the MATDIR and MTDRSM files of the call and VECMST
void edtdir();  // tables of the current field kind on the listing, pattern file PAT or PATFL
void edtdr();   // the same in a post-generation run, a scattering case in passes (structure, rigid body)

}  // namespace zeb
