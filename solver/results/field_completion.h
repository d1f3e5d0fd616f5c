// Steps of the field driver between the element loop and the tables: the completion of the node
// coefficients over the geometry-only symmetry planes, and the doubling of the radiation fields of a
// radiator in a rigid baffle.
#pragma once

namespace zeb {

void symdir();  // node coefficients completed over the geometry-only planes
void sbfd2();   // rigid baffle: the radiation fields doubled

}  // namespace zeb
