// A write fault injected into a run of the programs, loaded before the C library (LD_PRELOAD): the
// system writes to the files whose path holds a given text are counted, and at the N-th one the process
// gets a SIGTERM (sent to the process, as a user's kill does, during that write) or the write fails with ENOSPC (a full
// disk). ZEBTEST_WRITE_FAULT="TEXT:N:term" or "TEXT:N:enospc"; without it every write passes through.
// "TEXT:N:kill" counts the renames onto a path that holds TEXT instead, and the N-th one is never made: the
// process gets a SIGKILL there (a kill in the microseconds between two renames, held open).
// The test of what an interrupted or failing writer leaves runs each writer with it at each stage.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Fault {
    bool set = false;
    std::string text;
    long at = 0;
    bool term = false;
    bool kill = false;  // at a rename, not at a write
};

const Fault& fault() {
    static const Fault f = [] {
        Fault r;
        const char* v = std::getenv("ZEBTEST_WRITE_FAULT");
        if (!v) return r;
        const std::string s(v);
        const auto a = s.find(':'), b = s.rfind(':');
        if (a == std::string::npos || b == a) return r;
        r.text = s.substr(0, a);
        r.at = std::atol(s.substr(a + 1, b - a - 1).c_str());
        r.term = s.substr(b + 1) == "term";
        r.kill = s.substr(b + 1) == "kill";
        r.set = true;
        return r;
    }();
    return f;
}

std::atomic<long> count{0};
std::atomic<bool> done{false};

// True when this write must fail (ENOSPC); sends the SIGTERM itself.
bool hit(int fd) {
    const Fault& f = fault();
    if (!f.set || f.kill || done.load()) return false;
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = '\0';
    if (std::strstr(path, f.text.c_str()) == nullptr) return false;
    if (++count < f.at) return false;
    done = true;
    if (f.term) {
        // The signal arrives while this write is under way: the writer is held here long enough for the
        // program's watch of interruptions to take over, so that the run stops at this stage and no later.
        ::kill(::getpid(), SIGTERM);
        ::usleep(500000);
        return false;
    }
    return true;
}

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// The N-th rename onto a path holding the text kills the process before it is made.
void rename_onto(const char* target) {
    const Fault& f = fault();
    if (!f.set || !f.kill || target == nullptr || std::strstr(target, f.text.c_str()) == nullptr) return;
    if (++count >= f.at) ::kill(::getpid(), SIGKILL);
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
    static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (hit(fd)) return errno = ENOSPC, -1;
    return real(fd, buf, n);
}

ssize_t writev(int fd, const iovec* iov, int count) {
    static auto real = next<ssize_t (*)(int, const iovec*, int)>("writev");
    if (hit(fd)) return errno = ENOSPC, -1;
    return real(fd, iov, count);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
    static auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (hit(fd)) return errno = ENOSPC, -1;
    return real(fd, buf, n, at);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at) {
    static auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
    if (hit(fd)) return errno = ENOSPC, -1;
    return real(fd, buf, n, at);
}

ssize_t pwritev(int fd, const iovec* iov, int count, off_t at) {
    static auto real = next<ssize_t (*)(int, const iovec*, int, off_t)>("pwritev");
    if (hit(fd)) return errno = ENOSPC, -1;
    return real(fd, iov, count, at);
}

ssize_t pwritev64(int fd, const iovec* iov, int count, off_t at) {
    static auto real = next<ssize_t (*)(int, const iovec*, int, off_t)>("pwritev64");
    if (hit(fd)) return errno = ENOSPC, -1;
    return real(fd, iov, count, at);
}

int rename(const char* from, const char* to) {
    static auto real = next<int (*)(const char*, const char*)>("rename");
    rename_onto(to);
    return real(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    static auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    rename_onto(to);
    return real(from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
    static auto real = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    rename_onto(to);
    return real(from_dir, from, to_dir, to, flags);
}

}  // extern "C"
