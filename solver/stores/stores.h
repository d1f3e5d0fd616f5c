// The out-of-core stores of the system matrix as the assembly fills them and the solvers read them:
// the tile files of BLOCKS storage (priority SWAPPING), the square-block file (priority DISKSTOR), the
// column-segment pages of SKYLINE storage, and the free terms put on their diagonals.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "solver/state/store_blocks.h"

namespace zeb {

void prepfc();  // files of the solution step: INFO, MATG, and the column file of BLOCKS SWAPPING

// The shape of the column file MATACOL: the solver's by default. The mesh checker lays out a file of
// shorter records and allows fewer tile buffers; it creates no file (ProgramProfile::writes_files).
struct ColumnFileLimits {
    int64_t record_terms = 73472;         // terms of the longest record
    int32_t tile_buffers = kTileBuffers;  // tile buffers the conversion may need
    bool presized = true;                 // every record written as zeros
};
// The column file of BLOCKS SWAPPING alone, with its layout on the listing (PREPFC 1-7), after the
// directory of the tile files is cleared; nothing for another storage.
void column_file(const ColumnFileLimits& limits);
void prepbl();  // tile buffers "XMATJ " of BLOCKS storage with priority SWAPPING

// The column file MATACOL (layout in stokc7): column J, all its records, from or into V, which holds
// matrix_column_terms() terms.
void read_matrix_column(int32_t j, std::span<std::complex<double>> v);
void write_matrix_column(int32_t j, std::span<const std::complex<double>> v);
std::size_t matrix_column_terms();

// Tile files of 128 x 128 tiles in the slots of blcdi1 / blcdi2; each transfer counted in zebct3
// words 28 (reads) and 29 (writes).
void inimat();                                                             // clears the directory
void opnmtw(std::string_view name, int32_t slot, int32_t n1, int32_t n2);  // creates an N1 x N2 tile file
void putmt(int32_t slot, int32_t a, int32_t b, int32_t nr, int32_t nc, std::span<const std::complex<double>> tile);
void getmt(int32_t slot, int32_t a, int32_t b, int32_t& nr, int32_t& nc, std::span<std::complex<double>> tile);
void cnbmt(int32_t n1, int32_t n2, int32_t& nb1, int32_t& nb2);  // tile rows and columns of N1 x N2
void preblc(int32_t n1, int32_t n2);                             // the partition into blcdi2 words 2-3
// Page IPAGE of a SKYLINE page file: MODE 1 reads, 2 writes the page and its descriptor.
void ewrtap(int32_t iunit, int32_t ipage, std::span<std::complex<double>> buf, std::span<int32_t, 4> idesc,
            int32_t mode);
// Block (NL, NC) of the DISKSTOR block store: MODE 1 reads, 2 writes.
void ioblc(int32_t nl, int32_t nc, std::span<std::complex<double>> buf, int32_t mode, int32_t kind);
// Complete columns COLS(1..NCOL) of the DISKSTOR block file into the first NCOL columns of "ACOL8".
void bcdskr(int32_t ncol, std::span<const int32_t> cols);
void cldsk1(int32_t nne, std::span<const int32_t> nodes);  // element columns into the BLOCKS store
void cldsk2(int32_t nne, std::span<const int32_t> nodes);  // element columns into the SKYLINE store
void cldskr(int32_t nne, std::span<const int32_t> nodes);  // complete SKYLINE columns into "ACOL8"
void clsmt(int32_t slot);                                  // closes tile file SLOT
void colblc();  // the column file MATACOL turned into tiles at the end of the assembly
void angbc1();  // free terms on the diagonal tiles of BLOCKS storage, priority SWAPPING
void angbc2();  // free terms on the diagonal blocks of BLOCKS storage, priority DISKSTOR
void angca();   // free terms on the diagonal of the SKYLINE store

// Node I's solid-angle coefficient ALPHA, no solid-angle fraction, reported by free-term routine KEY (ANGMEM, ANGBC1,
// ANGBC2, ANGCA) with its message 1, which prints the coefficient; one that is not a number is told so in words
// (SOLCN 26). The run ends at once when AT_ONCE, else the routine goes on to report every node and ends the run.
void report_solid_angle(std::string_view key, int32_t i, double alpha, bool at_once);

}  // namespace zeb
