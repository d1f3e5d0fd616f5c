// The job lock of the programs: its file named like the job's other files, its release registered for
// every end of the process, and the refusal of a second run.
#include "runtime/job_lock.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/file_names.h"
#include "runtime/messages.h"
#include "runtime/output_faults.h"
#include "runtime/platform/job_lock.h"
#include "runtime/platform/record_io.h"
#include "runtime/platform/staged_files.h"
#include "runtime/units.h"

namespace zeb {

namespace {

constexpr std::string_view kKey = "LCKJOB";
constexpr std::string_view kLockName = "LOCK";
constexpr int kPathTexts = 40;

// The note of a group commit (runtime/platform/staged_files.h), beside the lock, and its messages.
constexpr std::string_view kCommitKey = "COMMIT";
constexpr std::string_view kJournalName = "COMMIT";
constexpr int32_t kRolledBack = 1, kCompleted = 2, kNotPutBack = 3, kNotANote = 4;
constexpr int kReasonTexts = 8;
constexpr int kLastWord = 104;
constexpr int kFileTexts = 20;

constexpr int32_t kIncomplete = 5;
// A cut commit that cannot be carried out for lack of room: the same, its remedy to free some space.
constexpr int32_t kNotPutBackNoRoom = 6;

// The note of a cut commit found when the job was opened: told on the listing once it is open.
int32_t pending_report = 0;
std::string pending_path;
std::string opened_job;  // the lock path of the job opnjob opened

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
std::string lowered(std::string_view t) {
    std::string out(t);
    std::ranges::transform(out, out.begin(), lower);
    return out;
}

// The paths of the job's files NAMES (logical names) as the file-name layer makes them for any program of the job:
// JOB.NAME in the case folder and in the job's folder (a name is a work file of one program and a plain file of
// another), in lower case or as VORNE_UPCASE keeps it; none that climbs out of the folder (a job named "..").
std::vector<std::string> job_paths(std::span<const std::string_view> names) {
    Name8 job;
    int32_t len = 0;
    getnam(job, len);
    const std::string name(job.view().substr(0, static_cast<std::size_t>(len)));
    const std::string folder = lowered(name) + "/";
    std::vector<std::string> paths;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return paths;
    for (const std::string_view n : names)
        for (const std::string& base : {lowered(name) + "." + lowered(n), name + "." + std::string(n)})
            for (const std::string& path : {base, folder + base})
                if (std::ranges::find(paths, path) == paths.end()) paths.push_back(path);
    return paths;
}

// What a note of this job may name: the files its programs stage, or the files those lead to now where they are
// symbolic links (as the commit resolves them), and the inputs its runs delete.
rio::NoteScope job_scope() {
    const std::vector<std::string> own = job_paths(staged_names());
    std::vector<std::string> linked;
    for (const std::string& path : own) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            if (std::string to = rio::linked_file(path); !to.empty() && to != path) linked.push_back(std::move(to));
    }
    const std::vector<std::string> inputs = job_paths(consumed_names());
    rio::NoteScope scope;
    scope.file = [own, linked](const std::string& target) {
        if (std::ranges::find(own, target) != own.end()) return rio::FileScope::own;
        if (std::ranges::find(linked, target) != linked.end()) return rio::FileScope::linked;
        return rio::FileScope::outside;
    };
    scope.input = [inputs](const std::string& target) { return std::ranges::find(inputs, target) != inputs.end(); };
    return scope;
}

// The names of the job that its programs write, read or delete besides those of staged_names and consumed_names: the
// listings, the pattern files and the lock, which are written afresh (another user's file at one of their names is
// not replaced either), and the note.
constexpr std::string_view kFreshNames[] = {"LST", "LSTEF", "LSTAP", "PAT", "PATFL", kLockName};
constexpr std::string_view kJournalNames[] = {kJournalName};

// Every name of the job that foreign_job_name looks at, with what is checked at it: the job's folder first.
std::vector<std::pair<std::string, rio::NameKind>> names_to_check() {
    std::vector<std::string_view> names(staged_names().begin(), staged_names().end());
    names.insert(names.end(), consumed_names().begin(), consumed_names().end());
    names.insert(names.end(), std::begin(kJournalNames), std::end(kJournalNames));
    std::vector<std::pair<std::string, rio::NameKind>> checks;
    const std::vector<std::string> fresh = job_paths(kFreshNames);
    if (fresh.size() < 2) return checks;
    // The second path is JOB.NAME in the job's folder.
    checks.emplace_back(fresh[1].substr(0, fresh[1].find('/')), rio::NameKind::folder);
    for (const std::string& path : fresh) checks.emplace_back(path, rio::NameKind::file);
    for (const std::string& path : job_paths(names)) checks.emplace_back(path, rio::NameKind::any);
    return checks;
}

// The note of a commit that a crash cut, read and checked, then carried out: the job's files put back as they were
// before it, or its end completed, before the run touches anything; refused, nothing touched, when it is no note of
// this job's or cannot be carried out whole.
void recover_cut_commit() {
    modnam(kJournalName);
    const std::string journal(current_path());
    const rio::CutCommit cut = rio::recover_cut_commit(journal, job_scope());
    rio::set_journal(journal);
    switch (cut.outcome) {
        case rio::CutCommit::Outcome::none:
            return;
        case rio::CutCommit::Outcome::rolled_back:
        case rio::CutCommit::Outcome::completed:
            // On the terminal at once (a run refused before its listing is open still tells it), on the listing
            // once it is open.
            pending_report = cut.outcome == rio::CutCommit::Outcome::completed ? kCompleted : kRolledBack;
            pending_path = journal;
            put_counted_text(4, pending_path, kPathTexts);
            vormsg(kCommitKey, lunit.term_out, pending_report);  // messages: COMMIT 1 2
            return;
        case rio::CutCommit::Outcome::failed: {
            const int next = put_counted_text(4, std::strerror(cut.status), kReasonTexts);
            const int after = put_counted_text(next, cut.path, kFileTexts);
            put_counted_text(after, journal, (kLastWord - after - 1) / 2);
            const int32_t number = no_room(cut.status) ? kNotPutBackNoRoom : kNotPutBack;
            fatal_message(kCommitKey, number, kOutputFaultExit, FatalUnits::terminal);  // messages: COMMIT 3 6
        }
        case rio::CutCommit::Outcome::unreadable: {
            const int next = put_counted_text(4, journal, kFileTexts);
            put_counted_text(next, cut.refused, (kLastWord - next - 1) / 2);
            fatal_message(kCommitKey, kNotANote, kOutputFaultExit, FatalUnits::terminal);  // messages: COMMIT 4
        }
        case rio::CutCommit::Outcome::incomplete: {
            const int next = put_counted_text(4, cut.path, kFileTexts);
            put_counted_text(next, journal, (kLastWord - next - 1) / 2);
            fatal_message(kCommitKey, kIncomplete, kOutputFaultExit, FatalUnits::terminal);  // messages: COMMIT 5
        }
    }
}

}  // namespace

void lckjob() {
    modnam(kLockName);
    const std::string path(current_path());
    long holder = 0;
    joblock::Outcome outcome;
    {
        // The lock file and the release at the end come together: an interruption waits for the file layer's
        // lock, so it never ends the run between them (which left the lock file behind).
        const rio::Hold together;
        outcome = joblock::take(path, holder);
        if (outcome == joblock::Outcome::taken) rio::on_process_end(joblock::release);
    }
    switch (outcome) {
        case joblock::Outcome::taken:
        case joblock::Outcome::inherited:
            return;
        case joblock::Outcome::failed:
            opnerr(path, errno);
        case joblock::Outcome::held:
            break;
    }
    Name8 job;
    int32_t len = 0;
    getjob(job, len);
    lvlctr.set_text(4, job.view());
    lvlctr.set_int(6, static_cast<int32_t>(holder));
    // The lock file's path as a counted list of texts, as long as the message words allow.
    const int count = static_cast<int>(std::min<std::size_t>((path.size() + 7) / 8, kPathTexts));
    lvlctr.set_int(7, count);
    for (int k = 0; k < count; ++k) lvlctr.set_text(8 + 2 * k, std::string_view(path).substr(8 * k, 8));
    const bool listing_open = lunit.listing != 0 && rio::is_open(lunit.listing);
    fatal_message(kKey, 1, kJobRunningExit,  // messages: LCKJOB 1
                  listing_open ? FatalUnits::terminal_listing : FatalUnits::terminal);
}

std::string foreign_job_name() {
    for (const auto& [path, kind] : names_to_check())
        if (rio::foreign_name(path, kind).kind != rio::ForeignName::Kind::none) return path;
    return {};
}

void refuse_foreign_names() {
    for (const auto& [path, kind] : names_to_check()) refuse_foreign(path, kind);
}

void opnjob() {
    modnam(kLockName);
    const std::string lock(current_path());
    if (lock == opened_job) return;
    refuse_foreign_names();
    lckjob();
    recover_cut_commit();
    opened_job = lock;
}

void clsjob() {
    joblock::release();
    opened_job.clear();
    pending_report = 0;  // told on the terminal already; the listing is the next job's
}

void report_cut_commit() {
    if (pending_report == 0) return;
    put_counted_text(4, pending_path, kPathTexts);
    if (lunit.listing != 0 && rio::is_open(lunit.listing))
        vormsg(kCommitKey, lunit.listing, pending_report);  // messages: COMMIT 1 2
    pending_report = 0;
}

}  // namespace zeb
