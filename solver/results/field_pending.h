// Stages of the far-field and near-field computation that are not built yet, declared as the field
// driver calls them: the tables of post-generation runs. The option check refuses
// every run that would reach them; should one be reached all the same, it ends the run (exit 3).
#pragma once

#include <cstdint>

namespace zeb {

void edtdr();  // field tables of a post-generation run

}  // namespace zeb
