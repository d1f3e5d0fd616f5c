// The solver's main sequence and the start of a run: the start-up dialogue that names the job and
// the command file, the listing, the clocks and the start values of the run-control blocks.
#pragma once

namespace zeb {

// Start-up, command loop, checks, harmonic or time-domain driver, end of run; ends through the exit
// routine and never returns.
[[noreturn]] void MAIN__();

// Starts a run: library start-up, job-name and data-file dialogue, listing, command file, clocks,
// start line and start values.
void inizeb();

}  // namespace zeb
