// The blocks of the out-of-core stores: the directory of the tile files of BLOCKS storage, whose words
// 2 to 4 also hold the partition and the unit of the DISKSTOR block file.
#pragma once

#include <complex>
#include <cstdint>

#include "runtime/fixed_text.h"
#include "runtime/named_arrays.h"

namespace zeb {

constexpr int32_t kTileSlots = 10;  // tile files open at a time

struct Blcdi1 {
    Name8 job[kTileSlots];    //  1-10 job name of slot s at [s-1] when it was opened
    Name8 lname[kTileSlots];  // 11-20 logical name of slot s, blank while the slot is free
};
extern Blcdi1 blcdi1;

struct Blcdi2 {
    int32_t opened;                 //  1 tile files opened since the directory was cleared
    int32_t block_rows;             //  2 block (or tile) rows of the current partition
    int32_t block_columns;          //  3 block (or tile) columns
    int32_t block_unit;             //  4 unit of the DISKSTOR block file MATABLC
    int32_t state[kTileSlots];      //  5-14 slot s: 0 free, 1 open
    int32_t columns[kTileSlots];    // 15-24 N2 of slot s
    int32_t rows[kTileSlots];       // 25-34 N1 of slot s
    int32_t tile_size[kTileSlots];  // 35-44 tile size of slot s
    int32_t unit[kTileSlots];       // 45-54 unit of slot s
};
static_assert(sizeof(Blcdi2) == 54 * 4);
extern Blcdi2 blcdi2;

// The tile buffers "XMATJ " of the paged tiles of BLOCKS storage, priority SWAPPING: one per tile row,
// each 128 x 128 double-precision complex terms.
constexpr int32_t kTileBuffers = 574;
constexpr int32_t kTileDim = 128;
struct Stokc1 {
    Anchor<std::complex<double>> xmatj[kTileBuffers];  // tile buffer i at [i-1]
};
extern Stokc1 stokc1;

// The layout of the column file MATACOL.
struct Stokc7 {
    int32_t record_terms;  // 1 terms of one record
    int32_t records;       // 2 records of one column
    int32_t record_bytes;  // 3 record length, 16 x word 1
    int32_t unit;          // 4 unit of MATACOL
};
extern Stokc7 stokc7;

}  // namespace zeb
