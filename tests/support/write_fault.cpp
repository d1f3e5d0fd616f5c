// A write fault injected into a run of the programs, loaded before the C library (LD_PRELOAD): the
// system writes to the files whose path holds a given text are counted, and at the N-th one the process
// gets a SIGTERM (sent to the process, as a user's kill does, during that write) or the write fails with
// ENOSPC (a full disk). ZEBTEST_WRITE_FAULT="TEXT:N:term" or "TEXT:N:enospc"; without it every write
// passes through. "TEXT:N:term:LINE" counts only the writes whose bytes hold LINE (a stage line of a
// listing). "TEXT:N:term-at-delete" and "TEXT:N:term-at-rename" send the SIGTERM at the N-th deletion of
// such a file, or renaming to or from one, instead (the call then made): the end of a run that commits
// its files and deletes its inputs. A TEXT ending in '$' names the end of the path ("case.matb$" is not
// MATBX). "TEXT:N:kill" counts the renames onto a path that holds TEXT, and the N-th one is never made: the
// process gets a SIGKILL there (a kill in the microseconds between two renames, held open). A failing call of
// the commit: "TEXT:N:fdatasync-eio" (or -enospc) fails the N-th fdatasync of a file whose path holds TEXT,
// "TEXT:N:fsync-eio" the N-th fsync of a folder whose path holds TEXT, "TEXT:N:rename-eio" the N-th renaming
// onto such a path, each with EIO or ENOSPC (as network and quota file systems return it). "TEXT:N:kill-at-step"
// counts every step a commit takes on the disk (fdatasync, fsync, link, rename, unlink) on a path holding TEXT
// (an empty TEXT: every path) from the first fdatasync on (a commit's first step), and the N-th is never made: the
// process gets a SIGKILL there, as a power cut between two steps would leave it; a run given an N past its last step
// ends as it would. The test of what an interrupted or failing writer leaves runs each writer with it at each stage.
// "TEXT:N:hup" (or "hup:LINE") sends a SIGHUP, as a closed terminal does, in place of the SIGTERM; "int",
// "int-at-delete" and "int-at-rename" send SIGINT (a user's Ctrl-C) where "term" and the others send SIGTERM.
// A failing call may also fail with EXDEV ("-exdev": a rename across two file systems), EACCES ("-eacces") or EDQUOT
// ("-edquot": a quota reached). "TEXT:N:unlink-eio" fails the N-th deletion of such a file. A write fails with EIO
// or EDQUOT in place of ENOSPC with "TEXT:N:eio" or "TEXT:N:edquot". An N written "N-M" fails (or holds) the N-th
// to the M-th such call: a commit's failure and its roll-back's that follows. "TEXT:N:hold-at-delete" makes the
// N-th deletion of such a file, then holds the process until the file named by ZEBTEST_HOLD_UNTIL exists (at most
// 30 s): the test acts in the moment between that deletion and what follows it.
// "TEXT:N:plant" makes the N-th call that gives a file a name holding TEXT (link, rename, renameat2 onto it) find a
// file there, as another user (nobody, when the run is root's) makes one in the moment before the call: the layer
// makes it, holding "planted by another user", then makes the call. "TEXT:N:swap-at-open" makes the N-th opening for
// writing of a path holding TEXT by its name (not an exclusive creation) find another file there: the file at it is
// removed and another user's put in its place first, as one may in a folder anyone can write.
// ZEBTEST_NO_RENAME_NOREPLACE=1 makes every renameat2 asking RENAME_NOREPLACE fail with EINVAL, as on a file system
// that does not support it. "NAME:N:term-at-getenv" sends the SIGTERM at the N-th look-up of the environment variable
// NAME by the program, and holds the caller there until the watch of interruptions has ended the process (the moments
// of the start, between two start values).
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

enum class Event {
    write,
    remove,
    rename,
    data_sync,
    folder_sync,
    failed_rename,
    failed_unlink,
    hold_at_remove,
    lookup,
    plant,
    swap_at_open
};

struct Fault {
    bool set = false;
    std::string text;
    long at = 0;
    long until = 0;  // the last call counted that fails (AT when the fault names one)
    bool term = false;
    int signal = SIGTERM;  // the interruption sent by a "term", "int" or "hup" fault
    Event event = Event::write;
    std::string holding;        // a write counts only when its bytes hold this text (when not empty)
    bool kill = false;          // a SIGKILL at a rename onto the file, not a fault at a write
    bool kill_at_step = false;  // a SIGKILL at the N-th step of any kind on the disk
    int error = 0;              // the error of a failing fdatasync, fsync, rename, unlink or write
};

const Fault& fault() {
    static const Fault f = [] {
        Fault r;
        const char* v = std::getenv("ZEBTEST_WRITE_FAULT");
        if (!v) return r;
        std::string s(v);
        const auto a = s.find(':'), b = a == std::string::npos ? a : s.find(':', a + 1);
        if (b == std::string::npos) return r;
        if (const auto c = s.find(':', b + 1); c != std::string::npos) {
            r.holding = s.substr(c + 1);
            s.resize(c);
        }
        r.text = s.substr(0, a);
        const std::string count = s.substr(a + 1, b - a - 1);
        r.at = std::atol(count.c_str());
        const auto dash = count.find('-');
        r.until = dash == std::string::npos ? r.at : std::atol(count.substr(dash + 1).c_str());
        const std::string action = s.substr(b + 1);
        r.term = action.rfind("term", 0) == 0 || action.rfind("int", 0) == 0 || action == "hup";
        if (action == "hup") r.signal = SIGHUP;
        if (action.rfind("int", 0) == 0) r.signal = SIGINT;
        r.kill = action == "kill";
        r.kill_at_step = action == "kill-at-step";
        r.event = action == "plant"                ? Event::plant
                  : action == "swap-at-open"       ? Event::swap_at_open
                  : action == "hold-at-delete"     ? Event::hold_at_remove
                  : action.ends_with("-at-delete") ? Event::remove
                  : action.ends_with("-at-rename") ? Event::rename
                  : action.ends_with("-at-getenv") ? Event::lookup
                                                   : Event::write;
        const auto error_of = [&action] {
            return action.ends_with("enospc")   ? ENOSPC
                   : action.ends_with("exdev")  ? EXDEV
                   : action.ends_with("eacces") ? EACCES
                   : action.ends_with("edquot") ? EDQUOT
                                                : EIO;
        };
        r.error = ENOSPC;  // a write's
        if (action == "eio" || action == "edquot") r.error = error_of();
        for (const auto& [call, event] :
             {std::pair{"fdatasync-", Event::data_sync}, std::pair{"fsync-", Event::folder_sync},
              std::pair{"rename-", Event::failed_rename}, std::pair{"unlink-", Event::failed_unlink}})
            if (action.rfind(call, 0) == 0) {
                r.event = event;
                r.error = error_of();
            }
        r.set = true;
        return r;
    }();
    return f;
}

std::atomic<long> count{0};
std::atomic<bool> done{false};

// The interruption arrives while the call is under way: the caller is held here until the program's watch of
// interruptions has taken the signal (it stays pending until that thread's sigwait takes it, which on a loaded
// machine can be late), then long enough for the watch to end the run, so that it stops at this stage and no later.
void interrupt() {
    const int sig = fault().signal;
    ::kill(::getpid(), sig);
    constexpr int kPollMicroseconds = 5000, kMaxPolls = 6000;  // at most 30 s
    for (int i = 0; i < kMaxPolls; ++i) {
        sigset_t pending;
        if (::sigpending(&pending) != 0 || !::sigismember(&pending, sig)) break;
        ::usleep(kPollMicroseconds);
    }
    ::usleep(500000);
}

// Counts an event of kind EVENT on PATH (or on OTHER, the second path of a renaming); true when it is the
// one the fault names.
// The N-th rename onto a path holding the text kills the process before it is made.
void rename_onto(const char* target) {
    const Fault& f = fault();
    if (!f.set || !f.kill || target == nullptr || std::strstr(target, f.text.c_str()) == nullptr) return;
    if (++count >= f.at) ::kill(::getpid(), SIGKILL);
}

// A step on the disk on PATH (or OTHER): the N-th one of kill-at-step kills the process before it is made.
std::atomic<long> steps{0};
std::atomic<bool> committing{false};  // an fdatasync has come: the steps are counted from it
void step_on(const char* path, const char* other = nullptr, bool data_sync = false) {
    const Fault& f = fault();
    if (!f.set || !f.kill_at_step) return;
    if (data_sync) committing = true;
    if (!committing.load()) return;
    const auto holds = [&](const char* p) { return p != nullptr && std::strstr(p, f.text.c_str()) != nullptr; };
    if (!holds(path) && !holds(other)) return;
    if (++steps >= f.at) ::kill(::getpid(), SIGKILL);
}

// The path of the descriptor FD, "" when it has none.
std::string fd_path(int fd) {
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

bool counted(Event event, const char* path, const char* other = nullptr) {
    const Fault& f = fault();
    if (!f.set || f.kill_at_step || f.event != event || done.load()) return false;
    const auto holds = [&](const char* p) {
        if (p == nullptr) return false;
        if (f.text.empty() || f.text.back() != '$') return std::strstr(p, f.text.c_str()) != nullptr;
        const std::size_t n = std::strlen(p), m = f.text.size() - 1;  // "TEXT$": the path ends with TEXT
        return n >= m && f.text.compare(0, m, p + n - m) == 0;
    };
    if (!holds(path) && !holds(other)) return false;
    const long n = ++count;
    if (n < f.at) return false;
    if (n >= f.until) done = true;
    return true;
}

// The process held after the N-th deletion until the file ZEBTEST_HOLD_UNTIL exists (at most 30 s).
void hold() {
    const char* until = std::getenv("ZEBTEST_HOLD_UNTIL");
    constexpr int kPollMicroseconds = 5000, kMaxPolls = 6000;
    for (int i = 0; until != nullptr && i < kMaxPolls && ::access(until, F_OK) != 0; ++i) ::usleep(kPollMicroseconds);
}

// Whether the COUNT pieces at IOV hold TEXT (a text cut between two pieces is not seen).
bool holds(const iovec* iov, int count, const std::string& text) {
    for (int i = 0; i < count; ++i)
        if (::memmem(iov[i].iov_base, iov[i].iov_len, text.data(), text.size()) != nullptr) return true;
    return false;
}

// True when this write must fail (ENOSPC, or the error the fault names); sends the SIGTERM itself.
bool hit(int fd, const iovec* iov, int pieces) {
    const Fault& f = fault();
    if (!f.set || f.kill || f.kill_at_step || f.event != Event::write || done.load()) return false;
    if (!f.holding.empty() && !holds(iov, pieces, f.holding)) return false;
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = '\0';
    if (!counted(Event::write, path)) return false;
    if (f.term) {
        interrupt();
        return false;
    }
    return true;
}

// Whether this call on descriptor FD is the one that fails (with the fault's error in errno).
bool fails_on(Event event, int fd) {
    const Fault& f = fault();
    if (!f.set || f.event != event) return false;
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = '\0';
    if (!counted(event, path)) return false;
    errno = f.error;
    return true;
}

// Another user's file made at PATH (the user nobody's when the process is root's).
void plant_at(const char* path) {
    static auto real_open = reinterpret_cast<int (*)(const char*, int, ...)>(::dlsym(RTLD_NEXT, "open"));
    const int fd = real_open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return;
    constexpr char kText[] = "planted by another user\n";
    [[maybe_unused]] const ssize_t n = ::write(fd, kText, sizeof kText - 1);
    if (::geteuid() == 0) {
        [[maybe_unused]] const int owned = ::fchown(fd, 65534, 65534);
    }
    ::close(fd);
}

bool no_rename_noreplace() {
    static const bool set = [] {
        const char* v = std::getenv("ZEBTEST_NO_RENAME_NOREPLACE");
        return v != nullptr && std::strcmp(v, "1") == 0;
    }();
    return set;
}

// An opening by name of a path the fault names: the file there swapped for another user's first.
void swap_before_open(const char* path, int flags) {
    if ((flags & O_ACCMODE) == O_RDONLY || ((flags & O_CREAT) != 0 && (flags & O_EXCL) != 0)) return;
    if (!counted(Event::swap_at_open, path)) return;
    static auto real_unlink = reinterpret_cast<int (*)(const char*)>(::dlsym(RTLD_NEXT, "unlink"));
    real_unlink(path);
    plant_at(path);
}

std::array<iovec, 1> one(const void* buf, size_t n) { return {iovec{const_cast<void*>(buf), n}}; }

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
    static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (hit(fd, one(buf, n).data(), 1)) return errno = fault().error, -1;
    return real(fd, buf, n);
}

ssize_t writev(int fd, const iovec* iov, int count) {
    static auto real = next<ssize_t (*)(int, const iovec*, int)>("writev");
    if (hit(fd, iov, count)) return errno = fault().error, -1;
    return real(fd, iov, count);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
    static auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (hit(fd, one(buf, n).data(), 1)) return errno = fault().error, -1;
    return real(fd, buf, n, at);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at) {
    static auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
    if (hit(fd, one(buf, n).data(), 1)) return errno = fault().error, -1;
    return real(fd, buf, n, at);
}

ssize_t pwritev(int fd, const iovec* iov, int count, off_t at) {
    static auto real = next<ssize_t (*)(int, const iovec*, int, off_t)>("pwritev");
    if (hit(fd, iov, count)) return errno = fault().error, -1;
    return real(fd, iov, count, at);
}

ssize_t pwritev64(int fd, const iovec* iov, int count, off_t at) {
    static auto real = next<ssize_t (*)(int, const iovec*, int, off_t)>("pwritev64");
    if (hit(fd, iov, count)) return errno = fault().error, -1;
    return real(fd, iov, count, at);
}

char* getenv(const char* name) {
    static auto real = next<char* (*)(const char*)>("getenv");
    // The fault's own setting is read through here too: it passes, before the fault is looked at.
    if (std::strncmp(name, "ZEBTEST_", 8) == 0) return real(name);
    if (counted(Event::lookup, name)) {
        interrupt();
        for (;;) ::pause();  // the watch ends the process; the look-up never returns
    }
    return real(name);
}

int open(const char* path, int flags, ...) {
    static auto real = next<int (*)(const char*, int, ...)>("open");
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    swap_before_open(path, flags);
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    static auto real = next<int (*)(const char*, int, ...)>("open64");
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    swap_before_open(path, flags);
    return real(path, flags, mode);
}

int unlink(const char* path) {
    static auto real = next<int (*)(const char*)>("unlink");
    step_on(path);
    if (counted(Event::remove, path)) interrupt();
    if (counted(Event::failed_unlink, path)) return errno = fault().error, -1;
    if (counted(Event::hold_at_remove, path)) {
        const int r = real(path);
        const int saved = errno;
        hold();
        errno = saved;
        return r;
    }
    return real(path);
}

int unlinkat(int dir, const char* path, int flags) {
    static auto real = next<int (*)(int, const char*, int)>("unlinkat");
    step_on(path);
    if (counted(Event::remove, path)) interrupt();
    return real(dir, path, flags);
}

int remove(const char* path) {
    static auto real = next<int (*)(const char*)>("remove");
    if (counted(Event::remove, path)) interrupt();
    return real(path);
}

int rename(const char* from, const char* to) {
    static auto real = next<int (*)(const char*, const char*)>("rename");
    if (counted(Event::plant, to)) plant_at(to);
    step_on(from, to);
    rename_onto(to);
    if (counted(Event::rename, from, to)) interrupt();
    if (counted(Event::failed_rename, to)) return errno = fault().error, -1;
    return real(from, to);
}

int fdatasync(int fd) {
    static auto real = next<int (*)(int)>("fdatasync");
    step_on(fd_path(fd).c_str(), nullptr, true);
    if (fails_on(Event::data_sync, fd)) return -1;
    return real(fd);
}

int fsync(int fd) {
    static auto real = next<int (*)(int)>("fsync");
    step_on(fd_path(fd).c_str());
    if (fails_on(Event::folder_sync, fd)) return -1;
    return real(fd);
}

int link(const char* from, const char* to) {
    static auto real = next<int (*)(const char*, const char*)>("link");
    if (counted(Event::plant, to)) plant_at(to);
    step_on(from, to);
    return real(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    static auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    rename_onto(to);
    return real(from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
    static auto real = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    if (no_rename_noreplace() && (flags & RENAME_NOREPLACE) != 0) return errno = EINVAL, -1;
    if (counted(Event::plant, to)) plant_at(to);
    step_on(from, to);
    rename_onto(to);
    if (counted(Event::rename, from, to)) interrupt();
    if (counted(Event::failed_rename, to)) return errno = fault().error, -1;
    return real(from_dir, from, to_dir, to, flags);
}

}  // extern "C"
