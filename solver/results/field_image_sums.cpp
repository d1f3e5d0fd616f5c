// Position test and image sums of the load-symmetry planes (not built yet: the option check refuses
// load planes with fields).
#include "solver/results/field_image_sums.h"

#include "runtime/fatal.h"

namespace zeb {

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

}  // namespace zeb
