// The machine's load as the thread counts of a run follow it: the cores that other work leaves free now.
#pragma once

#include <cstdint>

namespace zeb {

// The machine's cores less the tasks of other processes that run or wait for a core now (procs_running of
// /proc/stat less this process's own running tasks, the median of three looks a millisecond apart); at
// least 1, and every core when the system does not tell. A process whose priority was raised (a negative
// nice value, of the process or of its autogroup, the kernel's group of a session) counts only the tasks
// of other processes that do not yield to it: of its autogroup at its nice value or below, of the other
// groups at its group's nice value or below (one look over /proc).
int32_t free_cores();

// Whether the runs' thread counts follow free_cores (true by default). The tests, which run side by side
// and check the results of given thread counts, turn it off.
extern bool threads_follow_load;

}  // namespace zeb
