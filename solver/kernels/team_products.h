// Dense products and triangular solutions on a team of OpenMP threads, with bits that do not depend on the
// team's size: the result is cut into pieces fixed by its shape alone, each piece one single-thread BLAS
// call, the pieces handed to the threads as they come free. A thread that the system holds back keeps one
// piece and the others take the rest, so the team can follow a machine's load with the results unchanged.
// Cost: the BLAS call's own, plus one fork and join of the team per call and the packing of the operands
// once per piece (a piece of a product of order 128 packs its 64 rows of A and 32 columns of B again).
#pragma once

#include <complex>
#include <cstdint>

namespace zeb {

// While it lives the BLAS runs on one thread, so that each call made from a thread of a team is a
// single-thread call; the count is set back when it ends.
class SingleThreadBlas {
public:
    SingleThreadBlas();
    ~SingleThreadBlas();
    SingleThreadBlas(const SingleThreadBlas&) = delete;
    SingleThreadBlas& operator=(const SingleThreadBlas&) = delete;

private:
    int32_t saved_;
};

// The team: SIZE threads (at least one), the BLAS on one thread while it lives.
class Team {
public:
    explicit Team(int32_t size) : size_(size > 1 ? size : 1) {}
    // F(p) for the pieces p = 0 .. PIECES - 1, handed out as the threads come free.
    template <class F>
    void run(int32_t pieces, F f) const {
#pragma omp parallel for num_threads(size_) schedule(dynamic, 1) if (size_ > 1 && pieces > 1)
        for (int32_t p = 0; p < pieces; ++p) f(p);
    }

private:
    SingleThreadBlas blas_;
    int32_t size_;
};

// The pieces of a product: at most kProductPieceRows rows by kProductPieceColumns columns of C.
constexpr int32_t kProductPieceRows = 64;
constexpr int32_t kProductPieceColumns = 32;

// C(M x N) := ALPHA op(A) op(B) + BETA C as zgemm (TRANSA, TRANSB 'N', 'T' or 'C'), in pieces of C.
void team_zgemm(const Team& team, char transa, char transb, int32_t m, int32_t n, int32_t k, std::complex<double> alpha,
                const std::complex<double>* a, int32_t lda, const std::complex<double>* b, int32_t ldb,
                std::complex<double> beta, std::complex<double>* c, int32_t ldc);

// B(M x N) := ALPHA op(A)^-1 B, A triangular of order M on the left, as ztrsm with SIDE 'L', in pieces of
// kProductPieceColumns columns of B (each column's solution is its own).
void team_ztrsm_left(const Team& team, char uplo, char transa, char diag, int32_t m, int32_t n,
                     std::complex<double> alpha, const std::complex<double>* a, int32_t lda, std::complex<double>* b,
                     int32_t ldb);

}  // namespace zeb
