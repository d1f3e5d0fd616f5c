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
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "runtime/platform/layer_lock.h"

namespace zeb::rio {

namespace {

constexpr std::size_t kCopyBytes = std::size_t{1} << 20;  // the block of a copy into a temporary
// The staged files, in a fixed table that the end of a run can read without the lock and without
// allocating (an interruption whose wait for the lock ran out, a crash). Each slot holds its temporary's name
// as a C string, which changes only under the lock and between two steps of the slot's sequence number (odd
// while it changes, the file on disk created or removed inside that window): a reader without the lock copies
// the name and keeps the copy only when the number was even and the same before and after. The path the
// program names and the file that the temporary becomes (a symbolic link's target) are read under the lock
// only.
constexpr int kMaxStaged = 128;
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
// target, not the link; "" with errno ELOOP for links that lead round in a circle.
std::string link_target(const std::string& path) {
    constexpr int kMaxLinks = 40;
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

// Creates the temporary TEMP of TARGET, a copy of TARGET when COPY is set and it exists; 0 or the errno.
int make_temp(const std::string& temp, const std::string& target, bool copy) {
    ::unlink(temp.c_str());  // a temporary left by a run that was killed
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return errno == ELOOP ? EEXIST : errno;  // a link at the temporary's name is in the way
    int status = 0;
    if (copy && ::access(target.c_str(), F_OK) == 0) status = copy_into(target, fd);
    if (::close(fd) != 0 && status == 0) status = errno;
    if (status != 0) ::unlink(temp.c_str());
    return status;
}

// Slot I's temporary becomes its file: sent to the disk, renamed, and (FOLDER) the rename sent to the disk,
// so that a power cut leaves the old file or the whole new one. 0 or the errno; the slot is freed either way.
int commit_slot(int i, bool folder) {
    StagedFile& f = staged_files()[i];
    StagedTemp& s = staged_temps[i];
    int status = sync_to_disk(f.temp, false);
    begin_change(s);
    if (status == 0 && ::rename(f.temp.c_str(), f.target.c_str()) != 0) status = errno;
    if (status != 0) ::unlink(f.temp.c_str());
    set_temp(s, "");
    end_change(s);
    if (status == 0 && folder) status = sync_to_disk(folder_of(f.target), true);
    f = StagedFile{};
    return status;
}

// Slot I's temporary removed, the file left as it was.
void discard_slot(int i) {
    StagedTemp& s = staged_temps[i];
    begin_change(s);
    ::unlink(staged_files()[i].temp.c_str());
    set_temp(s, "");
    end_change(s);
    staged_files()[i] = StagedFile{};
}

// Set by keep_commits_for_the_end: a staged file closed complete waits for the group commit at the end.
bool commits_at_end = false;

// The earlier file of NAME kept beside it while a group is committed, so that a failure puts it back.
std::string earlier_of(const std::string& name) { return name + ".prev"; }

// One file of a group commit: a temporary to become TARGET (SLOT its slot), or an input to delete (no TEMP).
struct Step {
    std::string path;    // as the program names it (for the report)
    std::string target;  // the file replaced or deleted
    std::string temp;    // the temporary, empty for an input deleted
    int slot = -1;
    bool kept = false;  // the earlier file of TARGET is kept at earlier_of(TARGET)
    bool done = false;  // renamed into place, or (an input) moved to earlier_of(TARGET)
};

// Keeps the earlier file of STEP's target as a second name (a hard link: the file stays where it is), or as a
// copy where the file system has no links; 0 or the errno.
int keep_earlier(Step& step) {
    struct stat st {};
    if (::lstat(step.target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    const std::string earlier = earlier_of(step.target);
    ::unlink(earlier.c_str());  // left by a run that was killed during its commit
    if (::link(step.target.c_str(), earlier.c_str()) != 0) {
        if (errno != EPERM && errno != EXDEV && errno != EMLINK && errno != ENOTSUP && errno != ENOSYS) return errno;
        if (const int status = make_temp(earlier, step.target, true); status != 0) return status;
    }
    step.kept = true;
    return 0;
}

// Slot I's name cleared from the table: its temporary is renamed, or removed, under the slot's change.
void clear_slot(int i, const std::function<void()>& change) {
    StagedTemp& s = staged_temps[i];
    begin_change(s);
    change();
    set_temp(s, "");
    end_change(s);
    staged_files()[i] = StagedFile{};
}

// Every file of a failed group as it was before it: the earlier files back at their names, the files that had
// none removed, the inputs back, the temporaries not yet renamed removed.
void roll_back(std::vector<Step>& steps, std::vector<Step>& consumed, std::vector<std::string>& folders) {
    for (Step& c : consumed)
        if (c.done) ::rename(earlier_of(c.target).c_str(), c.target.c_str());
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (it->done) {
            if (it->kept)
                ::rename(earlier_of(it->target).c_str(), it->target.c_str());
            else
                ::unlink(it->target.c_str());
        } else {
            if (it->kept) ::unlink(earlier_of(it->target).c_str());
            if (it->slot >= 0) clear_slot(it->slot, [&] { ::unlink(it->temp.c_str()); });
        }
    }
    for (const std::string& folder : folders) sync_to_disk(folder, true);
}

// The group STEPS committed, and the inputs CONSUMED deleted, all or none: every temporary sent to the disk, the
// earlier files kept, the temporaries renamed and the inputs moved aside, each folder's entries sent to the disk;
// then the earlier files dropped. The first failure puts every file back as it was and is returned.
CommitFailure commit_group(std::vector<Step>& steps, std::vector<Step>& consumed) {
    std::vector<std::string> folders;
    const auto folder = [&folders](const std::string& target) {
        const std::string f = folder_of(target);
        if (std::ranges::find(folders, f) == folders.end()) folders.push_back(f);
    };
    const auto fail = [&](int status, const std::string& path) {
        roll_back(steps, consumed, folders);
        return CommitFailure{status, path};
    };
    for (Step& step : steps)
        if (const int status = sync_to_disk(step.temp, false); status != 0) return fail(status, step.path);
    for (Step& step : steps)
        if (const int status = keep_earlier(step); status != 0) {
            // The name that failed: the earlier file's second name when something stands there (a folder, say),
            // else the file itself (a folder at its name cannot be kept).
            struct stat st {};
            const std::string earlier = earlier_of(step.target);
            return fail(status, ::lstat(earlier.c_str(), &st) == 0 ? earlier : step.path);
        }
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
        step.done = true;
        folder(step.target);
    }
    for (Step& c : consumed) {
        if (::access(c.target.c_str(), F_OK) != 0) continue;
        if (::rename(c.target.c_str(), earlier_of(c.target).c_str()) != 0) return fail(errno, c.path);
        c.done = true;
        folder(c.target);
    }
    for (const std::string& f : folders)
        if (const int status = sync_to_disk(f, true); status != 0) return fail(status, f);
    for (const Step& step : steps)
        if (step.kept) ::unlink(earlier_of(step.target).c_str());
    for (const Step& c : consumed)
        if (c.done) ::unlink(earlier_of(c.target).c_str());
    return {};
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
    const int status = make_temp(temp, target, copy);
    if (status == 0)
        table[i] = {path, target, temp, ++staged_count};
    else
        set_temp(s, "");
    end_change(s);
    if (status != 0) {
        errno = status;
        return {};
    }
    return temp;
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
    if (!commits_at_end) return commit_slot(i, true);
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
    for (const int i : slots) steps.push_back({table[i].path, table[i].target, table[i].temp, i});
    std::vector<Step> consumed;
    if (remove_consumed)
        for (const std::string& path : consumed_inputs()) consumed.push_back({path, path, {}, -1});
    consumed_inputs().clear();
    commits_at_end = false;  // the end's group is done: a later staged file is committed when it is closed
    return commit_group(steps, consumed);
}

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

void remove_temps_at_end() {
    staging_closed.store(true, std::memory_order_seq_cst);
    remove_temps();
}

}  // namespace zeb::rio
