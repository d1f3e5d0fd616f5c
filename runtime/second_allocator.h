// The named-array allocator of the coupling programs and of the mesh checker (zebvorlink, zebap,
// zeblg). It keeps the calling convention of the runtime's getsvm and freevs: the index IPTR of
// element 1 counted from the anchor in elements, -1 when memory is exhausted; a two-word header below
// element 1 and a guard word after the last element, both checked at release; the GETSVM trace on
// standard output. Each block is a heap buffer of its own, sized in 64-bit arithmetic; every address
// the allocator forms lies inside that buffer, and only the buffer the anchor holds is ever given back
// to the system.
//
// Block of N elements of ELSIZE bytes (S = ELSIZE x (N + 1) + 12 bytes, the size the header keeps):
//   bytes to reach element 1 (at least 8), header word 1 at H - 8 (the distance in bytes from the start
//   of the block to H - 8, so that the block's address is H - 8 minus it), header word 2 at H - 4 (S,
//   its low 32 bits), the N elements from H (element 1 rounded down to a word), the guard word at the
//   first word boundary after the last element, holding the low 32 bits of its own address.
#pragma once

#include <cstdint>

#include "runtime/named_arrays.h"

namespace zeb::vor {

// Makes the allocator the one behind getsvm and freevs for the rest of the process.
void install_second_allocator();

// The system allocator's side: a buffer of NBYTES bytes, null when NBYTES is negative (without asking
// the system) or when the system has no memory; its release, nothing when NBYTES is negative.
void* vor_malloc(int64_t nbytes);
void vor_free(void* block, int64_t nbytes);

// The size S of a block of N elements of ELSIZE bytes, -1 when it does not fit in 63 bits.
int64_t block_bytes(int64_t n, int32_t elsize);

}  // namespace zeb::vor
