// One run of a job at a time in a folder: the programs take the job's lock once the job name is known,
// before any file of the job is deleted or created.
#pragma once

#include <cstdint>

namespace zeb {

// Exit code of a run refused because the job is running in the folder.
constexpr int32_t kJobRunningExit = 1;

// Takes the lock of the current job (the file job.lock of the job's files, in the current folder), held
// until the process ends, however it ends. A job running in the folder ends this run with message
// LCKJOB 1 (the job, the owner's process id and the lock file) and EXIT(1); a lock file that cannot be
// created (an unwritable folder) ends it with the message of a file that cannot be opened.
void lckjob();

}  // namespace zeb
