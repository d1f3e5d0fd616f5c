// Files that cannot be written, opened or read: the one message every program prints for them, naming
// the file and the reason, and the exit that follows. The record layer hands its write failures here
// once a program has called watch_output_faults, its read failures once it has called
// watch_input_faults.
#pragma once

#include <string>
#include <string_view>

#include "runtime/platform/name_owners.h"
#include "runtime/platform/record_io.h"

namespace zeb {

// Exit code of a run whose output could not be written or whose file could not be opened.
constexpr int kOutputFaultExit = 1;
// Exit code of a run that completed, its files put in place, whose listing could not be completed after that.
constexpr int kListingCutExit = 4;

// The file PATH could not be written (ERR the system's error number): message OUTERR 1 with the file and
// the reason on the terminal and the listing (when the listing is open and is not that file), EXIT(1).
// A reason that is no lack of room has its own advice: the file or its folder may not be written (OUTERR 3),
// a folder stands at the file's name (OUTERR 4). A failure that the commit of PATH, a staged file put in place during
// the run (rio::commit_staged), returned is told as commit_outputs tells it, naming what that commit names (the note,
// a folder).
[[noreturn]] void outerr(std::string_view path, int err);
// The listing PATH could not be completed after the run's files were put in place (commit_outputs) by a program that
// writes files: those files are complete and valid, and the inputs the run consumed are gone, so that the remedy of
// OUTERR 1 (run the job again) cannot work. Message OUTERR 11 with the file and the reason on the terminal, saying
// so, EXIT(4) (kListingCutExit). The record layer's write failures on the listing come here once the files are in.
[[noreturn]] void listing_cut(std::string_view path, int err);
// The file PATH could not be opened: message OUTERR 2, the same way (OUTERR 4 for a folder at its name; OUTERR 1
// when the disk or the quota is full, or the file-size limit reached, as its temporary copy was made; OUTERR 12 for
// another user's file at PATH, a temporary's name, which is not opened).
[[noreturn]] void opnerr(std::string_view path, int err);
// What another user made at a name the run follows or uses (rio::foreign_name, of KIND), refused before the run
// touches it, told naming it and its owner, EXIT(1): a symbolic link (OUTERR 18), the job's folder (OUTERR 19), a
// regular file at the name of a file the run writes afresh, such as the listing (OUTERR 12, as at a temporary's name).
// Returns when there is none.
void refuse_foreign(std::string_view path, rio::NameKind kind = rio::NameKind::any);
// The file PATH could not be deleted: message OUTERR 5, the same way (OUTERR 4 for a folder at its name).
[[noreturn]] void delerr(std::string_view path, int err);
// The files of a run that ends with 0 put in place (rio::commit_at_successful_end), an interruption from here on let
// go (interrupts::begin_successful_end). A failure is a message naming the file or folder that failed and the
// reason, with the remedy that fits it (OUTERR 6 the disk's error and any other, 7 no room, 8 no permission, 9
// something in the way at that name, 10 two file systems), on the terminal and the listing, EXIT(1), every file then
// as it was before the run; OUTERR 13 when putting them back failed too (the files left as the run left them, with
// the note the next run carries out), OUTERR 14 for a file put in place during the run whose earlier copy or note
// could not be dropped (the run ends there, the note kept). Each program calls it before its end-of-job lines, so that
// its listing ends with the failure and not with a normal end; the exit routine calls it again for what is left
// (nothing, as a rule).
void commit_outputs();
// Whether ERR is a lack of room (a full disk, a quota reached, the file-size limit): the failures whose one remedy is
// to free some space, wherever they are told.
bool no_room(int err);
// What a failed staged opening of PATH names: its temporary when something other than a file stands there.
std::string staged_fault_path(const std::string& path);

// The run has deleted earlier files of the job that it replaces, before it puts its own in place (the pre-generation's
// earlier set, deleted when it starts): from here a failure that would say that every file of the job is as it was
// before the run (OUTERR 6 to 10, OUTERR 16) says that those files are gone and the run's are not in place, with the
// reason and the file (OUTERR 25, exit 1).
void earlier_files_deleted();

// Standard output (the terminal) that cannot be written (ERR), told as watch_output_faults tells it: on standard error,
// which takes the terminal's later lines, OUTERR 16 and EXIT(1) before the run's files are put in place, OUTERR 17 and
// EXIT(4) after, or when AFTER_FILES (zebvorrun, whose children put their files in place).
[[noreturn]] void terminal_failed(int err, bool after_files = false);

// Sends the record layer's write failures to outerr; those of the terminal (unit 6, standard output: a pipe whose
// reader has gone, a full device, a closed descriptor) are told on standard error, which takes the terminal's later
// lines, and on the listing: OUTERR 16 and EXIT(1) before the run's files are put in place (every file of the job as
// it was), OUTERR 17 and EXIT(4) after (the run complete, as for a listing cut there).
void watch_output_faults();

// Exit code of a run whose input file cannot be read as its layout says: the file is refused.
constexpr int kInputFaultExit = 3;

// The input file PATH cannot be read: message INPERR (one number per FAULT) naming the file, and for a
// system read error (ERR) its reason, on the terminal and the listing when it is open, EXIT(3).
[[noreturn]] void inperr(std::string_view path, rio::ReadFault fault, int err = 0);

// Sends the record layer's read failures to inperr.
void watch_input_faults();

}  // namespace zeb
