// The allocation and release triples of the named arrays as one call each: the report line, the
// allocation or release through the anchor, and the running total. The solver's stages size their
// arrays here and stop with their own message when the memory is exhausted.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/named_arrays.h"

namespace zeb {

// tabdyn, getsvm, impdyn for N elements of the anchor's type; false (after the allocator's line and
// the report line, with nothing counted) when the memory is exhausted.
template <class T>
bool allocate_array(std::string_view name, Anchor<T>& anchor, int64_t n) {
    const int64_t bytes = n * static_cast<int64_t>(sizeof(T));
    tabdyn(name, bytes, 1);
    getsvm(anchor, n, static_cast<int32_t>(sizeof(T)));
    if (anchor.exhausted()) return false;
    impdyn(bytes, 1);
    return true;
}

// tabdyn, freevs, impdyn for what the anchor holds; nothing at all, not even the report line, when it
// holds nothing, so that only arrays that exist are reported released.
template <class T>
void release_array(std::string_view name, Anchor<T>& anchor) {
    if (!anchor.allocated()) return;
    const int64_t n = anchor.n;
    const int64_t bytes = n * static_cast<int64_t>(sizeof(T));
    tabdyn(name, bytes, 2);
    freevs(anchor, n, static_cast<int32_t>(sizeof(T)));
    impdyn(bytes, 2);
}

// BYTES bytes from P set to zero, a large array by every thread in parallel: on fresh pages the cost is
// the system's first touch of each page, which the threads then share.
void clear_bytes(void* p, std::size_t bytes);

// Every element set to zero.
template <class T>
void clear_array(Anchor<T>& anchor) {
    if (anchor.allocated()) clear_bytes(anchor.ptr, static_cast<std::size_t>(anchor.n) * sizeof(T));
}

}  // namespace zeb
