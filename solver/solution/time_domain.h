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

// The first step at or after the retarded time TAU (steps of DT): 0 when TAU is not positive; TAU / DT
// itself when it is a whole number; otherwise its integer part plus 1.
int32_t retarded_step(double tau, double dt);

// The weight of step LAG (= retarded_step(TAU, DT)) in the pressure at the retarded time TAU, linear
// between the steps LAG - 1 and LAG: TAU / DT - (LAG - 1), in (0, 1]; step LAG - 1 takes the rest.
double retarded_weight(double tau, double dt, int32_t lag);

}  // namespace zeb
