// The message of a file that cannot be written or opened: the system's reason and the file's path go
// into the message words as counted lists of 8-character texts, since either may be longer than one
// text, and the run ends through the fatal-message helper.
#include "runtime/output_faults.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/messages.h"
#include "runtime/platform/interrupts.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"

namespace zeb {

namespace {

constexpr std::string_view kKey = "OUTERR";
constexpr int kLastWord = 104;   // the last message word of lvlctr
constexpr int kReasonTexts = 8;  // up to 64 characters of the system's reason
constexpr int32_t kWriteFault = 1;
constexpr int32_t kOpenFault = 2;
constexpr int32_t kWriteRefused = 3;  // the file, or its folder, may not be written
constexpr int32_t kInTheWay = 4;      // a folder stands at the file's name
constexpr int32_t kDeleteFault = 5;   // a file that cannot be deleted
// The files of a run that cannot be put in place at its end, by the cause, each with its remedy: the disk's own
// error (EIO) and any cause not named below, no room, no permission, something in the way at the name given, a
// rename across two file systems.
constexpr int32_t kCommitFault = 6;
constexpr int32_t kCommitNoRoom = 7;
constexpr int32_t kCommitRefused = 8;
constexpr int32_t kCommitInTheWay = 9;
constexpr int32_t kCommitAcrossFileSystems = 10;
constexpr int32_t kListingCut = 11;       // the listing, after the run's files were put in place
constexpr int32_t kForeignFile = 12;      // another user's file at the name of a temporary: not opened
constexpr int32_t kNotPutBack = 13;       // a commit that failed and whose roll-back failed too: its note kept
constexpr int32_t kInPlaceNoteKept = 14;  // a commit during the run in place, its earlier name or note not dropped
constexpr int kFileTexts = 20;            // the file named before the note, up to 160 characters
// Another user's symbolic link at a name the run follows, another user's job folder: neither followed nor used.
constexpr int32_t kForeignLink = 18;
constexpr int32_t kForeignFolder = 19;
// A file that cannot be written, opened or deleted because the disk reported an error (EIO): its remedy is the disk's.
constexpr int32_t kDiskFault = 23;
// A commit that failed and whose roll-back failed too (OUTERR 13: no permission, the disk's error, any other cause),
// its roll-back stopped by no room.
constexpr int32_t kNotPutBackNoRoom = 24;
// A failure that would say "the job's files are as they were before the run" in a run that had deleted earlier files
// of the job when it started (the pre-generation's earlier set).
constexpr int32_t kEarlierFilesGone = 25;
constexpr int kStepTexts = 12;  // each of the two files of a roll-back that failed, up to 96 characters
constexpr int kCauseTexts = 4;  // the roll-back's reason, up to 32 characters
// The terminal (standard output: a pipe whose reader has gone, a full disk, a closed descriptor), before the run's
// files were put in place (every file of the job as it was) and after (the run complete).
constexpr int32_t kTerminalFault = 16;
constexpr int32_t kTerminalCut = 17;
constexpr int kTerminalUnit = 6;       // standard output, as the file layer preconnects it
constexpr int kStandardErrorUnit = 0;  // standard error, likewise

// The run's files are in place (commit_outputs succeeded in a program that writes files): from here a write that
// fails on the listing cuts the listing only.
bool files_in_place = false;

// The listing hears of a file fault when it is open; a listing that is the failing file drops the lines.
FatalUnits fault_units() {
    const bool listing_open = lunit.listing != 0 && rio::is_open(lunit.listing);
    return listing_open ? FatalUnits::terminal_listing : FatalUnits::terminal;
}

// The cause of a failure by its errno, each with its one remedy wherever it is told: the disk's own error (have it
// checked), no room (free some space), no permission (make the file or folder writable), something in the way at the
// name (move it away), two file systems (keep the job on one), or another cause, whose remedy is the message's own.
enum class Cause { disk, no_room, refused, in_the_way, across_file_systems, other };

Cause cause_of(int err) {
    switch (err) {
        case EIO:
            return Cause::disk;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return Cause::no_room;
        case EACCES:
        case EPERM:
        case EROFS:
            return Cause::refused;
        case EISDIR:
        case ENOTEMPTY:
        case EEXIST:
        case ENOTDIR:
            return Cause::in_the_way;
        case EXDEV:
            return Cause::across_file_systems;
        default:
            return Cause::other;
    }
}

// The message of a file fault: NUM, unless the reason calls for another one whose advice fits it (a write
// that the file's permissions refuse, a folder at the file's name, the disk's own error).
[[noreturn]] void file_fault(int32_t num, std::string_view path, int err, int32_t code = kOutputFaultExit) {
    const bool told_by_cause = num == kWriteFault || num == kOpenFault || num == kDeleteFault;
    if (num == kWriteFault && cause_of(err) == Cause::refused) num = kWriteRefused;
    if (err == EISDIR && told_by_cause) num = kInTheWay;
    if (told_by_cause && cause_of(err) == Cause::disk) num = kDiskFault;
    const int next = put_counted_text(4, std::strerror(err), kReasonTexts);
    put_counted_text(next, path, (kLastWord - next - 1) / 2);
    fatal_message(kKey, num, code, fault_units());  // messages: OUTERR 1 2 3 4 5 6 7 8 9 10 11 23
}

// Whether the file at PATH, not following a link, is a regular file of another user's.
bool foreign_file(std::string_view path) {
    struct stat st {};
    return ::lstat(std::string(path).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid != ::geteuid();
}

// Another user's file at PATH, a name the run creates: not opened, left as it is.
[[noreturn]] void foreign_file_fault(std::string_view path) {
    put_counted_text(4, path, (kLastWord - 4 - 1) / 2);
    fatal_message(kKey, kForeignFile, kOutputFaultExit, fault_units());  // messages: OUTERR 12
}

// Another user's link or folder NAME (of OWNER) on the way to a name the run uses: not followed, nothing touched.
[[noreturn]] void foreign_name_fault(const rio::ForeignName& f) {
    if (f.kind == rio::ForeignName::Kind::file) foreign_file_fault(f.name);
    const int next = put_counted_text(4, f.name, kFileTexts);
    put_counted_text(next, rio::owner_text(f.owner), (kLastWord - next - 1) / 2);
    const int32_t num = f.kind == rio::ForeignName::Kind::link ? kForeignLink : kForeignFolder;
    fatal_message(kKey, num, kOutputFaultExit, fault_units());  // messages: OUTERR 18 19
}

// The commit's message for the cause ERR.
int32_t commit_message(int err) {
    switch (cause_of(err)) {
        case Cause::no_room:
            return kCommitNoRoom;
        case Cause::refused:
            return kCommitRefused;
        case Cause::in_the_way:
            return kCommitInTheWay;
        case Cause::across_file_systems:
            return kCommitAcrossFileSystems;
        default:
            return kCommitFault;
    }
}

// The message of a roll-back that failed, for its cause ERR: what the next run needs to put the files back.
int32_t not_put_back_message(int err) { return cause_of(err) == Cause::no_room ? kNotPutBackNoRoom : kNotPutBack; }

// The run deleted earlier files of the job before it could put its own in place (earlier_files_deleted).
bool earlier_deleted = false;

// A failure (ERR, at PATH) of a run that deleted earlier files of the job when it started, before its own files were
// put in place: those files are gone, not as they were (OUTERR 25).
[[noreturn]] void earlier_files_gone(std::string_view path, int err) {
    const int next = put_counted_text(4, std::strerror(err), kReasonTexts);
    put_counted_text(next, path, (kLastWord - next - 1) / 2);
    fatal_message(kKey, kEarlierFilesGone, kOutputFaultExit, fault_units());  // messages: OUTERR 25
}

// The message of a commit that failed, by what it left: every file as before the commit (the cause's remedy), a
// roll-back that failed too, or the files in place with the note kept (both naming the note the next run carries
// out).
[[noreturn]] void commit_fault(const rio::CommitFailure& f) {
    if (f.left == rio::CommitFailure::Left::as_before) {
        if (f.status == EEXIST && foreign_file(f.path)) foreign_file_fault(f.path);  // at the note's name
        if (earlier_deleted) earlier_files_gone(f.path, f.status);
        file_fault(commit_message(f.status), f.path, f.status);
    }
    int next = put_counted_text(4, std::strerror(f.status), kReasonTexts);
    if (f.left == rio::CommitFailure::Left::not_put_back) {
        // The commit's failure, then the roll-back's step that failed, whose cause gives the remedy.
        const rio::RollBackFailure undo = rio::failed_roll_back();
        next = put_counted_text(next, f.path, kStepTexts);
        next = put_counted_text(next, std::strerror(undo.status), kCauseTexts);
        next = put_counted_text(next, undo.path, kStepTexts);
        put_counted_text(next, f.note, (kLastWord - next - 1) / 2);
        fatal_message(kKey, not_put_back_message(undo.status), kOutputFaultExit,  // messages: OUTERR 13 24
                      fault_units());
    }
    const int after = put_counted_text(next, f.path, kFileTexts);
    put_counted_text(after, f.note, (kLastWord - after - 1) / 2);
    fatal_message(kKey, kInPlaceNoteKept, kOutputFaultExit, fault_units());  // messages: OUTERR 14
}

// Output to the terminal that cannot be written: the message goes to standard error instead, and to the listing,
// and so does every later line of the terminal (the end of the run, the exit's). The run ends there, before its files
// are put in place (OUTERR 16, exit 1: the job's files as they were) or after (OUTERR 17, exit 4: the run complete),
// so that neither a SIGPIPE nor a silent exit leaves the user without a word.
[[noreturn]] void terminal_fault(int err, bool after_files) {
    lunit.term_out = kStandardErrorUnit;
    publish_run_ends();
    put_counted_text(4, std::strerror(err), kReasonTexts);
    if (after_files) fatal_message(kKey, kTerminalCut, kListingCutExit, fault_units());  // messages: OUTERR 17
    if (earlier_deleted) earlier_files_gone("standard output", err);
    fatal_message(kKey, kTerminalFault, kOutputFaultExit, fault_units());  // messages: OUTERR 16
}

void write_failure(int lu, const std::string& path, int err) {
    if (lu == kTerminalUnit) terminal_fault(err, files_in_place);
    if (files_in_place && lu == lunit.listing) listing_cut(path, err);
    outerr(path, err);
}

constexpr std::string_view kInputKey = "INPERR";

// The message number of each read fault: what the file shows, in the order of rio::ReadFault.
int32_t input_message(rio::ReadFault fault) {
    switch (fault) {
        case rio::ReadFault::incomplete:
            return 1;
        case rio::ReadFault::markers:
            return 2;
        case rio::ReadFault::short_record:
            return 3;
        case rio::ReadFault::long_record:
            return 4;
        case rio::ReadFault::past_end:
            return 5;
        case rio::ReadFault::system:
            return 6;
        case rio::ReadFault::not_finite:
            return 7;
        case rio::ReadFault::not_regular:
            return 8;
        case rio::ReadFault::trailing_data:
            return 9;
    }
    return 6;
}

void read_failure(int /*lu*/, const std::string& path, rio::ReadFault fault, int err) { inperr(path, fault, err); }

}  // namespace

bool no_room(int err) { return cause_of(err) == Cause::no_room; }

void outerr(std::string_view path, int err) {
    // A failure that the commit of a staged file made during the run returned is told as that commit's.
    if (const rio::CommitFailure f = rio::failed_commit_of(std::string(path)); f.status != 0 && f.status == err)
        commit_fault(f);
    file_fault(kWriteFault, path, err);
}

void earlier_files_deleted() { earlier_deleted = true; }

void terminal_failed(int err, bool after_files) { terminal_fault(err, after_files || files_in_place); }

void listing_cut(std::string_view path, int err) { file_fault(kListingCut, path, err, kListingCutExit); }

// An opening that needs room (a temporary made as a copy of the file it replaces, a file created on a full
// disk or over a quota) is told as the write it is: the advice is to free some space, not to check the folder.
void opnerr(std::string_view path, int err) {
    if (err == EPERM) refuse_foreign(path);  // an opening refused on the way through another user's link names it
    if (err == EEXIST && foreign_file(path)) foreign_file_fault(path);
    file_fault(cause_of(err) == Cause::no_room ? kWriteFault : kOpenFault, path, err);
}

void refuse_foreign(std::string_view path, rio::NameKind kind) {
    if (const rio::ForeignName f = rio::foreign_name(std::string(path), kind); f.kind != rio::ForeignName::Kind::none)
        foreign_name_fault(f);
}

void delerr(std::string_view path, int err) { file_fault(kDeleteFault, path, err); }

void commit_outputs() {
    interrupts::begin_successful_end();
    if (const rio::CommitFailure f = rio::commit_at_successful_end(); f.status != 0) commit_fault(f);
    // zeblg writes nothing but its listing and consumes nothing: running it again is the remedy of a cut listing.
    if (program_profile.writes_files) files_in_place = true;
}

std::string staged_fault_path(const std::string& path) {
    const std::string temp = rio::temporary_of(path);
    struct stat st {};
    return ::lstat(temp.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) ? temp : path;
}

void watch_output_faults() { rio::on_write_failure(write_failure); }

void inperr(std::string_view path, rio::ReadFault fault, int err) {
    const int32_t num = input_message(fault);
    // A system error gives its reason first; every other fault is told by the message's own text.
    const int next = fault == rio::ReadFault::system ? put_counted_text(4, std::strerror(err), kReasonTexts) : 4;
    put_counted_text(next, path, (kLastWord - next - 1) / 2);
    fatal_message(kInputKey, num, kInputFaultExit, fault_units());  // messages: INPERR 1 2 3 4 5 6 7 8 9
}

void watch_input_faults() { rio::on_read_failure(read_failure); }

}  // namespace zeb
