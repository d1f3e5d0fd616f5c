// The out-of-core stores of the system matrix as the assembly fills them and the solvers read them:
// the tile files of BLOCKS storage (priority SWAPPING), the square-block file (priority DISKSTOR), the
// column-segment pages of SKYLINE storage, and the free terms put on their diagonals.
#pragma once

#include <complex>
#include <cstdint>
#include <span>

namespace zeb {

void prepbl();  // set-up of the BLOCKS storage with priority SWAPPING
// Page IPAGE of a SKYLINE page file: MODE 1 reads, 2 writes the page and its descriptor.
void ewrtap(int32_t iunit, int32_t ipage, std::span<std::complex<double>> buf, std::span<int32_t, 4> idesc,
            int32_t mode);
// Block (NL, NC) of the DISKSTOR block store: MODE 1 reads, 2 writes.
void ioblc(int32_t nl, int32_t nc, std::span<std::complex<double>> buf, int32_t mode, int32_t kind);
void cldsk1(int32_t nne, std::span<const int32_t> nodes);  // element columns into the BLOCKS store
void cldsk2(int32_t nne, std::span<const int32_t> nodes);  // element columns into the SKYLINE store
void clsmt(int32_t slot);                                  // closes tile file SLOT
void colblc();  // the column file MATACOL turned into tiles at the end of the assembly
void angbc1();  // free terms on the diagonal tiles of BLOCKS storage, priority SWAPPING
void angbc2();  // free terms on the diagonal blocks of BLOCKS storage, priority DISKSTOR
void angca();   // free terms on the diagonal of the SKYLINE store

}  // namespace zeb
