// The solver's main sequence.
#pragma once

namespace zeb {

// Start-up, command loop, checks, harmonic or time-domain driver, end of run; ends through the exit
// routine and never returns.
[[noreturn]] void MAIN__();

}  // namespace zeb
