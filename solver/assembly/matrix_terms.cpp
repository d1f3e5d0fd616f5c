// The rigid-baffle and time-domain entries of element terms.
#include "solver/assembly/matrix_terms.h"

#include "solver/assembly/matrix_entry.h"
#include "solver/kernels/matrix_view.h"
#include "solver/state/run_blocks.h"

namespace zeb {

void matbfd(int32_t i, int32_t nne, const int32_t* nodes, const std::complex<double>* g) {
    if (zebct3.storage == kMemory) {
        for (int32_t k = 0; k < nne; ++k) system_matrix(i, nodes[k]) += g[k];
    } else {
        // Assignment rather than addition, because the buffer holds one element's columns at a
        // time and store_element_columns adds them into the store.
        for (int32_t k = 0; k < nne; ++k) acol8(i, k + 1) = g[k];
    }
}

void mhtzeb(int32_t i, int32_t nne, const int32_t* nodes, const double* c0, double alpha) {
    const MatrixView<double> hmat(zebtrn2.ptr, zebtrn1.td_rows);
    for (int32_t k = 0; k < nne; ++k) hmat(i, nodes[k]) -= c0[k];
    // As in matzeb, ALPHA is added only on the last page, so a paged store counts each element's
    // solid angle once.
    if (zebct3.current_page == zebct3.pages) matr13(i) = matr13(i) + alpha;
}

}  // namespace zeb
