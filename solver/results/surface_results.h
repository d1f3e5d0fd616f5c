// Surface results of a load case: the printing stage after the solution of each decomposition case
// (edtprs, and edtps for a decomposed problem) and the node tables of every load case (edtzeb).
#pragma once

namespace zeb {

// edtprs and edtps are the stage entries of solver/results/results.h.

// The node tables of every load case for every formulation but the null field: the pressure in
// Cartesian or angular form, the incident and diffracted parts of scattering cases, the displacement
// of post-generation runs and the comparison of point-source cases with the field of their sources.
// Releases "PRSINC" when no later stage reads it.
void edtzeb();

}  // namespace zeb
