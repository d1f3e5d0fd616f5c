// The result printing, impedance and field computation as the other stages call them.
#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

namespace zeb {

// Surface solution of the current case; SERIES the Fourier coefficients that cnnodp took out of "B".
void edtprs(std::span<const std::complex<double>> series = {});
void edtps();                    // recombination of a decomposed load, then edtprs
void imped();                    // radiation impedance and self-scattering of the last case
void clcimp();                   // radiation impedance of each load case from the sums
void check_average_reference();  // refuses an average reference velocity of 0, before the solve
void dirprs(int32_t kind);       // field of the current case: 1 far field, 2 near field
// The far and near fields of a run that the field judge weighs before its surface results (a judged run
// without symmetry planes or decomposition), formed by the field stage ahead of those results, which the
// judge and then the tables read: the stage's element loop and summation, once.
void dirfrm();

// A null-field solution as a Fourier series (series_gives_nodal_pressures), a stage of its own between the
// solution and the surface results: every column of "B" replaced by the pressures at the n nodes, which the
// tables, the result files, the impedance and the fields read; returns the coefficients, NF a load case.
// Stops the run when the columns of "B" have no room for the nodes.
std::vector<std::complex<double>> cnnodp();

// Called by the printing of the surface results.
// Node tables of the null-field formulation; SERIES the Fourier coefficients that cnnodp took out of "B".
void edtcn(std::span<const std::complex<double>> series = {});
void stodsk();  // result files of the harmonic 0 of an axisymmetric body under oblique load
void stoc1();   // result file of the current harmonic of an axisymmetric body under oblique load

}  // namespace zeb
