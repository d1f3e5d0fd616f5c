// The pre-generation step: instead of solving for loads, the system matrix is inverted and its inverse
// written to MATA, column after column, for the coupling program. The square Helmholtz matrix is
// inverted in memory from its LU factors (inva, then stoka); the over-determined coupled matrix gets its
// left inverse from one QR factorisation of the rows weighted as the direct run weighs them (solcn), so that
// the coupling chain gives the direct run's pressures; it is produced by blocks of columns that are written
// at once (invqr), so that the inverse never resides in memory. A zero pivot or a zero on the diagonal of R stops
// the run before any record of MATA is written: the inverse would be made of infinities. The pivot and
// work tables are sized to the system.
#include "solver/solution/pregeneration_inverse.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/blocks.h"
#include "exchange/exchange_files.h"
#include "runtime/block_files.h"
#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "runtime/units.h"
#include "solver/control/made_by_check.h"
#include "solver/kernels/blas.h"
#include "solver/kernels/linpack.h"
#include "solver/kernels/thread_fit.h"
#include "solver/solution/solution.h"
#include "solver/state/array_triples.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"

namespace zeb {

namespace {

constexpr std::string_view kPrefei = "PREFEI  ", kInva = "INVA    ", kInvqr = "INVQR   ", kEndef = "ENDEF   ";
constexpr int32_t kInvaZeroPivot = 6;      // U(k, k) = 0: the matrix is singular
constexpr int32_t kInvqrZeroDiagonal = 7;  // R(k, k) = 0: the columns of "A" are dependent
constexpr float kHuge = 1.0e30f;
constexpr double kRcondUnset = -1.0e30;
constexpr int64_t kBlockBytes = 64 << 20;  // work of one block of columns of the left inverse
constexpr int32_t kMaxBlockColumns = 256;

// The time of day into lvlctr words 4-5, after counting LINES listing lines; the timed messages then go
// on the terminal, then the listing.
void set_time_of_day(int32_t lines) {
    timep(timer1.time);
    nwpage(lines);
    lvlctr.set_text(4, timer1.time.view());
}
void prefei_timed(int32_t num) {
    set_time_of_day(1);
    vormsg(kPrefei, lunit.term_out, num);  // messages: PREFEI 1 2
    vormsg(kPrefei, lunit.listing, num);   // messages: PREFEI 1 2
}
void inva_timed(int32_t num) {
    set_time_of_day(1);
    vormsg(kInva, lunit.term_out, num);  // messages: INVA 2 4
    vormsg(kInva, lunit.listing, num);   // messages: INVA 2 4
}
void invqr_timed(int32_t num) {
    set_time_of_day(1);
    vormsg(kInvqr, lunit.term_out, num);  // messages: INVQR 2 3
    vormsg(kInvqr, lunit.listing, num);   // messages: INVQR 2 3
}

void blank_line() { rio::write_line(lunit.listing, ""); }

int minutes_now() {
    timep(timer1.time);
    return (timer1.time[3] - '0') * 10 + (timer1.time[4] - '0');
}

// MATA would hold no inverse: the pre-sized file is removed, never made readable, so that nothing takes it
// for one.
void drop_mata() {
    if (luunit.mata == 0) return;
    drop_block(luunit.mata);
    letlu(luunit.mata);
}

// The optimal workspace of a LAPACK call, from its size query (LWORK = -1): call(work, lwork).
template <class Call>
void with_workspace(Call call) {
    dcomplex query = 0.0;
    call(&query, -1);
    std::vector<dcomplex> work(std::max<std::size_t>(1, static_cast<std::size_t>(query.real())));
    call(work.data(), static_cast<int32_t>(work.size()));
}

}  // namespace

void prefei() {
    trace_stage("prefei");
    // The inversion factors the whole matrix at once.
    fit_threads(zebct3.rows, Factorisation::kWhole);
    timer.start = second();
    timep(timer1.time);
    nwpage(2);
    blank_line();
    list_stage_threads();
    const int32_t kind = zebct3.formulation;
    if (kind == kHelmholtz) {
        prefei_timed(1);
        inva();
        stoka();
    } else if (kind == kCoupling) {
        prefei_timed(2);
        invqr();
    } else {
        lvlctr.set_int(4, kind);
        vormsg(kPrefei, lunit.term_out, 3);
        vormsg(kPrefei, lunit.listing, 3);
    }
    endef();
}

void inva() {
    const int32_t n = zebct3.n;
    const int64_t ld = n;
    dcomplex* a = matri1.ptr;
    float sum = 0.0f, smallest = kHuge, largest = -kHuge;
    for (int64_t i = 1; i <= n; ++i) {
        const float m = static_cast<float>(std::abs(a[(i - 1) * ld + i - 1]));
        sum += m;
        smallest = std::min(smallest, m);
        largest = std::max(largest, m);
    }
    nwpage(3);
    lvlctr.set_real(4, sum);
    lvlctr.set_real(5, smallest);
    lvlctr.set_real(6, largest);
    vormsg(kInva, lunit.listing, 1);

    inva_timed(2);
    std::vector<int32_t> ipvt(static_cast<std::size_t>(n));
    std::vector<dcomplex> work(static_cast<std::size_t>(n));
    double rcond = kRcondUnset;
    zgeco(a, n, n, ipvt.data(), rcond, work.data());
    lvlctr.set_real(4, static_cast<float>(rcond));
    vormsg(kInva, lunit.listing, 3);
    for (int64_t k = 1; k <= n; ++k) {
        const dcomplex u = a[(k - 1) * ld + k - 1];
        if (std::abs(u.real()) + std::abs(u.imag()) == 0.0) {
            drop_mata();
            lvlctr.set_int(4, static_cast<int32_t>(k));
            fatal_message(kInva, kInvaZeroPivot, kRefusedExit, FatalUnits::terminal_listing, 3);
        }
    }

    inva_timed(4);
    dcomplex det[2];
    zgedi(a, n, n, ipvt.data(), det, work.data(), 11);
    nwpage(1);
    lvlctr.set_real(4, static_cast<float>(std::abs(det[0])));
    lvlctr.set_real(5, static_cast<float>(det[1].real()));
    vormsg(kInva, lunit.listing, 5);
}

void stoka() {
    const int32_t rows = zebct3.rows, m = zebct3.unknowns;
    for (int32_t j = 1; j <= rows; ++j)
        exchange::write_mata_record(
            zebct0.view(), j, std::span<const dcomplex>(matri1.ptr + int64_t{j - 1} * m, static_cast<std::size_t>(m)),
            luunit.mata);
}

void invqr() {
    const int32_t rows = zebct3.rows, m = zebct3.unknowns;
    const int64_t ld = rows;
    dcomplex* a = matri1.ptr;
    float largest = -kHuge, smallest = kHuge;
    int32_t at_largest = 0, at_smallest = 0;
    nwpage(3);
    blank_line();
    rio::write_line(lunit.listing, " *" + std::string(69, '-') + "*");
    nwpage(1);
    lvlctr.set_int(4, rows);
    lvlctr.set_int(5, m);
    vormsg(kInvqr, lunit.listing, 1);
    vormsg(kInvqr, lunit.term_out, 1);

    nwpage(1);
    blank_line();
    invqr_timed(2);
    // The fit of the direct run's solution (solcn): the inverse of the weighted rows W A, applied to W e(j).
    const std::vector<double> weight = weigh_least_squares_rows(rows);
    std::vector<dcomplex> tau(static_cast<std::size_t>(std::max(m, 1)));
    int32_t jpvt = 0;
    zqrdc(a, rows, rows, m, tau.data(), &jpvt, nullptr, 0);
    // An exact zero on R's diagonal leaves the back substitution nothing to divide by.
    for (int32_t k = 1; k <= m; ++k) {
        const dcomplex d = k <= rows ? a[(k - 1) * ld + k - 1] : dcomplex{};
        if (d.real() == 0.0 && d.imag() == 0.0) {
            drop_mata();
            lvlctr.set_int(4, k);
            lvlctr.set_int(5, m);
            fatal_message(kInvqr, kInvqrZeroDiagonal, kRefusedExit, FatalUnits::terminal_listing, 3);
        }
    }

    nwpage(1);
    blank_line();
    invqr_timed(3);
    int minutes = minutes_now();
    // Column j of the left inverse is w(j) R^-1 (Q^H e(j))(1..M), with Q R = W A; the residual e(j) - A x(j)
    // is w(j) W^-1 Q (0, (Q^H e(j))(M+1..N)). Both are formed for a block of unit vectors at a time.
    const int32_t reflectors = std::min(rows - 1, m);
    const int32_t nb = static_cast<int32_t>(
        std::clamp<int64_t>(kBlockBytes / (16 * std::max<int64_t>(ld, 1)), 1, std::min(kMaxBlockColumns, rows)));
    std::vector<dcomplex> c(static_cast<std::size_t>(ld) * nb), x(static_cast<std::size_t>(m) * nb);
    for (int32_t j0 = 1; j0 <= rows; j0 += nb) {
        const int32_t cols = std::min(nb, rows - j0 + 1);
        std::fill(c.begin(), c.end(), dcomplex{});
        for (int32_t q = 0; q < cols; ++q) c[static_cast<std::size_t>(q) * ld + (j0 - 1 + q)] = 1.0;
        if (reflectors >= 1)
            with_workspace([&](dcomplex* work, int32_t lwork) {
                lapack::zunmqr('L', 'C', rows, cols, reflectors, a, rows, tau.data(), c.data(), rows, work, lwork);
            });
        for (int32_t q = 0; q < cols; ++q)
            std::copy_n(c.begin() + static_cast<std::ptrdiff_t>(q) * ld, m,
                        x.begin() + static_cast<std::ptrdiff_t>(q) * m);
        blas::ztrsm('L', 'U', 'N', 'N', m, cols, 1.0, a, rows, x.data(), m);
        for (int32_t q = 0; q < cols; ++q) {
            const double wj = weight[static_cast<std::size_t>(j0 - 1 + q)];
            for (int32_t i = 0; i < m; ++i) x[static_cast<std::size_t>(q) * m + i] *= wj;
            std::fill_n(c.begin() + static_cast<std::ptrdiff_t>(q) * ld, m, dcomplex{});
            exchange::write_mata_record(
                zebct0.view(), j0 + q,
                std::span<const dcomplex>(x.data() + static_cast<std::size_t>(q) * m, static_cast<std::size_t>(m)),
                luunit.mata);
        }
        if (reflectors >= 1)
            with_workspace([&](dcomplex* work, int32_t lwork) {
                lapack::zunmqr('L', 'N', rows, cols, reflectors, a, rows, tau.data(), c.data(), rows, work, lwork);
            });
        for (int32_t q = 0; q < cols; ++q) {
            const int32_t j = j0 + q;
            double sum = 0.0;
            const double wj = weight[static_cast<std::size_t>(j - 1)];
            for (int32_t i = 0; i < m; ++i)
                sum += std::norm(c[static_cast<std::size_t>(q) * ld + i] * (wj / weight[static_cast<std::size_t>(i)]));
            const float r = static_cast<float>(std::sqrt(sum) / m);
            if (r > largest) largest = r, at_largest = j;
            if (r < smallest) smallest = r, at_smallest = j;
        }
        const int now = minutes_now();
        if (now != minutes) {
            const int32_t done = j0 + cols - 1;
            lvlctr.set_int(4, static_cast<int32_t>(100.0 * done / rows));
            lvlctr.set_text(6, timer1.time.view());
            vormsg(kInvqr, lunit.term_out, 5);
            minutes = now;
        }
    }
    nwpage(3);
    lvlctr.set_int(4, at_largest);
    lvlctr.set_real(5, largest);
    lvlctr.set_int(6, at_smallest);
    lvlctr.set_real(7, smallest);
    vormsg(kInvqr, lunit.listing, 6);
}

void endef() {
    release_array("A     ", matri1);
    {
        // The files are closed complete and stay pending (preef1): they become readable together when the
        // run ends with 0. An interruption waits for the layer's lock, so it finds them all closed or none.
        const rio::Hold together;
        std::vector<std::string> written;  // the files of the set, as this run wrote them
        auto finish = [&written](int32_t& lu, const char* name) {
            if (lu == 0) return;
            clsf(lu);
            written.emplace_back(name);
        };
        finish(luunit.mata, "MATA");
        const bool baffle = zebct3.formulation == kRigidBaffle;
        if (!baffle) finish(luunit.matb, "MATB");
        if (sympb2.nf != 0) finish(luunit.vecs, "VECS");
        if (!baffle) {
            finish(luunit.presb, "PRESB");
            finish(luunit.presm, "PRESM");
        }
        // The record of the case last, with the size and checksum of each file as committed: a run killed
        // before it leaves the INCOMPLETE record of the case's start, which no program takes.
        if (zebct3.generation == kPreVor) seal_made_by(exchange::SetWriter::pre_generation, own_case(), written);
    }
    if (lunit.command != 0) clsf(lunit.command);
    timer.solution += second() - timer.start;
    datep(timer1.date);
    timep(timer1.time);
    nwpage(9);
    lvlctr.set_real(4, timer.prep);
    lvlctr.set_real(5, timer.assembly);
    lvlctr.set_real(6, timer.solution);
    vormsg(kEndef, lunit.listing, 1);
}

}  // namespace zeb
