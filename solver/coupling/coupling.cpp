// The solver's side of the finite-element coupling. Not built yet: every entry does nothing.
#include "solver/coupling/coupling.h"

namespace zeb {

Luunit luunit;

void pstifr() {}
void pstifx() {}
void somprs() {}
void preef1() {}
void preef2() {}

}  // namespace zeb
