// The blocks of the two-frequency interpolation: the layout of its matrix files, set when the case's
// interpolation files are opened, and the units of the interpolated coupling matrices.
#pragma once

#include <cstdint>

namespace zeb {

struct Luif {
    int32_t recl;           // 1 record length in bytes of the direct-access bound B files, 16 x word 3
    int32_t records;        // 2 records per column, ceil(n / 16777215)
    int32_t terms;          // 3 double complex values per record, ceil(n / word 2)
    int32_t mata_columns;   // 4 columns per record of the sequential MATA files, min(n, 4)
    int32_t block_columns;  // 5 columns per block when the B bound files are read (frequency phase)
    int32_t unused6_8[3];   // 6-8
};
static_assert(sizeof(Luif) == 8 * 4);
extern Luif luif;

struct Luiff {
    int32_t matbx;  // 1 MATBX (three dimensions) or MATBXF (axisymmetric transfer files)
    int32_t matby;  // 2 MATBY
    int32_t matbz;  // 3 MATBZ or MATBZF
};
static_assert(sizeof(Luiff) == 3 * 4);
extern Luiff luiff;

}  // namespace zeb
