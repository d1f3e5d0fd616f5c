// Case sizes, null-field terms, named arrays and direction tables of one case: the size of the linear
// system, the list of null-field expansion terms, the arrays the stages of the case write into, the
// free terms and impedance sums reset, and the far-field and near-field directions with their
// symmetry images.
#pragma once

namespace zeb {

// Whether inidat allocates the named arrays of the case: the solver does; the mesh checker, which
// assembles nothing, takes the sizes, terms and tables alone.
enum class CaseArrays { allocate, none };

void inidat(CaseArrays arrays = CaseArrays::allocate);

// The direction tables of the field requests (part of inidat): counts and angles of every request,
// and with free planes the image of every direction and the numbering of the directions to compute.
void direction_tables();

}  // namespace zeb
