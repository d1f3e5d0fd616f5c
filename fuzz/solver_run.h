// What the solver's fuzz targets share: the blocks the readers, the checks and the set-up write, put
// back to the zero of the program start before each input, and the named arrays a run may have left
// allocated (the run may end anywhere), released after it.
#pragma once

namespace zebfuzz {

void clear_solver_blocks();
void release_solver_arrays();

// The start of a solver run on the command file case.zeb of the scratch folder, up to the command
// loop: the runtime's and the solver's start values, the listing and the command file opened.
void start_solver_run();

}  // namespace zebfuzz
