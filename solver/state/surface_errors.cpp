// The surface errors of the load cases, as the judges after the solution noted them.
#include "solver/state/surface_errors.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

// Load case L at [L - 1], and whether a judge noted a figure for it.
double errors[kMaxLoadCases] = {};
bool noted[kMaxLoadCases] = {};

}  // namespace

void note_surface_error(int32_t l, double figure) {
    if (l < 1 || l > kMaxLoadCases) return;
    double& e = errors[l - 1];
    // A figure that is not a finite number judges nothing below it.
    const double f = std::isnan(figure) ? std::numeric_limits<double>::infinity() : figure;
    e = noted[l - 1] ? std::max(e, f) : f;
    noted[l - 1] = true;
}

double surface_error(int32_t l) { return l < 1 || l > kMaxLoadCases || !noted[l - 1] ? -1.0 : errors[l - 1]; }

void clear_surface_errors() {
    std::fill(std::begin(errors), std::end(errors), 0.0);
    std::fill(std::begin(noted), std::end(noted), false);
}

}  // namespace zeb
