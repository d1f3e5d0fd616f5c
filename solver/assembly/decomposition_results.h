// Results of the cases of a decomposed problem: each case's surface solution spread over the complete
// mesh with the case signs and summed over the cases in the scratch file RESP, so that the last case
// can hand the solution of the complete problem to the printing of the surface results.
#pragma once

namespace zeb {

// Adds the solution of the current decomposition case ("B", generating nodes) into RESP, creating
// RESP at the first case; at the last case leaves in "B" the summed solution of every load case for
// all nodes of the complete mesh and keeps the case's own solution in RESP instead.
void pelm();

// Puts back into "B" the last case's own solution that pelm kept in RESP, for the field computation of
// that case, which like every case's works from the case's own solution.
void prpost();

}  // namespace zeb
