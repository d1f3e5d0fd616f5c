// Small vector and matrix helpers used across the solver; the complex matrix-vector product is the BLAS's
// zgemv.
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

}  // namespace zeb
