// Axisymmetric and rigid-baffle preparation of a case: the meridian data moved to the frame whose
// axis is z and the loads and requests of an axisymmetric problem checked; the baffle plane checked.
#pragma once

namespace zeb {

void preaxi();  // conversion and checks of an axisymmetric problem
// Whether preaxi has moved the nodes to the frame of the rings (z along the axis); before, y is the axis (the
// command file's frame, which the mesh checker keeps).
bool nodes_in_ring_frame();
void prebfd();  // checks of the rigid baffle

}  // namespace zeb
