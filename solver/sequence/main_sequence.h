// The solver's main sequence and the start of a run: the start-up dialogue that names the job and
// the command file, the listing, the clocks and the start values of the run-control blocks.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/fixed_text.h"

namespace zeb {

// Start-up, command loop, checks, harmonic or time-domain driver, end of run; ends through the exit
// routine and never returns.
[[noreturn]] void MAIN__();

// Starts a run: library start-up, job-name and data-file dialogue, listing, command file, clocks,
// start line and start values.
void inizeb();

// The start-up dialogue: the program's banner (message BANNER_NUM of BANNER_KEY) and the job name, then
// the logical name of the data file, asked again until that file can be read. The end of the terminal
// input at the second question ends the run (INIZEB 6, exit code 1), since the question could never be
// answered. Returns the logical name of the data file. The mesh checker asks the same with its banner.
Name8 ask_job_and_data_file(std::string_view banner_key = "INIZEB", int32_t banner_num = 1);

}  // namespace zeb
