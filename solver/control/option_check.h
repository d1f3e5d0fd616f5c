// Check of the combinations of the options read: the formulation, the storage, the generation mode,
// the interpolation phase, the geometry, the null-field pressure, the symmetry planes and
// decomposition, the incident field of decomposed scattering cases and the Gauss counts in use.
#pragma once

namespace zeb {

// Refuses the first combination that the later stages cannot run: its messages on the terminal and
// the listing, then exit code 3. An accepted set passes silently.
void veroc();

}  // namespace zeb
