// Tests that set up loads by hand start from empty load and symmetry blocks: no source, no wave, no
// plane and no image left by an earlier test of the same process.
#pragma once

#include <cstring>

#include "solver/state/run_blocks.h"

namespace zebtest {

inline void clear_loads_and_symmetry() {
    using namespace zeb;
    std::memset(&sympb1, 0, sizeof sympb1);
    std::memset(&sympb2, 0, sizeof sympb2);
    std::memset(&sourc1, 0, sizeof sourc1);
    std::memset(&sourc2, 0, sizeof sourc2);
    std::memset(&ondpl1, 0, sizeof ondpl1);
    std::memset(&ondpl2, 0, sizeof ondpl2);
}

}  // namespace zebtest
