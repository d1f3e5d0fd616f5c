// The clearing of the named arrays. The system matrix of a large case is hundreds of megabytes of pages
// that nobody has touched yet: clearing them on one thread was a large part of a short run, so a large
// array is cleared by all the threads at once, each its own share.
#include <omp.h>

#include <algorithm>
#include <cstring>

#include "solver/state/array_triples.h"

namespace zeb {

namespace {

constexpr std::size_t kParallelClearBytes = std::size_t{4} << 20;  // smaller arrays are cleared on one thread
constexpr std::size_t kClearChunk = std::size_t{1} << 20;          // the bytes a thread takes at a time

}  // namespace

void clear_bytes(void* p, std::size_t bytes) {
    auto* b = static_cast<std::byte*>(p);
    if (bytes < kParallelClearBytes || omp_get_max_threads() == 1) {
        std::memset(b, 0, bytes);
        return;
    }
    const auto chunks = static_cast<int64_t>((bytes + kClearChunk - 1) / kClearChunk);
#pragma omp parallel for schedule(static)
    for (int64_t c = 0; c < chunks; ++c) {
        const std::size_t first = static_cast<std::size_t>(c) * kClearChunk;
        std::memset(b + first, 0, std::min(kClearChunk, bytes - first));
    }
}

}  // namespace zeb
