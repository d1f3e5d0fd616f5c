// The LINPACK interfaces for double complex matrices on LAPACK's blocked routines: LU factorisation
// (zgetrf, or for the whole matrix of a stage that chose it the tiled LU of tiled_lu.h) with and without
// condition estimate (LAPACK's 1-norm estimator zlacn2, as in zgecon), solution (zgetrs's interchanges and
// blocked triangular solutions), determinant from the factors and inverse (zgetri); and zgesll, the solution of several
// right-hand sides with the same factors, which the in-memory solver uses for all load cases at once.
#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "solver/kernels/blas.h"
#include "solver/kernels/complex_arith.h"
#include "solver/kernels/linpack.h"
#include "solver/kernels/matrix_view.h"
#include "solver/kernels/team_products.h"
#include "solver/kernels/thread_fit.h"
#include "solver/kernels/tiled_lu.h"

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

// The dense products below go on a team (team_products.h) with fixed pieces, so that their bits do not
// depend on its size: the tiled LU's when the stage factors this matrix with it, otherwise as many threads
// as the BLAS uses.
int32_t team_threads(int32_t n) {
    const int32_t lu = tiled_lu_threads(n);
    return std::max(lu > 0 ? lu : blas_threads(), 1);
}

// The rows of a piece of a product whose rows are shared (A x or A B), and the columns of one whose
// columns are (A^H x).
constexpr int32_t kPieceRows = 512;
constexpr int32_t kPieceColumns = 32;

// y := y - A x for the M x K matrix A, in pieces of kPieceRows rows.
void minus_product(const Team& team, int32_t m, int32_t k, const cplx* a, int32_t lda, const cplx* x, cplx* y) {
    if (m <= 0 || k <= 0) return;
    team.run((m + kPieceRows - 1) / kPieceRows, [&](int32_t p) {
        const int32_t r0 = p * kPieceRows, rows = std::min(kPieceRows, m - r0);
        blas::zgemv('N', rows, k, -1.0, a + r0, lda, x, 1, 1.0, y + r0, 1);
    });
}

// y := y - A^H x for the M x K matrix A, in pieces of kPieceColumns columns.
void minus_conj_product(const Team& team, int32_t m, int32_t k, const cplx* a, int32_t lda, const cplx* x, cplx* y) {
    if (m <= 0 || k <= 0) return;
    team.run((k + kPieceColumns - 1) / kPieceColumns, [&](int32_t p) {
        const int32_t c0 = p * kPieceColumns, cols = std::min(kPieceColumns, k - c0);
        blas::zgemv('C', m, cols, -1.0, a + int64_t{c0} * lda, lda, x, 1, 1.0, y + c0, 1);
    });
}

// The triangular solutions go by diagonal blocks of kPanel columns (ztrsv or ztrsm on one thread), the
// rest of each block column by the team.
constexpr int32_t kPanel = 256;

// zgetrs's steps for the NRHS columns of B: P L U x = b (JOB 0) or (P L U)^H x = b (any other JOB) by the
// row interchanges and two blocked triangular solutions, the products below (L) and above (U) each
// diagonal block shared among the team by rows. zgesl and zgesll both come here, so that a column among
// several is solved as it is alone.
void solve_with_factors(const cplx* a, int32_t lda, int32_t n, const int32_t* ipvt, cplx* b, int32_t nrhs, int32_t ldb,
                        int32_t job) {
    if (n < 1 || nrhs <= 0) return;
    if (job != 0) {
        blas::ztrsm('L', 'U', 'C', 'N', n, nrhs, 1.0, a, lda, b, ldb);
        blas::ztrsm('L', 'L', 'C', 'U', n, nrhs, 1.0, a, lda, b, ldb);
        lapack::zlaswp(nrhs, b, ldb, 1, n, ipvt, -1);
        return;
    }
    const Team team(team_threads(n));
    auto at = [a, lda](int32_t i, int32_t j) { return a + (i - 1) + int64_t{j - 1} * lda; };  // A(i, j)
    // B(rows first .. first + count - 1) -= A(those rows, k .. k + kb - 1) B(k .. k + kb - 1).
    auto minus = [&](int32_t first, int32_t count, int32_t k, int32_t kb) {
        if (count <= 0) return;
        team.run((count + kPieceRows - 1) / kPieceRows, [&](int32_t p) {
            const int32_t r = first + p * kPieceRows, rows = std::min(kPieceRows, first + count - r);
            blas::zgemm('N', 'N', rows, nrhs, kb, -1.0, at(r, k), lda, b + (k - 1), ldb, 1.0, b + (r - 1), ldb);
        });
    };
    lapack::zlaswp(nrhs, b, ldb, 1, n, ipvt, 1);
    for (int32_t k = 1; k <= n; k += kPanel) {
        const int32_t kb = std::min(kPanel, n - k + 1);
        blas::ztrsm('L', 'L', 'N', 'U', kb, nrhs, 1.0, at(k, k), lda, b + (k - 1), ldb);
        minus(k + kb, n - k - kb + 1, k, kb);
    }
    for (int32_t e = n; e >= 1; e -= kPanel) {
        const int32_t kb = std::min(kPanel, e), k = e - kb + 1;
        blas::ztrsm('L', 'U', 'N', 'N', kb, nrhs, 1.0, at(k, k), lda, b + (k - 1), ldb);
        minus(1, k - 1, k, kb);
    }
}

// The 1-norm of A, max over j of sum over i of |A(i, j)|, as zlange('1') takes it but with the modulus
// written out (four partial sums a column; zlange's overflow-safe modulus costs three times as much and is
// used only when a square overflows), the columns shared among the team, so that this pass over A keeps
// pace with the factorisation after it.
double one_norm(MatrixView<const cplx> a, int32_t n) {
    auto largest_column_sum = [a, n](int32_t first, int32_t last) {
        double norm = 0.0;
        for (int32_t j = first; j <= last; ++j) {
            const cplx* c = a.ptr(1, j);
            double s[4] = {0.0, 0.0, 0.0, 0.0};
            int32_t i = 0;
            for (; i + 4 <= n; i += 4)
                for (int32_t q = 0; q < 4; ++q)
                    s[q] += std::sqrt(c[i + q].real() * c[i + q].real() + c[i + q].imag() * c[i + q].imag());
            for (; i < n; ++i) s[0] += std::sqrt(c[i].real() * c[i].real() + c[i].imag() * c[i].imag());
            norm = std::max(norm, (s[0] + s[1]) + (s[2] + s[3]));
        }
        return norm;
    };
    constexpr int32_t kColumnsPerThread = 256;
    const int32_t threads = std::clamp<int32_t>(team_threads(n), 1, std::max(1, n / kColumnsPerThread));
    // Each thread takes a contiguous range of columns; the largest sum does not depend on the split. The
    // factorisation's BLAS threads are idle meanwhile, so the two never run together.
    double norm = 0.0;
#pragma omp parallel for num_threads(threads) reduction(max : norm) schedule(static) if (threads > 1)
    for (int32_t t = 0; t < threads; ++t) {
        const auto first = static_cast<int32_t>(1 + int64_t{t} * n / threads);
        const auto last = static_cast<int32_t>(int64_t{t + 1} * n / threads);
        norm = std::max(norm, largest_column_sum(first, last));
    }
    if (std::isfinite(norm)) return norm;
    std::vector<double> work(static_cast<std::size_t>(n));
    return lapack::zlange('1', n, n, a.data(), static_cast<int32_t>(a.ld()), work.data());
}

// The four triangular solutions of the condition estimate, x := T^-1 x with T = L (unit lower), U, U^H or
// L^H of the factors: the diagonal blocks of kPanel columns by ztrsv, the rest by the team.
void lower_solve(const Team& team, MatrixView<const cplx> a, int32_t n, cplx* x) {
    const auto lda = static_cast<int32_t>(a.ld());
    for (int32_t k = 1; k <= n; k += kPanel) {
        const int32_t kb = std::min(kPanel, n - k + 1);
        blas::ztrsv('L', 'N', 'U', kb, a.ptr(k, k), lda, x + (k - 1), 1);
        if (k + kb <= n) minus_product(team, n - k - kb + 1, kb, a.ptr(k + kb, k), lda, x + (k - 1), x + (k + kb - 1));
    }
}

void upper_solve(const Team& team, MatrixView<const cplx> a, int32_t n, cplx* x) {
    const auto lda = static_cast<int32_t>(a.ld());
    for (int32_t e = n; e >= 1; e -= kPanel) {
        const int32_t kb = std::min(kPanel, e), k = e - kb + 1;
        blas::ztrsv('U', 'N', 'N', kb, a.ptr(k, k), lda, x + (k - 1), 1);
        if (k > 1) minus_product(team, k - 1, kb, a.ptr(1, k), lda, x + (k - 1), x);
    }
}

void upper_conj_solve(const Team& team, MatrixView<const cplx> a, int32_t n, cplx* x) {
    const auto lda = static_cast<int32_t>(a.ld());
    for (int32_t k = 1; k <= n; k += kPanel) {
        const int32_t kb = std::min(kPanel, n - k + 1);
        if (k > 1) minus_conj_product(team, k - 1, kb, a.ptr(1, k), lda, x, x + (k - 1));
        blas::ztrsv('U', 'C', 'N', kb, a.ptr(k, k), lda, x + (k - 1), 1);
    }
}

void lower_conj_solve(const Team& team, MatrixView<const cplx> a, int32_t n, cplx* x) {
    const auto lda = static_cast<int32_t>(a.ld());
    for (int32_t e = n; e >= 1; e -= kPanel) {
        const int32_t kb = std::min(kPanel, e), k = e - kb + 1;
        if (e < n) minus_conj_product(team, n - e, kb, a.ptr(e + 1, k), lda, x + e, x + (k - 1));
        blas::ztrsv('L', 'C', 'U', kb, a.ptr(k, k), lda, x + (k - 1), 1);
    }
}

}  // namespace

void zgefa(cplx* a, int32_t lda, int32_t n, int32_t* ipvt, int32_t& info) {
    info = 0;
    if (n < 1) return;  // nothing to factor, and no IPVT(N) to set
    // A whole matrix that the stage gave to the tiled LU, whose bits do not depend on its thread count.
    const int32_t team = tiled_lu_threads(n);
    const int32_t first_zero = team > 0 ? tiled_zgetrf(n, a, lda, ipvt, team) : lapack::zgetrf(n, n, a, lda, ipvt);
    if (first_zero > 0) info = last_zero_pivot(MatrixView<const cplx>(a, lda), n);
}

void zgeco(cplx* a_, int32_t lda, int32_t n, int32_t* ipvt, double& rcond, cplx* z_) {
    rcond = 0.0;
    if (n < 1) return;
    const double anorm = one_norm(MatrixView<const cplx>(a_, lda), n);
    int32_t info = 0;
    zgefa(a_, lda, n, ipvt, info);

    // RCOND = 1 / (norm(A) * est), est estimating norm(inverse(A)) = norm(inverse(U) inverse(L)) (the row
    // exchanges do not change a 1-norm) by Hager and Higham's method, as zgecon does; the solutions go by
    // panels so that the team shares them. An exactly singular U gives 0.
    VectorView<cplx> z(z_);
    for (int32_t i = 1; i <= n; ++i) z(i) = 0.0;
    const MatrixView<const cplx> a(a_, lda);
    if (anorm == 0.0 || info != 0) return;
    std::vector<cplx> v(static_cast<std::size_t>(n)), x(static_cast<std::size_t>(n));
    double est = 0.0;
    int32_t kase = 0, isave[3] = {};
    const Team team(team_threads(n));
    for (;;) {
        lapack::zlacn2(n, v.data(), x.data(), est, kase, isave);
        if (kase == 0) break;
        if (kase == 1) {
            lower_solve(team, a, n, x.data());
            upper_solve(team, a, n, x.data());
        } else {
            upper_conj_solve(team, a, n, x.data());
            lower_conj_solve(team, a, n, x.data());
        }
    }
    if (est == 0.0 || !std::isfinite(est)) return;
    rcond = (1.0 / est) / anorm;
    // z: v = inverse(A) w, with norm(v) = est norm(w), scaled to |Re| + |Im| sum 1.
    const double s = blas::dzasum(n, v.data(), 1);
    if (s != 0.0 && std::isfinite(s))
        for (int32_t i = 1; i <= n; ++i) z(i) = v[i - 1] / s;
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
