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

std::string temporary_of(const std::string& path) {
    Guard g;
    if (const int i = find_staged(path); i >= 0) return staged_files()[i].temp;
    const std::string target = link_target(path);
    return target.empty() ? path + ".part" : target + ".part";
}

int commit_staged(const std::string& path) {
    Guard g;
    const int i = find_staged(path);
    return i < 0 ? 0 : commit_slot(i, true);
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
    // Every pending file, in the order it was staged; each folder's renames are sent to the disk once, after
    // the last of them.
    auto& table = staged_files();
    CommitFailure failure;
    std::vector<std::string> folders;
    for (;;) {
        int next = -1;
        for (int i = 0; i < kMaxStaged; ++i)
            if (!table[i].temp.empty() && (next < 0 || table[i].order < table[next].order)) next = i;
        if (next < 0) break;
        const std::string path = table[next].path, folder = folder_of(table[next].target);
        if (const int status = commit_slot(next, false); status != 0) {
            failure = {status, path};
            break;
        }
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    for (const std::string& folder : folders)
        if (const int status = sync_to_disk(folder, true); status != 0 && failure.status == 0)
            failure = {status, folder};
    if (remove_consumed && failure.status == 0)
        for (const std::string& path : consumed_inputs()) ::unlink(path.c_str());
    return failure;
}

void discard_pending_staged() {
    Guard g;
    auto& table = staged_files();
    for (int i = 0; i < kMaxStaged; ++i)
        if (!table[i].temp.empty()) discard_slot(i);
    consumed_inputs().clear();
}

void remove_temps_at_end() {
    staging_closed.store(true, std::memory_order_seq_cst);
    remove_temps();
}

}  // namespace zeb::rio
