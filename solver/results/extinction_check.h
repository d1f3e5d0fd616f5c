// The extinction check of a surface pressure solved as a Fourier series: the field that the surface values
// leave inside the body, judged after the solution and before the surface results.
#pragma once

namespace zeb {

// Whether the current run's solution is judged by chkext: PRESSURE FOURIER under the null field or the
// coupled formulation, outside the pre-generation (a post-generation run is judged on the pressures it
// summed, as the direct run of its loads), on a three-dimensional body or a meridian of any harmonic.
bool extinction_judged();

// The field of every load case's surface values at points inside the body, relative to the largest surface
// pressure, on the terminal and the listing (SOLCN 19); above its bound the run stops (SOLCN 20, exit 3).
// Reads the nodal pressures in "B".
void chkext();

}  // namespace zeb
