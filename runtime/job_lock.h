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
// Under the lock, before anything else, the note of a commit that a crash cut (JOB.commit beside the lock) is
// read: every file of that commit put back as it was before it, or, when all its new files were in place, its end
// completed (report_cut_commit then tells which). A note that cannot be carried out ends the run with COMMIT 3
// (the reason, the file and the note; the note is kept for the next run to try again), a file at its name that is
// no such note with COMMIT 4, EXIT(1), nothing touched.
void lckjob();
// The note of a commit cut in an earlier run, when lckjob found one (and told it on the terminal), on the listing:
// COMMIT 1 (the files put back as before that run) or COMMIT 2 (that run's files all in place, its end completed).
void report_cut_commit();
// Whether the current job has the note of a cut commit (a program that checks its inputs before it takes the job's
// lock takes it first when it has, so that the inputs are checked as the note puts them back).
bool cut_commit_noted();

}  // namespace zeb
