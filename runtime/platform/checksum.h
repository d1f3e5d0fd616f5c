// Checksums of bytes and of files: the 64-bit XXH64 of the bytes (seed 0), the value `xxhsum -H1` prints
// (computed by the xxHash library's header-only form, libxxhash-dev),
// so that a user can check a file by hand. The record of the case keeps the size and checksum of each
// exchange file, and the programs that take the files compare them with the files they find.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zeb::rio {

// XXH64 of a stream of bytes given in pieces of any size.
class Checksum {
public:
    Checksum();
    void add(std::span<const std::byte> bytes);
    template <class T>
    void add_value(const T& v) {
        add(std::as_bytes(std::span<const T>(&v, 1)));
    }
    template <class T>
    void add_values(std::span<const T> v) {
        add(std::as_bytes(v));
    }
    uint64_t value() const;

private:
    // The XXH64 state of the library's header-only form, compiled into checksum.cpp, held by value so that a
    // checksum is a plain value like the sum it keeps.
    static constexpr std::size_t kStateBytes = 88;
    alignas(8) std::byte state_[kStateBytes];
};

// The size and checksum of a file as it is on disk.
struct FileSeal {
    int64_t size = 0;
    uint64_t checksum = 0;
    bool operator==(const FileSeal&) const = default;
};

// The seal of the regular file at PATH (its pending temporary while it is staged): 0, kNotRegularFile (record_io.h)
// for anything else at that name (a device, a FIFO, a folder: nothing read), or the errno of the open or read that
// failed. With a LIMIT of 0 or more, at most LIMIT + 1 bytes are read: a longer file then seals as that many bytes,
// which tells it from a file of LIMIT bytes without reading it to its end.
int seal_file(const std::string& path, FileSeal& seal, int64_t limit = -1);

}  // namespace zeb::rio
