// The LINPACK Householder QR interfaces for double complex matrices on LAPACK's blocked routines: zqrdc
// factors with zgeqrf, or with zgeqp3 when columns are pivoted (LINPACK's initial, free and final columns
// arranged around it); zqrsl applies the factors with zunmqr and solves with ztrtrs; zqrad adds a block of
// rows to a triangular factor with ztpqrt, and zqrasl applies it with ztpmqrt. The over-determined
// null-field and coupled systems and the least-squares inverse are solved with them.
#include <algorithm>
#include <complex>
#include <numeric>
#include <utility>
#include <vector>

#include "solver/kernels/blas.h"
#include "solver/kernels/complex_arith.h"
#include "solver/kernels/linpack.h"
#include "solver/kernels/matrix_view.h"

namespace zeb {

using cplx = std::complex<double>;

namespace {

// The optimal workspace of a LAPACK call, from its size query (LWORK = -1): call(work, lwork).
template <class Call>
void with_workspace(Call call) {
    cplx query = 0.0;
    call(&query, -1);
    std::vector<cplx> work(std::max<std::size_t>(1, static_cast<std::size_t>(query.real())));
    call(work.data(), static_cast<int32_t>(work.size()));
}

// Q^H (TRANS 'C') or Q (TRANS 'N') times the NCOL columns C(1..M, 1..NCOL), Q being the K transformations
// stored in the columns of V (M rows) and in TAU.
void apply_q(char trans, int32_t m, int32_t ncol, int32_t k, MatrixView<const cplx> v, const cplx* tau, cplx* c,
             int32_t ldc) {
    if (m < 1 || ncol < 1 || k < 1) return;
    with_workspace([&](cplx* work, int32_t lwork) {
        lapack::zunmqr('L', trans, m, ncol, k, v.data(), static_cast<int32_t>(v.ld()), tau, c, ldc, work, lwork);
    });
}

// Factors columns FIRST..P of X(N, P) without pivoting, the transformations of columns 1..FIRST-1 being
// already applied to all of them; LINPACK's count of transformations, min(N - 1, P), is kept: when
// columns reach the last row, those beyond the (N-1)th are only multiplied by Q^H.
void factor_in_order(MatrixView<cplx> x, int32_t n, int32_t p, int32_t first, cplx* qraux) {
    const int32_t done = first - 1;
    if (first > p || done >= n - 1) return;
    const int32_t m = n - done;                      // rows left
    const int32_t nref = std::min(m - 1, p - done);  // transformations still to form
    const int32_t ldx = static_cast<int32_t>(x.ld());
    with_workspace([&](cplx* work, int32_t lwork) {
        lapack::zgeqrf(m, nref, x.ptr(first, first), ldx, qraux + done, work, lwork);
    });
    if (first + nref <= p)
        apply_q('C', m, p - done - nref, nref, MatrixView<const cplx>(x.ptr(first, first), ldx), qraux + done,
                x.ptr(first, first + nref), ldx);
}

// zgeqp3 on the first PU columns of X, the columns before PL being initial (kept in front, not pivoted).
// JPVT(1..PU) holds the original index of the column in each position before and after. zgeqp3 also
// pivots at the last row, where LINPACK forms no transformation: that step is taken back, so that the
// arrangement and the factors are those of LINPACK's order with min(N - 1, PU) transformations.
void factor_pivoted(MatrixView<cplx> x, int32_t n, int32_t pl, int32_t pu, cplx* qraux_, VectorView<int32_t> jpvt) {
    VectorView<cplx> qraux(qraux_);
    const int32_t ldx = static_cast<int32_t>(x.ld());
    std::vector<int32_t> local(static_cast<std::size_t>(pu));
    for (int32_t j = 1; j <= pu; ++j) local[j - 1] = j < pl ? 1 : 0;
    std::vector<double> rwork(2 * static_cast<std::size_t>(pu));
    with_workspace([&](cplx* work, int32_t lwork) {
        lapack::zgeqp3(n, pu, x.data(), ldx, local.data(), qraux_, work, lwork, rwork.data());
    });
    VectorView<int32_t> jp(local.data());  // position -> position before the factorisation

    if (pu >= n) {
        // The N-th transformation only turns row N of columns N..PU by the phase 1 - conj(tau): undo it.
        const cplx turn = 1.0 - std::conj(qraux(n));
        for (int32_t j = n; j <= pu; ++j) x(n, j) = cdiv(x(n, j), turn);
        qraux(n) = 0.0;
        // Replay the exchanges of steps 1..N-1 (each swaps the pivot position with the chosen column's);
        // the column LINPACK leaves in position N went elsewhere only by zgeqp3's exchange at step N.
        std::vector<int32_t> at(static_cast<std::size_t>(pu)), where(static_cast<std::size_t>(pu));
        std::iota(at.begin(), at.end(), 1);
        std::iota(where.begin(), where.end(), 1);
        for (int32_t l = 1; l <= n - 1; ++l) {
            const int32_t q = where[jp(l) - 1];
            std::swap(at[l - 1], at[q - 1]);
            where[at[l - 1] - 1] = l;
            where[at[q - 1] - 1] = q;
        }
        int32_t q = n;
        while (jp(q) != at[n - 1]) ++q;
        if (q != n) {
            blas::zswap(n, x.ptr(1, n), 1, x.ptr(1, q), 1);
            std::swap(jp(n), jp(q));
        }
    }
    std::vector<int32_t> before(jpvt.ptr(1), jpvt.ptr(1) + pu);
    for (int32_t j = 1; j <= pu; ++j) jpvt(j) = before[jp(j) - 1];
}

// Back substitution with the upper triangle R(LDR, K) for B(K) in place, stopping at the last zero diagonal
// element: the rows below it are solved and their terms taken from those above; INFO that element's index.
void back_substitution(const cplx* r_, int32_t ldr, int32_t k, cplx* b_, int32_t& info) {
    const MatrixView<const cplx> r(r_, ldr);
    VectorView<cplx> b(b_);
    info = 0;
    for (int32_t j = k; j >= 1 && info == 0; --j)
        if (cabs1(r(j, j)) == 0.0) info = j;
    const int32_t solved = k - info;  // rows info+1..k
    if (solved <= 0) return;
    lapack::ztrtrs('U', 'N', 'N', solved, 1, r.ptr(info + 1, info + 1), ldr, b.ptr(info + 1), solved);
    if (info > 0) blas::zgemv('N', info, solved, -1.0, r.ptr(1, info + 1), ldr, b.ptr(info + 1), 1, 1.0, b.ptr(1), 1);
}

}  // namespace

void zqrdc(cplx* x_, int32_t ldx, int32_t n, int32_t p, cplx* qraux, int32_t* jpvt_, cplx* /*work*/, int32_t job) {
    MatrixView<cplx> x(x_, ldx);
    VectorView<int32_t> jpvt(jpvt_);
    if (n < 1 || p < 1) return;
    if (job == 0) {
        factor_in_order(x, n, p, 1, qraux);
        return;
    }
    // Pivoting: move the initial columns (JPVT > 0) to the front and the final ones (JPVT < 0) to the
    // back; the free columns in between take part in the pivoting.
    int32_t pl = 1;
    for (int32_t j = 1; j <= p; ++j) {
        const bool swapj = jpvt(j) > 0;
        const bool negj = jpvt(j) < 0;
        jpvt(j) = negj ? -j : j;
        if (swapj) {
            if (j != pl) blas::zswap(n, x.ptr(1, pl), 1, x.ptr(1, j), 1);
            jpvt(j) = jpvt(pl);
            jpvt(pl) = j;
            pl = pl + 1;
        }
    }
    int32_t pu = p;
    for (int32_t j = p; j >= 1; --j) {
        if (jpvt(j) >= 0) continue;
        jpvt(j) = -jpvt(j);
        if (j != pu) {
            blas::zswap(n, x.ptr(1, pu), 1, x.ptr(1, j), 1);
            std::swap(jpvt(pu), jpvt(j));
        }
        pu = pu - 1;
    }
    if (pu >= 1) factor_pivoted(x, n, pl, pu, qraux, jpvt);
    if (pu == p) return;
    // The final columns: Q^H of the columns before them, then their own transformations in order.
    apply_q('C', n, p - pu, std::min(n - 1, pu), MatrixView<const cplx>(x_, ldx), qraux, x.ptr(1, pu + 1), ldx);
    factor_in_order(x, n, p, pu + 1, qraux);
}

void zqrsl(cplx* x_, int32_t ldx, int32_t n, int32_t k, const cplx* qraux_, const cplx* y_, cplx* qy_, cplx* qty_,
           cplx* b_, cplx* rsd_, cplx* xb_, int32_t job, int32_t& info) {
    MatrixView<cplx> x(x_, ldx);
    VectorView<const cplx> y(y_);
    VectorView<cplx> qy(qy_), qty(qty_), b(b_), rsd(rsd_), xb(xb_);

    info = 0;
    // What is to be computed, from the decimal digits of JOB.
    const bool cqy = job / 10000 != 0;
    const bool cqty = job % 10000 != 0;
    const bool cb = (job % 1000) / 100 != 0;
    const bool cr = (job % 100) / 10 != 0;
    const bool cxb = job % 10 != 0;
    const int32_t ju = std::min(k, n - 1);

    if (ju == 0) {
        // One row.
        if (cqy) qy(1) = y(1);
        if (cqty) qty(1) = y(1);
        if (cxb) xb(1) = y(1);
        if (cb) {
            if (cabs1(x(1, 1)) == 0.0)
                info = 1;
            else
                b(1) = cdiv(y(1), x(1, 1));
        }
        if (cr) rsd(1) = 0.0;
        return;
    }

    const MatrixView<const cplx> v(x_, ldx);
    if (cqy) {
        blas::zcopy(n, y.ptr(1), 1, qy.ptr(1), 1);
        apply_q('N', n, 1, ju, v, qraux_, qy.ptr(1), n);
    }
    if (cqty) {
        blas::zcopy(n, y.ptr(1), 1, qty.ptr(1), 1);
        apply_q('C', n, 1, ju, v, qraux_, qty.ptr(1), n);
    }
    // Set up b, rsd and xb.
    if (cb) blas::zcopy(k, qty.ptr(1), 1, b.ptr(1), 1);
    if (cxb) blas::zcopy(k, qty.ptr(1), 1, xb.ptr(1), 1);
    if (cr && k < n) blas::zcopy(n - k, qty.ptr(k + 1), 1, rsd.ptr(k + 1), 1);
    if (cxb)
        for (int32_t i = k + 1; i <= n; ++i) xb(i) = 0.0;
    if (cr)
        for (int32_t i = 1; i <= k; ++i) rsd(i) = 0.0;
    // b: back substitution with R, which stops at a zero diagonal element (the last one).
    if (cb) back_substitution(x_, ldx, k, b_, info);
    // rsd and xb: back through Q.
    if (cr) apply_q('N', n, 1, ju, v, qraux_, rsd.ptr(1), n);
    if (cxb) apply_q('N', n, 1, ju, v, qraux_, xb.ptr(1), n);
}

void zqrad(cplx* r, int32_t ldr, int32_t p, cplx* x, int32_t ldx, int32_t n, cplx* t) {
    if (p < 1 || n < 1) return;
    const int32_t nb = std::min(kQrRowsBlock, p);
    std::vector<cplx> work(static_cast<std::size_t>(nb) * static_cast<std::size_t>(p));
    lapack::ztpqrt(n, p, 0, nb, r, ldr, x, ldx, t, kQrRowsBlock, work.data());
}

void zqrasl(const cplx* r, int32_t ldr, int32_t p, const cplx* x, int32_t ldx, int32_t n, const cplx* t, cplx* y1,
            cplx* y2, int32_t job, int32_t& info) {
    info = 0;
    if (p < 1) return;
    if (n >= 1) {
        const int32_t nb = std::min(kQrRowsBlock, p);
        std::vector<cplx> work(static_cast<std::size_t>(nb));
        lapack::ztpmqrt('L', 'C', n, 1, p, 0, nb, x, ldx, t, kQrRowsBlock, y1, p, y2, n, work.data());
    }
    if (job != 0) back_substitution(r, ldr, p, y1, info);
}

}  // namespace zeb
