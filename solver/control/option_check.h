// Check of the combinations of the options read.
#pragma once

namespace zeb {

void veroc();

}  // namespace zeb
