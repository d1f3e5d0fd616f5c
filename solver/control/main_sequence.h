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

// The start values of the run-control options, stored by inizeb after the start line: every option
// that the command file does not give keeps them.
void store_start_values();

}  // namespace zeb
