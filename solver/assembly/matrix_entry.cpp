// The matrix entry of the element rows. In MEMORY storage the terms go straight into "A"; in the buffered
// storages a row is only stored into the element's column buffer, which the storage routines add into the
// store once per element. The free term counts each element once: only on the last page of a paged store.
#include "solver/assembly/matrix_entry.h"

#include "solver/kernels/matrix_view.h"
#include "solver/state/run_blocks.h"
#include "solver/stores/stores.h"

namespace zeb {

std::complex<double>& system_matrix(int32_t i, int32_t j) {
    return MatrixView<std::complex<double>>(matri1.ptr, zebct3.rows)(i, j);
}

std::complex<double>& acol8(int32_t i, int32_t k) {
    return MatrixView<std::complex<double>>(matri8.ptr, zebct3.n)(i, k);
}

void matzeb(int32_t i, int32_t n, std::span<const int32_t> jcol, std::span<std::complex<double>> val, double alpha,
            int32_t ih) {
    if (zebct4.fluid_side == kInteriorFluid)
        for (int32_t k = 0; k < n; ++k) val[k] = -val[k];
    // One view per row: this runs once per element and collocation node, inside the parallel element pass.
    if (zebct3.storage == kMemory) {
        const MatrixView<std::complex<double>> a(matri1.ptr, zebct3.rows);
        for (int32_t k = 0; k < n; ++k) a(i, jcol[k]) += val[k];
    } else {
        const MatrixView<std::complex<double>> acol(matri8.ptr, zebct3.n);
        for (int32_t k = 0; k < n; ++k) acol(i, k + 1) = val[k];
    }
    if (zebct3.current_page != zebct3.pages) return;
    const bool axisymmetric_storage_pass = zebct3.interpolation == kStoragePhase && zebct3.geometry == kGeometryAxi;
    if (zebct3.interpolation == 0 || zebct3.geometry == kGeometry3D ||
        (axisymmetric_storage_pass && zebct2.f == zebct2.f2 && ih == 1))
        matr13(i) = matr13(i) + alpha;
}

void store_element_columns(int32_t nne, const int32_t* nodes) {
    if (zebct3.generation != 0 || zebct3.interpolation != 0) return;
    const std::span<const int32_t> columns(nodes, static_cast<std::size_t>(nne));
    if (zebct3.storage == kBlocks) cldsk1(nne, columns);
    if (zebct3.storage == kSkyline && zebct3.current_page == zebct3.pages) cldsk2(nne, columns);
}

}  // namespace zeb
