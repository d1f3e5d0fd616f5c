// The job lock: flock on job.lock, whose content names the owner for the message of a refused run and
// for the owner's children. The kernel drops the lock when the owner dies, however it dies, so that a
// stale file never blocks a later run.
#include "runtime/platform/job_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/platform/name_owners.h"

namespace zeb::joblock {

namespace {

constexpr int kAttempts = 5;  // an owner releasing the lock meanwhile makes a taker try again
constexpr std::size_t kPathMax = 4096;

// The lock this process owns: a fixed buffer, so that release works from a signal handler.
char owned_path[kPathMax] = {};
int owned_fd = -1;
pid_t owner = 0;  // the process that took it: a forked copy of the owner neither owns nor removes it

long read_owner(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    return end != text && pid > 0 ? pid : 0;
}

// Whether FD is still the file at PATH (a releasing owner removes the file before it unlocks).
bool still_at_path(int fd, const std::string& path) {
    struct stat open_file {
    }, named{};
    return ::fstat(fd, &open_file) == 0 && ::stat(path.c_str(), &named) == 0 && open_file.st_dev == named.st_dev &&
           open_file.st_ino == named.st_ino;
}

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "" : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

Outcome take(const std::string& path, long& holder) {
    holder = 0;
    if (owned_fd >= 0 && owner == ::getpid()) return Outcome::taken;
    if (path.size() >= kPathMax) {
        errno = ENAMETOOLONG;
        return Outcome::failed;
    }
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) return Outcome::failed;
        // Another user's file at the lock's name is neither locked nor written: refused as at a temporary's name.
        struct stat st {};
        const int err = ::fstat(fd, &st) != 0                                                    ? errno
                        : S_ISREG(st.st_mode) && !rio::trusted_owner(st.st_uid, folder_of(path)) ? EEXIST
                                                                                                 : 0;
        if (err != 0) {
            ::close(fd);
            errno = err;
            return Outcome::failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            holder = err == EWOULDBLOCK ? read_owner(fd) : 0;
            ::close(fd);
            if (err != EWOULDBLOCK) {
                errno = err;
                return Outcome::failed;
            }
            return holder != 0 && holder == static_cast<long>(::getppid()) ? Outcome::inherited : Outcome::held;
        }
        if (!still_at_path(fd, path)) {
            ::close(fd);
            continue;
        }
        const std::string text = std::to_string(static_cast<long>(::getpid())) + "\n";
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
            const int err = errno;
            ::unlink(path.c_str());
            ::close(fd);
            errno = err;
            return Outcome::failed;
        }
        std::memcpy(owned_path, path.c_str(), path.size() + 1);
        owned_fd = fd;
        owner = ::getpid();
        return Outcome::taken;
    }
    errno = EAGAIN;
    return Outcome::failed;
}

void release() {
    if (owned_fd < 0 || owner != ::getpid()) return;
    ::unlink(owned_path);
    ::close(owned_fd);
    owned_fd = -1;
    owned_path[0] = '\0';
}

}  // namespace zeb::joblock
