// Symmetry decomposition of a case: the complete mesh and loads saved to MAIL and CHPB in the first
// case and restored in the later ones, the loads of the case formed, the free planes turned into
// load-symmetry planes and the mesh reduced to its generating part.
#pragma once

#include <cstdint>
#include <string_view>

namespace zeb {

void preelm(int32_t mode);  // reduces the data to the current case; MODE 1 prints the case tables
void inielm();              // restores the complete mesh and loads

// Case 1: the complete node count and free-plane count into sympb2 words 11 and 12, and the complete
// mesh and loads written to the scratch files MAIL and CHPB (recreated, units in words 10 and 9).
void save_complete_case();

// The load symmetry, S or A, on each of the NF planes without load symmetry (in their order) in
// decomposition case C; empty for a case number that NF planes do not have.
std::string_view case_pattern(int32_t nf, int32_t c);

}  // namespace zeb
