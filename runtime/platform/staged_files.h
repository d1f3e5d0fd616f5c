// Staged files, the part of the record-oriented file layer (record_io.h) that keeps a run's results from
// showing under their names before the run has finished them.
//
// A file that another program takes as a result (an exchange file) is never readable under its name
// before the run that writes it has finished it: its bytes go to a temporary in the same folder, its path
// followed by ".part", renamed to the path when the file is complete (its unit closed successfully, or the
// program ending with code 0). Every other end (a refusal, a failed write, an interruption, a crash)
// removes the temporaries, so that a run that stops leaves the files as they were before it, or none
// where it had deleted them; a run killed outright (SIGKILL) leaves at most a ".part" file, which no
// program reads and the next run replaces. A temporary is sent to the disk before its rename and the rename
// after it, so that a power cut too leaves either the earlier file or the whole new one. A symbolic link at
// the path stays: the temporary is made beside the file the link leads to, and replaces that file.
// The files still pending at a successful end are put in place as one group, all or none, and so is a file closed
// during the run: while it is put in place, the earlier file of each keeps a second, hidden name beside it that
// holds the process id (".NAME.PID.prev"), which goes when the whole group is in. A crash in those moments (SIGKILL,
// a power cut) cannot leave the group half done: before its first rename the commit writes what it is about to do,
// the note of the job (set_journal), and sends it to the disk; the next program of the job reads the note before
// anything else (recover_cut_commit) and puts every file back as it was, or, when every new file was in place,
// drops the earlier names.
#pragma once

#include <climits>
#include <cstddef>
#include <functional>
#include <string>

namespace zeb::rio {

// The files one run may have staged at once, and the inputs its successful end may delete.
constexpr std::size_t kMaxStagedFiles = 128;
constexpr std::size_t kMaxConsumedInputs = 16;
// The largest note a commit writes (journal_text): its head and END; for each staged file a FILE entry (its
// kind, three paths, each shorter than PATH_MAX, and a line of ten numbers of at most 20 characters and a
// separator) and a FOLDER entry; for each input an INPUT entry (two paths and a line of five such numbers) and a
// FOLDER entry. A larger file at the note's name is no note and is not read.
constexpr std::size_t kNoteStampLineBytes = 10 * 21;
constexpr std::size_t kNoteInputStampBytes = 5 * 21;
constexpr std::size_t kMaxNoteBytes =
    sizeof "ZEB GROUP COMMIT 1\n" + sizeof "END\n" +
    kMaxStagedFiles *
        (sizeof "FILE\n" + 3 * std::size_t{PATH_MAX} + kNoteStampLineBytes + sizeof "FOLDER\n" + PATH_MAX) +
    kMaxConsumedInputs *
        (sizeof "INPUT\n" + 2 * std::size_t{PATH_MAX} + kNoteInputStampBytes + sizeof "FOLDER\n" + PATH_MAX);

// The temporary of PATH, created empty, or as a copy of the file at PATH when there is one and COPY is set
// (a file the run updates in place); a path staged already keeps its temporary. It is created exclusively, never
// opening a file at its name: a regular file of the running user's there (a temporary a killed run left) is
// replaced, anything else is left as it is and refused (EISDIR for a folder, EEXIST for another user's file, a link
// or another kind of file). "" on failure, errno set.
std::string stage_file(const std::string& path, bool copy);
// The descriptor of PATH's temporary from its exclusive creation, open for reading and writing at its start, given
// once to the caller, who closes it; -1 when PATH is not staged or its descriptor was taken. A unit writes through it
// rather than opening the temporary again by its name, which another user's file could take in between.
int take_staged_descriptor(const std::string& path);
// The file that PATH's symbolic links lead to (PATH itself when it is no link; the name a dangling link gives);
// "" with errno ELOOP for links that lead round in a circle, EPERM for a link on the way that another user made
// (name_owners.h), which is not followed: staging such a PATH fails with EPERM too.
std::string linked_file(const std::string& path);
// The name of PATH's temporary (beside the file its links lead to), staged or not: what a failed staging names.
std::string temporary_of(const std::string& path);
// The temporary of PATH becomes the file, as a group commit of one (during the run; at the end it waits for the
// group: keep_commits_for_the_end); 0 (also when PATH is not staged) or the errno of the failure (sending it to the
// disk, the note, the rename, or sending the rename to the disk), which failed_commit_of then tells in full.
int commit_staged(const std::string& path);
// The temporary of PATH is removed, the file at PATH left as it was.
void discard_staged(const std::string& path);
// Every pending temporary removed (the end of a run that did not succeed); safe in a signal handler and
// without the layer's lock.
void discard_all_staged();
// An input that a successful run consumes (a bound file the command asks to remove): deleted at the end
// with code 0, after the staged files are committed, and left as it is by any other end.
void remove_at_success(const std::string& path);
// Holds the layer's lock for the life of the object: a group of files committed under one hold is seen
// by an interruption that takes the lock either all committed or none. (An interruption that cannot take it
// in time removes the temporaries still pending, which a commit under way may have left partly done.)
class Hold {
public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
};

// From now on until the commit at the end, a staged file closed complete is not renamed at once: it waits for the
// commit of the whole group at the successful end, after the files staged before it that are still open, in the order
// of the closings (a run whose outputs replace its inputs, which must stay as they were until all are in).
void keep_commits_for_the_end();
// Where the bytes of PATH are now: its pending temporary, or PATH itself.
std::string bytes_of(const std::string& path);

// The commit at a successful end, all or nothing: every pending file becomes its file (in the order staged, or
// completed: keep_commits_for_the_end), with the permissions of the file it replaces, and, with REMOVE_CONSUMED, the
// inputs given to remove_at_success are deleted, each folder's entries then sent to the disk. A failure at any step
// (sending a temporary or a folder to the disk, writing the note, keeping an earlier file, a rename) puts every file
// back as it was before the commit and is returned, with the path it concerns (a file or a folder); the pending
// temporaries are then gone. LEFT tells what the failure left: every file as before the commit; the files neither
// all in place nor put back, a step of the roll-back having failed too, the note NOTE kept, from which the next
// program of the job puts them back (not_put_back); or, for a commit during the run (commit_staged), the file in
// place, its earlier name or the note not dropped, the note NOTE kept for the next program of the job to drop them
// (in_place). The commit at the end leaves such a note to the next program and succeeds.
struct CommitFailure {
    enum class Left { as_before, not_put_back, in_place };
    int status = 0;
    std::string path;
    Left left = Left::as_before;
    std::string note;
};
CommitFailure commit_all_staged(bool remove_consumed);
// The step of the roll-back that failed in this process's last commit left not_put_back: its errno and the file or
// folder it names (status 0: none).
struct RollBackFailure {
    int status = 0;
    std::string path;
};
RollBackFailure failed_roll_back();
// The failure of the last commit of a file during the run (commit_staged) when it staged PATH, given once: what a
// report of that failure names and says; status 0 when there is none.
CommitFailure failed_commit_of(const std::string& path);
// Whether a note of this process's commit is kept (its roll-back or its end failed): the run then deletes none of
// the files it names, which the next program of the job carries out. Safe in a signal handler.
bool note_kept();
// The note that every later commit of this process writes before its first rename and removes at its end, in the
// job's folder (the programs' job lock names it, JOB.commit beside JOB.lock); "" (the start): none is written.
void set_journal(const std::string& path);
// Which paths a note may name: SCOPE.file tells whether a FILE entry's target is one of the job's own files
// (own), the file that one of them, a symbolic link, leads to now as the commit resolves it (linked), or neither;
// SCOPE.input whether an INPUT entry's target is an input that the job's runs delete.
enum class FileScope { outside, own, linked };
struct NoteScope {
    std::function<FileScope(const std::string&)> file;
    std::function<bool(const std::string&)> input;
};
// What the note JOURNAL left by a commit that was cut tells, and what was done with it: nothing (no note); every
// file put back as it was before that commit; the commit completed (every new file was in place: the earlier
// names dropped); not done (the errno of the step that failed and its path: the note is kept for the next try);
// refused, nothing touched: the file at the note's name is no note this job's commit could have written
// (unreadable: not a regular file of the running user's, no larger than kMaxNoteBytes, opened without following a
// link or waiting; or an entry outside SCOPE, a temporary or an earlier name not the commit's own, a path twice,
// a ".." outside what a link leads to, a NUL, a line after END: REFUSED names it), or a file that the roll-back or
// the completion needs is missing or is not the file the note names (one reached through a symbolic link proved by
// its device and inode as well as its size and last change), or a note damaged (no END, no entry, cut in its first
// line) while a hidden earlier name of the job stands, or a whole note while one that it does not name stands
// (incomplete: PATH). Called under the job's lock. A
// note cut while it was written (no END, or its first line alone or cut short, and no hidden earlier name of the
// job anywhere yet) is removed, the job as before.
struct CutCommit {
    enum class Outcome { none, rolled_back, completed, failed, unreadable, incomplete };
    Outcome outcome = Outcome::none;
    int status = 0;
    std::string path;
    std::string refused;
};
CutCommit recover_cut_commit(const std::string& journal, const NoteScope& scope);
// Every pending temporary removed under the lock, the inputs to remove forgotten.
void discard_pending_staged();
// The end of a process whose other threads may be changing the table (the lock was not taken): the pending
// temporaries removed, and none created after it. Safe in a signal handler.
void remove_temps_at_end();

}  // namespace zeb::rio
