// The tile files of BLOCKS storage with priority SWAPPING: a dense matrix in 128 x 128 tiles, one tile
// per direct-access record behind a header record, with the directory of their slots; the tile buffers
// of the conversion, the partition of a matrix into tiles and the conversion of the column file
// MATACOL into the tile file MATABLC at the end of the assembly.
#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"
#include "runtime/units.h"
#include "solver/state/array_triples.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"
#include "solver/state/store_blocks.h"
#include "solver/stores/stores.h"

namespace zeb {

namespace {

constexpr int64_t kTileTerms = int64_t{kTileDim} * kTileDim;  // 16384
constexpr int64_t kTermBytes = 16;
constexpr int64_t kTileRecordBytes = 16 + kTileTerms * kTermBytes;  // 262160

constexpr std::string_view kOpnmtw = "OPNMTW  ";
constexpr int32_t kSlotInUse = 1;
constexpr int32_t kReserveFailed = 8;
constexpr std::string_view kPutmt = "PUTMT   ";
constexpr int32_t kSlotNotOpen = 1;
constexpr std::string_view kClsmt = "CLSMT   ";
constexpr int32_t kSlotOutOfRange = 1;
constexpr int32_t kSlotFree = 2;
constexpr std::string_view kPrepbl = "PREPBL  ";
constexpr int32_t kNoTileMemory = 1;
constexpr std::string_view kPreblc = "PREBLC  ";
constexpr std::string_view kColblc = "COLBLC  ";

int32_t ceil_div(int32_t a, int32_t b) { return (a + b - 1) / b; }

// The bytes of the 128 x 128 terms of a tile.
std::span<const std::byte> tile_bytes(const dcomplex* tile) {
    return {reinterpret_cast<const std::byte*>(tile), static_cast<std::size_t>(kTileTerms * kTermBytes)};
}
std::span<std::byte> tile_bytes(dcomplex* tile) {
    return {reinterpret_cast<std::byte*>(tile), static_cast<std::size_t>(kTileTerms * kTermBytes)};
}

void write_header(int32_t slot) {
    const int32_t header[3] = {blcdi2.columns(slot), blcdi2.rows(slot), blcdi2.tile_size(slot)};
    if (rio::write_direct(blcdi2.unit(slot), 1, std::as_bytes(std::span(header))) != 0)
        rio::fatal(blcdi2.unit(slot), "write of the tile-file header failed");
}

int64_t tile_record(int32_t slot, int32_t a, int32_t b) {
    const int32_t t = blcdi2.tile_size(slot);
    const int64_t nb2 = ceil_div(blcdi2.columns(slot), t);
    return (int64_t{a} - 1) * nb2 + (b - 1) + 2;
}

}  // namespace

void inimat() {
    blcdi2.opened = 0;
    for (int32_t s = 1; s <= kTileSlots; ++s) {
        blcdi2.state(s) = blcdi2.columns(s) = blcdi2.rows(s) = blcdi2.tile_size(s) = blcdi2.unit(s) = 0;
        blcdi1.job(s) = Name8();
        blcdi1.lname(s) = Name8();
    }
}

void opnmtw(std::string_view name, int32_t slot, int32_t n1, int32_t n2) {
    if (!blcdi1.lname(slot).blank()) {
        lvlctr.set_int(4, slot);
        lvlctr.set_text(6, blcdi1.lname(slot).view());
        fatal_message(kOpnmtw, kSlotInUse, kRefusedExit, FatalUnits::terminal);
    }
    if (blcdi2.state(slot) != 0) fatal_message(kOpnmtw, kSlotInUse, kRefusedExit, FatalUnits::terminal);

    const int64_t nt = int64_t{ceil_div(n2, kTileDim)} * ceil_div(n1, kTileDim);
    nwpage(6);
    int32_t num = 2;
    for (int64_t v : {int64_t{1}, nt, kTileTerms, kTileRecordBytes}) {
        lvlctr.set_int(4, static_cast<int32_t>(v));
        vormsg(kOpnmtw, lunit.listing, num++);  // messages: OPNMTW 2 3 4 5
    }
    float size = static_cast<float>(double(nt) * double(kTileRecordBytes) / 1024.0);
    num = 6;
    if (size >= 1000.0f) {
        size /= 1024.0f;
        num = 7;
    }
    lvlctr.set_real(4, size);
    vormsg(kOpnmtw, lunit.listing, num);  // messages: OPNMTW 6 7

    int32_t unit = 0;
    opnfd(name, static_cast<int32_t>(kTileRecordBytes), 'U', unit);
    const int32_t zero = 0;
    const int status = rio::write_direct(unit, std::max<int64_t>(nt, 1), std::as_bytes(std::span(&zero, 1)));
    if (status != 0) {
        lvlctr.set_int(4, status);
        fatal_message(kOpnmtw, kReserveFailed, kRefusedExit, FatalUnits::terminal, -1, "OPNMTW  ");
    }
    blcdi2.state(slot) = 1;
    blcdi2.unit(slot) = unit;
    blcdi2.opened += 1;
    blcdi1.lname(slot) = Name8(name);
    blcdi1.job(slot) = zebct0;
    blcdi2.columns(slot) = n2;
    blcdi2.rows(slot) = n1;
    blcdi2.tile_size(slot) = kTileDim;
    write_header(slot);
}

// A tile record is NR and NC, then the 128 x 128 terms column by column: the terms go straight between
// the file and the caller's tile, with the two counts beside them in the same transfer.
void putmt(int32_t slot, int32_t a, int32_t b, int32_t nr, int32_t nc, std::span<const dcomplex> tile) {
    ++zebct3.block_writes;
    if (blcdi2.state(slot) != 1) {
        lvlctr.set_int(4, slot);
        fatal_message(kPutmt, kSlotNotOpen, kRefusedExit, FatalUnits::terminal);
    }
    const int32_t sizes[2] = {nr, nc};
    const std::span<const std::byte> parts[2] = {std::as_bytes(std::span(sizes)), tile_bytes(tile.data())};
    if (rio::write_direct_parts(blcdi2.unit(slot), tile_record(slot, a, b), parts) != 0)
        rio::fatal(blcdi2.unit(slot), "write of a tile failed");
}

void getmt(int32_t slot, int32_t a, int32_t b, int32_t& nr, int32_t& nc, std::span<dcomplex> tile) {
    ++zebct3.block_reads;
    int32_t sizes[2];
    const std::span<std::byte> parts[2] = {std::as_writable_bytes(std::span(sizes)), tile_bytes(tile.data())};
    rio::read_direct_parts(blcdi2.unit(slot), tile_record(slot, a, b), parts);
    nr = sizes[0];
    nc = sizes[1];
}

void clsmt(int32_t slot) {
    if (slot <= 0 || slot > blcdi2.opened) {
        lvlctr.set_int(4, slot);
        fatal_message(kClsmt, kSlotOutOfRange, kRefusedExit, FatalUnits::terminal);
    }
    if (blcdi2.state(slot) <= 0) fatal_message(kClsmt, kSlotFree, kRefusedExit, FatalUnits::terminal);
    write_header(slot);
    clsf(blcdi2.unit(slot));
    blcdi2.unit(slot) = 0;
    blcdi1.lname(slot) = Name8();
    blcdi2.state(slot) = 0;
}

void prepbl() {
    trace_stage("prepbl");
    const int32_t nbt = ceil_div(stokc7.record_terms, kTileDim);
    for (int32_t i = 1; i <= nbt; ++i) {
        if (allocate_array("XMATJ ", stokc1.xmatj(i), kTileTerms)) continue;
        lvlctr.set_int(4, i);
        lvlctr.set_int(5, nbt);
        fatal_message(kPrepbl, kNoTileMemory, kRefusedExit, FatalUnits::terminal_listing, 2);
    }
}

void cnbmt(int32_t n1, int32_t n2, int32_t& nb1, int32_t& nb2) {
    nb1 = (n1 + kTileDim - 1) / kTileDim;
    nb2 = (n2 + kTileDim - 1) / kTileDim;
}

void preblc(int32_t n1, int32_t n2) {
    cnbmt(n1, n2, blcdi2.block_rows, blcdi2.block_columns);
    const int32_t nb1 = blcdi2.block_rows, nb2 = blcdi2.block_columns;
    const int32_t h = n1 - kTileDim * (nb1 - 1), w = n2 - kTileDim * (nb2 - 1);
    nwpage(2);
    lvlctr.set_int(4, nb1 * nb2);
    lvlctr.set_int(5, nb1);
    lvlctr.set_int(6, nb2);
    vormsg(kPreblc, lunit.listing, 1);
    if (h == kTileDim && w == kTileDim) {
        nwpage(1);
        vormsg(kPreblc, lunit.listing, 2);
        return;
    }
    nwpage(1);
    vormsg(kPreblc, lunit.listing, 3);
    const int32_t values[3][3] = {{nb2 - 1, h, kTileDim}, {nb1 - 1, kTileDim, w}, {h, w, 0}};
    for (int32_t k = 0; k < 3; ++k) {
        nwpage(1);
        for (int32_t v = 0; v < 3; ++v) lvlctr.set_int(4 + v, values[k][v]);
        vormsg(kPreblc, lunit.listing, 4 + k);  // messages: PREBLC 4 5 6
    }
}

// Column file to tile file, one tile column at a time: every column of the tile column is read once
// and scattered into the tile buffers of the tile rows, then the tiles of the tile column are written
// top to bottom. A column of the column file is one record under the node limit, so each tile is
// complete when its column of tiles has been read.
void colblc() {
    timep(timer1.time);
    nwpage(2);
    lvlctr.set_text(4, timer1.time.view());
    vormsg(kColblc, lunit.listing, 1);
    vormsg(kColblc, lunit.term_out, 2);
    zebct3.rows = zebct3.unknowns = zebct3.n;
    if (presnt("MATABLC ") == 1) del("MATABLC ");
    nwpage(8);
    vormsg(kColblc, lunit.listing, 3);
    lvlctr.set_int(4, kTileDim);
    lvlctr.set_int(5, kTileDim);
    vormsg(kColblc, lunit.listing, 4);
    opnmtw("MATABLC ", 1, zebct3.rows, zebct3.unknowns);
    preblc(zebct3.rows, zebct3.unknowns);

    const int32_t n1 = zebct3.rows, nb1 = blcdi2.block_rows, nb2 = blcdi2.block_columns;
    const int32_t h = n1 - kTileDim * (nb1 - 1), w = zebct3.unknowns - kTileDim * (nb2 - 1);
    std::vector<dcomplex> column(matrix_column_terms());
    for (int32_t tc = 1; tc <= nb2; ++tc) {
        const int32_t wc = tc == nb2 ? w : kTileDim;
        for (int32_t c = 1; c <= wc; ++c) {
            read_matrix_column(kTileDim * (tc - 1) + c, column);
            for (int32_t tr = 1; tr <= nb1; ++tr) {
                const int32_t ht = tr == nb1 ? h : kTileDim;
                std::copy_n(column.begin() + int64_t{kTileDim} * (tr - 1), ht,
                            stokc1.xmatj(tr).ptr + int64_t{kTileDim} * (c - 1));
            }
        }
        for (int32_t tr = 1; tr <= nb1; ++tr) putmt(1, tr, tc, tr == nb1 ? h : kTileDim, wc, stokc1.xmatj(tr).span());
    }
    clsf(stokc7.unit);
    nwpage(2);
    vormsg(kColblc, lunit.listing, 5);
    del("MATACOL ");
}

}  // namespace zeb
