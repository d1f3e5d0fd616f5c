// The integral-equation assembly. Not built yet: every entry does nothing.
#include "solver/assembly/assembly.h"

#include "runtime/startup.h"

namespace zeb {

void asszeb() {}
void assend() {}
void asintx() { G77_exit_0(0); }
void cnxsmi() {}
void eicnel(int32_t, int32_t) {}
void cgauss(int32_t) {}
void cncpl(int32_t, int32_t) {}
void prelm1(int32_t) {}
void prelm2(int32_t) {}
void prelm3(int32_t) {}

}  // namespace zeb
