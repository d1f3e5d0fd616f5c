// Disk block file of BLOCKS storage with priority DISKSTOR: square blocks of the system matrix, one
// block per record of the block file MATABLC, block column after block column.
#include "runtime/block_files.h"
#include "runtime/fortran_format.h"
#include "runtime/platform/record_io.h"
#include "solver/state/run_blocks.h"
#include "solver/state/store_blocks.h"
#include "solver/stores/stores.h"

namespace zeb {

namespace {

constexpr int kStandardOutput = 6;

}  // namespace

// Block (NL, NC) is record (NC - 1) NBR + NL of 16 x zebct3 word 22 bytes. KIND does not change the
// transfer: the block goes to and from the file as it lies in memory. A failed transfer is reported
// and the run goes on with whatever the buffer holds.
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
    if (ier != 0) rio::write_line(kStandardOutput, fmt::free_form("IER, NC, NL =", ier, nc, nl));
}

}  // namespace zeb
