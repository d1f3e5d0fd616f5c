// The largest of the values a judge weighs, where a value that is not a number must reach the judge: std::max
// drops a NaN that comes second (and keeps one that comes first), so a figure formed with it could pass a run
// whose values are not numbers, or hide them behind a larger one. An infinite value gives no figure either
// (over an infinite largest pressure a residual is NaN, or 0 beside a finite one): the fold keeps the first
// place whose value is not a finite number, so that the judge names it and says in words what it is.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zeb {

// The larger of A and B, a value that is not a number winning whichever side it comes from: once one has
// been met, the maximum stays not a number.
inline double judged_max(double a, double b) {
    return std::isnan(a) || std::isnan(b) ? std::numeric_limits<double>::quiet_NaN() : std::max(a, b);
}

// The largest of a judge's values, folded by judged_max, with the first place (a node, a row: 1 onward) whose
// value is not a finite number, and whether that value is infinite or not a number.
struct JudgedLargest {
    double largest = 0.0;
    int32_t at = 0;         // the first place given whose value is not finite; 0 when none is
    bool infinite = false;  // the value at AT is infinite, else it is not a number

    // Value V at PLACE (0: a value that names no place, which can still make the largest not finite).
    void add(double v, int32_t place) {
        if (at == 0 && place != 0 && !std::isfinite(v)) {
            at = place;
            infinite = std::isinf(v);
        }
        largest = judged_max(largest, v);
    }
    bool finite() const { return std::isfinite(largest); }
};

}  // namespace zeb
