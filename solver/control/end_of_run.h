// End of run: release of the named arrays that live to the end, closing and deletion of the scratch
// files, closing of the output files, the processor-time summary and the end-of-job line, the listing
// closed.
#pragma once

namespace zeb {

void endzeb();

}  // namespace zeb
