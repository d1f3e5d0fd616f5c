// Small vector and matrix helpers used across the solver; the complex matrix products are the BLAS's
// zgemv and zgemm.
#include "solver/kernels/vector_helpers.h"

#include <cmath>
#include <cstdint>

#include "solver/kernels/blas.h"
#include "solver/kernels/matrix_view.h"

namespace zeb {

using cplx = std::complex<double>;

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void dcross(const double* a, const double* b, double* c, double& s) {
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
    s = std::hypot(std::hypot(c[0], c[1]), c[2]);
}

void dnull(double* a, int32_t n, int32_t m) {
    const int64_t count = static_cast<int64_t>(n) * m;
    for (int64_t i = 0; i < count; ++i) a[i] = 0.0;
}

void cmvmul(cplx* y, const cplx* a, const cplx* x, int32_t m, int32_t n, int32_t lda) {
    if (m <= 0) return;
    if (n <= 0) {
        // An empty sum; the BLAS would leave Y as it is.
        VectorView<cplx> yv(y);
        for (int32_t i = 1; i <= m; ++i) yv(i) = 0.0;
        return;
    }
    blas::zgemv('N', m, n, 1.0, a, lda, x, 1, 0.0, y, 1);
}

void cmtmul(cplx* c, const cplx* a, const cplx* b, int32_t m, int32_t k, int32_t n, int32_t ld) {
    if (m <= 0 || n <= 0) return;
    if (k <= 0) {
        // An empty sum, as for cmvmul.
        MatrixView<cplx> cv(c, ld);
        for (int32_t j = 1; j <= n; ++j)
            for (int32_t i = 1; i <= m; ++i) cv(i, j) = 0.0;
        return;
    }
    blas::zgemm('N', 'N', m, n, k, 1.0, a, ld, b, ld, 0.0, c, ld);
}

void actbc(int32_t n, const int32_t* len_, int32_t& ndist, int32_t* distv_, int32_t* map_, int32_t* nb_,
           int32_t block) {
    VectorView<const int32_t> len(len_);
    VectorView<int32_t> distv(distv_), map(map_), nb(nb_);
    for (int32_t i = 1; i <= n; ++i) nb(i) = len(i) / block + (len(i) % block != 0 ? 1 : 0);
    ndist = 1;
    map(1) = 1;
    distv(1) = nb(1);
    for (int32_t i = 2; i <= n; ++i) {
        int32_t j = 1;
        while (j < i && nb(j) != nb(i)) ++j;
        if (j < i) {
            map(i) = map(j);
        } else {
            ndist = ndist + 1;
            distv(ndist) = nb(i);
            map(i) = ndist;
        }
    }
}

}  // namespace zeb
