// The residual of the surface integral equation for the null field's Fourier series on a meridian: the
// Helmholtz rows formed against the computed nodal pressures, judged after the solution (SOLCN 21, 22).
#pragma once

namespace zeb {

// Every load case's residual of the Helmholtz rows at every node of the meridian (PROBLEM AXI or an
// OBLICAXI harmonic) for the nodal pressures in "B", judged by judge_surface_residual. The coupled
// formulation's residual is judged by its least squares, which hold those rows.
void chkres();

}  // namespace zeb
