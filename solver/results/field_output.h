// The last stages of a field computation: summation of the field coefficients with the surface
// solution, end of the field step (work files closed and deleted), and the field tables and pattern files.
#pragma once

namespace zeb {

void dirsom();  // adds the field of the current decomposition case into FDIR (and FDRVOR)
void dirend();  // closes and deletes the MATDIR and MTDRSM files of the call and VECMST
void edtdir();  // tables of the current field kind on the listing, pattern file PAT or PATFL

}  // namespace zeb
