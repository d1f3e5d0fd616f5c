// Field stages not built yet: entries with empty bodies (see the header), so that the driver and the
// element loop run their three-dimensional cases without load-symmetry planes in full today; the tables of
// post-generation runs only release the field arrays.
#include "solver/results/field_pending.h"

#include "solver/state/array_triples.h"
#include "solver/state/field_blocks.h"

namespace zeb {

void idaxi(double, double, const MeridianWork&, dcomplex*, dcomplex*) {}
void idobl(double, double, const MeridianWork&, dcomplex*, dcomplex*) {}
void ifaxi(double, double, const MeridianWork&, dcomplex*, dcomplex*) {}

void bnsas1(double&, double&, double&, int32_t&) {}
void bnsas2(double&, double&, double&, int32_t&) {}
void bnsas3(double&, double&, double&, int32_t&) {}

void qcs1a0(int32_t, int32_t, double, double, double, double, dcomplex*, dcomplex*) {}
void qcs0a1(int32_t, int32_t, double, double, double, double, dcomplex*, dcomplex*) {}
void qcs2a0(int32_t, int32_t, double, double, double, double, dcomplex*, dcomplex*) {}
void qcs1a1(int32_t, int32_t, double, double, double, double, dcomplex*, dcomplex*) {}
void qcs0a2(int32_t, int32_t, double, double, double, double, dcomplex*, dcomplex*) {}
void qcs3a0(int32_t, int32_t, double, double, double, double, dcomplex*, dcomplex*) {}
void qcs2a1(int32_t, int32_t, double, double, double, double, dcomplex*, dcomplex*) {}
void qcs1a2(int32_t, int32_t, double, double, double, double, dcomplex*, dcomplex*) {}
void qcs0a3(int32_t, int32_t, double, double, double, double, dcomplex*, dcomplex*) {}

void symdir() {}
void sbfd2() {}
void stoc2(int32_t) {}
// The tables of post-generation runs are not printed yet; their arrays are released as the tables
// release them, so that nothing outlives the field step.
void edtdr() {
    for (int32_t j = 1; j <= dirc7.field_count; ++j) {
        const int32_t g = dirc7.field_offset + j;
        release_array("FDIR", dirc2.a(g));
        release_array("FDRVOR", dirc3.a(g));
    }
}

}  // namespace zeb
