// XXH64 (seed 0) of bytes in pieces, through the xxHash library, and of a file read through in large blocks.
// The library is used in its header-only form: its functions are compiled here with the state layout this file
// holds by value, so that the layout and the code that reads it always agree (the state of the shared library is
// private to it and may change with an update of it).
#include "runtime/platform/checksum.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "runtime/platform/record_io.h"
#include "runtime/platform/staged_files.h"

namespace zeb::rio {

namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

}  // namespace

Checksum::Checksum() {
    static_assert(sizeof(XXH64_state_t) == sizeof state_ && alignof(XXH64_state_t) <= alignof(Checksum));
    XXH64_reset(reinterpret_cast<XXH64_state_t*>(state_), 0);
}

void Checksum::add(std::span<const std::byte> bytes) {
    XXH64_update(reinterpret_cast<XXH64_state_t*>(state_), bytes.data(), bytes.size());
}

uint64_t Checksum::value() const { return XXH64_digest(reinterpret_cast<const XXH64_state_t*>(state_)); }

int seal_file(const std::string& path, FileSeal& seal, int64_t limit) {
    // A file of the run still pending is sealed as it will be: its temporary.
    const int fd = ::open(bytes_of(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    // A device, a FIFO or a folder at a set file's name has no end to hash (/dev/zero) or none to wait for.
    struct stat st {};
    if (const int refused = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : kNotRegularFile; refused != 0) {
        ::close(fd);
        return refused;
    }
    std::vector<std::byte> block(kBlockBytes);
    Checksum sum;
    int64_t size = 0;
    int status = 0;
    // One byte past LIMIT is enough to tell a longer file.
    const int64_t most = limit < 0 ? -1 : limit + 1;
    while (most < 0 || size < most) {
        const std::size_t want =
            most < 0 ? block.size() : static_cast<std::size_t>(std::min<int64_t>(most - size, kBlockBytes));
        const ssize_t got = ::read(fd, block.data(), want);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            status = errno;
            break;
        }
        if (got == 0) break;
        sum.add(std::span<const std::byte>(block.data(), static_cast<std::size_t>(got)));
        size += got;
    }
    ::close(fd);
    if (status == 0) seal = {size, sum.value()};
    return status;
}

}  // namespace zeb::rio
