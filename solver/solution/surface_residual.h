// The residual of the surface integral equation for a surface pressure solved as a Fourier series: the
// Helmholtz collocation rows (those HELMHOLT assembles) applied to the computed nodal pressures, less their
// right-hand sides, at every node. Printed and judged per load case, relative to the largest nodal pressure.
#pragma once

#include <complex>
#include <cstdint>

#include "solver/kernels/judged_max.h"

namespace zeb {

// Whether the current run's surface pressures are judged by their residual: PRESSURE FOURIER under the null
// field or the coupled formulation, outside the pre-generation and the interpolation, on every geometry (the
// coupled formulation's least squares hold the rows; the null field's, and a post-generation run's, which
// solves no rows, are formed by chkres); nodal pressures of a meridian's coupled run or post-generation run,
// and of the null field's direct run on every geometry.
bool surface_residual_judged();

// Load case L's largest residual of the Helmholtz rows, RESIDUAL (folded over the nodes of the rows), relative
// to the largest nodal pressure, PRESSURES (folded over the nodes, or over coefficients that name no node):
// SOLCN 21 on the terminal and the listing, and above its bound the run stops (SOLCN 22, exit 3; SOLCN 25 for
// the null field's nodal pressures). A residual or a pressure that is not a finite number gives no figure: the
// run stops naming the first node whose pressure, or else whose residual, is not one, with SOLCN 26 when that
// value is not a number and SOLCN 28 when it is infinite.
void judge_surface_residual(int32_t l, const JudgedLargest& residual, const JudgedLargest& pressures);

// The coupled formulation's residual of load case L, kept by its least squares until the judges before it
// (the series, the field inside the body) have spoken; judge_kept_surface_residuals judges and forgets them.
void keep_surface_residual(int32_t l, const JudgedLargest& residual, const JudgedLargest& pressures);
void judge_kept_surface_residuals();
// Whether the least squares kept any load case's residual (not when their factor holds the rows' residual only in
// a rotated frame).
bool surface_residuals_kept();

}  // namespace zeb
