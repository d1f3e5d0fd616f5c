// The marching of the time domain. H, the real matrix of the terms of the current step, is factorised
// once (LAPACK's LU behind the LINPACK interfaces, pivots in a table sized to the system); at every step
// the right-hand side gathers the incident pressure and the earlier pressures that reach each
// collocation node at their retarded times, through the history coefficients the assembly left on
// MATG, and one solve with the factors gives the pressures of the step. The histories are printed at
// the end, on the listing and on INFO.
#include "solver/solution/time_domain.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/fortran_format.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "solver/assembly/assembly.h"
#include "solver/kernels/linpack.h"
#include "solver/kernels/matrix_view.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

constexpr std::string_view kFacth = "FACTH   ";
constexpr std::string_view kM2tr1 = "M2TR1   ";
constexpr std::string_view kEdttrr = "EDTTRR  ";
constexpr int32_t kNodeHistoryHeading = 1, kFieldHistoryHeading = 2;  // EDTTRR: title and column heading
// A history row: step, time, node or field point, then the pressures. INFO and the listing share it.
constexpr std::string_view kNodeHistoryRow = "(2X,I5,2X,1P,E10.3,2X,I5,2X,1P,E10.3,2X,1P,E10.3,2X,1P,E10.3)";
constexpr std::string_view kFieldHistoryRow = "(2X,I5,2X,1P,E10.3,2X,I5,2X,1P,E10.3)";
constexpr int32_t kZeroPivot = 3;  // FACTH 3: the factorisation left a zero pivot
constexpr float kHuge = 1.0e30f;
constexpr int32_t kMaxElementRecordNodes = 4;  // NN of a MATG element record

// The pivot rows of the factors of H, one per node.
std::vector<int32_t> pivots;

// Message NUM of FACTH with the time of day, on the listing.
void timed_message(int32_t num) {
    timep(timer1.time);
    nwpage(1);
    lvlctr.set_text(4, timer1.time.view());
    vormsg(kFacth, lunit.listing, num);  // messages: FACTH 2 4
}

double history(int32_t node, int32_t step) { return zebtrn6(int64_t{step - 1} * zebct3.n + node); }

// The element record of MATG: NN, its node numbers (the normals that follow are not used here).
int32_t read_element_record(int32_t lu, int32_t* nodes) {
    std::vector<std::byte> bytes;
    if (rio::read_record(lu, bytes) != 0) rio::fatal(lu, "end of file in the element records");
    rio::RecordIn rec(lu, std::move(bytes));
    const int32_t nn = rec.get<int32_t>();
    if (nn < 1 || nn > kMaxElementRecordNodes) rio::fatal(lu, "element record with a wrong node count");
    rec.get(std::span<int32_t>(nodes, static_cast<std::size_t>(nn)));
    return nn;
}

}  // namespace

void facth() {
    const int32_t n = zebct3.n, lda = zebtrn1.td_rows;
    const MatrixView<double> h(zebtrn2.ptr, lda);
    float sum = 0.0f, smallest = kHuge, largest = -kHuge;
    for (int32_t i = 1; i <= n; ++i) {
        const float m = static_cast<float>(std::fabs(h(i, i)));
        sum += m;
        smallest = std::min(smallest, m);
        largest = std::max(largest, m);
    }
    nwpage(4);
    lvlctr.set_real(4, sum);
    lvlctr.set_real(5, smallest);
    lvlctr.set_real(6, largest);
    vormsg(kFacth, lunit.listing, 1);

    timed_message(2);
    pivots.assign(static_cast<std::size_t>(std::max(n, 1)), 0);
    int32_t info = 0;
    dgefa(zebtrn2.ptr, lda, n, pivots.data(), info);
    if (info != 0) {
        // A zero pivot would make every pressure of every step infinite: the run stops before the marching.
        lvlctr.set_int(4, info);
        fatal_message(kFacth, kZeroPivot, kRefusedExit, FatalUnits::listing_terminal, 1);
    }
    timed_message(4);

    double det[2] = {};
    dgedi(zebtrn2.ptr, lda, n, pivots.data(), det, zebtrn7, 10);
    nwpage(3);
    lvlctr.set_real(4, static_cast<float>(det[0]));
    lvlctr.set_real(5, static_cast<float>(det[1]));
    vormsg(kFacth, lunit.listing, 5);
}

void m2tr1() {
    const int32_t m = zebtrn1.step, n = zebct3.n, rows = zebtrn1.td_rows;
    timep(timer1.time);
    nwpage(1);
    lvlctr.set_int(4, m);
    lvlctr.set_int(5, static_cast<int32_t>(100LL * m / std::max(zebtrn1.steps, 1)));
    lvlctr.set_text(6, timer1.time.view());
    vormsg(kM2tr1, lunit.term_out, 1);
    vormsg(kM2tr1, lunit.listing, 1);

    std::fill_n(zebtrn3.ptr, rows, 0.0);
    pitr();
    for (int32_t i = 1; i <= rows; ++i) zebtrn3(i) += zebtrn4(i);

    // Every pair (node i, element node N) adds its lag coefficients times N's pressures at the steps
    // before: C(d) P(N, m - d), the pressure before the first step being 0.
    const int32_t lu = zebtrn9.matg;
    rio::rewind(lu);
    int32_t nodes[kMaxElementRecordNodes];
    std::vector<std::byte> bytes;
    for (int32_t e = 1; e <= zebct3.ne; ++e) {
        const int32_t nn = read_element_record(lu, nodes);
        for (int32_t i = 1; i <= n; ++i) {
            if (rio::read_record(lu, bytes) != 0) rio::fatal(lu, "end of file in the history coefficients");
            rio::RecordIn rec(lu, std::move(bytes));
            int32_t first[kMaxElementRecordNodes], count[kMaxElementRecordNodes];
            rec.get(std::span<int32_t>(first, std::size_t(nn)));
            rec.get(std::span<int32_t>(count, std::size_t(nn)));
            double& r = zebtrn3(i);
            for (int32_t k = 0; k < nn; ++k) {
                if (count[k] < 0 || first[k] < 1) rio::fatal(lu, "history record with a wrong lag");
                for (int32_t j = 0; j < count[k]; ++j) {
                    const double coef = rec.get<double>();
                    const int32_t step = m - first[k] - j;
                    if (step >= 1) r += coef * history(nodes[k], step);
                }
            }
            bytes = std::vector<std::byte>();
        }
    }
}

void solmtr() {
    const int32_t m = zebtrn1.step, n = zebct3.n;
    dgesl(zebtrn2.ptr, zebtrn1.td_rows, n, pivots.data(), zebtrn3.ptr, 0);
    std::copy_n(zebtrn3.ptr, n, &zebtrn6(int64_t{m - 1} * n + 1));
    if (m != zebtrn1.steps) std::fill_n(zebtrn3.ptr, zebtrn1.td_rows, 0.0);
}

void edttrr() {
    const int32_t nt = zebtrn1.steps, count = zebtrn1.history_count, nf = dirc7.npoints;
    const int32_t info = zebtrn9.info, lst = lunit.listing;
    fmt::write(info, "(3(2X,I5))", nt, count, nf);
    // The listing gives each table its title and column heading and each row its node, as INFO does.
    if (count > 0) {
        nwpage(3);
        rio::write_line(lst, "");
        vormsg(kEdttrr, lst, kNodeHistoryHeading);
    }
    for (int32_t m = 1; m <= nt; ++m) {
        zebtrn1.step = m;
        pitr();
        const float time = static_cast<float>(m) * zebtrn8.dt;
        for (int32_t h = 1; h <= count; ++h) {
            const int32_t node = zebtrn1.history_node(h);
            const double inc = zebtrn4(node), total = history(node, m);
            fmt::write(info, kNodeHistoryRow, m, time, node, inc, total - inc, total);
            nwpage(1);
            fmt::write(lst, kNodeHistoryRow, m, time, node, inc, total - inc, total);
        }
    }
    zebtrn1.step = nt + 1;
    if (dirc7.nnear == 0) return;
    if (nf > 0) {
        nwpage(3);
        rio::write_line(lst, "");
        vormsg(kEdttrr, lst, kFieldHistoryHeading);
    }
    for (int32_t m = 1; m <= nt; ++m) {
        const float time = static_cast<float>(m) * zebtrn8.dt;
        for (int32_t p = 1; p <= nf; ++p) {
            const double pf = zebtr10(int64_t{m - 1} * nf + p);
            fmt::write(info, "(2X,I5,2X,1P,E10.3,2X,1P,E10.3)", m, time, pf);
            nwpage(1);
            fmt::write(lst, kFieldHistoryRow, m, time, p, pf);
        }
    }
}

}  // namespace zeb
