// The staged files of the record-oriented file layer: the temporaries that the exchange files are written
// to, their commit at the end of a run, and their removal at every other end. Reports of failures are the
// callers' work: every call here returns the system's error number.
#include "runtime/platform/staged_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/platform/group_commit.h"
#include "runtime/platform/layer_lock.h"
#include "runtime/platform/name_owners.h"

namespace zeb::rio {

namespace {

// The steps it shares with the recovery of a cut commit (group_commit.h).
using namespace group;

constexpr std::size_t kCopyBytes = std::size_t{1} << 20;   // the block of a copy into a temporary
constexpr mode_t kModeBits = S_IRWXU | S_IRWXG | S_IRWXO;  // what a new file keeps of its earlier file's mode
// The staged files, in a fixed table that the end of a run can read without the lock and without
// allocating (an interruption whose wait for the lock ran out, a crash). Each slot holds its temporary's name
// as a C string, which changes only under the lock and between two steps of the slot's sequence number (odd
// while it changes, the file on disk created or removed inside that window): a reader without the lock copies
// the name and keeps the copy only when the number was even and the same before and after. The path the
// program names and the file that the temporary becomes (a symbolic link's target) are read under the lock
// only.
constexpr int kMaxStaged = static_cast<int>(kMaxStagedFiles);
struct StagedTemp {
    std::atomic<uint32_t> seq{0};
    char temp[PATH_MAX] = {};  // "" when the slot is free
};
StagedTemp staged_temps[kMaxStaged];
struct StagedFile {
    std::string path;    // as the program names it
    std::string target;  // where the temporary goes: PATH, or the file its symbolic links lead to
    std::string temp;    // TARGET.part
    uint64_t order = 0;  // staging order: the files are committed in it
    int fd = -1;         // the temporary's descriptor from its exclusive creation, until a unit takes it
};
std::array<StagedFile, kMaxStaged>& staged_files() {
    static auto* table = new std::array<StagedFile, kMaxStaged>;
    return *table;
}
uint64_t staged_count = 0;  // stagings so far, under the lock
// Set by an end that removes the temporaries without the lock: no temporary is created after it.
std::atomic<bool> staging_closed{false};

std::vector<std::string>& consumed_inputs() {
    static auto* table = new std::vector<std::string>;
    return *table;
}

// Copies the file FROM into the descriptor TO; 0 or the errno of the failure.
int copy_into(const std::string& from, int to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    std::vector<char> buf(kCopyBytes);
    int status = 0;
    for (;;) {
        const ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) status = errno;
        if (n <= 0) break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t k = ::write(to, buf.data() + done, static_cast<std::size_t>(n - done));
            if (k < 0 && errno == EINTR) continue;
            if (k < 0) {
                status = errno;
                break;
            }
            done += k;
        }
        if (status != 0) break;
    }
    ::close(in);
    return status;
}

// The slot of PATH's pending temporary, or -1; under the lock.
int find_staged(const std::string& path) {
    const auto& table = staged_files();
    for (int i = 0; i < kMaxStaged; ++i)
        if (!table[i].temp.empty() && table[i].path == path) return i;
    return -1;
}

// A slot's name changes between these two steps, its sequence number odd in between.
void begin_change(StagedTemp& s) {
    s.seq.store(s.seq.load(std::memory_order_relaxed) + 1, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_release);  // the name's stores stay after the odd number
}
void end_change(StagedTemp& s) { s.seq.store(s.seq.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

void set_temp(StagedTemp& s, std::string_view name) {
    for (std::size_t k = 0; k < name.size(); ++k)
        std::atomic_ref<char>(s.temp[k]).store(name[k], std::memory_order_relaxed);
    std::atomic_ref<char>(s.temp[name.size()]).store('\0', std::memory_order_relaxed);
}

// Copies the name of slot S into OUT (PATH_MAX bytes) without the lock: false when the slot is free, or
// still changing after a short wait (its change creates or removes the file on disk).
bool read_temp(StagedTemp& s, char* out) {
    constexpr int kWaits = 100;
    constexpr timespec kWait{0, 1000000};
    for (int wait = 0; wait < kWaits; ++wait) {
        const uint32_t before = s.seq.load(std::memory_order_seq_cst);
        if (before % 2 == 0) {
            std::size_t k = 0;
            for (; k + 1 < PATH_MAX; ++k)
                if ((out[k] = std::atomic_ref<char>(s.temp[k]).load(std::memory_order_relaxed)) == '\0') break;
            out[k] = '\0';
            std::atomic_thread_fence(std::memory_order_acquire);
            if (s.seq.load(std::memory_order_relaxed) == before) return out[0] != '\0';
        }
        ::nanosleep(&kWait, nullptr);
    }
    return false;
}

// Removes the pending temporaries with the table read without the lock.
void remove_temps() {
    char name[PATH_MAX];
    for (StagedTemp& s : staged_temps)
        if (read_temp(s, name)) ::unlink(name);
}

// The file that PATH's symbolic links lead to (PATH when it is none), so that a staged file replaces the link's
// target, not the link; "" with errno ELOOP for links that lead round in a circle, EPERM for a link on the way that
// another user made (name_owners.h: the kernel's rule for links does not see the links read here).
std::string link_target(const std::string& path) {
    constexpr int kMaxLinks = 40;
    if (!walk_links(path).link.empty()) {
        errno = EPERM;
        return {};
    }
    std::string at = path;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        char to[PATH_MAX];
        const ssize_t n = ::readlink(at.c_str(), to, sizeof to - 1);
        if (n <= 0) return at;
        std::string next(to, static_cast<std::size_t>(n));
        const auto slash = at.rfind('/');
        if (next.front() != '/' && slash != std::string::npos) next = at.substr(0, slash + 1) + next;
        at = std::move(next);
    }
    errno = ELOOP;
    return {};
}

// Creates NAME exclusively (never opening a file that stands there, nor following a link) and returns its
// descriptor, or minus the errno. A file there is taken for a leftover and replaced only with DROP_OWN_LEFTOVER and
// when it is a regular file of the running user's (a temporary a killed run left); anything else is left as it
// is: a folder gives EISDIR, another user's file, a link or any other kind of file EEXIST (foreign_file tells them
// apart).
int create_exclusive(const std::string& name, bool drop_own_leftover) {
    constexpr int kTries = 4;  // a leftover removed, then the name taken by someone else in between: refused
    for (int k = 0; k < kTries; ++k) {
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) return -errno;
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0) {
            if (errno == ENOENT) continue;  // gone in between: try again
            return -errno;
        }
        if (S_ISDIR(st.st_mode)) return -EISDIR;
        if (!drop_own_leftover || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return -EEXIST;
        if (::unlink(name.c_str()) != 0 && errno != ENOENT) return -errno;
    }
    return -EEXIST;
}

// Creates the file NAME exclusively (create_exclusive), a copy of FROM when FROM is given and exists; 0 or the errno
// (the file then removed). With KEEP, the descriptor of the creation is kept there, open for reading and writing at
// the file's start, not closed: the file is never opened again by its name, which another file may take meanwhile.
int make_file(const std::string& name, const std::string& from, bool drop_own_leftover, int* keep = nullptr) {
    const int fd = create_exclusive(name, drop_own_leftover);
    if (fd < 0) return -fd;
    int status = 0;
    if (!from.empty() && ::access(from.c_str(), F_OK) == 0) status = copy_into(from, fd);
    if (keep != nullptr && status == 0 && ::lseek(fd, 0, SEEK_SET) != 0) status = errno;
    if (keep != nullptr && status == 0) {
        *keep = fd;
        return 0;
    }
    if (::close(fd) != 0 && status == 0) status = errno;
    if (status != 0) ::unlink(name.c_str());
    return status;
}

// Creates the temporary TEMP of TARGET, a copy of TARGET when COPY is set and it exists, its descriptor kept in FD;
// 0 or the errno.
int make_temp(const std::string& temp, const std::string& target, bool copy, int& fd) {
    return make_file(temp, copy ? target : std::string(), true, &fd);
}

// The descriptor of slot I's temporary closed, when no unit has taken it.
void close_kept(int i) {
    if (const int fd = std::exchange(staged_files()[i].fd, -1); fd >= 0) ::close(fd);
}

// Slot I's temporary removed, the file left as it was.
void discard_slot(int i) {
    StagedTemp& s = staged_temps[i];
    close_kept(i);
    begin_change(s);
    ::unlink(staged_files()[i].temp.c_str());
    set_temp(s, "");
    end_change(s);
    staged_files()[i] = StagedFile{};
}

// The note of a group commit under way, in the job's folder (set_journal): "" when the program keeps none.
std::string& journal_path() {
    static auto* path = new std::string;
    return *path;
}

// Set by keep_commits_for_the_end: a staged file closed complete waits for the group commit at the end.
bool commits_at_end = false;

// Whether the file at NAME is the file DEV:INO (not following a link).
bool is_file(const std::string& name, dev_t dev, ino_t ino) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino;
}

// A name for the earlier file of TARGET that no file has and no user's file would: hidden, beside it, with this
// process's id ("dir/.chain.presm.4711.prev"); "" with errno when none is free.
std::string earlier_name(const std::string& target) {
    const auto slash = target.rfind('/');
    const std::string stem = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + "." +
                             target.substr(slash == std::string::npos ? 0 : slash + 1) + "." +
                             std::to_string(::getpid());
    constexpr int kTries = 100;
    for (int k = 0; k < kTries; ++k) {
        const std::string name = stem + (k == 0 ? std::string() : "-" + std::to_string(k)) + ".prev";
        if (absent(name)) return name;
        if (errno != 0 && errno != EEXIST && ::access(name.c_str(), F_OK) != 0 && errno != ENOENT) return {};
    }
    errno = EEXIST;
    return {};
}

// Keeps the earlier file of STEP's target at STEP.earlier: a hard link (the file stays where it is), or a copy
// sent to the disk where the file system has no links; 0 or the errno. MADE tells whether the hidden name is this
// process's (a file that took it in between, another user's, is not: the roll-back leaves it as it is).
int keep_earlier(const Step& step, bool& made) {
    made = false;
    if (::link(step.target.c_str(), step.earlier.c_str()) == 0) return made = true, 0;
    if (errno != EPERM && errno != EXDEV && errno != EMLINK && errno != ENOTSUP && errno != ENOSYS) return errno;
    if (const int status = make_file(step.earlier, step.target, false); status != 0) return status;
    made = true;
    // The copy keeps the file's mode and last change, by which the note tells the earlier file from the new one.
    struct stat st {};
    if (::stat(step.target.c_str(), &st) != 0) return errno;
    if (::chmod(step.earlier.c_str(), st.st_mode & kModeBits) != 0) return errno;
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (::utimensat(AT_FDCWD, step.earlier.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    return sync_to_disk(step.earlier, false);
}

// The input C moved aside to its hidden earlier name, which must still be free: a file that appeared there is
// neither replaced nor taken (EEXIST). 0 or the errno.
int move_aside(const Step& c) {
    if (::renameat2(AT_FDCWD, c.target.c_str(), AT_FDCWD, c.earlier.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system that cannot refuse to replace in the rename itself: a second name made by link, which fails on a
    // name taken (a file that came in between is never replaced), then the input's own name removed. A file system
    // without either is refused, the input left as it is.
    if (::link(c.target.c_str(), c.earlier.c_str()) != 0) return errno;
    return ::unlink(c.target.c_str()) == 0 ? 0 : errno;
}

// Slot I's name cleared from the table: its temporary is renamed, or removed, under the slot's change.
void clear_slot(int i, const std::function<void()>& change) {
    StagedTemp& s = staged_temps[i];
    close_kept(i);
    begin_change(s);
    change();
    set_temp(s, "");
    end_change(s);
    staged_files()[i] = StagedFile{};
}

// The note of a commit: what it is about to do, one path a line (a path holding a line end is refused before).
// A FILE entry's last line gives the new file's device and inode (all that older notes give), then its size and
// last change (seconds, nanoseconds), then, when there is an earlier file, its size and last change and its device
// and inode (older notes end at its last change). An INPUT entry's last line gives the input's size and last change,
// then its device and inode (older notes give the first three, or end the entry at its hidden name), which its move
// to the hidden name keeps: they tell the input from another file at that name.
std::string stamp_text(const Stamp& st) {
    return " " + std::to_string(st.size) + " " + std::to_string(st.sec) + " " + std::to_string(st.nsec);
}
std::string file_id_text(const Step& s) {
    return " " + std::to_string(s.earlier_dev) + " " + std::to_string(s.earlier_ino);
}
std::string journal_text(const std::vector<Step>& steps, const std::vector<Step>& consumed,
                         const std::vector<std::string>& folders) {
    std::string text = std::string(kJournalHead) + "\n";
    for (const Step& s : steps)
        text += "FILE\n" + s.target + "\n" + s.temp + "\n" + s.earlier + "\n" + std::to_string(s.dev) + " " +
                std::to_string(s.ino) + stamp_text(s.made) +
                (s.earlier.empty() ? "" : stamp_text(s.before) + file_id_text(s)) + "\n";
    for (const Step& c : consumed)
        text +=
            "INPUT\n" + c.target + "\n" + c.earlier + "\n" + stamp_text(c.before).substr(1) + file_id_text(c) + "\n";
    for (const std::string& f : folders) text += "FOLDER\n" + f + "\n";
    return text + "END\n";
}

// Writes TEXT as the new file NAME and sends it to the disk; 0 or the errno (the file then removed).
int write_new_file(const std::string& name, const std::string& text) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return errno;
    int status = 0;
    for (std::size_t done = 0; done < text.size() && status == 0;) {
        const ssize_t k = ::write(fd, text.data() + done, text.size() - done);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0)
            status = errno;
        else
            done += static_cast<std::size_t>(k);
    }
    if (status == 0 && ::fdatasync(fd) != 0 && errno != EINVAL) status = errno;
    if (::close(fd) != 0 && status == 0) status = errno;
    if (status != 0) ::unlink(name.c_str());
    return status;
}

// Every file of a group as it was before its commit, the commit having failed in this process: a target is its new
// file when it is the temporary's file (device and inode, read in this process).
int undo(const std::vector<Step>& steps, const std::vector<Step>& consumed, const std::vector<std::string>& folders,
         std::string& failed) {
    std::vector<bool> renamed;
    for (const Step& s : steps) renamed.push_back(is_file(s.target, s.dev, s.ino));
    return put_back(steps, consumed, folders, renamed, failed);
}

}  // namespace

namespace group {

// The folder of NAME.
std::string folder_of(const std::string& name) {
    const auto slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

// The bytes of the file NAME (FOLDER: the entries of the folder NAME) sent to the disk; 0 or the errno. A
// file system that cannot sync (EINVAL) has nothing more to do.
int sync_to_disk(const std::string& name, bool folder) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0) return errno;
    int status = (folder ? ::fsync(fd) : ::fdatasync(fd)) == 0 ? 0 : errno;
    if (status == EINVAL) status = 0;
    ::close(fd);
    return status;
}

bool absent(const std::string& name) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) != 0 && errno == ENOENT;
}

// Every file of a group as it was before it, so that it serves a commit that failed and the next program after one
// that was cut alike, and may be cut and done again: a target whose new file took its name (RENAMED, one flag a step)
// gets its earlier file back (or goes, when it had none), the temporaries and the earlier names of the files not
// renamed go, the inputs moved aside come back (an input still at its name keeps it: a hidden name that is the same
// file goes); then each folder is sent to the disk. 0 or the errno of the first
// step that failed (the others still done), FAILED its path.
int put_back(const std::vector<Step>& steps, const std::vector<Step>& consumed, const std::vector<std::string>& folders,
             const std::vector<bool>& renamed, std::string& failed) {
    int status = 0;
    const auto note = [&](bool ok, const std::string& path) {
        if (!ok && status == 0 && errno != ENOENT) {
            status = errno;
            failed = path;
        }
    };
    for (const Step& c : consumed) {
        struct stat t {
        }, h{};
        if (absent(c.target) && !absent(c.earlier))
            note(::rename(c.earlier.c_str(), c.target.c_str()) == 0, c.path);
        else if (::lstat(c.target.c_str(), &t) == 0 && ::lstat(c.earlier.c_str(), &h) == 0 && t.st_dev == h.st_dev &&
                 t.st_ino == h.st_ino)
            note(::unlink(c.earlier.c_str()) == 0, c.path);  // the input not moved aside, one file under both names
    }
    for (std::size_t i = steps.size(); i-- > 0;) {
        const Step& s = steps[i];
        if (renamed[i]) {
            if (s.earlier.empty())
                note(::unlink(s.target.c_str()) == 0, s.path);
            else
                note(::rename(s.earlier.c_str(), s.target.c_str()) == 0, s.path);
            continue;
        }
        if (!absent(s.temp)) note(::unlink(s.temp.c_str()) == 0, s.path);
        if (s.earlier.empty() || absent(s.earlier)) continue;
        if (absent(s.target))
            note(::rename(s.earlier.c_str(), s.target.c_str()) == 0, s.path);
        else
            note(::unlink(s.earlier.c_str()) == 0, s.path);  // the earlier file is at the target's name
    }
    for (const std::string& f : folders)
        if (const int st = sync_to_disk(f, true); st != 0 && status == 0) {
            status = st;
            failed = f;
        }
    return status;
}

// The earlier names dropped, then the note; 0 or the errno of the first removal that failed (FAILED its path). An
// earlier name that cannot be dropped keeps the note, so that the next program of the job drops it.
int finish(const std::vector<Step>& steps, const std::vector<Step>& consumed, const std::string& journal,
           std::string& failed) {
    int status = 0;
    const auto drop = [&](const std::string& earlier, const std::string& path) {
        if (!earlier.empty() && ::unlink(earlier.c_str()) != 0 && errno != ENOENT && status == 0) {
            status = errno;
            failed = path;
        }
    };
    for (const Step& s : steps) drop(s.earlier, s.path);
    for (const Step& c : consumed) drop(c.earlier, c.path);
    if (status != 0) return status;
    if (journal.empty()) return 0;
    // The removals reach the disk before the note goes: a power cut then leaves no hidden earlier name in a
    // folder other than the note's without the note that drops it.
    std::vector<std::string> folders;
    for (const Step& s : steps)
        if (!s.earlier.empty() && std::ranges::find(folders, folder_of(s.earlier)) == folders.end())
            folders.push_back(folder_of(s.earlier));
    for (const Step& c : consumed)
        if (!c.earlier.empty() && std::ranges::find(folders, folder_of(c.earlier)) == folders.end())
            folders.push_back(folder_of(c.earlier));
    for (const std::string& f : folders)
        if (f != folder_of(journal))
            if (const int s = sync_to_disk(f, true); s != 0) {
                failed = f;
                return s;
            }
    if (::unlink(journal.c_str()) != 0 && errno != ENOENT) {
        failed = journal;
        return errno;
    }
    status = sync_to_disk(folder_of(journal), true);
    if (status != 0) failed = folder_of(journal);
    return status;
}

// The first file of the group whose folder this process may not change (no write permission, a read-only file
// system), with its errno: a note that cannot be carried out whole is left untouched, the job as the cut left it.
int folder_refused(const std::vector<Step>& steps, const std::vector<Step>& consumed, const std::string& journal,
                   std::string& failed) {
    const auto refused = [&](const std::string& path, const std::string& named) {
        if (::access(folder_of(path).c_str(), W_OK | X_OK) == 0 || errno == ENOENT) return 0;
        failed = named;
        return errno;
    };
    for (const Step& s : steps)
        if (const int status = refused(s.target, s.path); status != 0) return status;
    for (const Step& c : consumed)
        if (const int status = refused(c.target, c.path); status != 0) return status;
    return refused(journal, journal);
}

}  // namespace group

namespace {

// The note of a commit of this process is kept (its roll-back or its end failed): read by the end of a run, in a
// signal handler too, so that the run deletes no file that the note names.
std::atomic<bool> journal_kept{false};

// The last commit of a single file during the run that failed (commit_staged), with the path it staged.
struct FailedCommit {
    std::string path;
    CommitFailure failure;
};
FailedCommit& failed_commit() {
    static auto* f = new FailedCommit;
    return *f;
}

// The roll-back's step that failed in the last commit left not_put_back.
RollBackFailure& roll_back_failure() {
    static auto* f = new RollBackFailure;
    return *f;
}

// The group STEPS committed, and the inputs CONSUMED deleted, all or none, across a crash too: every temporary sent
// to the disk and given the mode of the file it replaces; the note of what follows written in the job's folder and
// sent to the disk; the earlier files kept under second names and those folders sent to the disk; the temporaries
// renamed and the inputs moved aside, each folder's entries sent to the disk; then the earlier names and the note
// dropped. The first failure puts every file back as it was and is returned; a roll-back that fails too keeps the
// note (not_put_back). A crash leaves the note, from which the next program of the job puts every file back, or
// drops the earlier names when every new file was in place. Every file in place, an earlier name or the note that
// cannot be dropped is left to the next program of the job: the commit at the end (AT_END) then succeeds, one during
// the run returns the failure (in_place), so that the run ends before it changes a file the note names.
CommitFailure commit_group(std::vector<Step>& steps, std::vector<Step>& consumed, bool at_end) {
    const std::string journal = journal_path();
    std::vector<std::string> folders;
    const auto folder = [&folders](const std::string& target) {
        const std::string f = folder_of(target);
        if (std::ranges::find(folders, f) == folders.end()) folders.push_back(f);
    };
    bool started = false, journal_written = false;  // files may have been touched; the note is on the disk
    const auto fail = [&](int status, const std::string& path) {
        std::string failed;
        const int undone = started ? undo(steps, consumed, folders, failed) : 0;
        for (Step& step : steps)
            if (step.slot >= 0) clear_slot(step.slot, [&] { ::unlink(step.temp.c_str()); });
        // Kept when the files could not all be put back: the next program of the job tries again.
        if (undone != 0) {
            if (journal_written) journal_kept = true;
            roll_back_failure() = {undone, failed};
            return CommitFailure{status, path, CommitFailure::Left::not_put_back, journal_written ? journal : ""};
        }
        if (journal_written && finish({}, {}, journal, failed) != 0) journal_kept = true;
        return CommitFailure{status, path, CommitFailure::Left::as_before, {}};
    };
    std::erase_if(consumed, [](const Step& c) { return ::access(c.target.c_str(), F_OK) != 0; });
    if (steps.empty() && consumed.empty()) return {};
    if (consumed.size() > kMaxConsumedInputs) return fail(EMFILE, consumed.back().path);  // more than a note holds
    for (Step& step : steps) {
        if (const int status = sync_to_disk(step.temp, false); status != 0) return fail(status, step.path);
        struct stat st {};
        if (::lstat(step.temp.c_str(), &st) != 0) return fail(errno, step.path);
        step.dev = st.st_dev;
        step.ino = st.st_ino;
        step.made = stamp_of(st);
        folder(step.target);
    }
    const auto has_line_end = [](const Step& s) { return (s.target + s.temp).find('\n') != std::string::npos; };
    for (Step& step : steps) {
        if (has_line_end(step)) return fail(EINVAL, step.path);
        struct stat st {};
        if (::lstat(step.target.c_str(), &st) != 0) {
            if (errno == ENOENT) continue;
            return fail(errno, step.path);
        }
        step.before = stamp_of(st);
        step.earlier_dev = st.st_dev;
        step.earlier_ino = st.st_ino;
        step.earlier_known = true;
        // The new file keeps the earlier file's permissions, not the umask's.
        if (S_ISREG(st.st_mode) && ::chmod(step.temp.c_str(), st.st_mode & kModeBits) != 0)
            return fail(errno, step.path);
        step.earlier = earlier_name(step.target);
        if (step.earlier.empty()) return fail(errno, step.path);
    }
    for (Step& c : consumed) {
        if (has_line_end(c)) return fail(EINVAL, c.path);
        struct stat st {};
        if (::lstat(c.target.c_str(), &st) != 0) return fail(errno, c.path);
        c.before = stamp_of(st);
        c.earlier_dev = st.st_dev;
        c.earlier_ino = st.st_ino;
        c.earlier_known = true;
        c.earlier = earlier_name(c.target);
        if (c.earlier.empty()) return fail(errno, c.path);
        folder(c.target);
    }
    started = true;
    if (!journal.empty()) {
        if (const int status = write_new_file(journal, journal_text(steps, consumed, folders)); status != 0)
            return fail(status, journal);
        journal_written = true;
    }
    // The earlier names, and the note's own entry, reach the disk before any rename does.
    std::vector<std::string> kept_in;
    if (!journal.empty()) kept_in.push_back(folder_of(journal));
    for (std::size_t i = 0; i < steps.size(); ++i) {
        Step& step = steps[i];
        if (step.earlier.empty()) continue;
        bool made = false;
        if (const int status = keep_earlier(step, made); status != 0) {
            // The name that failed: the earlier file's second name when something stands there, else the file
            // itself (a folder at its name cannot be kept).
            struct stat st {};
            const std::string named = ::lstat(step.earlier.c_str(), &st) == 0 ? step.earlier : step.path;
            // The hidden names not made by this process are no earlier files of the roll-back's: a file another
            // user put at one in between stays as it is.
            for (std::size_t j = i; j < steps.size(); ++j)
                if (j > i || !made) steps[j].earlier.clear();
            return fail(status, named);
        }
        if (std::ranges::find(kept_in, folder_of(step.target)) == kept_in.end())
            kept_in.push_back(folder_of(step.target));
    }
    for (const std::string& f : kept_in)
        if (const int status = sync_to_disk(f, true); status != 0) return fail(status, f);
    for (Step& step : steps) {
        int status = 0;
        clear_slot(step.slot, [&] {
            if (::rename(step.temp.c_str(), step.target.c_str()) != 0) status = errno;
        });
        step.slot = -1;
        if (status != 0) {
            ::unlink(step.temp.c_str());
            return fail(status, step.path);
        }
    }
    for (Step& c : consumed)
        if (const int status = move_aside(c); status != 0)  // a file at the hidden name is named, and left alone
            return fail(status, status == EEXIST && !absent(c.earlier) ? c.earlier : c.path);
    for (const std::string& f : folders)
        if (const int status = sync_to_disk(f, true); status != 0) return fail(status, f);
    std::string failed;
    // Every file is in place and on the disk: an earlier name or a note that cannot be removed leaves the next
    // program to drop it.
    // (A note already removed, its folder not sent to the disk, leaves nothing for the next program to do.)
    if (const int status = finish(steps, consumed, journal, failed);
        status != 0 && !journal.empty() && !absent(journal)) {
        journal_kept = true;
        if (!at_end) return {status, failed, CommitFailure::Left::in_place, journal};
    }
    return {};
}

// Slot I's temporary becomes its file, as a group of one: the earlier file is back in place when a step fails, the
// rename's folder sync included. The failure, if any; the slot is freed either way.
CommitFailure commit_slot(int i) {
    const StagedFile& f = staged_files()[i];
    std::vector<Step> steps{{f.path, f.target, f.temp, {}, 0, 0, i, {}, {}, false}};
    std::vector<Step> none;
    return commit_group(steps, none, false);
}

}  // namespace

std::string stage_file(const std::string& path, bool copy) {
    Guard g;
    auto& table = staged_files();
    if (const int i = find_staged(path); i >= 0) return table[i].temp;
    const std::string target = link_target(path);
    if (target.empty()) return {};
    const std::string temp = target + ".part";
    if (temp.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return {};
    }
    int i = 0;
    while (i < kMaxStaged && !table[i].temp.empty()) ++i;
    if (i == kMaxStaged) {
        errno = EMFILE;
        return {};
    }
    StagedTemp& s = staged_temps[i];
    begin_change(s);
    set_temp(s, temp);
    // An end that removes the temporaries without the lock has begun: the process is about to end.
    if (staging_closed.load(std::memory_order_seq_cst))
        for (;;) ::pause();
    int fd = -1;
    const int status = make_temp(temp, target, copy, fd);
    if (status == 0)
        table[i] = {path, target, temp, ++staged_count, fd};
    else
        set_temp(s, "");
    end_change(s);
    if (status != 0) {
        errno = status;
        return {};
    }
    return temp;
}

int take_staged_descriptor(const std::string& path) {
    Guard g;
    const int i = find_staged(path);
    return i < 0 ? -1 : std::exchange(staged_files()[i].fd, -1);
}

std::string linked_file(const std::string& path) { return link_target(path); }

std::string temporary_of(const std::string& path) {
    Guard g;
    if (const int i = find_staged(path); i >= 0) return staged_files()[i].temp;
    const std::string target = link_target(path);
    return target.empty() ? path + ".part" : target + ".part";
}

int commit_staged(const std::string& path) {
    Guard g;
    const int i = find_staged(path);
    if (i < 0) return 0;
    if (!commits_at_end) {
        const std::string staged = staged_files()[i].path;
        const CommitFailure f = commit_slot(i);
        failed_commit() = {staged, f};
        return f.status;
    }
    staged_files()[i].order = ++staged_count;  // the group is put in place in the order its files were completed
    return 0;
}

void discard_staged(const std::string& path) {
    Guard g;
    if (const int i = find_staged(path); i >= 0) discard_slot(i);
}

void discard_all_staged() {
    // No lock and no allocation: called from the crash handler too. The table is cleared by the process end.
    remove_temps();
}

void remove_at_success(const std::string& path) {
    Guard g;
    consumed_inputs().push_back(path);
}

Hold::Hold() { take_lock(); }
Hold::~Hold() { give_lock(); }

CommitFailure commit_all_staged(bool remove_consumed) {
    Guard g;
    auto& table = staged_files();
    std::vector<int> slots;  // in the order staged
    for (int i = 0; i < kMaxStaged; ++i)
        if (!table[i].temp.empty()) slots.push_back(i);
    std::ranges::sort(slots, [&](int a, int b) { return table[a].order < table[b].order; });
    std::vector<Step> steps;
    for (const int i : slots)
        steps.push_back({table[i].path, table[i].target, table[i].temp, {}, 0, 0, i, {}, {}, false});
    std::vector<Step> consumed;
    if (remove_consumed)
        for (const std::string& path : consumed_inputs())
            if (std::ranges::none_of(consumed, [&path](const Step& c) { return c.path == path; }))
                consumed.push_back({path, path, {}, {}, 0, 0, -1, {}, {}, false});
    consumed_inputs().clear();
    commits_at_end = false;  // the end's group is done: a later staged file is committed when it is closed
    return commit_group(steps, consumed, true);
}

RollBackFailure failed_roll_back() { return roll_back_failure(); }

CommitFailure failed_commit_of(const std::string& path) {
    Guard g;
    FailedCommit& f = failed_commit();
    if (f.failure.status == 0 || f.path != path) return {};
    return std::exchange(f, FailedCommit{}).failure;
}

bool note_kept() { return journal_kept.load(); }

void keep_commits_for_the_end() {
    Guard g;
    commits_at_end = true;
}

std::string bytes_of(const std::string& path) {
    Guard g;
    const int i = find_staged(path);
    return i < 0 ? path : staged_files()[i].temp;
}

void discard_pending_staged() {
    Guard g;
    auto& table = staged_files();
    for (int i = 0; i < kMaxStaged; ++i)
        if (!table[i].temp.empty()) discard_slot(i);
    consumed_inputs().clear();
    commits_at_end = false;
}

void set_journal(const std::string& path) {
    Guard g;
    journal_path() = path;
}

void remove_temps_at_end() {
    staging_closed.store(true, std::memory_order_seq_cst);
    remove_temps();
}

}  // namespace zeb::rio
