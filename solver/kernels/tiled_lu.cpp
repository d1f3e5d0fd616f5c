// The tiled LU factorisation (see tiled_lu.h): right-looking, panels of a fixed width factored by
// LAPACK's zgetrf on one thread, the trailing columns updated a tile at a time (row interchanges, the
// triangular solution with the panel's L, the product of the panel's L below it with the tile's new
// rows), tiles handed out dynamically within each step, one join per step.
#include "solver/kernels/tiled_lu.h"

#include <omp.h>

#include <algorithm>

#include "solver/kernels/blas.h"
#include "solver/kernels/team_products.h"

namespace zeb {

using cplx = std::complex<double>;

int32_t tiled_zgetrf(int32_t n, cplx* a, int32_t lda, int32_t* ipiv, int32_t threads, int32_t panel) {
    if (n < 1) return 0;
    const int32_t nb = std::max(panel, 1);
    const int32_t panels = (n + nb - 1) / nb;
    auto first = [nb](int32_t p) { return p * nb; };  // 0-based first column of panel p
    auto width = [n, nb](int32_t p) { return std::min(nb, n - p * nb); };
    auto at = [a, lda](int32_t i, int32_t j) { return a + i + int64_t{j} * lda; };  // 0-based A(i, j)
    int32_t info = 0;

    // Panel p: rows first(p) to n, its pivots made global. Panels are factored one after the other, so
    // INFO is written by one thread at a time.
    auto factor = [&](int32_t p) {
        const int32_t j0 = first(p), w = width(p);
        const int32_t pinfo = lapack::zgetrf(n - j0, w, at(j0, j0), lda, ipiv + j0);
        for (int32_t k = j0; k < j0 + w; ++k) ipiv[k] += j0;
        if (pinfo > 0 && info == 0) info = pinfo + j0;
    };
    // Panel p applied to the column tile of panel t > p.
    auto update = [&](int32_t p, int32_t t) {
        const int32_t j0 = first(p), w = width(p), c0 = first(t), cw = width(t);
        lapack::zlaswp(cw, at(0, c0), lda, j0 + 1, j0 + w, ipiv, 1);
        blas::ztrsm('L', 'L', 'N', 'U', w, cw, 1.0, at(j0, j0), lda, at(j0, c0), lda);
        if (j0 + w < n)
            blas::zgemm('N', 'N', n - j0 - w, cw, w, -1.0, at(j0 + w, j0), lda, at(j0, c0), lda, 1.0, at(j0 + w, c0),
                        lda);
    };

    const SingleThreadBlas one_thread;
    factor(0);
    threads = std::clamp(threads, 1, std::max(panels - 1, 1));
#pragma omp parallel num_threads(threads) if (threads > 1)
    {
        for (int32_t p = 0; p + 1 < panels; ++p) {
            // Job 0 is the next panel, updated and factored at once; the loop hands out the jobs in order,
            // so the first thread free takes it. The join at the loop's end closes step p.
#pragma omp for schedule(dynamic, 1)
            for (int32_t job = 0; job < panels - p - 1; ++job) {
                update(p, p + 1 + job);
                if (job == 0) factor(p + 1);
            }
        }
        // The later panels' interchanges on the columns of each panel.
#pragma omp for schedule(dynamic, 1)
        for (int32_t p = 0; p < panels - 1; ++p)
            lapack::zlaswp(width(p), at(0, first(p)), lda, first(p + 1) + 1, n, ipiv, 1);
    }
    return info;
}

}  // namespace zeb
