// One run of a job at a time in a folder: the programs take the job's lock once the job name is known,
// before any file of the job is deleted or created.
#pragma once

#include <cstdint>
#include <string>

namespace zeb {

// Exit code of a run refused because the job is running in the folder.
constexpr int32_t kJobRunningExit = 1;

// Takes the lock of the current job (the file job.lock of the job's files, in the current folder), held
// until the process ends, however it ends. A job running in the folder ends this run with message
// LCKJOB 1 (the job, the owner's process id and the lock file) and EXIT(1); a lock file that cannot be
// created (an unwritable folder) ends it with the message of a file that cannot be opened. It touches no
// other file.
void lckjob();
// The names of the current job that its programs write, read or delete (its exchange, harmonic and record files in
// the case folder and the job's folder, the inputs its runs delete, the listings, the pattern files, the lock and the
// note) and the job's folder: the first that another user's symbolic link lies on the way to, or the job's folder
// when another user made it, or another user's regular file at the name of a listing, a pattern file or the lock,
// which every run writes afresh (runtime/platform/name_owners.h); "" when there is none. refuse_foreign_names refuses
// the run for it (OUTERR 18, 19, 12, EXIT(1)), before anything is touched; opnjob does so first of all.
std::string foreign_job_name();
void refuse_foreign_names();
// Opens the job, the first step of every program that changes the job's files, once the job name is known: its
// lock (lckjob), then the note of a commit that a crash cut (JOB.commit beside the lock), read only when it is a
// regular file of the running user's no larger than a note, and carried out only when every entry is one this
// job's commit could have written (runtime/platform/staged_files.h): every file of that commit put back as it was
// before it, or, when all its new files were in place, its end completed (report_cut_commit then tells which). A
// note that cannot be carried out ends the run with COMMIT 3 (the reason, the file and the note; the note is kept
// for the next run to try again), a file at its name that is no such note with COMMIT 4 (the note and what in it
// is refused), a note whose roll-back or completion needs a file that is missing or not the one it names with
// COMMIT 5 (that file and the note), EXIT(1), nothing touched. A second call for the same job does nothing.
void opnjob();
// Closes the job opnjob opened, before a dialogue asks for another job name (the inputs of this one are missing): its
// lock released and its file removed, so that the job named next is opened, and locked, anew. Nothing when no job is
// open.
void clsjob();
// The note of a commit cut in an earlier run, when opnjob found one (and told it on the terminal), on the listing:
// COMMIT 1 (the files put back as before that run) or COMMIT 2 (that run's files all in place, its end completed).
void report_cut_commit();

}  // namespace zeb
