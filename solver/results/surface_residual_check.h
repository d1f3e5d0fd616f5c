// The residual of the surface integral equation for the null field's Fourier series: the Helmholtz rows
// formed against the computed nodal pressures, judged after the solution (SOLCN 21, 22).
#pragma once

namespace zeb {

// Every load case's residual of the Helmholtz rows for the nodal pressures in "B", judged by
// judge_surface_residual: at every node of a meridian (PROBLEM AXI or an OBLICAXI harmonic), at every edge
// node of a three-dimensional body and about kSampleNodes in all. The coupled formulation's residual is
// judged from its least squares, which hold those rows at every node.
void chkres();

}  // namespace zeb
