// The solver's side of the finite-element coupling as the other stages call it.
#pragma once

#include <cstdint>

#include "exchange/blocks.h"  // luunit, the units of the exchange files

namespace zeb {

void pstifr();  // interpolated system of the interpolation phase, three dimensions
void pstifx();  // interpolated system of the interpolation phase, axisymmetric
void somprs();  // pressures summed from the structural displacements
void preef1();  // exchange files of the pre-generation mode
// The coupling needs exp(+iwt): any other time convention (or none given) ends the run with PREEF1 1
// and exit code 3, before preef1 touches a file. The mesh checker makes this check alone.
void check_time_convention();
void preef2();  // finite-element results of the post-generation and test modes

}  // namespace zeb
