// The generating-line driver: at the element's own nodes the line count is doubled (and the element split at
// its middle node for the Gauss-Legendre kernel), each such node integrated on tables of its own; then the
// element's meridian and ring tables are formed once and serve every other collocation node. Those nodes
// are shared among the OpenMP threads: each writes only its own row, and the records are written after
// them in node order, so everything comes out the same, to the bit, whatever the thread count. Nothing
// is allocated per element or per node.
//
// In the time domain each pair (collocation node i, element node a) has the lag coefficients C(a, d) of
// ikaxi_lags: C(a, 0) goes into row i of "H", the later lags onto MATG, one record per collocation node
// after the element's record (NN, node numbers, normals):
//   FIRST(1..3), COUNT(1..3): 32-bit integers, the first lag (at least 1) and the number of lags kept of
//     each element node (COUNT 0: none);
//   then the COUNT(1) + COUNT(2) + COUNT(3) 64-bit reals C(a, FIRST(a)) .. C(a, FIRST(a) + COUNT(a) - 1),
//     node after node.
// The time-domain solution adds C(a, d) P(N_a, m - d) to the right-hand side of node i at step m.
#include "solver/assembly/axisymmetric_integration.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <span>
#include <vector>

#include "exchange/blocks.h"
#include "exchange/exchange_files.h"
#include "runtime/blocks.h"
#include "runtime/fortran_format.h"
#include "runtime/platform/record_io.h"
#include "solver/assembly/assembly.h"
#include "solver/assembly/element_driver.h"
#include "solver/assembly/matrix_entry.h"
#include "solver/assembly/matrix_terms.h"
#include "solver/kernels/meridian_counts.h"
#include "solver/kernels/meridian_geometry.h"
#include "solver/kernels/rhs_terms.h"
#include "solver/kernels/ring_kernels.h"

namespace zeb {

namespace {

constexpr double kFlatBound = 1.0e-5;
constexpr int32_t kNodesPerChunk = 4;  // collocation nodes a thread takes at a time (each is hundreds of points)
// A ring point (scalar sine and cosine, the static ring integrals) costs about three points of the
// three-dimensional grid, in which pass_threads counts.
constexpr int64_t kRingPointWeight = 3;

// What every collocation node reads of one element, fixed before the nodes are integrated.
struct MeridianElement {
    const int32_t* nodes;
    const float* x;
    const float* z;
    const ElementLoads* dep;
    int32_t kind;  // flatness of the element (flat_kind)
    double zmax;
    bool harmonic, gauss_legendre, exported, rhs, conjugate;
    double c, dt;
    dcomplex* kept_g;                 // the MATB record of node I at [3 (I - 1)], when exported
    std::vector<std::byte>* kept_td;  // the MATG record of node I at [I - 1], when not harmonic
};

// Records of every collocation node of one element, written in node order after the nodes are integrated.
// Grown with the mesh, never per element.
std::vector<dcomplex> kept_g;
std::vector<std::vector<std::byte>> kept_td;

// The MATG record of the lag coefficients C(a, d) at c[(a - 1) LD + d]: lag 0 is in "H"; of the later ones
// each node keeps the run from its first to its last nonzero one.
void pack_lags(const double* c, int32_t ld, std::vector<std::byte>& out) {
    int32_t first[kLineNne], count[kLineNne];
    for (int32_t a = 0; a < kLineNne; ++a) {
        const double* ca = c + std::size_t(a) * std::size_t(ld);
        int32_t lo = 1, hi = ld - 1;
        while (lo <= hi && ca[lo] == 0.0) ++lo;
        while (hi >= lo && ca[hi] == 0.0) --hi;
        first[a] = lo;
        count[a] = hi - lo + 1;
    }
    std::size_t values = 0;
    for (int32_t a = 0; a < kLineNne; ++a) values += std::size_t(count[a]);
    out.resize(sizeof first + sizeof count + sizeof(double) * values);
    std::byte* at = out.data();
    auto put = [&at](const void* p, std::size_t bytes) {
        if (bytes != 0) std::memcpy(at, p, bytes);
        at += bytes;
    };
    put(first, sizeof first);
    put(count, sizeof count);
    for (int32_t a = 0; a < kLineNne; ++a)
        put(c + std::size_t(a) * std::size_t(ld) + std::size_t(first[a]), sizeof(double) * std::size_t(count[a]));
}

template <class T>
T* grown(std::vector<T>& v, int32_t n, int32_t per_node) {
    const std::size_t size = std::size_t(n) * std::size_t(per_node);
    if (v.size() < size) v.resize(size);
    return v.data();
}

// Node I against the element on the tables in place (WORK, the ring tables, the line count of gauss1):
// its row of the matrix (of "H" in the time domain), its free term and right-hand sides, and its record
// at KEPT_G or KEPT_TD. SPLIT: the element's middle node under the Gauss-Legendre kernel, integrated on
// the two halves of the element (which rewrites the ring tables). OWN: node I is a node of the element, whose
// static logarithm the elliptic and time-domain kernels integrate apart (null otherwise).
void integrate_node(const MeridianElement& e, int32_t i, const MeridianWork& work, bool split,
                    const OwnNode* own = nullptr) {
    const double rp = xyzpt1.xyz(1, i), zp = xyzpt1.xyz(3, i);
    const int32_t flag = in_plane_flag(e.kind, zp, e.z, e.zmax, kFlatBound);
    dcomplex g[3] = {}, h[3] = {};
    double alpha = 0.0, a1[3] = {}, a2[3] = {}, a3[3] = {}, a4[3] = {};
    if (e.gauss_legendre) {
        if (split) {
            i3n2d2(rp, zp, e.x, e.z, g, h, alpha, flag);
        } else {
            ihxitp(rp, zp, work, g, h, alpha, flag);
        }
    } else if (e.harmonic) {
        ihaxi(rp, zp, work, g, h, alpha, flag, own);
    } else {
        ikaxi(rp, zp, work, a1, a2, a3, a4, alpha, flag, own);
    }

    if (e.conjugate)
        for (int32_t k = 0; k < 3; ++k) {
            g[k] = std::conj(g[k]);
            h[k] = std::conj(h[k]);
        }

    if (e.harmonic) {
        matzeb(i, 3, std::span<const int32_t>(e.nodes, 3), std::span<dcomplex>(h, 3), alpha, 0);
        if (e.exported) std::copy(g, g + 3, e.kept_g + std::size_t(i - 1) * 3);
    } else {
        // The lags of every pair, each ring point at its own retarded time.
        thread_local std::vector<double> lags;
        const double cdt = e.c * e.dt;
        const int32_t ld = ring_lag_bound(rp, zp, work, cdt);
        if (lags.size() < std::size_t(3 * ld)) lags.resize(std::size_t(3 * ld));
        ikaxi_lags(rp, zp, work, cdt, flag, lags.data(), ld, own);
        const double now[3] = {lags[0], lags[std::size_t(ld)], lags[std::size_t(2 * ld)]};
        mhtzeb(i, 3, e.nodes, now, alpha);
        pack_lags(lags.data(), ld, e.kept_td[i - 1]);
    }
    if (e.rhs) savdps(i, 3, *e.dep, g);
}

}  // namespace

void eiwaxi(const int32_t* nodes, const float* x, const float* z, const ElementLoads& dep, int32_t) {
    const int32_t ng2_saved = gauss1.ng2;
    // At 0 Hz there is no wavelength: one circumference counts one wavelength, as for the tables' size.
    const double value =
        !(zebct2.wavelength > 0.0) ? double(ng2_saved) : ng2_saved * 2.0 * zebct1.pi * x[1] / zebct2.wavelength;
    const int32_t ng2e = ring_count(value, "EIWAXI  ");
    gauss1.ng2 = ng2e;
    if (ctrimp.print_level > 1) fmt::write(lunit.listing, "(3X,'NINT2 =',I3)", ng2e);
    const int32_t ng1 = gauss1.ng1, n = zebct3.n;

    MeridianElement e{};
    e.nodes = nodes;
    e.x = x;
    e.z = z;
    e.dep = &dep;
    e.kind = flat_kind(z, kFlatBound, e.zmax);
    e.harmonic = zebtrn1.analysis != 2;
    e.gauss_legendre = zebct3.axi_integration == 2;
    e.exported = e.harmonic && (zebct3.generation == 1 || zebct3.interpolation == 1);
    e.rhs = e.harmonic && zebct3.generation == 0 && zebct3.interpolation == 0 && zebct3.current_page == zebct3.pages &&
            (zebct3.load_kinds == 1 || zebct3.load_kinds == 3);
    e.conjugate = e.harmonic && zebct2.time_sign == 1.0f;
    e.c = zebct2.c;
    e.dt = zebtrn8.dt;
    e.kept_g = e.exported ? grown(kept_g, n, 3) : nullptr;
    if (!e.harmonic && kept_td.size() < std::size_t(n)) kept_td.resize(std::size_t(n));
    e.kept_td = e.harmonic ? nullptr : kept_td.data();

    // The element's own nodes on tables of their own, one after the other in node order, as the warnings
    // of the doubled count come out: the line count doubled at all three under the Gauss-Legendre kernel, at
    // the middle node under the elliptic one, whose end nodes keep it; the elliptic kernel integrates the
    // logarithm of the static ring integral apart at all three.
    auto special = [&](int32_t i) { return i == nodes[0] || i == nodes[1] || i == nodes[2]; };
    int32_t own[3] = {nodes[0], nodes[1], nodes[2]};
    std::sort(own, own + 3);
    MeridianWork work;
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t i = own[k];
        if (i < 1 || i > n || (k > 0 && i == own[k - 1])) continue;
        if (e.gauss_legendre || i == nodes[1]) gauss1.ng1 = doubled_count(ng1, "EIWAXI  ");
        const bool split = e.gauss_legendre && i == nodes[1];
        if (!split) p3n2d(x, z, work, gauss1.ng1, ng2e);
        const OwnNode at{x, z, i == nodes[0] ? -1.0 : i == nodes[1] ? 0.0 : 1.0};
        integrate_node(e, i, work, split, e.gauss_legendre ? nullptr : &at);
        gauss1.ng1 = ng1;
    }

    // Every other node on the element's own tables, which are only read from here on. Node I writes only
    // row I and its own record, so the nodes are shared among the threads in any way: in small chunks, so
    // that a thread the system holds back does not leave the others waiting.
    p3n2d(x, z, work, ng1, ng2e);
    const int32_t threads = pass_threads(int64_t{n} * ng1 * ng2e * kRingPointWeight);
#pragma omp parallel for schedule(dynamic, kNodesPerChunk) num_threads(threads) if (threads > 1)
    for (int32_t i = 1; i <= n; ++i)
        if (!special(i)) integrate_node(e, i, work, false);

    // The records, in node order.
    for (int32_t i = 1; i <= n; ++i) {
        if (e.exported)
            exchange::write_values(luunit.matb, std::span<const dcomplex>(e.kept_g + std::size_t(i - 1) * 3, 3));
        if (!e.harmonic) rio::write_record(zebtrn9.matg, e.kept_td[i - 1]);
    }
    // The element's rows went into its column buffer in the out-of-core storages: into the store with them.
    if (e.harmonic) store_element_columns(kLineNne, nodes);
    gauss1.ng2 = ng2_saved;
}

}  // namespace zeb
