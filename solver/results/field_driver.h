// The driver of one far-field or near-field computation of a decomposition case, and the preparation of
// its arrays ("FMAT", "FDIR", "FDRVOR") and direct-access work files ("MATDIR", "MTDRSM").
#pragma once

#include <cstdint>

namespace zeb {

// Exit code of a field computation that cannot go on (four-node elements, memory, work files).
constexpr int32_t kFieldStopExit = 3;

void predir();  // arrays and work files of the current computation (dirc7 words 7-9)

}  // namespace zeb
