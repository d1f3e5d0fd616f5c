// Field stages not built yet: the ring kernels of axisymmetric bodies, the harmonic result files and
// the tables of post-generation runs. The option check refuses every path that
// reaches them; an entry reached all the same ends the run (NOTAVL 3, exit 3) rather than leave its
// terms out of the field.
#include "solver/results/field_pending.h"

#include "runtime/fatal.h"

namespace zeb {

void idaxi(double, double, const MeridianWork&, dcomplex*, dcomplex*) { unavailable_stage("idaxi"); }
void idobl(double, double, const MeridianWork&, dcomplex*, dcomplex*) { unavailable_stage("idobl"); }
void ifaxi(double, double, const MeridianWork&, dcomplex*, dcomplex*) { unavailable_stage("ifaxi"); }

void stoc2(int32_t) { unavailable_stage("stoc2"); }
void edtdr() { unavailable_stage("edtdr"); }

}  // namespace zeb
