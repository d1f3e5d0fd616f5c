// Storage of the runtime library's global blocks, zero at load; inilv0 stores their start values.
#include "runtime/blocks.h"

namespace zeb {

ProgramProfile program_profile;
Lunit lunit;
int32_t ludisp[kPoolMax];
int32_t luused[kPoolMax];
Lvlctr lvlctr;
Ctrimp ctrimp;
Locctr locctr;
Text<56> ctrhdr;
Gksctr gksctr;
Text<80> gksmsg;
Timer timer;
Timer1 timer1;
Vaxvm1 vaxvm1;
Vaxvm2 vaxvm2;
Name8 stonam;

}  // namespace zeb
