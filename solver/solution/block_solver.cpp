// Block elimination of BLOCKS storage: the Helmholtz system solved without holding the matrix, at most
// four blocks in memory. Each reduced diagonal block is estimated and inverted in place, the blocks below
// it are eliminated with the multipliers A(J,I) A(I,I)^-1, and the back substitution reads each reduced
// diagonal block again and inverts it a second time rather than store the inverse. The tiles of
// priority SWAPPING (128 x 128, getmt / putmt) and the blocks of priority DISKSTOR (256 x 256, ioblc)
// go through the same scheme. The products of the blocks go in fixed pieces on the stage's team
// (team_products.h), so that a thread held back by the system delays one piece, not the step, and the
// bits do not depend on the team's size.
//
// The selected load cases of "B" and the monostatic vectors of VECMST are updated together: the rows of
// every column a step touches are gathered into one panel and multiplied by the block in one zgemm
// (zgemv for a single column). The monostatic vectors are taken in batches of at most eight, each read
// and written back once per step that touches them, in the order of the vectors.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "runtime/block_files.h"
#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/named_arrays.h"
#include "solver/kernels/blas.h"
#include "solver/kernels/linpack.h"
#include "solver/kernels/matrix_view.h"
#include "solver/kernels/team_products.h"
#include "solver/kernels/thread_fit.h"
#include "solver/solution/solution.h"
#include "solver/state/array_triples.h"
#include "solver/state/run_blocks.h"
#include "solver/state/store_blocks.h"
#include "solver/stores/stores.h"

namespace zeb {

namespace {

constexpr double kRcondUnset = -1.0e30;
constexpr double kHuge = 1.0e30;
constexpr int32_t kBatchVectors = 8;   // monostatic vectors updated together
constexpr int32_t kSingularBlock = 6;  // a reduced diagonal block is singular: no solution
constexpr int32_t kNoWorkMemory = 7;   // no memory for the work blocks or the monostatic batch

const dcomplex kOne{1.0, 0.0};
const dcomplex kZero{0.0, 0.0};
const dcomplex kMinusOne{-1.0, 0.0};

// C(M x N) = ALPHA A(M x K) B(K x N) + BETA C, leading dimensions LDA, LDB, LDC.
void product(int32_t m, int32_t n, int32_t k, dcomplex alpha, const dcomplex* a, int32_t lda, const dcomplex* b,
             int32_t ldb, dcomplex beta, dcomplex* c, int32_t ldc) {
    if (m <= 0 || n <= 0) return;
    if (n == 1)
        blas::zgemv('N', m, k, alpha, a, lda, b, 1, beta, c, 1);
    else
        blas::zgemm('N', 'N', m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

// One variant of the store: its block size, key and block transfers.
struct Store {
    std::string_view key;
    int32_t bs;
    int32_t nb;
    int32_t n;
    std::function<void(int32_t, int32_t, dcomplex*)> read;
    std::function<void(int32_t, int32_t, dcomplex*)> write;
    int32_t size(int32_t i) const { return i == nb ? n - (nb - 1) * bs : bs; }
};

// The condition and determinant records of the reduced diagonal blocks.
struct Records {
    double rcond = kRcondUnset;
    double rc_min = kHuge, rc_max = -kHuge;
    int32_t rc_min_block = 0, rc_max_block = 0;
    double det_min_mod = 0.0, det_min_exp = kHuge, det_max_mod = 0.0, det_max_exp = -kHuge;
    int32_t det_min_block = 0, det_max_block = 0;

    void condition(int32_t block, bool reset) {
        if (reset || rcond > rc_max) {
            rc_max = rcond;
            rc_max_block = block;
        }
        if (reset || rcond < rc_min) {
            rc_min = rcond;
            rc_min_block = block;
        }
    }
    void determinant(int32_t block, const dcomplex det[2], bool reset) {
        const double mod = std::abs(det[0]), ex = det[1].real();
        if (reset || ex > det_max_exp || (ex == det_max_exp && mod > det_max_mod)) {
            det_max_mod = mod;
            det_max_exp = ex;
            det_max_block = block;
        }
        if (reset || ex < det_min_exp || (ex == det_min_exp && mod < det_min_mod)) {
            det_min_mod = mod;
            det_min_exp = ex;
            det_min_block = block;
        }
    }
    void report(std::string_view key) const {
        if (rcond == kRcondUnset) return;
        nwpage(3);
        lvlctr.set_real(4, static_cast<float>(rc_min));
        lvlctr.set_int(5, rc_min_block);
        lvlctr.set_real(6, static_cast<float>(rc_max));
        lvlctr.set_int(7, rc_max_block);
        vormsg(key, lunit.listing, 3);  // messages: SOLBC1 3; SOLBC2 3
        nwpage(3);
        lvlctr.set_real(4, static_cast<float>(det_min_mod));
        lvlctr.set_real(5, static_cast<float>(det_min_exp));
        lvlctr.set_int(6, det_min_block);
        lvlctr.set_real(7, static_cast<float>(det_max_mod));
        lvlctr.set_real(8, static_cast<float>(det_max_exp));
        lvlctr.set_int(9, det_max_block);
        vormsg(key, lunit.listing, 4);  // messages: SOLBC1 4; SOLBC2 4
    }
};

// The columns a step updates: the selected load cases of "B" and the monostatic vectors of VECMST, these
// read in batches into "ACOL8" and written back after the step's product.
class Columns {
public:
    Columns(std::string_view key, int32_t bs) : key_(key) {
        for (int32_t l = 1; l <= zebct3.load_cases; ++l)
            if (!(zebct3.load_kind(l) == kScattering && ondpl2(l) == 0))
                loads_.push_back(&matri9.b(int64_t{l - 1} * matri9.ld + 1));
        for (int32_t k = 1; k <= dirc7.nfar; ++k)
            if (dirc7.mode(k) == kMonostatic) nmono_ += dirc7.ndir(k);
        vlen_ = int64_t{dirc7.mono_records} * dirc7.mono_values;
        if (nmono_ > 0 && !allocate_array("ACOL8 ", matri8, kBatchVectors * vlen_)) {
            lvlctr.set_text(4, "ACOL8 ");
            // messages: SOLBC1 7; SOLBC2 7
            fatal_message(key, kNoWorkMemory, kRefusedExit, FatalUnits::terminal_listing, 2);
        }
        const auto width = static_cast<std::size_t>(bs) * (loads_.size() + kBatchVectors);
        t_.resize(width);
        r_.resize(width);
    }
    ~Columns() {
        if (nmono_ > 0) release_array("ACOL8 ", matri8);
    }
    Columns(const Columns&) = delete;
    Columns& operator=(const Columns&) = delete;

    // OP on the pointers to row 1 of each column, the loads with the first batch.
    void each(const std::function<void(const std::vector<dcomplex*>&)>& op) {
        std::vector<dcomplex*> cols = loads_;
        if (nmono_ == 0) {
            if (!cols.empty()) op(cols);
            return;
        }
        for (int32_t first = 1; first <= nmono_; first += kBatchVectors) {
            const int32_t count = std::min(kBatchVectors, nmono_ - first + 1);
            for (int32_t v = 0; v < count; ++v) {
                dcomplex* vec = matri8.ptr + v * vlen_;
                transfer(first + v, vec, false);
                cols.push_back(vec);
            }
            op(cols);
            for (int32_t v = 0; v < count; ++v) transfer(first + v, matri8.ptr + v * vlen_, true);
            cols.clear();
        }
    }

    // Rows D0 + 1 .. D0 + MD of each column become A (MD x MS, leading dimension LDA) times rows
    // S0 + 1 .. S0 + MS, or decrease by that product when SUBTRACT.
    void apply(const std::vector<dcomplex*>& cols, const dcomplex* a, int32_t lda, int32_t md, int32_t ms, int64_t s0,
               int64_t d0, bool subtract) {
        const auto nc = static_cast<int32_t>(cols.size());
        for (int32_t c = 0; c < nc; ++c) std::copy_n(cols[c] + s0, ms, t_.data() + int64_t{c} * ms);
        product(md, nc, ms, kOne, a, lda, t_.data(), ms, kZero, r_.data(), md);
        for (int32_t c = 0; c < nc; ++c) {
            const dcomplex* r = r_.data() + int64_t{c} * md;
            dcomplex* d = cols[c] + d0;
            if (subtract)
                for (int32_t i = 0; i < md; ++i) d[i] -= r[i];
            else
                std::copy_n(r, md, d);
        }
    }

private:
    void transfer(int32_t v, dcomplex* vec, bool write) {
        const int32_t nrec = dirc7.mono_records;
        for (int32_t i = 1; i <= nrec; ++i) {
            const int32_t rec = (v - 1) * nrec + i;
            dcomplex* at = vec + int64_t{i - 1} * dirc7.mono_values;
            if (write)
                fwrblk(zebct0.view(), "VECMST  ", rec, at, dirc7.mono_record_bytes, dirc7.vecmst_unit);
            else
                frdblk(zebct0.view(), "VECMST  ", rec, at, dirc7.mono_record_bytes, dirc7.vecmst_unit);
        }
    }

    std::string_view key_;
    std::vector<dcomplex*> loads_;
    int32_t nmono_ = 0;
    int64_t vlen_ = 0;
    std::vector<dcomplex> t_, r_;
};

void block_message(std::string_view key, int32_t block, bool listing_and_terminal) {
    timep(timer1.time);
    lvlctr.set_int(4, block);
    lvlctr.set_text(6, timer1.time.view());
    vormsg(key, lunit.listing, 2);                              // messages: SOLBC1 2; SOLBC2 2
    vormsg(key, lunit.term_out, listing_and_terminal ? 2 : 5);  // messages: SOLBC1 2 5; SOLBC2 2 5
}

// The pivots and work column of the inversions, sized once for the whole elimination.
struct Pivots {
    explicit Pivots(int32_t bs) : ipvt(static_cast<std::size_t>(bs)), z(static_cast<std::size_t>(bs)) {}
    std::vector<int32_t> ipvt;
    std::vector<dcomplex> z;
};

// XMAT becomes the inverse of the reduced diagonal block I (M x M); a singular block stops the run.
void invert(const Store& s, Records& rec, Pivots& p, dcomplex* x, int32_t i, bool reset) {
    const int32_t m = s.size(i);
    zgeco(x, s.bs, m, p.ipvt.data(), rec.rcond, p.z.data());
    if (rec.rcond == 0.0) {
        lvlctr.set_int(4, i);
        // messages: SOLBC1 6; SOLBC2 6
        fatal_message(s.key, kSingularBlock, kRefusedExit, FatalUnits::terminal_listing, 3);
    }
    rec.condition(i, reset);
    dcomplex det[2];
    zgedi(x, s.bs, m, p.ipvt.data(), det, p.z.data(), 11);
    rec.determinant(i, det, reset);
}

void eliminate(const Store& s, dcomplex* x, dcomplex* y, dcomplex* z, dcomplex* w) {
    const int32_t nb = s.nb, bs = s.bs;
    Records rec;
    Pivots piv(bs);
    Columns cols(s.key, bs);
    const Team team(block_team_threads());
    const auto row0 = [&](int32_t i) { return int64_t{i - 1} * bs; };

    if (nb != 1) {
        nwpage(1);
        lvlctr.set_text(4, timer1.time.view());
        vormsg(s.key, lunit.listing, 1);  // messages: SOLBC1 1; SOLBC2 1
        vormsg(s.key, lunit.term_out, 1);
        for (int32_t i = 1; i <= nb - 1; ++i) {
            nwpage(1);
            block_message(s.key, i, true);
            const int32_t m = s.size(i);
            s.read(i, i, x);
            invert(s, rec, piv, x, i, false);
            for (int32_t j = i + 1; j <= nb; ++j) {
                const int32_t mj = s.size(j);
                s.read(j, i, y);
                team_zgemm(team, 'N', 'N', mj, m, m, kOne, y, bs, x, bs, kZero, z, bs);
                cols.each(
                    [&](const std::vector<dcomplex*>& c) { cols.apply(c, z, bs, mj, m, row0(i), row0(j), true); });
                for (int32_t k = i + 1; k <= nb; ++k) {
                    const int32_t mk = s.size(k);
                    s.read(i, k, y);
                    s.read(j, k, w);
                    team_zgemm(team, 'N', 'N', mj, mk, m, kMinusOne, z, bs, y, bs, kOne, w, bs);
                    s.write(j, k, w);
                }
            }
        }
        rec.report(s.key);
    }

    nwpage(2);
    vormsg(s.key, lunit.listing, 5);  // messages: SOLBC1 5; SOLBC2 5
    vormsg(s.key, lunit.term_out, 5);
    block_message(s.key, nb, false);
    s.read(nb, nb, x);
    invert(s, rec, piv, x, nb, true);
    const int32_t mlast = s.size(nb);
    cols.each([&](const std::vector<dcomplex*>& c) { cols.apply(c, x, bs, mlast, mlast, row0(nb), row0(nb), false); });

    for (int32_t i = nb - 1; i >= 1; --i) {
        nwpage(1);
        block_message(s.key, i, false);
        const int32_t m = s.size(i);
        s.read(i, i, x);
        invert(s, rec, piv, x, i, false);
        for (int32_t k = i + 1; k <= nb; ++k) {
            const int32_t mk = s.size(k);
            s.read(i, k, y);
            cols.each([&](const std::vector<dcomplex*>& c) { cols.apply(c, y, bs, m, mk, row0(k), row0(i), true); });
        }
        cols.each([&](const std::vector<dcomplex*>& c) { cols.apply(c, x, bs, m, m, row0(i), row0(i), false); });
    }
    rec.report(s.key);
}

}  // namespace

void solbc1() {
    static Anchor<dcomplex> work[4];
    static constexpr std::string_view kNames[4] = {"XMAT  ", "YMAT  ", "ZMAT  ", "WMAT  "};
    const int64_t terms = int64_t{kTileDim} * kTileDim;
    for (int32_t k = 0; k < 4; ++k) {
        if (allocate_array(kNames[k], work[k], terms)) continue;
        lvlctr.set_text(4, kNames[k]);
        fatal_message("SOLBC1  ", kNoWorkMemory, kRefusedExit, FatalUnits::terminal_listing, 2);
    }
    Store s{"SOLBC1  ",
            kTileDim,
            blcdi2.block_columns,
            zebct3.n,
            [](int32_t i, int32_t j, dcomplex* buf) {
                int32_t nr = 0, nc = 0;
                getmt(1, i, j, nr, nc, std::span<dcomplex>(buf, kTileDim * kTileDim));
            },
            {}};
    s.write = [&s](int32_t i, int32_t j, dcomplex* buf) {
        putmt(1, i, j, s.size(i), s.size(j), std::span<const dcomplex>(buf, kTileDim * kTileDim));
    };
    eliminate(s, work[0].ptr, work[1].ptr, work[2].ptr, work[3].ptr);
    for (int32_t k = 3; k >= 0; --k) release_array(kNames[k], work[k]);
}

void solbc2() {
    const int64_t terms = zebct3.page_terms;
    const auto block = [terms](dcomplex* buf) { return std::span<dcomplex>(buf, static_cast<std::size_t>(terms)); };
    Store s{"SOLBC2  ",
            zebct3.block_dim,
            blcdi2.block_rows,
            zebct3.n,
            [block](int32_t i, int32_t j, dcomplex* buf) { ioblc(i, j, block(buf), 1, 2); },
            [block](int32_t i, int32_t j, dcomplex* buf) { ioblc(i, j, block(buf), 2, 2); }};
    dcomplex* blc = matri2.ptr;
    eliminate(s, blc, blc + terms, blc + 2 * terms, blc + 3 * terms);
    release_array("BLC", matri2);
}

}  // namespace zeb
