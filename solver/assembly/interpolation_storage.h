// The storage phase of the two-frequency interpolation: the system matrix of a bound frequency appended
// to MATA, the free terms of the upper bound written to VECALP, the end of the stage, and the assembly of
// an axisymmetric body once per ring index with the ring counts of MEQAP.
#pragma once

#include <cstdint>

namespace zeb {

constexpr int32_t kMatbStorageHeader = 4;  // integers of MATB's header in the storage phase

void stoksa();  // appends A to MATA, luif word 4 columns a record
void stokas();  // writes VECALP from the free terms
void endsi();   // closes MATA, MATB and VECALP, releases A, prints the stage summary

// The ring count of a node whose half ring measures V quarter wavelengths: the smallest integer not
// below V, at least 1.
int32_t ring_point_count(double v);
// Reference point m (1..COUNT) of a ring of radius R at axial coordinate Z: angle pi (m - 1)/(COUNT - 1),
// so that the points run from 0 to pi inclusive (0 alone for one point); XYZ receives x, y, z.
void ring_point(double r, double z, int32_t m, int32_t count, double* xyz);

}  // namespace zeb
