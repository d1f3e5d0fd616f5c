// The runtime's allocator of named dynamic arrays (guarded heap blocks, the GETSVM trace, the reports
// of damage found at release), the choice of the allocator in use, and the listing reports TABDYN and
// IMPDYN with the running total of dynamic memory.
#include "runtime/named_arrays.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "runtime/blocks.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"

namespace zeb {

namespace {

// Heap block of N elements of ELSIZE bytes, at address A, of S = ELSIZE * (N + 2) + 24 bytes:
//   fewer than ELSIZE unused bytes, then the header (A and S, 8 bytes each), element 1 at F, the N
//   elements, the guard word (8 bytes holding its own address), and unused bytes to the end.
// F lies a whole number of elements from the anchor, so the index word is exact. The room after the
// guard word keeps a write of one element past the array inside the block.
constexpr int64_t kHeaderBytes = 16;
constexpr int64_t kGuardBytes = 8;
constexpr int64_t kSizeExtra = kHeaderBytes + kGuardBytes;

using Wide = unsigned __int128;

// The block size for N elements of ELSIZE bytes, formed wide so that no request wraps.
Wide block_size(int64_t n, int32_t elsize) {
    return static_cast<Wide>(static_cast<uint32_t>(elsize)) * (static_cast<Wide>(n) + 2) + kSizeExtra;
}

std::string dec(Wide v) { return size_text(v); }
std::string dec(uintptr_t v) { return dec(static_cast<Wide>(v)); }
std::string dec(int64_t v) { return std::to_string(v); }
std::string dec(int32_t v) { return std::to_string(v); }

// The allocator's lines go to standard output, after what the file layer's terminal unit holds (the
// line of exhausted memory has no line end, so the caller's message follows it on the same line).
void put(const std::string& s) {
    rio::flush(6);
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fflush(stdout);
}
void put_line(const std::string& s) { put(s + "\n"); }

// An argument error: the line, then the immediate end of the process.
[[noreturn]] void refuse(const std::string& line) {
    put_line(line);
    rio::end_process(1);
}

uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

uint64_t load_word(const std::byte* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}
void store_word(std::byte* p, uint64_t w) { std::memcpy(p, &w, sizeof w); }

// A large block (the system matrix of a large case) is asked to be backed by the system's transparent
// huge pages: its first touch, a large part of a short run, then takes about half the time (one fault
// per 2 MB instead of one per 4 KB), and the factorisation sees fewer TLB misses. Only the whole huge
// pages inside the block are advised; the system ignores the advice where it has none.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kHugePageBlock = std::size_t{8} << 20;

void advise_huge_pages(void* block, std::size_t nbytes) {
    const uintptr_t first = (address(block) + kHugePage - 1) & ~uintptr_t{kHugePage - 1};
    const uintptr_t end = (address(block) + nbytes) & ~uintptr_t{kHugePage - 1};
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

// The system allocator's allocation (null when it has nothing left) and release.
void* vor_malloc(std::size_t nbytes) {
    void* block = std::malloc(nbytes);
    if (block != nullptr && nbytes >= kHugePageBlock) advise_huge_pages(block, nbytes);
    return block;
}
void vor_free(void* block) { std::free(block); }

bool tracing() { return std::getenv("GETSVM") != nullptr; }

const char* entry_name(ArrayAllocator::Entry e) { return e == ArrayAllocator::Entry::Get ? "GETSVM" : "FREEVS"; }

class RuntimeAllocator final : public ArrayAllocator {
public:
    void check_arguments(Entry entry, int64_t n, int32_t elsize) override {
        // In the language of the run; the French lines carry their accented letters as Latin-1 bytes.
        const bool english = lvlctr.language == 1;
        if (elsize < 0)
            refuse((english ? "GETSVM : Size of an element not positive : "
                            : "GETSVM : Taille d''un \xe9l\xe9ment non positive : ") +
                   dec(elsize));
        if (n < 0)
            refuse((english ? "GETSVM : Number of elements asked not positive : "
                            : "GETSVM : Nombre d''\xe9l\xe9ments demand\xe9s non positif : ") +
                   dec(n));
        if (entry == Entry::Get && (elsize < 4 || elsize % 4 != 0)) refuse("GETSVM : ilen !=4 : " + dec(elsize));
    }

    Allocation allocate(const void* ref, int64_t n, int32_t elsize) override {
        const bool trace = tracing();
        const Wide wide_size = block_size(n, elsize);
        void* block = nullptr;
        if (wide_size <= static_cast<Wide>(std::numeric_limits<std::ptrdiff_t>::max()))
            block = vor_malloc(static_cast<std::size_t>(wide_size));
        if (block == nullptr) {
            put("GETSVM : Impossible to get " + dec(wide_size) + " bytes of dynamic memory.");
            return {nullptr, nullptr, -1};
        }
        const auto size = static_cast<int64_t>(wide_size);
        const uintptr_t a = address(block);
        const uintptr_t r = address(ref);

        // The smallest whole number of elements from the anchor that leaves room for the header.
        const auto below = static_cast<int64_t>(a - r) + kHeaderBytes;
        int64_t q = below / elsize;
        if (below % elsize > 0) ++q;
        const int64_t offset = q * elsize - static_cast<int64_t>(a - r);  // F - A
        if (offset < kHeaderBytes) refuse("Bad memory allocation in getsvm 0.");
        const int64_t guard_offset = offset + n * elsize;
        if (guard_offset + kGuardBytes > size) refuse("Bad memory allocation in getsvm 1.");

        auto* base = static_cast<std::byte*>(block);
        std::byte* first = base + offset;
        store_word(first - kHeaderBytes, a);
        store_word(first - kHeaderBytes + 8, static_cast<uint64_t>(size));
        store_word(base + guard_offset, address(base + guard_offset));

        if (trace) {
            put_line("GETSVM : Ref.addr = " + dec(r) + ",  " + dec(n) + " * " + dec(elsize) + " bytes");
            put_line("GETSVM : address  = " + dec(a) + "   size = " + dec(wide_size) + " bytes, IPTR = " + dec(q));
            put_line("GETSVM : iwrk     = " + dec(q * elsize / 4));
        }
        return {block, first, q};
    }

    void release(const void* ref, int64_t n, int32_t elsize, int64_t allocated_n, const Allocation& al) override {
        const bool trace = tracing();
        auto* first = static_cast<std::byte*>(al.first);
        const std::byte* header = first - kHeaderBytes;
        const uint64_t stored_address = load_word(header);
        const uint64_t stored_size = load_word(header + 8);
        const uintptr_t r = address(ref);

        if (trace) {
            put_line("FREEVS : Ref.addr = " + dec(r) + ",  " + dec(n) + " * " + dec(elsize) + " bytes");
            put_line("FREEVS : address  = " + dec(static_cast<uintptr_t>(stored_address)) +
                     "   size = " + dec(static_cast<uintptr_t>(stored_size)) + " bytes, IPTR = " + dec(al.iptr));
            put_line("FREEVS : iwrk     = " + dec(al.iptr * elsize / 4));
        }

        // The guard is looked for where the allocation put it, so that a wrong N never leads the check
        // outside the block; a wrong N shows as a wrong size.
        const std::byte* guard = first + allocated_n * elsize;
        const uint64_t found = load_word(guard);
        auto details = [&](bool with_guard) {
            put_line("         Reference address = " + dec(r));
            put_line("         Given pointer = " + dec(al.iptr));
            put_line("         IADR1, IADR, Nbytes = " + dec(static_cast<int64_t>(address(header))) + " " +
                     dec(static_cast<int64_t>(stored_address)) + " " + dec(static_cast<int64_t>(stored_size)));
            put_line("        ," + dec(n) + " elements of " + dec(elsize) + " bytes.");
            if (with_guard)
                put_line("         Contents of " + dec(address(guard)) + " is not equal to " +
                         dec(static_cast<int64_t>(found)));
        };
        if (found != address(guard)) {
            put_line("FREEVS0 : The memory block has overrun...");
            details(true);
        }
        if (stored_address != address(al.block)) {
            put_line("FREEVS1 : The memory block has overrun...");
            details(true);
        }
        if (static_cast<Wide>(stored_size) != block_size(n, elsize)) {
            put_line("FREEVS2 : The memory block has overrun...");
            details(false);
        }
        // Released through the block the anchor holds, never through the address read from the header.
        vor_free(al.block);
    }
};

RuntimeAllocator runtime_allocator;
ArrayAllocator* current_allocator = &runtime_allocator;

// The running total, counted in 64 bits; the word shows it saturated to 32 bits.
int32_t runtime_total_word = 0;
int64_t running_total = 0;

int32_t saturated(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

}  // namespace

int32_t* dynamic_total_word = &runtime_total_word;

ArrayAllocator& runtime_array_allocator() { return runtime_allocator; }
void set_array_allocator(ArrayAllocator* a) { current_allocator = a ? a : &runtime_allocator; }
ArrayAllocator& array_allocator() { return *current_allocator; }

void check_element_size(ArrayAllocator::Entry entry, int32_t elsize, std::size_t type_size) {
    if (elsize != static_cast<int64_t>(type_size))
        refuse(std::string(entry_name(entry)) + " : element size " + dec(elsize) + " is not the " +
               dec(static_cast<int64_t>(type_size)) + " bytes of the anchor's elements");
}

void tabdyn(std::string_view name, int64_t nbytes, int32_t mode) {
    const double kb = static_cast<double>(nbytes) / 1024.0;
    nwpage(2);
    Name8 label(name.substr(0, 6));
    lvlctr.set_text(4, label.view());
    const bool mb = !(kb < 1000.0);
    lvlctr.set_real(6, static_cast<float>(mb ? kb / 1024.0 : kb));
    const int32_t num = (mb ? 2 : 0) + (mode == 1 ? 1 : 2);
    vormsg("TABDYN  ", lunit.listing, num);  // messages: TABDYN 1 2 3 4
}

void impdyn(int64_t nbytes, int32_t mode) {
    // A word set from outside (start values, or a new word) is taken as the total from there on.
    int64_t total = *dynamic_total_word == saturated(running_total) ? running_total : *dynamic_total_word;
    total += mode == 1 ? nbytes : -nbytes;
    running_total = total;
    *dynamic_total_word = saturated(total);

    const double kb = static_cast<double>(total) / 1024.0;
    nwpage(1);
    const bool mb = !(kb < 1000.0);
    lvlctr.set_real(4, static_cast<float>(mb ? kb / 1024.0 : kb));
    vormsg("IMPDYN  ", lunit.listing, mb ? 2 : 1);  // messages: IMPDYN 1 2
}

std::string size_text(unsigned __int128 bytes) {
    std::string s;
    do {
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(bytes % 10)));
        bytes /= 10;
    } while (bytes != 0);
    return s;
}

}  // namespace zeb
