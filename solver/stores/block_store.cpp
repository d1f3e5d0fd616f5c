// Disk block file of BLOCKS storage with priority DISKSTOR: square blocks of the system matrix, one
// block per record of the block file MATABLC, block column after block column.
#include <algorithm>
#include <vector>

#include "runtime/block_files.h"
#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "solver/kernels/matrix_view.h"
#include "solver/state/run_blocks.h"
#include "solver/state/store_blocks.h"
#include "solver/stores/stores.h"

namespace zeb {

namespace {

constexpr std::string_view kIoblc = "IOBLC   ";
constexpr int32_t kTransferFailed = 1;  // the block layer could not move block (NL, NC)

}  // namespace

// Block (NL, NC) is record (NC - 1) NBR + NL of 16 x zebct3 word 22 bytes. KIND does not change the
// transfer: the block goes to and from the file as it lies in memory. A failed transfer ends the run:
// going on would solve with whatever the buffer holds. The record offset is formed in 64 bits by the
// block layer (a file of 30000 nodes passes 14 GB).
void ioblc(int32_t nl, int32_t nc, std::span<std::complex<double>> buf, int32_t mode, int32_t /*kind*/) {
    const int32_t irec = (nc - 1) * blcdi2.block_rows + nl;
    const int32_t nbytes = 16 * zebct3.page_terms;
    int32_t ier;
    if (mode == 1) {
        ++zebct3.block_reads;
        ier = frdblk(zebct0.view(), "MATABLC ", irec, buf.data(), nbytes, blcdi2.block_unit);
    } else {
        ++zebct3.block_writes;
        ier = fwrblk(zebct0.view(), "MATABLC ", irec, buf.data(), nbytes, blcdi2.block_unit);
    }
    if (ier != 0) {
        lvlctr.set_int(4, ier);
        lvlctr.set_int(5, nl);
        lvlctr.set_int(6, nc);
        fatal_message(kIoblc, kTransferFailed, kRefusedExit, FatalUnits::terminal_listing, 2);
    }
}

// Columns COLS(1..NCOL) of the block file into the first NCOL columns of "ACOL8": for each block row,
// each distinct block column the columns fall in is read once into its slot of "BLC".
void bcdskr(int32_t ncol, std::span<const int32_t> cols) {
    const int32_t n = zebct3.n, bs = zebct3.block_dim;
    std::vector<int32_t> ldif, ipos(static_cast<std::size_t>(ncol));
    for (int32_t i = 0; i < ncol; ++i) {
        const int32_t ibc = (cols[i] + bs - 1) / bs;
        auto at = std::find(ldif.begin(), ldif.end(), ibc);
        if (at == ldif.end()) at = ldif.insert(ldif.end(), ibc);
        ipos[static_cast<std::size_t>(i)] = static_cast<int32_t>(at - ldif.begin());
    }
    const int64_t s = zebct3.page_terms;
    const MatrixView<dcomplex> acol(matri8.ptr, n);
    for (int32_t ib = 1; ib <= blcdi2.block_rows; ++ib) {
        for (std::size_t d = 0; d < ldif.size(); ++d)
            ioblc(ib, ldif[d],
                  std::span<dcomplex>(matri2.ptr + static_cast<int64_t>(d) * s, static_cast<std::size_t>(s)), 1, 1);
        for (int32_t i = 0; i < ncol; ++i) {
            const int64_t jo = cols[i] - int64_t{bs} * ((cols[i] - 1) / bs);
            const MatrixView<dcomplex> block(matri2.ptr + ipos[static_cast<std::size_t>(i)] * s, bs);
            const int32_t last = std::min(n, bs * ib);
            for (int32_t g = bs * (ib - 1) + 1; g <= last; ++g) acol(g, i + 1) = block(g - bs * (ib - 1), jo);
        }
    }
}

}  // namespace zeb
