// The frequency phase of an axisymmetric body. The storage runs kept one matrix per ring index M, every
// node j carrying N_j reference points over half its ring (MEQAP). For each M the interpolated system
// matrix and the radial and axial coupling matrices get their propagation factor back, from each
// collocation node to reference point M of the column node's ring, and are parked in the block files
// MATAF, MATBXF and MATBZF; the sums over M then give the coupling products and the system matrix.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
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
#include "solver/assembly/incident_field.h"
#include "solver/assembly/interpolation_integrals.h"
#include "solver/assembly/monostatic_rhs.h"
#include "solver/control/made_by_check.h"
#include "solver/coupling/coupling.h"
#include "solver/coupling/interpolated_transfer.h"
#include "solver/solution/frequency_interpolation.h"
#include "solver/state/interpolation_blocks.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"

namespace zeb {

namespace {

constexpr std::string_view kPstifx = "PSTIFX  ", kPecxes = "PECXES  ", kMeqap = "MEQAP   ";
constexpr int32_t kMeqapMissing = 4, kMeqapLength = 5, kMeqapCount = 6;
constexpr int32_t kRemoveBounds = 1;

// Two lines, an empty one on the listing, the time of day on the terminal and then on the listing:
// alone at words 4-5, or after the ring index VALUE at word 4 in the next word pair (words 6-7), where
// a text value that follows one integer is read.
void banner(std::string_view key, int32_t num, std::optional<int32_t> value = std::nullopt) {
    timep(timer1.time);
    nwpage(2);
    rio::write_line(lunit.listing, "");
    if (value) lvlctr.set_int(4, *value);
    lvlctr.set_text(value ? 6 : 4, timer1.time.view());
    vormsg(key, lunit.term_out, num);  // messages: PSTIFX 1 2 3; PECXES 1
    vormsg(key, lunit.listing, num);
}

[[noreturn]] void refuse_meqap(int32_t num, int32_t v4, int32_t v5, int32_t v6) {
    lvlctr.set_int(4, v4);
    lvlctr.set_int(5, v5);
    lvlctr.set_int(6, v6);
    fatal_message(kPstifx, num, kRefusedExit, FatalUnits::terminal_listing, 2);  // messages: PSTIFX 4 5 6
}

// MEQAP's n + 1 counts: each node's between 1 and the reference-point table, the first the largest.
std::vector<int32_t> ring_counts() {
    if (prsnti(kMeqap) != 1) refuse_meqap(kMeqapMissing, 0, 0, 0);
    lunit.scratch = 0;
    opnfi(kMeqap, kSequentialRecl, 'U', 'S', lunit.scratch);
    std::vector<int32_t> table;
    const bool read = exchange::read_meqap(lunit.scratch, table);
    clsf(lunit.scratch);
    const auto want = static_cast<std::size_t>(zebct3.n) + 1;
    if (!read || table.size() != want)
        refuse_meqap(kMeqapLength, read ? static_cast<int32_t>(table.size()) : 0, static_cast<int32_t>(want), 0);
    int32_t largest = 0;
    for (int32_t j = 1; j <= zebct3.n; ++j) {
        const int32_t count = table[static_cast<std::size_t>(j)];
        if (count < 1 || count > kMaxReferencePoints) refuse_meqap(kMeqapCount, j, count, kMaxReferencePoints);
        largest = std::max(largest, count);
    }
    if (table[0] != largest) refuse_meqap(kMeqapCount, 0, table[0], largest);
    return table;
}

// A block file of this step, removed when an earlier run left it, on a fresh pool unit.
void fresh_block_file(std::string_view lname, int32_t& lu) {
    if (presnt(lname) == 1) del(lname);
    lu = 0;
    taklu(lu);
}

// A's n columns (leading dimension n) as records (M - 1) n + q of LNAME.
void park(std::string_view lname, int32_t lu, int32_t m) {
    const int32_t n = zebct3.n;
    for (int32_t q = 1; q <= n; ++q)
        fwrblk(zebct0.view(), lname, (m - 1) * n + q, matri1.ptr + int64_t{q - 1} * n,
               static_cast<int32_t>(16 * int64_t{n}), lu);
}

// The sum over the NMAX ring indices of LNAME into A, leading dimension LD, A cleared first.
void sum_ring_indices(std::string_view lname, int32_t lu, int32_t nmax, int32_t ld) {
    const int32_t n = zebct3.n;
    std::fill(matri1.ptr, matri1.ptr + matri1.n, dcomplex{});
    dcomplex* column = matri8.ptr;
    for (int32_t m = 1; m <= nmax; ++m)
        for (int32_t q = 1; q <= n; ++q) {
            frdblk(zebct0.view(), lname, (m - 1) * n + q, column, static_cast<int32_t>(16 * int64_t{n}), lu);
            dcomplex* a = matri1.ptr + int64_t{q - 1} * ld;
            for (int32_t p = 0; p < n; ++p) a[p] += column[p];
        }
}

}  // namespace

void caldex() { source_gradients(true); }

void trxita(int32_t m, std::span<const int32_t> table) {
    const int32_t n = zebct3.n;
    const double k = zebct2.k, pi = zebct1.pi;
#pragma omp parallel for schedule(static)
    for (int32_t j = 1; j <= n; ++j) {
        const int32_t count = table[static_cast<std::size_t>(j)];
        if (m > count) continue;
        const double theta = count == 1 ? 0.0 : (m - 1) * pi / (count - 1);
        const double xj = xyzpt1.xyz(1, j), zj = xyzpt1.xyz(3, j);
        const double px = xj * std::cos(theta), py = xj * std::sin(theta);
        dcomplex* column = matri1.ptr + int64_t{j - 1} * n;
        for (int32_t i = 1; i <= n; ++i) {
            const double dx = px - xyzpt1.xyz(1, i), dz = zj - xyzpt1.xyz(3, i);
            column[i - 1] *= propagation_factor(k, std::sqrt(dx * dx + py * py + dz * dz));
        }
    }
}

void trxitb(int32_t m, int32_t, std::span<const int32_t> table) { trxita(m, table); }

void pecxes() {
    banner(kPecxes, 1);
    free_terms_on_diagonal(kPecxes, 2, 3, "('  Alpha (',I5,') pecxes= ',1P,E10.3)");
}

void pstifx() {
    trace_stage("pstifx");
    const float start = second();
    banner(kPstifx, 1);
    const std::vector<int32_t> table = ring_counts();
    const int32_t nmax = table[0];
    check_bound_sizes(nmax);
    fresh_block_file("MATAF   ", luunit.mata);
    fresh_block_file("MATBXF  ", luiff.matbx);
    fresh_block_file("MATBZF  ", luiff.matbz);
    caldex();
    const bool radiation = zebct3.load_kinds != 2;
    for (int32_t m = 1; m <= nmax; ++m) {
        banner(kPstifx, 2, m);
        inxfra(m, nmax);
        trxita(m, table);
        park("MATAF   ", luunit.mata, m);
        if (!radiation) continue;
        inxfrb(m, nmax, 1);
        trxitb(m, 1, table);
        park("MATBXF  ", luiff.matbx, m);
        inxfrb(m, nmax, 2);
        trxitb(m, 2, table);
        park("MATBZF  ", luiff.matbz, m);
    }
    banner(kPstifx, 3);
    const int32_t n = zebct3.n;
    if (radiation) {
        sum_ring_indices("MATBXF  ", luiff.matbx, nmax, n);
        multxz(1);
        sum_ring_indices("MATBZF  ", luiff.matbz, nmax, n);
        multxz(2);
    } else {
        clsf(luiff.matbx);
        clsf(luiff.matbz);
    }
    if (zebct3.load_kinds == 2 || zebct3.load_kinds == 3) {
        int32_t ncol = 0;
        pibst1(ncol);
        pimst1();
    }
    sum_ring_indices("MATAF   ", luunit.mata, nmax, zebct3.rows);
    clsf(luunit.mata);
    del("MATAF   ");
    pecxes();
    // Deleted with the other bound files and their records when the run has ended with 0: a run that stops
    // keeps its inputs.
    if (zebct3.bound_files == kRemoveBounds) {
        delend("VECALP  ");
        remove_bound_records_at_success();
    }
    timer.assembly += second() - start;
}

}  // namespace zeb
