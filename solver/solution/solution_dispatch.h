// The solution step of one decomposition case: the incident fields put into the right-hand sides,
// the solver of the storage mode, and the end of the solution that closes and deletes the stores.
#pragma once

namespace zeb {

void resol();   // solution of the current case: solzeb or the least-squares solver, then endres
void solzeb();  // Helmholtz formulation: incident fields, banner, solver of the storage mode
void endres();  // stage time, stores closed and deleted, transfer counters on the last case

}  // namespace zeb
