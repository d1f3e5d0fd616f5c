// Axisymmetric and rigid-baffle preparation of a case: the meridian data moved to the frame whose
// axis is z and the loads and requests of an axisymmetric problem checked; the baffle plane checked.
#pragma once

namespace zeb {

void preaxi();  // conversion and checks of an axisymmetric problem
void prebfd();  // checks of the rigid baffle

}  // namespace zeb
