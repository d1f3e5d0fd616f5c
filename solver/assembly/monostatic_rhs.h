// Monostatic right-hand sides: for every direction of a monostatic far-field diagram, the incident plane
// wave arriving from that direction (and, in a decomposition case, its images through the planes without
// load symmetry), stored one vector per direction on the block file VECMST, or on PRESM in the
// pre-generation run.
#pragma once

#include <cstdint>

namespace zeb {

void pimst1();
// The image IS (2 to the case count) of the incident wave of direction J of diagram K: its weight EPS
// (EPS0 times the case sign of the image's symmetry operation) and its incident angles THETAI, PHII. The
// swept angle of the direction goes into THETA and THETAI (diagram sweeping theta) or PHI and PHII; the
// caller puts the fixed angle into the other pair.
void elmst(int32_t is, double eps0, double& eps, int32_t k, int32_t j, double& theta, double& phi, double& thetai,
           double& phii);

}  // namespace zeb
