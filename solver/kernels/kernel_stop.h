// The end of a run that an element routine cannot go on with: its numbered message on the terminal and on
// the listing, then the exit routine.
#pragma once

#include <cstdint>
#include <string_view>

namespace zeb {

// Message NUM of routine KEY (its values already in lvlctr) on the terminal, then on the listing after
// counting LINES listing lines, and EXIT(CODE).
[[noreturn]] void kernel_stop(std::string_view key, int32_t num, int32_t lines, int32_t code);

}  // namespace zeb
