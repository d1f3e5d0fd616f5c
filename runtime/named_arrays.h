// Named dynamic arrays: heap arrays sized at run time, each held by a typed anchor in a global block,
// guarded by a header and a guard word checked at release, reported on the listing (TABDYN, IMPDYN)
// with the running total of dynamic memory in use.
//
// Every allocation is the triple tabdyn(name, bytes, 1); getsvm(anchor, n, elsize); impdyn(bytes, 1)
// (the caller stops with its own message when anchor.exhausted()), every release its mirror
// tabdyn(name, bytes, 2); freevs(anchor, n, elsize); impdyn(bytes, 2).
//
// The running total lives in the word that dynamic_total_word points at: a word of the runtime's own
// until the solver's start-up points it at zebct3 word 40. The word holds the total in bytes,
// saturated to the 32-bit range; the total itself is counted in 64 bits and printed from that count.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zeb {

// One allocation as an allocator hands it out: the block to give back, element 1, and the index word.
struct Allocation {
    void* block = nullptr;  // what the allocator releases; null when nothing is allocated
    void* first = nullptr;  // element 1
    int64_t iptr = 0;       // index word (see Anchor::iptr)
};

// The allocator behind getsvm and freevs. The runtime has its own; zebvorlink, zebap and zeblg install
// theirs with set_array_allocator before their first allocation.
class ArrayAllocator {
public:
    enum class Entry { Get, Free };
    virtual ~ArrayAllocator() = default;
    // Refuses an element count or size this allocator cannot take: prints its line and ends the
    // process at once with code 1.
    virtual void check_arguments(Entry entry, int64_t n, int32_t elsize) = 0;
    // N elements of ELSIZE bytes for the anchor at REF; block null and iptr -1 when the memory is
    // exhausted (after the allocator's own line).
    virtual Allocation allocate(const void* ref, int64_t n, int32_t elsize) = 0;
    // Checks and releases what allocate gave for the same REF (N and ELSIZE as the caller states them,
    // ALLOCATED_N as allocated). Damage is reported; the block is released in every case.
    virtual void release(const void* ref, int64_t n, int32_t elsize, int64_t allocated_n, const Allocation& a) = 0;
};

// The runtime's allocator, installed at start.
ArrayAllocator& runtime_array_allocator();
// Makes A the allocator of getsvm and freevs (nullptr puts the runtime's back).
void set_array_allocator(ArrayAllocator* a);
ArrayAllocator& array_allocator();

// Ends the process with code 1 when the element size stated by a caller is not the anchor's.
void check_element_size(ArrayAllocator::Entry entry, int32_t elsize, std::size_t type_size);

// The anchor of one named array, a member of its anchor block. Element i (1 to n) is a(i).
template <class T>
struct alignas(alignof(T) > alignof(void*) ? alignof(T) : alignof(void*)) Anchor {
    T* ptr = nullptr;  // element 1; null when nothing is allocated
    int64_t n = 0;     // element count of the allocation
    // The index word: 0 when nothing was allocated (or after the release), -1 when the last
    // allocation found the memory exhausted, otherwise the offset of element 1 from the anchor in
    // elements, as the GETSVM trace shows it.
    int64_t iptr = 0;
    void* block = nullptr;  // the allocator's block, released through this

    Anchor() = default;
    Anchor(const Anchor&) = delete;
    Anchor& operator=(const Anchor&) = delete;

    T& operator()(int64_t i) { return ptr[i - 1]; }
    const T& operator()(int64_t i) const { return ptr[i - 1]; }
    std::span<T> span() const { return {ptr, static_cast<std::size_t>(n)}; }
    bool allocated() const { return block != nullptr; }
    bool exhausted() const { return iptr == -1; }
};

// Allocates N elements of ELSIZE bytes (ELSIZE the size of T) into REF. Argument errors end the process
// with code 1; exhausted memory leaves REF empty with iptr -1.
template <class T>
void getsvm(Anchor<T>& ref, int64_t n, int32_t elsize);

// Releases the array of REF, allocated with the same N and ELSIZE, after checking its guard word and
// header; an anchor holding nothing (iptr 0 or -1) is left alone. REF is empty afterwards.
template <class T>
void freevs(Anchor<T>& ref, int64_t n, int32_t elsize);

// Report line of the named array NAME (6 characters) of NBYTES bytes on the listing: MODE 1 an
// allocation, any other a release; in kilobytes below 1000 KB, in megabytes from there.
void tabdyn(std::string_view name, int64_t nbytes, int32_t mode);

// Adds NBYTES to the running total (MODE 1) or subtracts them (any other MODE) and prints the total.
void impdyn(int64_t nbytes, int32_t mode);

// The decimal digits of a block size formed wider than 64 bits (a request that no allocator can grant is
// reported with its whole size).
std::string size_text(unsigned __int128 bytes);

// The word that holds the running total in bytes (see the head of this file).
extern int32_t* dynamic_total_word;

// ---- templates ----

template <class T>
void getsvm(Anchor<T>& ref, int64_t n, int32_t elsize) {
    ArrayAllocator& a = array_allocator();
    a.check_arguments(ArrayAllocator::Entry::Get, n, elsize);
    check_element_size(ArrayAllocator::Entry::Get, elsize, sizeof(T));
    Allocation got = a.allocate(&ref, n, elsize);
    ref.block = got.block;
    ref.ptr = static_cast<T*>(got.first);
    ref.n = got.block ? n : 0;
    ref.iptr = got.iptr;
}

template <class T>
void freevs(Anchor<T>& ref, int64_t n, int32_t elsize) {
    ArrayAllocator& a = array_allocator();
    a.check_arguments(ArrayAllocator::Entry::Free, n, elsize);
    check_element_size(ArrayAllocator::Entry::Free, elsize, sizeof(T));
    if (!ref.allocated()) return;
    a.release(&ref, n, elsize, ref.n, Allocation{ref.block, ref.ptr, ref.iptr});
    ref.block = nullptr;
    ref.ptr = nullptr;
    ref.n = 0;
    ref.iptr = 0;
}

}  // namespace zeb
