// The surface error of each load case as the judges after the solution measured it (the relative
// least-squares residual of an over-determined fit, the field that the surface values leave inside the
// body), relative to the largest surface pressure. The field stage reads it to judge fields that are small
// beside the surface pressure: there a surface error within its own limit can still be large against them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zeb {

// Load case L's surface error FIGURE; the largest of those noted is kept.
void note_surface_error(int32_t l, double figure);

// The largest surface error noted for load case L; negative when no judge gave one.
double surface_error(int32_t l);

void clear_surface_errors();

// The larger of A and B for a judge's largest value, a value that is not a number winning: std::max drops a
// NaN that comes second, and a figure formed without it would pass a run whose values are not numbers.
inline double judged_max(double a, double b) {
    return std::isnan(a) || std::isnan(b) ? std::numeric_limits<double>::quiet_NaN() : std::max(a, b);
}

}  // namespace zeb
