// The files of the solution step of one case and the column file MATACOL of BLOCKS storage with priority
// SWAPPING, in which the assembly accumulates the system matrix column by column before the conversion
// into tiles. The element columns of the DISKSTOR block file are added in place too: each 256-term
// segment of a block column is read, added to and written back through the block file, at the byte
// offset its term has in the file, so no block is moved whole for one element.
#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "runtime/block_files.h"
#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"
#include "runtime/units.h"
#include "solver/kernels/matrix_view.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"
#include "solver/state/store_blocks.h"
#include "solver/stores/stores.h"

namespace zeb {

namespace {

constexpr int64_t kTermBytes = 16;
constexpr int32_t kSegmentTerms = 256;  // one column of a DISKSTOR block
constexpr std::string_view kPrepfc = "PREPFC  ";
constexpr int32_t kReserveFailed = 8;  // the column file could not be given its size
constexpr int32_t kTooManyTiles = 9;   // the conversion would need more tile buffers than the table holds

int64_t ceil_div(int64_t a, int64_t b) { return (a + b - 1) / b; }

void remove_file(std::string_view lname) {
    if (presnt(lname) == 1) del(lname);
}

// The order of the column file: the nodes, or in the first case of a decomposed problem, whose mesh
// is not reduced yet, the nodes of the generating part.
int32_t column_file_order() {
    if (sympb2.decomposed != 1 || sympb2.current_case != 1) return zebct3.n;
    int32_t l = 0;
    for (int32_t i = 1; i <= zebct3.n; ++i)
        if (sympb2.node_flag(i) == 1) ++l;
    return l;
}

std::vector<dcomplex>& column_work() {
    static std::vector<dcomplex> work;
    return work;
}

void create_column_file(const ColumnFileLimits& limits) {
    const int64_t l = column_file_order();
    const int64_t nrec = ceil_div(l, limits.record_terms);
    const int64_t w = ceil_div(l, nrec);
    stokc7.records = static_cast<int32_t>(nrec);
    stokc7.record_terms = static_cast<int32_t>(w);
    stokc7.record_bytes = static_cast<int32_t>(kTermBytes * w);

    nwpage(7);
    vormsg(kPrepfc, lunit.listing, 1);
    int32_t num = 2;
    for (int64_t v : {nrec, l * nrec, w, kTermBytes * w}) {
        lvlctr.set_int(4, static_cast<int32_t>(v));
        vormsg(kPrepfc, lunit.listing, num++);  // messages: PREPFC 2 3 4 5
    }
    float size = static_cast<float>(double(kTermBytes) * double(w) * double(nrec) * double(l) / 1024.0);
    num = 6;
    if (size >= 1000.0f) {
        size /= 1024.0f;
        num = 7;
    }
    lvlctr.set_real(4, size);
    vormsg(kPrepfc, lunit.listing, num);  // messages: PREPFC 6 7

    // A program that writes no file (the mesh checker) lays the file out and checks its tiles only.
    const bool open = program_profile.writes_files;
    if (open) {
        remove_file("MATACOL ");
        stokc7.unit = 0;
        opnfd("MATACOL ", stokc7.record_bytes, 'U', stokc7.unit);
    }
    const int32_t zero = 0;
    const int status =
        open && limits.presized ? rio::write_direct(stokc7.unit, l * nrec, std::as_bytes(std::span(&zero, 1))) : 0;
    if (status != 0) {
        lvlctr.set_int(4, status);
        // The notice names the routine after the message, before the exit.
        fatal_message(kPrepfc, kReserveFailed, kRefusedExit, FatalUnits::terminal, -1, "INITAB  ");
    }
    if (zebct3.formulation == kHelmholtz) {
        const int64_t nbt = ceil_div(w, kTileDim);
        if (nbt > limits.tile_buffers) {
            lvlctr.set_int(4, static_cast<int32_t>(nbt));
            lvlctr.set_int(5, limits.tile_buffers);
            fatal_message(kPrepfc, kTooManyTiles, kRefusedExit, FatalUnits::terminal_listing, 2);
        }
    }
    if (!open || !limits.presized) return;
    const std::vector<dcomplex> zeros(static_cast<std::size_t>(w));
    for (int64_t r = 1; r <= l * nrec; ++r)
        if (rio::write_direct(stokc7.unit, r, std::as_bytes(std::span(zeros))) != 0)
            rio::fatal(stokc7.unit, "write of the column file failed");
}

}  // namespace

void prepfc() {
    trace_stage("prepfc");
    // INFO takes the node histories and, in every time-domain run, the header and the field-point
    // histories of edttrr.
    if (zebtrn1.history_count != 0 || zebtrn1.analysis == 2) {
        remove_file("INFO    ");
        zebtrn9.info = 0;
        opnfs("INFO    ", 132, 'F', zebtrn9.info);
    }
    if (zebtrn1.analysis == 2) {
        remove_file("MATG    ");
        zebtrn9.matg = 0;
        opnfs("MATG    ", 0, 'U', zebtrn9.matg);
    }
    column_file(ColumnFileLimits{});
}

void column_file(const ColumnFileLimits& limits) {
    if (zebct3.storage != kBlocks) return;
    inimat();
    if (zebct3.priority != kSwapping) return;
    create_column_file(limits);
}

void read_matrix_column(int32_t j, std::span<dcomplex> v) {
    const int64_t nrec = stokc7.records, w = stokc7.record_terms;
    for (int64_t r = 1; r <= nrec; ++r)
        rio::read_direct(
            stokc7.unit, (j - 1) * nrec + r,
            std::as_writable_bytes(v.subspan(static_cast<std::size_t>((r - 1) * w), static_cast<std::size_t>(w))));
}

void write_matrix_column(int32_t j, std::span<const dcomplex> v) {
    const int64_t nrec = stokc7.records, w = stokc7.record_terms;
    for (int64_t r = 1; r <= nrec; ++r) {
        const auto part = v.subspan(static_cast<std::size_t>((r - 1) * w), static_cast<std::size_t>(w));
        if (rio::write_direct(stokc7.unit, (j - 1) * nrec + r, std::as_bytes(part)) != 0)
            rio::fatal(stokc7.unit, "write of the column file failed");
    }
}

std::size_t matrix_column_terms() { return static_cast<std::size_t>(int64_t{stokc7.records} * stokc7.record_terms); }

void cldsk1(int32_t nne, std::span<const int32_t> nodes) {
    const int32_t n = zebct3.n;
    const MatrixView<dcomplex> acol(matri8.ptr, n);
    if (zebct3.priority == kSwapping) {
        std::vector<dcomplex>& v = column_work();
        v.resize(matrix_column_terms());
        for (int32_t i = 1; i <= nne; ++i) {
            const int32_t j = nodes[static_cast<std::size_t>(i - 1)];
            read_matrix_column(j, v);
            for (int32_t g = 1; g <= n; ++g) v[static_cast<std::size_t>(g - 1)] += acol(g, i);
            write_matrix_column(j, v);
        }
        return;
    }
    const int64_t nbr = blcdi2.block_rows;
    const int64_t bs = zebct3.block_dim;
    if (block_file_in_memory(blcdi2.block_unit)) {
        // A block file held in memory keeps whole blocks as its records: the column is added into each
        // block it crosses, block (IB, jb + 1) being record NBR jb + IB.
        std::vector<dcomplex>& block = column_work();
        block.resize(static_cast<std::size_t>(bs * bs));
        const auto block_bytes = static_cast<int32_t>(kTermBytes * bs * bs);
        for (int32_t i = 1; i <= nne; ++i) {
            const int64_t j = nodes[static_cast<std::size_t>(i - 1)];
            const int64_t jb = (j - 1) / bs;
            const int64_t jo = j - bs * jb;
            for (int64_t ib = 1; ib <= nbr; ++ib) {
                const auto irec = static_cast<int32_t>(nbr * jb + ib);
                frdblk(zebct0.view(), "MATABLC ", irec, block.data(), block_bytes, blcdi2.block_unit);
                const int64_t last = std::min<int64_t>(n, bs * ib);
                for (int64_t g = bs * (ib - 1) + 1; g <= last; ++g)
                    block[static_cast<std::size_t>(bs * (jo - 1) + g - bs * (ib - 1) - 1)] += acol(g, i);
                fwrblk(zebct0.view(), "MATABLC ", irec, block.data(), block_bytes, blcdi2.block_unit);
            }
        }
        return;
    }
    // Term (i, j) of the block file is term 256 ((jo - 1) + 256 ((IB - 1) + NBR jb)) + io: the rows
    // of block row IB of column j are one 256-term segment, record OFF / 256 + 1 of 4096 bytes.
    const auto nbytes = static_cast<int32_t>(kTermBytes * kSegmentTerms);
    dcomplex segment[kSegmentTerms];
    for (int32_t i = 1; i <= nne; ++i) {
        const int64_t j = nodes[static_cast<std::size_t>(i - 1)];
        const int64_t jb = (j - 1) / bs;
        const int64_t jo = j - bs * jb;
        for (int64_t ib = 1; ib <= nbr; ++ib) {
            const int64_t off = bs * ((jo - 1) + bs * ((ib - 1) + nbr * jb));
            const auto irec = static_cast<int32_t>(off / kSegmentTerms + 1);
            frdblk(zebct0.view(), "MATABLC ", irec, segment, nbytes, blcdi2.block_unit);
            const int64_t last = std::min<int64_t>(n, bs * ib);
            for (int64_t g = bs * (ib - 1) + 1; g <= last; ++g) segment[g - bs * (ib - 1) - 1] += acol(g, i);
            fwrblk(zebct0.view(), "MATABLC ", irec, segment, nbytes, blcdi2.block_unit);
        }
    }
}

}  // namespace zeb
