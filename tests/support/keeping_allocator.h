// The allocator of the named arrays that the tests install to keep values a run releases: the runtime's
// own, except that each block goes to keep() before its release.
#pragma once

#include <cstdint>

#include "runtime/named_arrays.h"

namespace zebtest {

class KeepingAllocator : public zeb::ArrayAllocator {
public:
    void check_arguments(Entry entry, int64_t n, int32_t elsize) final {
        zeb::runtime_array_allocator().check_arguments(entry, n, elsize);
    }
    zeb::Allocation allocate(const void* ref, int64_t n, int32_t elsize) final {
        return zeb::runtime_array_allocator().allocate(ref, n, elsize);
    }
    void release(const void* ref, int64_t n, int32_t elsize, int64_t allocated_n, const zeb::Allocation& a) final {
        keep(ref, allocated_n, a);
        zeb::runtime_array_allocator().release(ref, n, elsize, allocated_n, a);
    }

protected:
    // The block A of the anchor REF (ALLOCATED_N elements), about to be released.
    virtual void keep(const void* ref, int64_t allocated_n, const zeb::Allocation& a) = 0;
};

}  // namespace zebtest
