// Stages of the far-field and near-field computation that are not built yet, declared as the element
// loop and the field driver call them: the ring kernels of axisymmetric bodies, the harmonic result files
// and the tables of post-generation runs. The option check refuses
// every run that would reach them; should one be reached all the same, it ends the run (exit 3).
#pragma once

#include <cstdint>

#include "solver/kernels/axisymmetric_tables.h"
#include "solver/state/run_blocks.h"

namespace zeb {

// Ring kernels of a generating-line element, FH and FG per local node 1-3 (same scale as intdir and
// intfld): far field of harmonic 0 and of harmonic m, and near field, for the element of WORK.
void idaxi(double rho, double dz, const MeridianWork& work, dcomplex* fh, dcomplex* fg);
void idobl(double rho, double dz, const MeridianWork& work, dcomplex* fh, dcomplex* fg);
void ifaxi(double rho, double zp, const MeridianWork& work, dcomplex* fh, dcomplex* fg);

void stoc2(int32_t kind);  // harmonic result files of an oblique-harmonic run
void edtdr();              // field tables of a post-generation run

}  // namespace zeb
