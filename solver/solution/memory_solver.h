// The in-memory solution: one LU factorisation of "A" serves every load case and every monostatic
// direction of VECMST, with the condition estimate and the determinant on the listing.
#pragma once

namespace zeb {

void solmem();

}  // namespace zeb
