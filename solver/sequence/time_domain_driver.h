// Time-domain driver: the case prepared and H assembled and factorised once, then every step's
// right-hand side, solution and field-point pressures, and the histories printed at the end.
#pragma once

namespace zeb {

void zebtr();

}  // namespace zeb
