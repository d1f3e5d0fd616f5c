// The LINPACK interfaces for double complex matrices on LAPACK's blocked routines: LU factorisation
// (zgetrf) with and without condition estimate (zlange, zgecon), solution (zgetrs's interchanges and
// blocked triangular solutions), determinant from the factors and inverse (zgetri); and zgesll, the solution of several
// right-hand sides with the same factors, which the in-memory solver uses for all load cases at once.
#include <algorithm>
#include <complex>
#include <vector>

#include "solver/kernels/blas.h"
#include "solver/kernels/complex_arith.h"
#include "solver/kernels/linpack.h"
#include "solver/kernels/matrix_view.h"

namespace zeb {

using cplx = std::complex<double>;

namespace {

// LINPACK's INFO after a factorisation that LAPACK reported singular (its INFO is the first zero pivot):
// the last k with U(k, k) = 0.
int32_t last_zero_pivot(MatrixView<const cplx> a, int32_t n) {
    for (int32_t k = n; k >= 1; --k)
        if (cabs1(a(k, k)) == 0.0) return k;
    return 0;
}

// zgetrs's steps for the NRHS columns of B: P L U x = b (JOB 0) or (P L U)^H x = b (any other JOB) by the
// row interchanges and two blocked triangular solutions. zgesl and zgesll both come here rather than to
// zgetrs itself, whose one-column path (a triangular matrix-vector solution, threaded differently) would
// round otherwise than the same column among several.
void solve_with_factors(const cplx* a, int32_t lda, int32_t n, const int32_t* ipvt, cplx* b, int32_t nrhs, int32_t ldb,
                        int32_t job) {
    if (n < 1 || nrhs <= 0) return;
    if (job == 0) {
        lapack::zlaswp(nrhs, b, ldb, 1, n, ipvt, 1);
        blas::ztrsm('L', 'L', 'N', 'U', n, nrhs, 1.0, a, lda, b, ldb);
        blas::ztrsm('L', 'U', 'N', 'N', n, nrhs, 1.0, a, lda, b, ldb);
        return;
    }
    blas::ztrsm('L', 'U', 'C', 'N', n, nrhs, 1.0, a, lda, b, ldb);
    blas::ztrsm('L', 'L', 'C', 'U', n, nrhs, 1.0, a, lda, b, ldb);
    lapack::zlaswp(nrhs, b, ldb, 1, n, ipvt, -1);
}

}  // namespace

void zgefa(cplx* a, int32_t lda, int32_t n, int32_t* ipvt, int32_t& info) {
    info = 0;
    if (n < 1) return;  // nothing to factor, and no IPVT(N) to set
    if (lapack::zgetrf(n, n, a, lda, ipvt) > 0) info = last_zero_pivot(MatrixView<const cplx>(a, lda), n);
}

void zgeco(cplx* a, int32_t lda, int32_t n, int32_t* ipvt, double& rcond, cplx* z_) {
    if (n < 1) {
        rcond = 0.0;
        return;
    }
    std::vector<cplx> work(2 * static_cast<std::size_t>(n));
    std::vector<double> rwork(2 * static_cast<std::size_t>(n));
    const double anorm = lapack::zlange('1', n, n, a, lda, rwork.data());
    int32_t info = 0;
    zgefa(a, lda, n, ipvt, info);

    // zgecon estimates norm(inverse(A)) from the factors (Hager and Higham's estimator); WORK(N+1..2N)
    // ends as the vector v = A^-1 w whose norm gives the estimate.
    rcond = 0.0;
    lapack::zgecon('1', n, a, lda, anorm, rcond, work.data(), rwork.data());

    VectorView<cplx> z(z_);
    const double s = blas::dzasum(n, work.data() + n, 1);
    for (int32_t i = 1; i <= n; ++i) z(i) = s != 0.0 ? work[n + i - 1] / s : cplx(0.0);
}

void zgesl(const cplx* a, int32_t lda, int32_t n, const int32_t* ipvt, cplx* b, int32_t job) {
    solve_with_factors(a, lda, n, ipvt, b, 1, std::max(n, 1), job);
}

void zgesll(const cplx* a, int32_t lda, int32_t n, const int32_t* ipvt, cplx* b, int32_t nrhs, int32_t ldb,
            int32_t job) {
    solve_with_factors(a, lda, n, ipvt, b, nrhs, ldb, job);
}

void zgedi(cplx* a_, int32_t lda, int32_t n, const int32_t* ipvt_, cplx* det, cplx* /*work*/, int32_t job) {
    MatrixView<cplx> a(a_, lda);
    VectorView<const int32_t> ipvt(ipvt_);
    constexpr double ten = 10.0;
    if (job / 10 != 0) {
        // Determinant from the factors, kept as det[0] * 10**Re(det[1]) with 1 <= cabs1(det[0]) < 10.
        det[0] = 1.0;
        det[1] = 0.0;
        for (int32_t i = 1; i <= n; ++i) {
            if (ipvt(i) != i) det[0] = -det[0];
            det[0] = a(i, i) * det[0];
            if (cabs1(det[0]) == 0.0) break;
            while (cabs1(det[0]) < 1.0) {
                det[0] = cplx(ten, 0.0) * det[0];
                det[1] = det[1] - 1.0;
            }
            while (cabs1(det[0]) >= ten) {
                det[0] = cdiv(det[0], cplx(ten, 0.0));
                det[1] = det[1] + 1.0;
            }
        }
    }
    if (job % 10 == 0 || n < 1) return;
    // Inverse: inverse(U), then the product with inverse(L) and the column exchanges, blocked.
    cplx query = 0.0;
    lapack::zgetri(n, a_, lda, ipvt_, &query, -1);
    std::vector<cplx> work(static_cast<std::size_t>(std::max<double>(query.real(), n)));
    lapack::zgetri(n, a_, lda, ipvt_, work.data(), static_cast<int32_t>(work.size()));
}

}  // namespace zeb
