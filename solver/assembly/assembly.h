// The integral-equation assembly as the other stages call it: the system of the current case, its
// completion, the axisymmetric storage pass, the element step, the matrix entry, the Gauss set-up,
// the null-field coupling terms and the loads of a decomposition case.
#pragma once

#include <complex>
#include <cstdint>
#include <span>

namespace zeb {

void asszeb();                           // assembles the system of the current decomposition case
void assend();                           // completes the assembly begun by asszeb
[[noreturn]] void asintx();              // axisymmetric assembly of the interpolation storage phase; ends the run
void cnxsmi();                           // right-hand sides of the axisymmetric coupled system, interpolation phase
void eicnel(int32_t iel, int32_t nnod);  // per-element step of the assembly
// Adds one row of element terms to the system matrix (VAL is negated in place for an interior fluid).
void matzeb(int32_t i, int32_t n, std::span<const int32_t> jcol, std::span<std::complex<double>> val, double alpha,
            int32_t ih);
void cgauss(int32_t mode);              // Gauss set-up of a stage: 1 equations, 2 far field, 3 field points
void cncpl(int32_t iel, int32_t nnod);  // null-field terms of an element for every expansion origin
void prelm1(int32_t igr);               // point sources of load case IGR for the current decomposition case
void prelm2(int32_t igr);               // prescribed displacement of load case IGR for the current case
void prelm3(int32_t igr);               // plane waves of load case IGR for the current case

}  // namespace zeb
