// The judge of the far and near fields of the null-field and coupled formulations. A field that is small
// beside the surface pressure (the scattered far field of a small body is of order (ka)^2 of the incident
// wave that the surface pressure nearly is) is a small difference of large terms: a surface error that the
// judges after the solution accept can be large against it. The field's own error is weighed before its
// tables are printed.
#pragma once

#include <cstdint>

#include "solver/state/run_blocks.h"

namespace zeb {

// Whether the fields of the current run are judged: SOLVING NULLFIEL or COUPLING outside the pre- and
// post-generation.
bool fields_judged();

// What a surface error can move the field by at the points of diagram G for load case L: the largest over
// the points of (k / 4 pi) times the sum over the nodes of |T(i)|, the field coefficients T of the point,
// times the largest surface pressure of the load case. Noted by the summation for every pass; the largest
// is kept.
void note_field_reach(int32_t g, int32_t l, double reach);

// Judges every bistatic diagram of the current field computation (dirc7 words 7-9), load case by load
// case: the surface error noted by the judges after the solution times the reach of the diagram's points,
// relative to the diagram's largest value, on the terminal and the listing (CHKFLD 1); above its bound
// (CHKFLD 2), or with no surface error to weigh where the field is small beside the surface pressure
// (CHKFLD 3), the run stops with exit 3 before the tables are printed.
void chkfld();

}  // namespace zeb
