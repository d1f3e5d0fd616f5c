// Storage of the solver's run-control blocks, zero at load; inizeb stores their start values.
#include "solver/control/blocks.h"

namespace zeb {

Zebct3 zebct3;
Zebct2 zebct2;
Zebct1 zebct1;
Name8 zebct0;
Zebct4 zebct4;

Zebtrn1 zebtrn1;
Zebtrn8 zebtrn8;
Anchor<double> zebtrn2, zebtrn3, zebtrn4, zebtrn5, zebtrn6, zebtr10;
double zebtrn7[6144];
Zebtrn9 zebtrn9;

Xyzpt1 xyzpt1;
Xyzpt2 xyzpt2;
Elemen elemen;
Mater mater;

Sourc1 sourc1;
int32_t sourc2[kMaxLoadCases];
Ondpl1 ondpl1;
int32_t ondpl2[kMaxLoadCases];
// For each displacement load case of an axisymmetric mesh, preaxi copies depla2 into depla3 and
// leaves depla2 at zero.
DisplacementAnchor depla1, depla2, depla3;

Sympb1 sympb1;
// Holds the geometric and load-symmetry planes; in the first case, save_complete_case also keeps
// the complete node and free-plane counts in its words 11 and 12.
Sympb2 sympb2;

double cnuct1[82 * 82];
Cnuct2 cnuct2;
Cnuct3 cnuct3;
Gauss1 gauss1;

Anchor<dcomplex> matri1, matri2, matri3, matri4, matri5, matri6, matri7, matri8;
Matri9 matri9;
Anchor<dcomplex> matr10, matr11;
dcomplex matri0[kMaxSelected][8];
double matr13[kMaxNodes];

double dirc5[kMaxDirections][kMaxRequests];
// Near-field point coordinates and each diagram's fixed angle, which preaxi rewrites for an
// axisymmetric mesh.
Dirc6 dirc6;
Dirc7 dirc7;

}  // namespace zeb
