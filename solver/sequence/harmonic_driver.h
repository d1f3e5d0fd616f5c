// Harmonic driver: one pass per symmetry-decomposition case, each preparing its case, building the
// system by the route the options select, solving it, printing the surface results and computing the
// requested impedance and fields.
#pragma once

namespace zeb {

void zebhr();

}  // namespace zeb
