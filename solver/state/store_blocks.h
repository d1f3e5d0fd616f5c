// The blocks of the out-of-core stores: the directory of the tile files of BLOCKS storage, whose words
// 2 to 4 also hold the partition and the unit of the DISKSTOR block file.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>

#include "runtime/fixed_text.h"
#include "runtime/named_arrays.h"
#include "runtime/tables.h"

namespace zeb {

constexpr int32_t kTileSlots = 10;  // tile files open at a time

struct Blcdi1 {
    Table<Name8, kTileSlots> job;    // JOB(s): job name of slot s when it was opened
    Table<Name8, kTileSlots> lname;  // LNAME(s): logical name of slot s, blank while the slot is free
};
static_assert(sizeof(Blcdi1) == 2 * kTileSlots * sizeof(Name8) && offsetof(Blcdi1, lname) == kTileSlots * 8);
extern Blcdi1 blcdi1;

struct Blcdi2 {
    int32_t opened;                        //  1 tile files opened since the directory was cleared
    int32_t block_rows;                    //  2 block (or tile) rows of the current partition
    int32_t block_columns;                 //  3 block (or tile) columns
    int32_t block_unit;                    //  4 unit of the DISKSTOR block file MATABLC
    Table<int32_t, kTileSlots> state;      //  5-14 slot s: 0 free, 1 open
    Table<int32_t, kTileSlots> columns;    // 15-24 N2 of slot s
    Table<int32_t, kTileSlots> rows;       // 25-34 N1 of slot s
    Table<int32_t, kTileSlots> tile_size;  // 35-44 tile size of slot s
    Table<int32_t, kTileSlots> unit;       // 45-54 unit of slot s
};
static_assert(sizeof(Blcdi2) == 54 * 4);
static_assert(offsetof(Blcdi2, state) == 4 * 4 && offsetof(Blcdi2, columns) == 14 * 4 &&
              offsetof(Blcdi2, rows) == 24 * 4 && offsetof(Blcdi2, tile_size) == 34 * 4 &&
              offsetof(Blcdi2, unit) == 44 * 4);
extern Blcdi2 blcdi2;

// The tile buffers "XMATJ " of the paged tiles of BLOCKS storage, priority SWAPPING: one per tile row,
// each 128 x 128 double-precision complex terms.
constexpr int32_t kTileBuffers = 574;
constexpr int32_t kTileDim = 128;
struct Stokc1 {
    Table<Anchor<std::complex<double>>, kTileBuffers> xmatj;  // XMATJ(i): tile buffer of tile row i
};
static_assert(sizeof(Stokc1) == kTileBuffers * sizeof(Anchor<std::complex<double>>));
extern Stokc1 stokc1;

// The layout of the column file MATACOL.
struct Stokc7 {
    int32_t record_terms;  // 1 terms of one record
    int32_t records;       // 2 records of one column
    int32_t record_bytes;  // 3 record length, 16 x word 1
    int32_t unit;          // 4 unit of MATACOL
};
static_assert(sizeof(Stokc7) == 4 * 4);
extern Stokc7 stokc7;

}  // namespace zeb
