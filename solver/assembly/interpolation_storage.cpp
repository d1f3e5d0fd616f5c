// The storage stage of the two-frequency interpolation. A three-dimensional body is assembled once and
// stored by preifr; an axisymmetric body is assembled here once per ring index M, every node carrying
// its ring of reference points over half a turn. The ring counts come from the highest frequency of the
// sweep in the run at f1, which writes them to MEQAP after its assembly; the run at f2 reads them back,
// and a MEQAP that is missing or does not describe this mesh stops the run before anything is assembled.
#include "solver/assembly/interpolation_storage.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "exchange/blocks.h"
#include "exchange/exchange_files.h"
#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/fortran_format.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/output_faults.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"
#include "runtime/units.h"
#include "solver/assembly/assembly.h"
#include "solver/assembly/interpolation_integrals.h"
#include "solver/control/command_support.h"
#include "solver/control/made_by_check.h"
#include "solver/kernels/axisymmetric_tables.h"
#include "solver/state/array_triples.h"
#include "solver/state/interpolation_blocks.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"

namespace zeb {

namespace {

constexpr std::string_view kAsintx = "ASINTX  ";
constexpr std::string_view kMeqap = "MEQAP   ";
constexpr int32_t kRingTooLong = 3;   // a node's ring count above the reference-point table
constexpr int32_t kMeqapMissing = 4;  // the run at f2 finds no MEQAP
constexpr int32_t kMeqapLength = 5;   // MEQAP's record is not n + 1 integers
constexpr int32_t kMeqapCount = 6;    // a count of MEQAP out of range

int32_t minutes_of_day() {
    timep(timer1.time);
    const std::string_view t = timer1.time.view();
    return (t[3] - '0') * 10 + (t[4] - '0');
}

bool at_lower_bound() { return zebct2.f == zebct2.f1; }
bool at_upper_bound() { return zebct2.f == zebct2.f2; }

// The ring counts of the run at f1: half a ring of node i spans pi r / (lambda_min / 4) quarter
// wavelengths of the highest frequency.
std::vector<int32_t> computed_ring_counts() {
    rio::write_line(lunit.term_out, fmt::free_form("FMAX", zebct2.fmax));
    const double q = 0.25 * zebct2.c / zebct2.fmax;
    std::vector<int32_t> nring(static_cast<std::size_t>(zebct3.n) + 1, 0);
    for (int32_t i = 1; i <= zebct3.n; ++i) {
        const int32_t count = ring_point_count(zebct1.pi * xyzpt1.xyz(1, i) / q);
        if (count > kMaxReferencePoints) {
            lvlctr.set_int(4, i);
            lvlctr.set_int(5, count);
            lvlctr.set_int(6, kMaxReferencePoints);
            fatal_message(kAsintx, kRingTooLong, kRefusedExit, FatalUnits::terminal_listing, 2);
        }
        nring[static_cast<std::size_t>(i)] = count;
        nring[0] = std::max(nring[0], count);
    }
    return nring;
}

// The ring counts of the run at f1 read back by the run at f2: n + 1 integers, each count of a node
// from 1 to the table's bound, the first the largest of them, since it bounds the passes.
std::vector<int32_t> stored_ring_counts() {
    if (presnt(kMeqap) != 1) fatal_message(kAsintx, kMeqapMissing, kRefusedExit, FatalUnits::terminal_listing, 2);
    lunit.scratch = 0;
    opnfs(kMeqap, kSequentialRecl, 'U', lunit.scratch);
    std::vector<int32_t> nring;
    const bool read = exchange::read_meqap(lunit.scratch, nring);
    clsf(lunit.scratch);
    const auto want = static_cast<std::size_t>(zebct3.n) + 1;
    if (!read || nring.size() != want) {
        lvlctr.set_int(4, read ? static_cast<int32_t>(nring.size()) : 0);
        lvlctr.set_int(5, static_cast<int32_t>(want));
        fatal_message(kAsintx, kMeqapLength, kRefusedExit, FatalUnits::terminal_listing, 2);
    }
    int32_t largest = 0;
    for (int32_t i = 1; i <= zebct3.n; ++i) {
        const int32_t count = nring[static_cast<std::size_t>(i)];
        if (count < 1 || count > kMaxReferencePoints) {
            lvlctr.set_int(4, i);
            lvlctr.set_int(5, count);
            lvlctr.set_int(6, kMaxReferencePoints);
            fatal_message(kAsintx, kMeqapCount, kRefusedExit, FatalUnits::terminal_listing, 2);
        }
        largest = std::max(largest, count);
    }
    if (nring[0] != largest) {
        lvlctr.set_int(4, 0);
        lvlctr.set_int(5, nring[0]);
        lvlctr.set_int(6, largest);
        fatal_message(kAsintx, kMeqapCount, kRefusedExit, FatalUnits::terminal_listing, 2);
    }
    return nring;
}

void write_ring_counts(const std::vector<int32_t>& nring) {
    if (presnt(kMeqap) == 1) del(kMeqap);
    lunit.scratch = 0;
    opnfs(kMeqap, kSequentialRecl, 'U', lunit.scratch);
    exchange::write_meqap(lunit.scratch, nring);
    clsf(lunit.scratch);
}

// XYZLDB(c, m, a): reference point m of element node a, up to kMaxReferencePoints a node.
std::vector<double>& reference_points() {
    static std::vector<double> xyzldb(3 * static_cast<std::size_t>(kMaxReferencePoints) * 3);
    return xyzldb;
}

}  // namespace

int32_t ring_point_count(double v) {
    int32_t count = static_cast<int32_t>(std::lround(v));
    if (count < v) count += 1;
    return std::max(count, 1);
}

void ring_point(double r, double z, int32_t m, int32_t count, double* xyz) {
    const double phi = count == 1 ? 0.0 : zebct1.pi * (m - 1) / (count - 1);
    xyz[0] = r * std::cos(phi);
    xyz[1] = r * std::sin(phi);
    xyz[2] = z;
}

void stoksa() {
    const int64_t n = zebct3.n, ld = zebct3.rows;
    const int32_t c = luif.mata_columns;
    // The coupled formulation's null-field rows below the n Helmholtz rows are not stored: the frequency
    // run assembles them at its own frequency.
    std::vector<dcomplex> group;
    if (ld != n) group.resize(static_cast<std::size_t>(std::min<int64_t>(c, n) * n));
    for (int64_t j0 = 1; j0 <= n; j0 += c) {
        const int64_t w = std::min<int64_t>(c, n - j0 + 1);
        const dcomplex* first = matri1.ptr + (j0 - 1) * ld;
        if (ld != n) {
            for (int64_t q = 0; q < w; ++q) std::copy_n(first + q * ld, n, group.begin() + q * n);
            first = group.data();
        }
        exchange::write_values(luunit.mata, std::span<const dcomplex>(first, static_cast<std::size_t>(w * n)));
    }
}

void stokas() {
    std::vector<double> alpha(static_cast<std::size_t>(zebct3.n));
    for (int32_t i = 1; i <= zebct3.n; ++i) alpha[static_cast<std::size_t>(i - 1)] = matr13(i);
    exchange::write_vecalp(luunit.vecalp, alpha);
}

void endsi() {
    timer.assembly += second() - timer.start;
    if (luunit.mata != 0) clsf(luunit.mata);
    if (zebct3.formulation != kRigidBaffle) {
        if (luunit.matb != 0) clsf(luunit.matb);
        if (luunit.vecalp != 0) clsf(luunit.vecalp);
    }
    seal_bound_record(storage_bound());
    release_array("A     ", matri1);
    // The bound's files put in place before the run's last lines, so that a failure ends the listing instead.
    commit_outputs();
    datep(timer1.date);
    timep(timer1.time);
    timer.total = timer.assembly + timer.prep;
    nwpage(7);
    lvlctr.set_real(4, timer.prep);
    lvlctr.set_real(5, timer.assembly);
    vormsg("ENDSI   ", lunit.listing, 1);
}

void asintx() {
    trace_stage("asintx");
    timer.start = second();
    nwpage(5);
    rio::write_line(lunit.listing, "");
    rio::write_line(lunit.listing, " *" + std::string(69, '-') + "*");
    stage_banner(kAsintx);  // messages: ASINTX 1

    cgauss(1);
    int32_t m0 = minutes_of_day();
    const bool lower = at_lower_bound();
    const std::vector<int32_t> nring = lower ? computed_ring_counts() : stored_ring_counts();
    const int32_t nbmax = nring[0];
    const int32_t nel = zebct3.ne;
    std::vector<double>& xyzldb = reference_points();
    // The free terms go into ALPHA in pass 1 only, with the element's last page.
    zebct3.current_page = zebct3.pages = 1;
    for (int32_t m = 1; m <= nbmax; ++m) {
        std::fill(matri1.ptr, matri1.ptr + zebct3.terms, dcomplex{});
        for (int32_t e = 1; e <= nel; ++e) {
            int32_t nodes[3];
            float r[3], z[3];
            for (int32_t s = 1; s <= 3; ++s) {
                const int32_t node = elemen.node(e, s);
                nodes[s - 1] = node;
                r[s - 1] = xyzpt1.xyz(1, node);
                z[s - 1] = xyzpt1.xyz(3, node);
                const int32_t count = nring[static_cast<std::size_t>(node)];
                for (int32_t k = 1; k <= count; ++k)
                    ring_point(r[s - 1], z[s - 1], k, count,
                               xyzldb.data() + (static_cast<std::size_t>(s - 1) * kMaxReferencePoints + (k - 1)) * 3);
            }
            eicntx(e, nodes, m, r, z, nring.data(), xyzldb.data());
            const int32_t now = minutes_of_day();
            if (now != m0) {
                lvlctr.set_real(4, static_cast<float>((m - 1) * nel + e) * 100.0f / static_cast<float>(nel * nbmax));
                lvlctr.set_text(6, timer1.time.view());
                vormsg(kAsintx, lunit.term_out, 2);
                m0 = now;
            }
        }
        stoksa();
    }
    if (at_upper_bound() && zebct3.formulation != kRigidBaffle) stokas();
    libaxi();
    // Before the record of the bound is sealed, which lists MEQAP.
    if (lower) write_ring_counts(nring);
    endsi();
    G77_exit_0(0);
}

}  // namespace zeb
