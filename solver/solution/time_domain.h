// The time-domain marching as the driver calls it: the factorisation of the real system H, the
// right-hand side of a step from the history coefficients of MATG and the incident signal, the solution
// of the step into the pressure history, the printing of the histories, and the pressures at the field
// points, whose coefficients stay on MATID.
#pragma once

#include <cstdint>

namespace zeb {

void facth();   // factorises H in place (LU with partial pivoting), its determinant on the listing
void m2tr1();   // right-hand side R of the current step
void solmtr();  // solves the current step, the pressures into the history PTR
void edttrr();  // prints the histories of the NODEINFO nodes and of the field points
void mdcptr();  // field points: the array PF and the coefficient file MATID
void cmdtr();   // writes MATID: the coefficients of every element at every field point
void pcptr1();  // adds the contributions of the current step to the field-point pressures PF

}  // namespace zeb
