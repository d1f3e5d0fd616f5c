// The lock of a job in its folder: a file (job.lock) holding the process id of the run that owns the job,
// locked with flock for as long as that process lives. A second run of the job in the folder finds the
// lock held and is refused; the lock of a process that has died is free again whatever its file says, and
// is taken over. A child started by the owner (the coupling driver runs the solver and the coupling
// program one after the other) finds its parent's id in the file and runs under the parent's lock.
#pragma once

#include <string>

namespace zeb::joblock {

enum class Outcome {
    taken,      // this process owns the lock until it ends or calls release
    inherited,  // the parent process owns it
    held,       // another live process owns it (its id in HOLDER, 0 when the file does not say)
    failed,     // the lock file cannot be created or locked (errno set)
};

// Takes the lock file PATH (opened without following a symbolic link).
Outcome take(const std::string& path, long& holder);

// Removes the lock file of this process and drops the lock; nothing when it holds none. Safe in a signal
// handler and at every end of the process.
void release();

}  // namespace zeb::joblock
