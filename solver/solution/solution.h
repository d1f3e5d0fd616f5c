// The linear solution, the out-of-core stores, the frequency interpolation and the time domain as the
// other stages call them.
#pragma once

#include <complex>
#include <cstdint>
#include <span>

#include "solver/solution/memory_solver.h"
#include "solver/solution/solution_dispatch.h"

namespace zeb {

void zebtr();   // time-domain driver
void prefei();  // inversion of the pre-generation step
void preifr();  // storage of the matrices of the interpolation storage phase, three dimensions
void prepfc();  // files of the solution step
void prepif();  // files of the interpolation phases
void prepbl();  // set-up of the BLOCKS storage with priority SWAPPING
// Page IPAGE of a SKYLINE page file: MODE 1 reads, 2 writes the page and its descriptor.
void ewrtap(int32_t iunit, int32_t ipage, std::span<std::complex<double>> buf, std::span<int32_t, 4> idesc,
            int32_t mode);
// Block (NL, NC) of the DISKSTOR block store: MODE 1 reads, 2 writes.
void ioblc(int32_t nl, int32_t nc, std::span<std::complex<double>> buf, int32_t mode, int32_t kind);
void cldsk1(int32_t nne, std::span<const int32_t> nodes);  // element columns into the BLOCKS store
void cldsk2(int32_t nne, std::span<const int32_t> nodes);  // element columns into the SKYLINE store

// The solvers of the other storage modes and formulations, and the close of a tile file.
void solcn();              // least-squares solution of the null-field and coupled systems
void solbc1();             // block elimination on the tiles of BLOCKS storage, priority SWAPPING
void solbc2();             // block elimination on the disk blocks of BLOCKS storage, priority DISKSTOR
void solca();              // factorisation and solution of the SKYLINE column segments
void clsmt(int32_t slot);  // closes tile file SLOT
void colblc();             // the column file MATACOL turned into tiles at the end of the assembly
void angbc1();             // free terms on the diagonal tiles of BLOCKS storage, priority SWAPPING
void angbc2();             // free terms on the diagonal blocks of BLOCKS storage, priority DISKSTOR
void angca();              // free terms on the diagonal of the SKYLINE store
void pitr();               // incident signal of the time domain

}  // namespace zeb
