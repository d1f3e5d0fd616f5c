// The frequency phase of the two-frequency interpolation: the bound matrices read group by group (MATAF1
// and MATAF2 in records of at most four columns, the B bound files column by column) into the two halves
// of ACOL8 and interpolated term by term into A, so that no second n x n matrix is ever held. The
// interpolated matrices of a three-dimensional body are parked in block files, one column a record: a
// single sequential record of n^2 values would overflow its 4-byte byte count beyond n = 11585.
#include "solver/solution/frequency_interpolation.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>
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
#include "solver/kernels/blas.h"
#include "solver/state/interpolation_blocks.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"

namespace zeb {

namespace {

constexpr std::string_view kIntfrq = "INTFRQ  ", kMultxz = "MULTXZ  ";
constexpr int32_t kBoundSize = 5;  // a bound file that does not hold the case's matrices
constexpr int32_t kRemoveBounds = 1;

// The time of day on the listing, then on the terminal, after one line of page control.
void banner(std::string_view key, int32_t num) {
    timep(timer1.time);
    nwpage(1);
    lvlctr.set_text(4, timer1.time.view());
    vormsg(key, lunit.listing, num);  // messages: INTFRQ 1 2 3 4; MULTXZ 1 2
    vormsg(key, lunit.term_out, num);
}

// ACOL8: the current group of the f1 file from value 1, the same group of the f2 file from value 4n + 1.
dcomplex* lower_half() { return matri8.ptr; }
dcomplex* upper_half() { return matri8.ptr + 4 * int64_t{zebct3.n}; }

// Values [0, COUNT) of both halves interpolated into A from term FIRST (0-based).
void interpolate_into_a(double t, int64_t first, int64_t count) {
    const double s = 1.0 - t;
    const dcomplex* w1 = lower_half();
    const dcomplex* w2 = upper_half();
    dcomplex* a = matri1.ptr + first;
    for (int64_t k = 0; k < count; ++k) a[k] = t * w2[k] + s * w1[k];
}

// The next matrix of MATAF1 and MATAF2, in groups of luif word 4 columns, interpolated into A.
void interpolate_next_system_matrix(double t) {
    const int64_t n = zebct3.n;
    const int32_t c = luif.mata_columns;
    for (int64_t j0 = 1; j0 <= n; j0 += c) {
        const int64_t w = std::min<int64_t>(c, n - j0 + 1);
        const auto count = static_cast<std::size_t>(w * n);
        exchange::read_values(luunit.mataf1, std::span<dcomplex>(lower_half(), count));
        exchange::read_values(luunit.mataf2, std::span<dcomplex>(upper_half(), count));
        interpolate_into_a(t, (j0 - 1) * n, w * n);
    }
}

// Matrix M (columns (M - 1) n + 1 .. M n) of the B bound files on units LU1 and LU2 interpolated into A.
void interpolate_coupling_matrix(double t, int32_t m, int32_t lu1, int32_t lu2) {
    const int64_t n = zebct3.n;
    exchange::ColumnLayout layout;
    layout.records = luif.records;
    layout.terms = luif.terms;
    layout.recl = luif.recl;
    const auto room = static_cast<std::size_t>(layout.values());
    for (int64_t j = 1; j <= n; ++j) {
        const int64_t column = (m - 1) * n + j;
        exchange::read_column(lu1, layout, exchange::kCouplingHeader, column, std::span<dcomplex>(lower_half(), room));
        exchange::read_column(lu2, layout, exchange::kCouplingHeader, column, std::span<dcomplex>(upper_half(), room));
        interpolate_into_a(t, (j - 1) * n, n);
    }
}

// A bound file after its last read: closed, and deleted when the INTERPOL command asked for it, once the run
// has ended with 0 (a run that fails later keeps its inputs).
void release_bound(int32_t& lu, std::string_view lname) {
    clsf(lu);
    if (zebct3.bound_files == kRemoveBounds) delend(lname);
}

// A written to the block file LNAME, taken afresh on a pool unit into LU: record q holds column q.
void park_in_block_file(std::string_view lname, int32_t& lu) {
    if (presnt(lname) == 1) del(lname);
    lu = 0;
    taklu(lu);
    const int64_t n = zebct3.n;
    const auto bytes = static_cast<int32_t>(16 * n);
    for (int32_t q = 1; q <= n; ++q) fwrblk(zebct0.view(), lname, q, matri1.ptr + (q - 1) * n, bytes, lu);
}

int64_t size_of(int32_t lu) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(rio::unit_path(lu), ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

void check_size(int32_t lu, std::string_view lname, int64_t want, int32_t matrices) {
    if (lu == 0 || size_of(lu) == want) return;
    lvlctr.set_text(4, lname);
    lvlctr.set_int(6, matrices);
    lvlctr.set_int(7, zebct3.n);
    fatal_message(kIntfrq, kBoundSize, kRefusedExit, FatalUnits::terminal_listing, 2);
}

}  // namespace

double interpolation_weight() {
    const long double f = zebct2.f, f1 = zebct2.f1, f2 = zebct2.f2;
    return static_cast<double>((f - f1) / (f2 - f1));
}

void check_bound_sizes(int32_t matrices) {
    const int64_t n = zebct3.n, c = luif.mata_columns;
    // MATAF: per matrix ceil(n / c) framed records of n^2 values in all.
    const int64_t system = matrices * (((n + c - 1) / c) * 8 + n * n * 16);
    check_size(luunit.mataf1, "MATAF1  ", system, matrices);
    check_size(luunit.mataf2, "MATAF2  ", system, matrices);
    if (zebct3.formulation == kRigidBaffle) return;
    // The B bound files are inputs of the phase whatever its loads (a scattering case alone reads none of
    // them but opens them all): one of another size is another case's, or damaged.
    const int64_t coupling = matrices * n * int64_t{luif.records} * luif.recl;
    // An axisymmetric run leaves MATBYF1 and MATBYF2 unopened (unit 0), and so unchecked.
    check_size(luunit.matbxf1, "MATBXF1 ", coupling, matrices);
    check_size(luunit.matbxf2, "MATBXF2 ", coupling, matrices);
    check_size(luunit.matbyf1, "MATBYF1 ", coupling, matrices);
    check_size(luunit.matbyf2, "MATBYF2 ", coupling, matrices);
    check_size(luunit.matbzf1, "MATBZF1 ", coupling, matrices);
    check_size(luunit.matbzf2, "MATBZF2 ", coupling, matrices);
    // VECALP, read after the bound matrices have been released (and removed), is read through here first:
    // its one record and nothing after it.
    if (luunit.vecalp != 0) {
        std::vector<int32_t> counts;
        std::vector<double> alpha;
        exchange::read_vecalp(luunit.vecalp, counts, alpha);
        rio::rewind(luunit.vecalp);
    }
}

void intfrq() {
    trace_stage("intfrq");
    check_bound_sizes(1);
    const double t = interpolation_weight();
    banner(kIntfrq, 1);
    rio::rewind(luunit.mataf1);
    rio::rewind(luunit.mataf2);
    interpolate_next_system_matrix(t);
    release_bound(luunit.mataf1, "MATAF1  ");
    release_bound(luunit.mataf2, "MATAF2  ");
    park_in_block_file("MATA    ", luunit.mata);
    if (zebct3.load_kinds == 2) return;
    struct Component {
        int32_t* lu1;
        int32_t* lu2;
        std::string_view bound1, bound2, output;
        int32_t* out;
    };
    const Component components[] = {
        {&luunit.matbxf1, &luunit.matbxf2, "MATBXF1 ", "MATBXF2 ", "MATBX   ", &luiff.matbx},
        {&luunit.matbyf1, &luunit.matbyf2, "MATBYF1 ", "MATBYF2 ", "MATBY   ", &luiff.matby},
        {&luunit.matbzf1, &luunit.matbzf2, "MATBZF1 ", "MATBZF2 ", "MATBZ   ", &luiff.matbz},
    };
    int32_t num = 2;
    for (const Component& c : components) {
        banner(kIntfrq, num++);
        interpolate_coupling_matrix(t, 1, *c.lu1, *c.lu2);
        release_bound(*c.lu1, c.bound1);
        release_bound(*c.lu2, c.bound2);
        park_in_block_file(c.output, *c.out);
    }
}

void inxfra(int32_t m, int32_t nmode) {
    interpolate_next_system_matrix(interpolation_weight());
    if (m != nmode) return;
    release_bound(luunit.mataf1, "MATAF1  ");
    release_bound(luunit.mataf2, "MATAF2  ");
}

void inxfrb(int32_t m, int32_t nmode, int32_t ic) {
    const bool x = ic == 1;
    int32_t& lu1 = x ? luunit.matbxf1 : luunit.matbzf1;
    int32_t& lu2 = x ? luunit.matbxf2 : luunit.matbzf2;
    interpolate_coupling_matrix(interpolation_weight(), m, lu1, lu2);
    if (m != nmode) return;
    release_bound(lu1, x ? "MATBXF1 " : "MATBZF1 ");
    release_bound(lu2, x ? "MATBXF2 " : "MATBZF2 ");
}

void multxz(int32_t ic) {
    if (ic != 1 && ic != 2) return;
    const double s2 = double{mater.density} * zebct2.omega * zebct2.omega;
    banner(kMultxz, ic);
    const int32_t n = zebct3.n;
    DisplacementAnchor& d = ic == 1 ? depla1 : depla3;
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        // A case takes the factor of its own kind; a scattering case has no node vector and takes nothing.
        const int32_t kind = zebct3.load_kind(l);
        if (kind != 1 && kind != 2) continue;
        const double s = kind == 1 ? 1.0 : s2;
        blas::zgemv('N', n, n, s, matri1.ptr, n, d.data(l).ptr, 1, 1.0, matri9.b.ptr + int64_t{l - 1} * matri9.ld, 1);
    }
    int32_t& lu = ic == 1 ? luiff.matbx : luiff.matbz;
    clsf(lu);
    del(ic == 1 ? "MATBXF  " : "MATBZF  ");
}

}  // namespace zeb
