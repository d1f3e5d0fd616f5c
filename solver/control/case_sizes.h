// Case sizes, null-field terms, named arrays and direction tables of one case: the size of the linear
// system, the list of null-field expansion terms, the arrays the stages of the case write into, the
// free terms and impedance sums reset, and the far-field and near-field directions with their
// symmetry images.
#pragma once

#include <cstdint>

namespace zeb {

// Whether inidat allocates the named arrays of the case: the solver does; the mesh checker, which
// assembles nothing, takes the sizes, terms and tables alone.
enum class CaseArrays { allocate, none };

void inidat(CaseArrays arrays = CaseArrays::allocate);

// Whether the solution is a null-field Fourier series whose coefficients give way, after the solution, to
// the pressures at the nodes (cnnodp): SOLVING NULLFIEL with PRESSURE FOURIER outside the coupling work-flow.
bool series_gives_nodal_pressures();
// The length of a column of the right-hand sides "B" (its leading dimension): the rows of the system, and
// room for the pressures at the nodes when the series gives way to them. The one rule for that size: the
// allocation takes it, and the reconstruction checks the columns against it before writing.
int64_t solution_column_length();

// The direction tables of the field requests (part of inidat): counts and angles of every request,
// and with free planes the image of every direction and the numbering of the directions to compute.
void direction_tables();

}  // namespace zeb
