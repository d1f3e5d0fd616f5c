// The surface error of each load case as the judges after the solution measured it (the relative
// least-squares residual of an over-determined fit, the field that the surface values leave inside the
// body), relative to the largest surface pressure. The field stage reads it to judge fields that are small
// beside the surface pressure: there a surface error within its own limit can still be large against them.
#pragma once

#include <cstdint>

namespace zeb {

// Load case L's surface error FIGURE; the largest of those noted is kept.
void note_surface_error(int32_t l, double figure);

// The largest surface error noted for load case L; negative when no judge gave one.
double surface_error(int32_t l);

void clear_surface_errors();

}  // namespace zeb
