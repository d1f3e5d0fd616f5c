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
        for (int32_t k = 0; k < nne; ++k) acol8(i, k + 1) = g[k];
    }
}

void mhtzeb(int32_t i, int32_t nne, const int32_t* nodes, const double* d1, const double* d2, double alpha,
            const int32_t* f1, int32_t active, const int32_t* f2) {
    if (active != 0) {
        const double c = zebct2.c, dt = zebtrn8.dt;
        const MatrixView<double> hmat(zebtrn2.ptr, zebtrn1.td_rows);
        for (int32_t k = 0; k < nne; ++k) {
            if (f1[k] != 1) continue;
            double& h = hmat(i, nodes[k]);
            h = f2[k] == 1 ? h - d2[k] - d1[k] / c / dt : h - d2[k];
        }
    }
    if (zebct3.current_page == zebct3.pages) matr13(i) = matr13(i) + alpha;
}

}  // namespace zeb
