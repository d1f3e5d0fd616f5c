// Stages of the far-field and near-field computation that are not built yet, declared as the element
// loop and the field driver call them: the ring kernels of axisymmetric bodies, the position test and
// image sums of the load-symmetry planes, the completion over geometry-only planes, the rigid-baffle
// doubling, the harmonic result files and the tables of post-generation runs. The option check refuses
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

// Position code ICAS of a field point or direction against one, two or three load planes; negligible
// components are set to zero in place.
void bnsas1(double& x, double& y, double& z, int32_t& icas);
void bnsas2(double& x, double& y, double& z, int32_t& icas);
void bnsas3(double& x, double& y, double& z, int32_t& icas);

// The image sums of an element at one field point or direction, for s symmetric and a antisymmetric
// load planes ("qcs" s "a" a): the images' terms added into FH and FG, or the terms zeroed or scaled
// for a point on the planes.
using FieldImageSum = void(int32_t icas, int32_t nnod, double d1, double d2, double d3, double rp, dcomplex* fh,
                           dcomplex* fg);
FieldImageSum qcs1a0, qcs0a1, qcs2a0, qcs1a1, qcs0a2, qcs3a0, qcs2a1, qcs1a2, qcs0a3;

void symdir();             // node coefficients completed over the geometry-only planes
void sbfd2();              // rigid baffle: the radiation fields doubled
void stoc2(int32_t kind);  // harmonic result files of an oblique-harmonic run
void edtdr();              // field tables of a post-generation run

}  // namespace zeb
