// zebap: the coupling matrices of the two-frequency interpolation. The solver's storage run at a bound
// frequency leaves the element records of MATB (and, for an axisymmetric body, the ring counts of
// MEQAP); zebap assembles from them Bx, By (three-dimensional bodies) and Bz, without any product with
// an inverse, and writes them to MATBX, MATBY and MATBZ. An axisymmetric MATB holds one set of element
// records per ring index, h of them (h the first integer of MEQAP), and each matrix file then holds h
// blocks of n columns. MATB is deleted when the run ends with 0; MEQAP is kept. MATB and MEQAP are read
// through and checked before any file is written or deleted.
//
// The element reading, the accumulation, the zeroing and the writing of a matrix are zebvorlink's
// (coupling/vorlink.h), run with N = M = n rows and columns and no supplementary records. Every count
// the files give is checked before it sizes or bounds anything; a file that disagrees, a kind of body
// zebap does not handle and an allocation that fails each stop the run with a numbered message.
#pragma once

#include <cstdint>

namespace zeb::zebap {

constexpr int32_t kLargestNodeCount = 80000;  // the largest n of the coupling programs
constexpr int32_t kLargestRingCount = 3072;   // the solver's table of reference points of one node

// The program: start-up, header, dispatch by kind; ends with exit code 0 after a complete run.
void zebap_main();
// Start-up: job name (until MATB exists), MATB, the listing LSTAP, banner.
void iniap();
// Allocation of "A" (n x n), its size in memory and the layout of the matrix files on the listing.
void ficadd();
// Three-dimensional assembly: Bx, By, Bz, one pass each.
void zebap3();
// Axisymmetric assembly: Bx and Bz, each pass repeated for the H sets of MATB.
void zebapx(int32_t h);
// The repetition count h of MEQAP, its record checked against the case's n first.
int32_t ring_repetitions();
// The matrix files left to become readable, and MATB to be deleted after them, at the end with code 0.
void endap();

}  // namespace zeb::zebap
