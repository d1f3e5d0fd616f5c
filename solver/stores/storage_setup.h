// Storage set-up of the out-of-core system matrix: the column pages of SKYLINE storage and the square
// blocks of BLOCKS storage with priority DISKSTOR, their files and buffers.
#pragma once

#include <cstdint>

namespace zeb {

void prepca();  // SKYLINE pages and the files MATACOL and MATABLC
void prepbc();  // DISKSTOR blocks and the block file MATABLC

// The SKYLINE pages of a matrix of N columns (column j holding j terms, a page fewer than 16384
// terms): the page count into zebct3 word 23, the largest page total into word 22, one more than the
// largest column count of a page into word 21 and, when there are at most 4096 pages, the page table.
// Returns the page count.
int32_t skyline_pages(int32_t n);

}  // namespace zeb
