// Field stages not built yet: the ring kernels of axisymmetric bodies, the position test and image sums
// of the load-symmetry planes, the completion over geometry-only planes, the rigid-baffle doubling, the
// harmonic result files and the tables of post-generation runs. The option check refuses every path that
// reaches them; an entry reached all the same ends the run (NOTAVL 3, exit 3) rather than leave its
// terms out of the field.
#include "solver/results/field_pending.h"

#include "runtime/fatal.h"

namespace zeb {

void idaxi(double, double, const MeridianWork&, dcomplex*, dcomplex*) { unavailable_stage("idaxi"); }
void idobl(double, double, const MeridianWork&, dcomplex*, dcomplex*) { unavailable_stage("idobl"); }
void ifaxi(double, double, const MeridianWork&, dcomplex*, dcomplex*) { unavailable_stage("ifaxi"); }

void bnsas1(double&, double&, double&, int32_t&) { unavailable_stage("bnsas1"); }
void bnsas2(double&, double&, double&, int32_t&) { unavailable_stage("bnsas2"); }
void bnsas3(double&, double&, double&, int32_t&) { unavailable_stage("bnsas3"); }

void qcs1a0(int32_t, int32_t, double, double, double, double, dcomplex*, dcomplex*) { unavailable_stage("qcs1a0"); }
void qcs0a1(int32_t, int32_t, double, double, double, double, dcomplex*, dcomplex*) { unavailable_stage("qcs0a1"); }
void qcs2a0(int32_t, int32_t, double, double, double, double, dcomplex*, dcomplex*) { unavailable_stage("qcs2a0"); }
void qcs1a1(int32_t, int32_t, double, double, double, double, dcomplex*, dcomplex*) { unavailable_stage("qcs1a1"); }
void qcs0a2(int32_t, int32_t, double, double, double, double, dcomplex*, dcomplex*) { unavailable_stage("qcs0a2"); }
void qcs3a0(int32_t, int32_t, double, double, double, double, dcomplex*, dcomplex*) { unavailable_stage("qcs3a0"); }
void qcs2a1(int32_t, int32_t, double, double, double, double, dcomplex*, dcomplex*) { unavailable_stage("qcs2a1"); }
void qcs1a2(int32_t, int32_t, double, double, double, double, dcomplex*, dcomplex*) { unavailable_stage("qcs1a2"); }
void qcs0a3(int32_t, int32_t, double, double, double, double, dcomplex*, dcomplex*) { unavailable_stage("qcs0a3"); }

void symdir() { unavailable_stage("symdir"); }
void sbfd2() { unavailable_stage("sbfd2"); }
void stoc2(int32_t) { unavailable_stage("stoc2"); }
void edtdr() { unavailable_stage("edtdr"); }

}  // namespace zeb
