// Checks of the requested results against the loads of the problem, made for every case before it is
// sized: field diagrams, radiation impedance, self-scattering pairs and the restrictions of the time
// domain. A refused request ends the run with exit code 3.
#pragma once

namespace zeb {

void dirpro();  // far-field and near-field diagrams against the load kinds
void imppro();  // radiation impedance
void atdfvt();  // self-scattering pairs
void anres();   // restrictions of the time domain

}  // namespace zeb
