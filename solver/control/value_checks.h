// Checks of values that no reader can judge alone, because they join two commands or a command and
// the mesh: the frequency against the formulation, the presence of a load, the point sources against
// the nodes, the size of a meridian against its ring tables, the expansion origins against the symmetry
// planes.
#pragma once

#include <cstdint>

namespace zeb {

// Refuses the first value that would make the stages divide by zero, compute nothing, or integrate
// rings the tables cannot resolve: its message on the terminal and the listing, then exit code 3.
// Called by the main sequence after the option check and the mesh check.
// Then warns (terminal and listing) of a frequency above the mesh's quarter-wavelength limit and of an element
// far longer than the elements round it.
void chkval();

// The warnings that chkval gave, for the end-of-run lines.
int32_t value_warnings();

}  // namespace zeb
