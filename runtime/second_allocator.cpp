// The coupling programs' allocator of named arrays: the index of element 1 from the anchor, the header
// and guard words and their checks at release, the GETSVM trace and the reports, on heap buffers of
// 64-bit sizes. Addresses are compared and printed as integers; every pointer formed points into the
// buffer it belongs to.
#include "runtime/second_allocator.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "runtime/blocks.h"
#include "runtime/fortran_format.h"
#include "runtime/named_arrays.h"
#include "runtime/platform/record_io.h"

namespace zeb::vor {

namespace {

constexpr int64_t kHeaderBytes = 8;  // two 4-byte words below H
constexpr int64_t kGuardBytes = 4;
constexpr int64_t kSizeExtra = 12;  // header and guard in the size the header keeps
// Room beyond S in the buffer itself: with an element size that is not a multiple of 4 the guard
// word, placed on a word boundary, can pass S by a few bytes.
constexpr int64_t kSlack = 8;

using Wide = __int128;

// Quotients rounded up and down for a positive divisor, whatever the sign of A.
int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t ceil_div(int64_t a, int64_t b) { return -floor_div(-a, b); }

// The allocator's lines go to standard output, after what the file layer holds for the terminal.
void put_line(const std::string& s) {
    rio::flush(6);
    const std::string line = s + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// An argument error: the line, then the end of the process with code 1.
[[noreturn]] void refuse(const std::string& line) {
    put_line(line);
    rio::end_process(1);
}

int64_t address(const void* p) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(p)); }

uint32_t load_word(const std::byte* p) {
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}
void store_word(std::byte* p, uint32_t w) { std::memcpy(p, &w, sizeof w); }
uint32_t low_word(int64_t v) { return static_cast<uint32_t>(static_cast<uint64_t>(v)); }

// Upper-case hexadecimal, right-aligned in 12 columns.
std::string hex12(int64_t v) {
    std::string s;
    auto u = static_cast<uint64_t>(v);
    do {
        s.insert(s.begin(), "0123456789ABCDEF"[u & 0xF]);
        u >>= 4;
    } while (u != 0);
    return s.size() < 12 ? std::string(12 - s.size(), ' ') + s : s;
}

bool tracing() {
    const char* v = std::getenv("GETSVM");
    if (v == nullptr) return false;
    const std::string_view eight = std::string_view(v).substr(0, 8);
    return eight.find_first_not_of(' ') != std::string_view::npos;
}

const char* entry_name(ArrayAllocator::Entry e) { return e == ArrayAllocator::Entry::Get ? "GETSVM" : "FREEVS"; }

// V right-aligned in W columns (Iw). With 64-bit addresses an index or a size can pass its columns:
// it is then printed whole, never as asterisks that would hide it.
std::string field(int64_t v, int w) {
    const std::string in_field = fmt::format("(I" + std::to_string(w) + ")", v);
    return in_field.find('*') == std::string::npos ? in_field : std::to_string(v);
}

void trace(const char* who, const void* ref, int64_t n, int32_t elsize, int64_t block, int64_t size, int64_t iptr) {
    put_line(std::string(" ") + who + " : Ref.addr =" + hex12(address(ref)) + "," + field(n, 7) + " *" +
             field(elsize, 4) + " bytes");
    put_line(std::string(" ") + who + " : address = " + hex12(block) + ", size =" + field(size, 9) +
             " bytes, IPTR =" + field(iptr, 12));
}

// Where the pieces of one block lie, in bytes from the start of its buffer.
struct Placement {
    int64_t first;  // element 1
    int64_t h;      // H, element 1 rounded down to a word from the anchor
    int64_t guard;  // G
};

// The placement of N elements of ELSIZE bytes, element 1 IPTR elements from the anchor, for a buffer
// DISTANCE bytes above the anchor.
Placement place(int64_t distance, int64_t iptr, int64_t n, int32_t elsize) {
    const int64_t from_anchor = iptr * elsize;
    const int64_t h_from_anchor = 4 * floor_div(from_anchor, 4);
    Placement p{};
    p.first = from_anchor - distance;
    p.h = h_from_anchor - distance;
    p.guard = p.h + 4 * ceil_div(n * elsize, 4);
    return p;
}

class SecondAllocator final : public ArrayAllocator {
public:
    void check_arguments(Entry entry, int64_t n, int32_t elsize) override {
        // In the language of the run; the French lines carry their accented letters as Latin-1 bytes.
        const bool english = lvlctr.language == 1;
        if (elsize <= 0)
            refuse(fmt::free_form(
                std::string(entry_name(entry)) +
                    (english ? " : Size of an element not positive :" : " : Taille d'un \xe9l\xe9ment non positive :"),
                elsize));
        if (n < 0)
            refuse(fmt::free_form(
                std::string(entry_name(entry)) + (english ? " : Number of elements asked not positive :"
                                                          : " : Nombre d'\xe9l\xe9ments demand\xe9s non positif :"),
                n));
    }

    Allocation allocate(const void* ref, int64_t n, int32_t elsize) override {
        const bool trace_on = tracing();
        const int64_t size = block_bytes(n, elsize);
        void* buffer = nullptr;
        if (size >= 0 && size <= std::numeric_limits<int64_t>::max() - kSlack) buffer = vor_malloc(size + kSlack);
        if (buffer == nullptr) {
            const Wide wide = static_cast<Wide>(elsize) * (static_cast<Wide>(n) + 1) + kSizeExtra;
            put_line(fmt::free_form("GETSVM : Impossible to get", " " + size_text(static_cast<unsigned __int128>(wide)),
                                    " bytes of dynamic memory."));
            return {nullptr, nullptr, -1};
        }
        const int64_t distance = address(buffer) - address(ref);  // D
        const int64_t d4 = 4 * ceil_div(distance, 4);
        const int64_t iptr = ceil_div(d4 + kHeaderBytes, elsize);
        const Placement p = place(distance, iptr, n, elsize);
        if (p.h < kHeaderBytes || p.guard + kGuardBytes > size + kSlack) {
            // The arithmetic above keeps every piece inside the buffer; this would be a fault of it.
            std::free(buffer);
            refuse("GETSVM : block placement outside the buffer");
        }
        auto* base = static_cast<std::byte*>(buffer);
        store_word(base + p.h - 8, static_cast<uint32_t>(p.h - kHeaderBytes));
        store_word(base + p.h - 4, low_word(size));
        store_word(base + p.guard, low_word(address(base + p.guard)));
        if (trace_on) trace("GETSVM", ref, n, elsize, address(buffer), size, iptr);
        return {buffer, base + p.first, iptr};
    }

    void release(const void* ref, int64_t n, int32_t elsize, int64_t allocated_n, const Allocation& al) override {
        const bool trace_on = tracing();
        auto* base = static_cast<std::byte*>(al.block);
        const int64_t distance = address(al.block) - address(ref);
        // The guard is looked for where the allocation put it, so that a count stated wrongly never
        // sends the check outside the buffer; such a count shows in the size check.
        const Placement p = place(distance, al.iptr, allocated_n, elsize);
        const int64_t allocated_size = block_bytes(allocated_n, elsize);
        const int64_t h = address(base + p.h);
        const uint32_t below = load_word(base + p.h - 8);
        const int64_t iadr = h - kHeaderBytes - below;
        // The size word keeps the low 32 bits; the rest are those of the allocated size.
        const int64_t nbytes = static_cast<int64_t>((static_cast<uint64_t>(allocated_size) & ~uint64_t{0xFFFFFFFF}) |
                                                    load_word(base + p.h - 4));
        if (trace_on) trace("FREEVS", ref, n, elsize, iadr, nbytes, al.iptr);

        const int64_t g = address(base + p.guard);
        const uint32_t found = load_word(base + p.guard);
        auto details = [&] {
            put_line(fmt::free_form("         Reference address =", address(ref)));
            put_line(fmt::free_form("         Given pointer =", al.iptr));
            put_line(fmt::free_form("         IADR1, IADR, Nbytes =", h - kHeaderBytes, iadr, nbytes));
            put_line(fmt::free_form("       ", n, " elements of", elsize, " bytes."));
        };
        if (found != low_word(g)) {
            put_line(fmt::free_form("FREEVS : The memory block has overrun..."));
            details();
            put_line(fmt::free_form("         Contents of", g, " is not", " equal to", int64_t{found}, "."));
        }
        const int64_t lowest = h - kHeaderBytes - std::max<int64_t>(elsize, 4) + 1;
        if (iadr < lowest || iadr > h - kHeaderBytes) {
            put_line(fmt::free_form("FREEVS : A memory block has overrun..."));
            details();
            // Whatever lies below the array may be damaged too: the buffer is left to the process.
            return;
        }
        if (nbytes != block_bytes(n, elsize)) {
            put_line(fmt::free_form("FREEVS : A memory block has been corrupted..."));
            details();
        }
        vor_free(al.block, allocated_size);
    }
};

SecondAllocator the_allocator;

}  // namespace

void install_second_allocator() { set_array_allocator(&the_allocator); }

void* vor_malloc(int64_t nbytes) {
    if (nbytes < 0) return nullptr;
    return std::malloc(static_cast<std::size_t>(nbytes));
}

void vor_free(void* block, int64_t nbytes) {
    if (nbytes < 0) return;
    std::free(block);
}

int64_t block_bytes(int64_t n, int32_t elsize) {
    if (n < 0 || elsize <= 0) return -1;
    const Wide s = static_cast<Wide>(elsize) * (static_cast<Wide>(n) + 1) + kSizeExtra;
    if (s > static_cast<Wide>(std::numeric_limits<int64_t>::max())) return -1;
    return static_cast<int64_t>(s);
}

}  // namespace zeb::vor
