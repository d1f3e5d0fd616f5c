// Column-segment page store of SKYLINE storage: the transfer of one page of the upper (MATACOL) or the
// lower (MATABLC) store between its direct-access page file and a page buffer, with the page
// descriptor stored after the page's last term.
#include <algorithm>
#include <cstddef>

#include "runtime/platform/record_io.h"
#include "solver/state/run_blocks.h"
#include "solver/stores/stores.h"

namespace zeb {

namespace {

constexpr int64_t kTermBytes = 16;  // one double complex term
constexpr int64_t kDescBytes = 16;  // the page descriptor, four 32-bit integers

}  // namespace

// Page IPAGE takes records R (IPAGE - 1) + 1 to R IPAGE (R = zebct3 word 24), M terms each (word 25);
// the record that reaches the page's last term (W = word 22) holds the descriptor after it, and a
// record that would start after term W is not transferred.
void ewrtap(int32_t iunit, int32_t ipage, std::span<std::complex<double>> buf, std::span<int32_t, 4> idesc,
            int32_t mode) {
    if (mode != 1 && mode != 2) return;
    const int64_t w = zebct3.page_terms;
    const int64_t r = zebct3.records_per_page;
    const int64_t m = zebct3.terms_per_record;
    if (mode == 1)
        ++zebct3.page_reads;
    else
        ++zebct3.page_writes;
    // Each record goes straight between the file and the page buffer (the descriptor as a second piece),
    // one system call and no copy.
    auto* terms = reinterpret_cast<std::byte*>(buf.data());
    auto* desc = reinterpret_cast<std::byte*>(idesc.data());
    for (int64_t k = 1; k <= r; ++k) {
        const int64_t first = (k - 1) * m + 1;
        if (first > w) break;
        const int64_t last = std::min(k * m, w);
        const auto term_bytes = static_cast<std::size_t>((last - first + 1) * kTermBytes);
        const bool with_desc = last == w;
        std::byte* from = terms + (first - 1) * kTermBytes;
        const int64_t rec = r * (ipage - 1) + k;
        const std::size_t pieces = with_desc ? 2 : 1;
        if (mode == 2) {
            const std::span<const std::byte> parts[2] = {{from, term_bytes}, {desc, kDescBytes}};
            if (rio::write_direct_parts(iunit, rec, std::span(parts, pieces)) != 0)
                rio::fatal(iunit, "write of a SKYLINE page failed");
        } else {
            const std::span<std::byte> parts[2] = {{from, term_bytes}, {desc, kDescBytes}};
            rio::read_direct_parts(iunit, rec, std::span(parts, pieces));
        }
    }
}

}  // namespace zeb
