// The largest of the values a judge weighs, where a value that is not a number must reach the judge: std::max
// drops a NaN that comes second (and keeps one that comes first), so a figure formed with it could pass a run
// whose values are not numbers, or hide them behind a larger one.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace zeb {

// The larger of A and B, a value that is not a number winning whichever side it comes from: once one has
// been met, the maximum stays not a number.
inline double judged_max(double a, double b) {
    return std::isnan(a) || std::isnan(b) ? std::numeric_limits<double>::quiet_NaN() : std::max(a, b);
}

}  // namespace zeb
