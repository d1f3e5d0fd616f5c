// The linear solution and the time domain. Not built yet: every entry does nothing.
#include "solver/solution/solution.h"

namespace zeb {

void zebtr() {}
void solcn() {}
void solbc1() {}
void solbc2() {}
void solca() {}
void clsmt(int32_t) {}
void prefei() {}
void preifr() {}
void prepfc() {}
void prepif() {}
void prepbl() {}
void cldsk1(int32_t, std::span<const int32_t>) {}
void cldsk2(int32_t, std::span<const int32_t>) {}

}  // namespace zeb
