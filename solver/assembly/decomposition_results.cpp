// Recombination of the decomposition cases. With n free planes the problem runs as 2^n cases; the
// value of a case at generating node I goes to I and, with the case sign of each symmetry operation,
// to the image of I under that operation. RESP holds one column of the complete mesh per load case.
#include "solver/assembly/decomposition_results.h"

#include <bit>
#include <complex>
#include <cstdint>
#include <span>
#include <vector>

#include "runtime/platform/record_io.h"
#include "runtime/units.h"
#include "solver/kernels/matrix_view.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"

namespace zeb {

namespace {

constexpr int64_t kTermsPerRecord = 16777215;  // most terms one record of RESP holds

// The free planes (bit j-1 for plane p_j) of each symmetry operation k at [n-1][k-1], for n planes:
// the single planes first, then the pairs, then all three.
constexpr uint32_t kOperationPlanes[3][7] = {
    {0b001}, {0b001, 0b010, 0b011}, {0b001, 0b010, 0b100, 0b011, 0b101, 0b110, 0b111}};
// The free planes that are antisymmetric in case c at [n-1][c-1].
constexpr uint32_t kAntisymmetricPlanes[3][8] = {
    {0b000, 0b001}, {0b000, 0b010, 0b001, 0b011}, {0b000, 0b100, 0b010, 0b001, 0b110, 0b101, 0b011, 0b111}};

// +1 or -1: the sign the load of case C takes under operation K, for N free planes.
double case_sign(int32_t n, int32_t c, int32_t k) {
    const uint32_t anti = kAntisymmetricPlanes[n - 1][c - 1] & kOperationPlanes[n - 1][k - 1];
    return std::popcount(anti) % 2 == 0 ? 1.0 : -1.0;
}

int32_t image_of(int32_t i, int32_t k) { return sympb2.inod(i, k); }

// True when every plane of operation K moves node I, so that I receives no value twice through an
// operation that contains a plane on which it lies.
bool moved_by_every_plane(int32_t n, int32_t i, int32_t k) {
    const uint32_t planes = kOperationPlanes[n - 1][k - 1];
    for (int32_t j = 1; j <= n; ++j)
        if ((planes >> (j - 1) & 1u) != 0 && image_of(i, j) == i) return false;
    return true;
}

// Column L of RESP (R records of T terms) to or from the R T terms of COL.
void read_column(int32_t l, std::span<dcomplex> col) {
    const int64_t r = sympb2.resp_records, t = sympb2.resp_terms;
    for (int64_t q = 1; q <= r; ++q)
        rio::read_direct(sympb2.resp_unit, (l - 1) * r + q, std::as_writable_bytes(col.subspan((q - 1) * t, t)));
}
void write_column(int32_t l, std::span<const dcomplex> col) {
    const int64_t r = sympb2.resp_records, t = sympb2.resp_terms;
    for (int64_t q = 1; q <= r; ++q)
        if (rio::write_direct(sympb2.resp_unit, (l - 1) * r + q, std::as_bytes(col.subspan((q - 1) * t, t))) != 0)
            rio::fatal(sympb2.resp_unit, "write of a record of RESP failed");
}

// RESP created empty and pre-sized to its last record, with its layout in sympb2 words 14-16.
void create_resp(int64_t n_full, int32_t nl) {
    const int64_t r = (n_full + kTermsPerRecord - 1) / kTermsPerRecord;
    const int64_t t = (n_full + r - 1) / r;
    sympb2.resp_records = static_cast<int32_t>(r);
    sympb2.resp_terms = static_cast<int32_t>(t);
    if (presnt("RESP    ") == 1) del("RESP    ");
    sympb2.resp_unit = 0;
    opnfd("RESP    ", static_cast<int32_t>(16 * t), 'U', sympb2.resp_unit);
    const int32_t zero = 0;
    if (rio::write_direct(sympb2.resp_unit, nl * r, std::as_bytes(std::span<const int32_t>(&zero, 1))) != 0)
        rio::fatal(sympb2.resp_unit, "RESP cannot be sized");
}

}  // namespace

void pelm() {
    const int32_t c = sympb2.current_case, cases = sympb2.cases;
    const int32_t n = sympb2.full_nf, n_full = sympb2.full_nodes, nl = zebct3.load_cases;
    if (c == 1) create_resp(n_full, nl);
    const int64_t length = int64_t{sympb2.resp_records} * sympb2.resp_terms;
    const MatrixView<dcomplex> b(matri9.b.ptr, matri9.ld);
    std::vector<dcomplex> w(static_cast<std::size_t>(length));
    for (int32_t l = 1; l <= nl; ++l) {
        if (c == 1)
            std::fill(w.begin(), w.end(), dcomplex{});
        else
            read_column(l, w);
        int32_t j = 0;
        for (int32_t i = 1; i <= n_full; ++i) {
            if (sympb2.node_flag(i) != 1) continue;
            ++j;
            const dcomplex u = b(j, l);
            w[i - 1] += u;
            for (int32_t k = 1; k <= cases - 1; ++k)
                if (moved_by_every_plane(n, i, k)) w[image_of(i, k) - 1] += case_sign(n, c, k) * u;
        }
        std::span<dcomplex> col(b.ptr(1, l), static_cast<std::size_t>(length));
        if (c == cases) {
            write_column(l, col);
            std::copy_n(w.begin(), n_full, col.begin());
        } else {
            write_column(l, w);
        }
    }
}

void prpost() {
    trace_stage("prpost");
    const MatrixView<dcomplex> b(matri9.b.ptr, matri9.ld);
    const std::size_t length = static_cast<std::size_t>(int64_t{sympb2.resp_records} * sympb2.resp_terms);
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) read_column(l, std::span<dcomplex>(b.ptr(1, l), length));
}

}  // namespace zeb
