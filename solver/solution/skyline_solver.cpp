// Solution of SKYLINE storage: the matrix factorised in place in its pages into a unit lower triangle L
// (the lower store) and an upper triangle U (the upper store), without pivoting, the active page taking
// the updates of every previous page in turn; then the load cases of "B" and the monostatic vectors of
// VECMST solved by the forward and the backward substitution, page by page.
//
// Pages hold whole columns of U and the same rows of L, packed from the diagonal outward. A page is
// unpacked into two dense panels of the same shape, its columns of U and the transpose of its rows of L,
// each panel column being a packed segment reversed; the updates are then level-3 products and
// triangular solves: for the active page P and a previous page Q, U(Q, P) -= L(Q, before Q) U(before Q,
// P), then U(Q, P) = L(Q, Q)^-1 U(Q, P); L(P, Q) -= L(P, before Q) U(before Q, Q), then L(P, Q) = L(P, Q)
// U(Q, Q)^-1. The unpivoted LU is unique, so these factors are those of the column-by-column elimination
// to rounding. Four page buffers are in memory ("CDA", "CDA2" the active page, "CDB", "CDB2" a previous
// one), beside the unpacked panels of the active page and of a group of previous pages (at most 128
// columns); every previous page is read once per active page, and the page transfers are those of the
// column-by-column scheme.
//
// A pivot that is zero after the elimination leaves no unique solution: the run stops with its column
// rather than divide by zero.
#include <algorithm>
#include <complex>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "runtime/block_files.h"
#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/named_arrays.h"
#include "solver/kernels/blas.h"
#include "solver/solution/solution.h"
#include "solver/state/array_triples.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"
#include "solver/state/store_blocks.h"
#include "solver/stores/stores.h"

namespace zeb {

namespace {

using blas::zgemm;
using blas::ztrsm;

constexpr std::string_view kEfacn = "EFACN   ";
constexpr int32_t kZeroDiagonal = 1;  // an assembled diagonal term is zero: reported, the run goes on
constexpr int32_t kZeroPivot = 2;     // a pivot is zero after the elimination: the run stops

const dcomplex kOne{1.0, 0.0};
const dcomplex kMinusOne{-1.0, 0.0};

using Desc = std::span<int32_t, 4>;
Desc active_desc() { return Desc(zebct3.col_page_desc); }
Desc previous_desc() { return Desc(zebct3.blc_page_desc); }

// Offset (from 0) in its page of the segment of column (row) C, the page's first column T2.
int64_t segment(int64_t c, int64_t t2) { return c * (c - 1) / 2 - (t2 - 1) * t2 / 2; }

// One page (or consecutive pages) as dense panels, both column-major with leading dimension J2 and one
// column per column J1 .. J2: U holds U(1 .. J2, j), LT the transpose of row j of L, LT(k, j) = L(j, k). Column j of
// a panel is the packed segment of j reversed (the segment runs from the diagonal up), and its rows below
// the diagonal are 0.
struct Panels {
    int32_t j1 = 0, j2 = 0, m = 0;
    std::vector<dcomplex> u, lt;

    void shape(int32_t first, int32_t next) {
        j1 = first;
        j2 = next - 1;
        m = j2 - j1 + 1;
    }
    std::size_t size() const { return static_cast<std::size_t>(j2) * static_cast<std::size_t>(m); }
    // The packed page PACKED of columns FIRST .. NEXT - 1 (within J1 .. J2) into its columns of PANEL.
    void unpack_page(const dcomplex* packed, int32_t first, int32_t next, std::vector<dcomplex>& panel) const {
        panel.resize(size());
        for (int32_t j = first; j < next; ++j) {
            const dcomplex* seg = packed + segment(j, first);
            dcomplex* col = panel.data() + static_cast<std::size_t>(j - j1) * static_cast<std::size_t>(j2);
            std::reverse_copy(seg, seg + j, col);
            std::fill(col + j, col + j2, dcomplex{});
        }
    }
    // The page of columns J1 .. J2 from the packed page PACKED into PANEL.
    void unpack(const dcomplex* packed, std::vector<dcomplex>& panel) const { unpack_page(packed, j1, j2 + 1, panel); }
    void pack(const std::vector<dcomplex>& panel, dcomplex* packed) const {
        for (int32_t j = j1; j <= j2; ++j) {
            const dcomplex* col = panel.data() + static_cast<std::size_t>(j - j1) * static_cast<std::size_t>(j2);
            std::reverse_copy(col, col + j, packed + segment(j, j1));
        }
    }
    dcomplex* u_at(int32_t i) { return u.data() + (i - 1); }    // U(i, J1)
    dcomplex* lt_at(int32_t k) { return lt.data() + (k - 1); }  // LT(k, J1) = L(J1, k)
    const dcomplex* u_at(int32_t i) const { return u.data() + (i - 1); }
    const dcomplex* lt_at(int32_t k) const { return lt.data() + (k - 1); }
};

// C(1 .. MR, 1 .. NC) -= A(1 .. K, 1 .. MR)^T B(1 .. K, 1 .. NC), all column-major.
struct Product {
    const dcomplex* a;
    int32_t lda;
    const dcomplex* b;
    int32_t ldb;
    dcomplex* c;
    int32_t ldc, mr, nc, k;
};

// The products, each one zgemm (threaded by the BLAS when it is large enough).
void subtract(std::span<const Product> products) {
    for (const Product& p : products)
        if (p.k > 0 && p.mr > 0 && p.nc > 0)
            zgemm('T', 'N', p.mr, p.nc, p.k, kMinusOne, p.a, p.lda, p.b, p.ldb, kOne, p.c, p.ldc);
}

// Page P of both files into BU, BL, its descriptor into DESC.
void read_page(int32_t p, dcomplex* bu, dcomplex* bl, Desc desc) {
    const auto w = static_cast<std::size_t>(zebct3.page_terms);
    ewrtap(zebct3.col_unit, p, std::span<dcomplex>(bu, w), desc, 1);
    ewrtap(zebct3.blc_unit, p, std::span<dcomplex>(bl, w), desc, 1);
}

// The active page A takes the updates of the previous pages Q (their rows and columns I1 .. I2).
void update(Panels& a, const Panels& q) {
    const int32_t i1 = q.j1, mq = q.m, m = a.m, k = i1 - 1;
    // The terms of the pages before Q: U(Q, A) from L(Q, before Q), and L(A, Q) (LT(Q, A)) from
    // U(before Q, Q).
    const Product products[2] = {{q.lt.data(), q.j2, a.u.data(), a.j2, a.u_at(i1), a.j2, mq, m, k},
                                 {q.u.data(), q.j2, a.lt.data(), a.j2, a.lt_at(i1), a.j2, mq, m, k}};
    subtract(products);
    // Then the unit lower triangle L(Q, Q) = LT(Q, Q)^T, and the upper triangle U(Q, Q).
    ztrsm('L', 'U', 'T', 'U', mq, m, kOne, q.lt_at(i1), q.j2, a.u_at(i1), a.j2);
    ztrsm('L', 'U', 'T', 'N', mq, m, kOne, q.u_at(i1), q.j2, a.lt_at(i1), a.j2);
}

// The diagonal block of the active page: the terms of the previous pages, then its own elimination, the
// pivots into W.
void factor_diagonal(Panels& a, std::span<dcomplex> w) {
    const int32_t m = a.m, j1 = a.j1, k = j1 - 1, ld = a.j2;
    std::vector<dcomplex> d(static_cast<std::size_t>(m) * m);
    const auto at = [&](int32_t r, int32_t c) -> dcomplex& { return d[static_cast<std::size_t>(c) * m + r]; };
    // D(r, c) is U(J1 + r, J1 + c) on and above the diagonal, L(J1 + r, J1 + c) = LT(J1 + c, J1 + r) below.
    const auto home = [&](int32_t r, int32_t c) -> dcomplex& {
        return r <= c ? a.u_at(j1)[static_cast<std::size_t>(c) * ld + r]
                      : a.lt_at(j1)[static_cast<std::size_t>(r) * ld + c];
    };
    for (int32_t c = 0; c < m; ++c)
        for (int32_t r = 0; r < m; ++r) at(r, c) = home(r, c);
    const Product product{a.lt.data(), ld, a.u.data(), ld, d.data(), m, m, m, k};
    subtract(std::span<const Product>(&product, 1));
    for (int32_t c = 0; c < m; ++c) {
        const dcomplex pivot = at(c, c);
        if (pivot == dcomplex{}) {
            lvlctr.set_int(4, j1 + c);
            fatal_message(kEfacn, kZeroPivot, kRefusedExit, FatalUnits::listing_terminal, 3);
        }
        w[static_cast<std::size_t>(j1 + c - 1)] = pivot;
        for (int32_t r = c + 1; r < m; ++r) at(r, c) /= pivot;
        for (int32_t cc = c + 1; cc < m; ++cc) {
            const dcomplex f = at(c, cc);
            if (f == dcomplex{}) continue;
            for (int32_t r = c + 1; r < m; ++r) at(r, cc) -= at(r, c) * f;
        }
    }
    for (int32_t c = 0; c < m; ++c)
        for (int32_t r = 0; r < m; ++r) home(r, c) = at(r, c);
    for (int32_t c = 0; c < m; ++c) a.lt_at(j1)[static_cast<std::size_t>(c) * ld + c] = kOne;
}

void time_message(int32_t num) {
    timep(timer1.time);
    lvlctr.set_text(4, timer1.time.view());
    vormsg("SOLCA   ", lunit.term_out, num);  // messages: SOLCA 1 2
    vormsg("SOLCA   ", lunit.listing, num);   // messages: SOLCA 1 2
}

}  // namespace

void efacn(std::span<dcomplex> w) {
    const int32_t np = zebct3.pages;
    const auto terms = static_cast<std::size_t>(zebct3.page_terms);
    dcomplex *cda = matri3.ptr, *cda2 = matri4.ptr, *cdb = matri5.ptr, *cdb2 = matri6.ptr;
    Desc act = active_desc(), prev = previous_desc();
    Panels a, q;
    for (int32_t p = 1; p <= np; ++p) {
        if (np != 1) {
            if (p == 2 && act[0] == 1) {
                std::copy_n(cda, terms, cdb);
                std::copy_n(cda2, terms, cdb2);
                std::copy(act.begin(), act.end(), prev.begin());
            }
            if (act[0] != p) read_page(p, cda, cda2, act);
        }
        const int32_t j1 = act[2], j2 = act[3] - 1;
        for (int32_t j = j1; j <= j2; ++j) {
            if (cda[segment(j, j1)] != dcomplex{}) continue;
            nwpage(1);
            lvlctr.set_int(4, j);
            vormsg(kEfacn, lunit.listing, kZeroDiagonal);
            vormsg(kEfacn, lunit.term_out, kZeroDiagonal);
        }
        a.shape(j1, j2 + 1);
        a.unpack(cda, a.u);
        a.unpack(cda2, a.lt);
        // The previous pages in increasing order, read one by one, their products taken in groups of
        // consecutive pages.
        for (int32_t first = act[1]; first <= p - 1;) {
            int32_t last = first;
            while (last + 1 < p && zebct3.page_table(3, last + 1) - zebct3.page_table(2, first) <= kSkylineGroupColumns)
                ++last;
            q.shape(zebct3.page_table(2, first), zebct3.page_table(3, last));
            for (int32_t pq = first; pq <= last; ++pq) {
                if (prev[0] != pq) read_page(pq, cdb, cdb2, prev);
                q.unpack_page(cdb, prev[2], prev[3], q.u);
                q.unpack_page(cdb2, prev[2], prev[3], q.lt);
            }
            update(a, q);
            first = last + 1;
        }
        factor_diagonal(a, w);
        a.pack(a.u, cda);
        a.pack(a.lt, cda2);
        if (np != 1) {
            ewrtap(zebct3.col_unit, p, std::span<dcomplex>(cda, terms), act, 2);
            ewrtap(zebct3.blc_unit, p, std::span<dcomplex>(cda2, terms), act, 2);
        }
    }
}

void eblnew(std::span<const dcomplex> w, dcomplex* x, int32_t nrhs, int32_t ldx) {
    if (nrhs <= 0) return;
    const int32_t np = zebct3.pages;
    const auto terms = static_cast<std::size_t>(zebct3.page_terms);
    dcomplex *cda = matri3.ptr, *cda2 = matri4.ptr;
    Desc act = active_desc();
    Panels a;
    // Forward: X(P) -= L(P, before P) X(before P), then the unit lower triangle of P.
    for (int32_t p = 1; p <= np; ++p) {
        if (np != 1) ewrtap(zebct3.blc_unit, p, std::span<dcomplex>(cda2, terms), act, 1);
        const int32_t j1 = np != 1 ? act[2] : zebct3.page_table(2, p);
        const int32_t j2 = np != 1 ? act[3] - 1 : zebct3.page_table(3, p) - 1;
        a.shape(j1, j2 + 1);
        a.unpack(cda2, a.lt);
        const int32_t m = a.m;
        if (j1 > 1) zgemm('T', 'N', m, nrhs, j1 - 1, kMinusOne, a.lt_at(1), a.j2, x, ldx, kOne, x + (j1 - 1), ldx);
        ztrsm('L', 'U', 'T', 'U', m, nrhs, kOne, a.lt_at(j1), a.j2, x + (j1 - 1), ldx);
    }
    // Backward: X(P) = U(P, P)^-1 X(P) with the pivots on the diagonal, then X(before P) -= U(before P, P)
    // X(P).
    for (int32_t p = np; p >= 1; --p) {
        if (np != 1) ewrtap(zebct3.col_unit, p, std::span<dcomplex>(cda, terms), act, 1);
        const int32_t j1 = np != 1 ? act[2] : zebct3.page_table(2, p);
        const int32_t j2 = np != 1 ? act[3] - 1 : zebct3.page_table(3, p) - 1;
        a.shape(j1, j2 + 1);
        a.unpack(cda, a.u);
        const int32_t m = a.m;
        for (int32_t c = 0; c < m; ++c) a.u_at(j1)[c * a.j2 + c] = w[static_cast<std::size_t>(j1 + c - 1)];
        ztrsm('L', 'U', 'N', 'N', m, nrhs, kOne, a.u_at(j1), a.j2, x + (j1 - 1), ldx);
        if (j1 > 1) zgemm('N', 'N', j1 - 1, nrhs, m, kMinusOne, a.u_at(1), a.j2, x + (j1 - 1), ldx, kOne, x, ldx);
    }
}

void solca() {
    trace_stage("solca");
    const int32_t n = zebct3.n;
    std::vector<dcomplex> w(static_cast<std::size_t>(n));  // the pivots
    time_message(1);
    efacn(w);
    time_message(2);
    if (zebct3.load_cases > 0) eblnew(w, matri9.b.ptr, zebct3.load_cases, matri9.ld);

    int32_t nmono = 0;
    for (int32_t k = 1; k <= dirc7.nfar; ++k)
        if (dirc7.mode(k) == kMonostatic) nmono += dirc7.ndir(k);
    if (nmono > 0) {
        const int32_t nrec = dirc7.mono_records, values = dirc7.mono_values;
        const int32_t per = nrec * values;
        const int32_t nb = std::max(1, zebct3.page_terms / per);
        nwpage(1);
        lvlctr.set_int(4, std::min(nmono, nb));
        vormsg("SOLCA   ", lunit.listing, 3);
        dcomplex* cdb = matri5.ptr;
        for (int32_t first = 1; first <= nmono; first += nb) {
            const int32_t ncol = std::min(nb, nmono - first + 1);
            for (int32_t r = 1; r <= ncol * nrec; ++r)
                frdblk(zebct0.view(), "VECMST  ", (first - 1) * nrec + r, cdb + int64_t{r - 1} * values,
                       dirc7.mono_record_bytes, dirc7.vecmst_unit);
            eblnew(w, cdb, ncol, per);
            for (int32_t r = 1; r <= ncol * nrec; ++r)
                fwrblk(zebct0.view(), "VECMST  ", (first - 1) * nrec + r, cdb + int64_t{r - 1} * values,
                       dirc7.mono_record_bytes, dirc7.vecmst_unit);
        }
    }
    release_array("CDB2", matri6);
    release_array("CDB", matri5);
    release_array("CDA2", matri4);
    release_array("CDA", matri3);
}

}  // namespace zeb
