// The blocks of the solver's side of the finite-element coupling: the units of the exchange and
// interpolation files, 0 while a file is not open.
#pragma once

#include <cstdint>

namespace zeb {

struct Luunit {
    int32_t matb;     //  1 MATB, element exchange file
    int32_t mata;     //  2 MATA, inverted matrix
    int32_t vecs;     //  3 VECS
    int32_t presb;    //  4 PRESB, incident pressures
    int32_t presm;    //  5 PRESM, monostatic right-hand sides
    int32_t vecalp;   //  6 VECALP, free terms of the upper bound frequency
    int32_t mataf1;   //  7 MATAF1
    int32_t mataf2;   //  8 MATAF2
    int32_t matbxf1;  //  9 MATBXF1
    int32_t matbxf2;  // 10 MATBXF2
    int32_t matbyf1;  // 11 MATBYF1
    int32_t matbyf2;  // 12 MATBYF2
    int32_t matbzf1;  // 13 MATBZF1
    int32_t matbzf2;  // 14 MATBZF2
};
static_assert(sizeof(Luunit) == 14 * 4);
extern Luunit luunit;

// Layout of the post-generation coupling-matrix files (and of PRESM's monostatic columns).
struct Luea1 {
    int32_t matbx;    // 1 unit of MATBX
    int32_t matby;    // 2 unit of MATBY
    int32_t matbz;    // 3 unit of MATBZ
    int32_t recl;     // 4 record length in bytes, 16 x word 6
    int32_t records;  // 5 records per column
    int32_t terms;    // 6 terms per record
};
static_assert(sizeof(Luea1) == 6 * 4);
extern Luea1 luea1;

// Column batching of the products with the monostatic and coupling-matrix columns.
struct Luea2 {
    int32_t chunk1;      // 1 columns per chunk of the monostatic pressure update (solver) or of the
                         //   coupling-matrix products (coupling program)
    int32_t chunk2;      // 2 columns per chunk of the monostatic displacement products
    int32_t directions;  // 3 P, the monostatic directions (PRESM record 1, word 2)
};
static_assert(sizeof(Luea2) == 3 * 4);
extern Luea2 luea2;

// Layout of the monostatic displacement files.
struct Luea3 {
    int32_t uxmono;   // 1 unit of UXMONO
    int32_t uymono;   // 2 unit of UYMONO
    int32_t uzmono;   // 3 unit of UZMONO
    int32_t recl;     // 4 record length in bytes (luea1 word 4)
    int32_t records;  // 5 records per column (luea1 word 5)
    int32_t terms;    // 6 terms per record (luea1 word 6)
};
static_assert(sizeof(Luea3) == 6 * 4);
extern Luea3 luea3;

// The unit of the record of the run that made the exchange files (MADEBY, made_by.h): opened by the
// preparation of a pre-generation case, closed by the end of its inversion with the files it describes.
struct Lumade {
    int32_t unit;
};
extern Lumade lumade;

}  // namespace zeb
