// XXH64 (seed 0) of bytes in pieces, and of a file read through in large blocks.
#include "runtime/platform/checksum.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

#include "runtime/platform/staged_files.h"

namespace zeb::rio {

namespace {

constexpr uint64_t kP1 = 0x9E3779B185EBCA87ULL;
constexpr uint64_t kP2 = 0xC2B2AE3D27D4EB4FULL;
constexpr uint64_t kP3 = 0x165667B19E3779F9ULL;
constexpr uint64_t kP4 = 0x85EBCA77C2B2AE63ULL;
constexpr uint64_t kP5 = 0x27D4EB2F165667C5ULL;
constexpr std::size_t kStripe = 32;
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

uint64_t load64(const std::byte* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

uint32_t load32(const std::byte* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint64_t round(uint64_t acc, uint64_t input) { return std::rotl(acc + input * kP2, 31) * kP1; }

uint64_t merge(uint64_t h, uint64_t v) { return (h ^ round(0, v)) * kP1 + kP4; }

void stripe(uint64_t (&v)[4], const std::byte* p) {
    for (int i = 0; i < 4; ++i) v[i] = round(v[i], load64(p + 8 * i));
}

}  // namespace

void Checksum::add(std::span<const std::byte> bytes) {
    total_ += bytes.size();
    const std::byte* p = bytes.data();
    std::size_t n = bytes.size();
    if (held_ > 0) {
        const std::size_t take = std::min(n, kStripe - held_);
        std::memcpy(tail_ + held_, p, take);
        held_ += take, p += take, n -= take;
        if (held_ < kStripe) return;
        stripe(v_, tail_);
        held_ = 0;
    }
    for (; n >= kStripe; p += kStripe, n -= kStripe) stripe(v_, p);
    std::memcpy(tail_, p, n);
    held_ = n;
}

uint64_t Checksum::value() const {
    uint64_t h;
    if (total_ >= kStripe) {
        h = std::rotl(v_[0], 1) + std::rotl(v_[1], 7) + std::rotl(v_[2], 12) + std::rotl(v_[3], 18);
        for (uint64_t v : v_) h = merge(h, v);
    } else {
        h = kP5;
    }
    h += total_;
    const std::byte* p = tail_;
    std::size_t n = held_;
    for (; n >= 8; p += 8, n -= 8) h = std::rotl(h ^ round(0, load64(p)), 27) * kP1 + kP4;
    if (n >= 4) {
        h = std::rotl(h ^ (uint64_t{load32(p)} * kP1), 23) * kP2 + kP3;
        p += 4, n -= 4;
    }
    for (; n > 0; ++p, --n) h = std::rotl(h ^ (std::to_integer<uint64_t>(*p) * kP5), 11) * kP1;
    h ^= h >> 33;
    h *= kP2;
    h ^= h >> 29;
    h *= kP3;
    h ^= h >> 32;
    return h;
}

int seal_file(const std::string& path, FileSeal& seal) {
    // A file of the run still pending is sealed as it will be: its temporary.
    const int fd = ::open(bytes_of(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    std::vector<std::byte> block(kBlockBytes);
    Checksum sum;
    int64_t size = 0;
    int status = 0;
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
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
