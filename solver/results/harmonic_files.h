// The result files of an axisymmetric body under a load of one Fourier harmonic h (zebct3 word 44): each
// run stores its surface and field values at record numbers of its own in "CHAMP0" to "CHAMP4", so that
// after the runs of every harmonic the files hold them side by side; the run of harmonic 0 starts the
// files afresh and writes "DEFI", which describes them. Every value is a double complex of 16 bytes.
//
//   "CHAMP0" record h NL + L: the incident pressure of load case L at nodes 1..n (zeros for a case
//            without an incident wave);
//   "CHAMP1" (post-generation) records 2 h NL + L and (2 h + 1) NL + L: x and z displacements of case L;
//   "CHAMP2" record M h NL + L: the surface solution of case L, and (post-generation, M = 2) record
//            (M h + 1) NL + L its second solution;
//   "CHAMP4" (far field) and "CHAMP3" (near field) record M h ND NL + (L - 1) ND + s: the values of case
//            L at the points of diagram s of the ND diagrams of the kind; (post-generation) record
//            (M h + 1) ND NL + (L - 1) ND + s the second values.
// The surface records are 16 n bytes. A field record is 16 times the largest point count of the diagrams
// of its kind, its values first and zeros after them, so that diagrams of different point counts never
// overlap. A monostatic far-field diagram has one value a direction whatever the load case: they go to
// the record of load case 1, and its records of the other cases hold zeros.
//
// "DEFI" (unformatted sequential): record 1 n, NL, the generation mode, ND1, ND2, the point counts of
// the far-field and then of the near-field diagrams, the x and then the z of the nodes (32-bit reals);
// when ND2 > 0, a record of the near-field diagram forms, then one record a near-field diagram (a list
// of points: its count, its x and its z; otherwise its angles, 64-bit reals in radians, and its
// distance); then one record a far-field diagram, its angles.
#pragma once

#include <cstdint>

namespace zeb {

// The field records of the current harmonic: KIND 1 far field ("CHAMP4"), 2 near field ("CHAMP3"), any
// other value nothing.
void stoc2(int32_t kind);

}  // namespace zeb
