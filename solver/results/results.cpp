// Results, impedance and fields. Not built yet: every entry does nothing.
#include "solver/results/results.h"

namespace zeb {

void edtprs() {}
void edtps() {}
void imped() {}
void clcimp() {}
void prpost() {}
void dirprs(int32_t) {}

}  // namespace zeb
