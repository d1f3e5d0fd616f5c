// The steps of the pre-generation inversion (prefei, in solution.h, calls them in this order).
#pragma once

namespace zeb {

void inva();   // "A" replaced by its inverse (Helmholtz formulation), from its LU factors
void stoka();  // the inverse in "A" written to MATA, record j from column j
void invqr();  // the left inverse of the coupled matrix, written to MATA by blocks of columns
void endef();  // "A" released, the exchange files and the command file closed, the times printed

}  // namespace zeb
