// The LINPACK interfaces for 64-bit real matrices on LAPACK's blocked routines: LU factorisation (dgetrf),
// solution (dgetrs), determinant from the factors and inverse (dgetri). The time-domain solution factors
// once and solves at every step with them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "solver/kernels/blas.h"
#include "solver/kernels/linpack.h"
#include "solver/kernels/matrix_view.h"

namespace zeb {

void dgefa(double* a_, int32_t lda, int32_t n, int32_t* ipvt, int32_t& info) {
    info = 0;
    if (n < 1) return;  // nothing to factor, and no IPVT(N) to set
    if (lapack::dgetrf(n, n, a_, lda, ipvt) <= 0) return;
    // LAPACK reports the first zero pivot, LINPACK the last.
    MatrixView<const double> a(a_, lda);
    for (int32_t k = n; k >= 1 && info == 0; --k)
        if (a(k, k) == 0.0) info = k;
}

void dgesl(const double* a, int32_t lda, int32_t n, const int32_t* ipvt, double* b, int32_t job) {
    if (n < 1) return;
    lapack::dgetrs(job == 0 ? 'N' : 'T', n, 1, a, lda, ipvt, b, n);
}

void dgedi(double* a_, int32_t lda, int32_t n, const int32_t* ipvt_, double* det, double* /*work*/, int32_t job) {
    MatrixView<double> a(a_, lda);
    VectorView<const int32_t> ipvt(ipvt_);
    constexpr double ten = 10.0;
    if (job / 10 != 0) {
        // Determinant from the factors, kept as det[0] * 10**det[1] with 1 <= |det[0]| < 10.
        det[0] = 1.0;
        det[1] = 0.0;
        for (int32_t i = 1; i <= n; ++i) {
            if (ipvt(i) != i) det[0] = -det[0];
            det[0] = a(i, i) * det[0];
            if (det[0] == 0.0) break;
            while (std::fabs(det[0]) < 1.0) {
                det[0] = ten * det[0];
                det[1] = det[1] - 1.0;
            }
            while (std::fabs(det[0]) >= ten) {
                det[0] = det[0] / ten;
                det[1] = det[1] + 1.0;
            }
        }
    }
    if (job % 10 == 0 || n < 1) return;
    // Inverse: inverse(U), then the product with inverse(L) and the column exchanges, blocked.
    double query = 0.0;
    lapack::dgetri(n, a_, lda, ipvt_, &query, -1);
    std::vector<double> work(static_cast<std::size_t>(std::max<double>(query, n)));
    lapack::dgetri(n, a_, lda, ipvt_, work.data(), static_cast<int32_t>(work.size()));
}

}  // namespace zeb
