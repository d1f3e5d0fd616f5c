// The judge of the far and near fields of the null-field and coupled formulations. A field that is small
// beside the surface pressure (the scattered far field of a small body is of order (ka)^2 of the incident
// wave that the surface pressure nearly is) is a small difference of large terms: a surface error that the
// judges after the solution accept can be large against it. The field's own error is weighed before its
// tables are printed.
#pragma once

#include <cstdint>

#include "solver/state/run_blocks.h"

namespace zeb {

// Whether the fields of the current run are judged: SOLVING NULLFIEL or COUPLING outside the
// pre-generation (a post-generation run's fields are judged from its summed pressures as the direct run's).
bool fields_judged();

// What a surface error can move the field by at the points of diagram G for load case L: the largest over
// the points of (k / 4 pi) times the sum over the nodes of |T(i)|, the field coefficients T of the point,
// times the largest surface pressure of the load case. Noted by the summation for every pass; the largest
// is kept, a value that is not a number kept as one (the judge refuses it).
void note_field_reach(int32_t g, int32_t l, double reach);

// Whether the fields of the current run are formed ahead of the surface results (dirfrm) and judged there
// (chkfld): a judged run with load cases and without symmetry planes or decomposition.
bool fields_formed_ahead();

// The error that the line rule leaves in the near field of a meridian at the points of diagram G, noted by
// the field stage's element loop; the largest is kept, a value that is not a number kept as one (the judge
// refuses it).
void note_field_integration(int32_t g, double error);

// Judges every bistatic far-field and near-field diagram of a run whose fields were formed ahead of the
// surface results (fields_formed_ahead), load case by load case, before those results: from the fields that
// the field stage summed in "FDIR" and the reach its summation noted, the surface error noted by the judges
// after the solution times the reach, relative to the diagram's largest value, on the terminal and the
// listing (CHKFLD 1); above its bound (CHKFLD 2), or where the field is small beside its reach and no surface
// error was measured or the field is a three-dimensional near field, whose own integration is not measured
// (CHKFLD 3), the run stops with exit 3. A meridian's near field adds the line-rule error that the element
// loop noted. A run with symmetry planes or decomposition is judged by chkfdr instead.
void chkfld();

// The same judgement in the field stage, before the tables of the current computation (dirc7 words 7-9),
// from the reach that the summation noted and the summed fields: for runs with symmetry planes or
// decomposition, whose fields need the stage's image sums.
void chkfdr();

}  // namespace zeb
