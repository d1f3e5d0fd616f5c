// The linear solution and the time domain. Not built yet: every entry does nothing.
#include "solver/solution/solution.h"

namespace zeb {

void zebtr() {}
void resol() {}
void prefei() {}
void preifr() {}
void prepfc() {}
void prepif() {}
void prepbl() {}
void cldsk1(int32_t, std::span<const int32_t>) {}
void cldsk2(int32_t, std::span<const int32_t>) {}

}  // namespace zeb
