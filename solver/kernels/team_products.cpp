// Products and triangular solutions in pieces fixed by their shape, each a single-thread BLAS call.
#include "solver/kernels/team_products.h"

#include <algorithm>

#include "solver/kernels/blas.h"
#include "solver/kernels/thread_fit.h"

namespace zeb {

using cplx = std::complex<double>;

// Saves the count in force before setting one thread, so the destructor can put it back.
SingleThreadBlas::SingleThreadBlas() : saved_(blas_threads()) { set_blas_threads(1); }

SingleThreadBlas::~SingleThreadBlas() { set_blas_threads(saved_); }

namespace {

// Ceiling division: an extent of 100 in pieces of 64 gives 2. A zero or negative extent gives no
// pieces, and the callers then make no BLAS call.
int32_t pieces_of(int32_t extent, int32_t piece) { return extent <= 0 ? 0 : (extent + piece - 1) / piece; }

// The element (I, J), from 0, of op(X) of leading dimension LD, as a pointer into X.
const cplx* op_at(char trans, const cplx* x, int32_t ld, int32_t i, int32_t j) {
    // Under 'N', element (i, j) sits at i + j*ld. Under 'T' or 'C', op(X)(i, j) is X(j, i), at j +
    // i*ld. The offset is taken in 64 bits.
    return trans == 'N' || trans == 'n' ? x + i + int64_t{j} * ld : x + j + int64_t{i} * ld;
}

}  // namespace

void team_zgemm(const Team& team, char transa, char transb, int32_t m, int32_t n, int32_t k, cplx alpha, const cplx* a,
                int32_t lda, const cplx* b, int32_t ldb, cplx beta, cplx* c, int32_t ldc) {
    const int32_t row_pieces = pieces_of(m, kProductPieceRows), column_pieces = pieces_of(n, kProductPieceColumns);
    if (row_pieces == 0 || column_pieces == 0) return;
    team.run(row_pieces * column_pieces, [&](int32_t p) {
        // Pieces run down the rows first. With m = 100 there are 2 row pieces, so piece 3 has r0 =
        // 64 and c0 = 32.
        const int32_t r0 = (p % row_pieces) * kProductPieceRows, c0 = (p / row_pieces) * kProductPieceColumns;
        // The last piece in each direction is cut short: 36 rows in that example.
        const int32_t rows = std::min(kProductPieceRows, m - r0), cols = std::min(kProductPieceColumns, n - c0);
        // Each piece reads its rows of op(A) and its columns of op(B) across all of k. It writes
        // only its own block of C, so no two pieces overlap.
        blas::zgemm(transa, transb, rows, cols, k, alpha, op_at(transa, a, lda, r0, 0), lda,
                    op_at(transb, b, ldb, 0, c0), ldb, beta, c + r0 + int64_t{c0} * ldc, ldc);
    });
}

void team_ztrsm_left(const Team& team, char uplo, char transa, char diag, int32_t m, int32_t n, cplx alpha,
                     const cplx* a, int32_t lda, cplx* b, int32_t ldb) {
    if (m <= 0) return;
    team.run(pieces_of(n, kProductPieceColumns), [&](int32_t p) {
        const int32_t c0 = p * kProductPieceColumns, cols = std::min(kProductPieceColumns, n - c0);
        // Each piece uses all of A but only its own columns of B, so the threads write disjoint
        // columns.
        blas::ztrsm('L', uplo, transa, diag, m, cols, alpha, a, lda, b + int64_t{c0} * ldb, ldb);
    });
}

}  // namespace zeb
