// Incident pressures of the scattering load cases at the nodes, one column of "PRSINC" per case with
// waves: plane waves or the plug-in's user wave (pibst1), one Fourier harmonic of oblique plane waves
// on an axisymmetric body (pibst2), and their storage as right-hand sides on PRESB (stokpi).
#pragma once

#include <complex>
#include <cstdint>

namespace zeb {

// Entries of one "PRSINC" column: the node rows, and for the null field the n node rows followed by the
// NEQ null-field rows (the coupled formulation has its null-field rows after the node rows within NEQ).
int64_t incident_column_length();

// The plane waves of load case L (ondpl2(L) > 0 of them) at the point (X, Y, Z), for the time factor
// exp(-i w t); incident_wave_at gives them in the run's convention, as the "PRSINC" columns hold them.
std::complex<double> point_wave(int32_t l, double x, double y, double z);
std::complex<double> incident_wave_at(int32_t l, double x, double y, double z);

// Harmonic zebct3 word 44 of the plane waves of load case L (ondpl2(L) > 0 of them) at radius R and axial
// coordinate Z of an axisymmetric body: the coefficient of cos(m phi) that pibst2 gives the nodes, in the
// run's convention, with Bessel functions to double precision.
std::complex<double> harmonic_wave_at(int32_t l, double r, double z);

void pibst1(int32_t& ncol);  // plane waves or the plug-in, three-dimensional and axisymmetric bodies
void pibst2(int32_t& ncol);  // harmonic zebct3 word 44 of the plane waves, axisymmetric body
// pibst2's columns without its lines on the terminal: a post-generation run's judges put the harmonic's
// incident pressures where the summation left the whole wave's.
void harmonic_incident_columns(int32_t& ncol);
void stokpi(int32_t ncol);  // negated node rows written on PRESB, then "PRSINC" released

// On a meridian (PROBLEM AXI) the plug-in's wave is taken at the node, as the same on the whole ring: it is
// sampled round the ring of every node, and a wave that is not symmetric about the axis ends the run
// (PIBST1 message 2, exit code 3) before the assembly.
void check_axisymmetric_user_waves();

}  // namespace zeb
