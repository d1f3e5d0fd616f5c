// The generating-line driver: at the element's own nodes the line count is doubled (and the element split at
// its middle node for the Gauss-Legendre kernel), each such node integrated on tables of its own; then the
// element's meridian and ring tables are formed once and serve every other collocation node. Those nodes
// are shared among the OpenMP threads: each writes only its own row, and the records are written after
// them in node order, so everything comes out the same, to the bit, whatever the thread count. Nothing
// is allocated per element or per node.
#include "solver/assembly/axisymmetric_integration.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <span>
#include <vector>

#include "exchange/blocks.h"
#include "exchange/exchange_files.h"
#include "runtime/blocks.h"
#include "runtime/fortran_format.h"
#include "runtime/platform/record_io.h"
#include "solver/assembly/assembly.h"
#include "solver/assembly/element_driver.h"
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
    dcomplex* kept_g;  // the MATB record of node I at [3 (I - 1)], when exported
    double* kept_td;   // the time-domain record of node I at [12 (I - 1)], when not harmonic
};

// Records of every collocation node of one element, written in node order after the nodes are integrated.
// Grown with the mesh, never per element.
std::vector<dcomplex> kept_g;
std::vector<double> kept_td;

template <class T>
T* grown(std::vector<T>& v, int32_t n, int32_t per_node) {
    const std::size_t size = std::size_t(n) * std::size_t(per_node);
    if (v.size() < size) v.resize(size);
    return v.data();
}

// Node I against the element on the tables in place (WORK, the ring tables, the line count of gauss1):
// its row of the matrix (of "H" in the time domain), its free term and right-hand sides, and its record
// at KEPT_G or KEPT_TD. SPLIT: the element's middle node under the Gauss-Legendre kernel, integrated on
// the two halves of the element (which rewrites the ring tables).
void integrate_node(const MeridianElement& e, int32_t i, const MeridianWork& work, bool split) {
    const double rp = xyzpt1.xyz(1, i), zp = xyzpt1.xyz(3, i);
    int32_t f1[3] = {}, f2[3] = {};
    int32_t active = 0;
    if (!e.harmonic) {
        for (int32_t k = 0; k < 3; ++k) {
            const double d = std::sqrt((e.z[k] - zp) * (e.z[k] - zp) + (e.x[k] - rp) * (e.x[k] - rp));
            const double tau = d / e.c;
            if (d == 0.0) {
                f1[k] = f2[k] = 1;
            } else if (tau > 0.0 && tau < e.dt) {
                f1[k] = 1;
            }
            active += f1[k];
        }
    }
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
        ihaxi(rp, zp, work, g, h, alpha, flag);
    } else {
        ikaxi(rp, zp, work, a1, a2, a3, a4, alpha, flag);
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
        mhtzeb(i, 3, e.nodes, a3, a4, alpha, f1, active, f2);
        const double rec[12] = {a1[0], a1[1], a1[2], a2[0], a2[1], a2[2], a3[0], a3[1], a3[2], a4[0], a4[1], a4[2]};
        std::copy(rec, rec + 12, e.kept_td + std::size_t(i - 1) * 12);
    }
    if (e.rhs) savdps(i, 3, *e.dep, g);
}

}  // namespace

void eiwaxi(const int32_t* nodes, const float* x, const float* z, const ElementLoads& dep, int32_t) {
    const int32_t ng2_saved = gauss1.ng2;
    const int32_t ng2e = ring_count(ng2_saved * 2.0 * zebct1.pi * x[1] / zebct2.wavelength, "EIWAXI  ");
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
    e.kept_td = e.harmonic ? nullptr : grown(kept_td, n, 12);

    // The element's own nodes on tables of their own, doubled line count first: all three under the
    // Gauss-Legendre kernel, the middle node under the elliptic one. One after the other in node order,
    // as the warnings of the doubled count come out.
    auto special = [&](int32_t i) {
        return e.gauss_legendre ? i == nodes[0] || i == nodes[1] || i == nodes[2] : i == nodes[1];
    };
    int32_t own[3] = {nodes[0], nodes[1], nodes[2]};
    std::sort(own, own + 3);
    MeridianWork work;
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t i = own[k];
        if (i < 1 || i > n || !special(i) || (k > 0 && i == own[k - 1])) continue;
        gauss1.ng1 = doubled_count(ng1, "EIWAXI  ");
        const bool split = e.gauss_legendre && i == nodes[1];
        if (!split) p3n2d(x, z, work, gauss1.ng1, ng2e);
        integrate_node(e, i, work, split);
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
        if (!e.harmonic)
            rio::write_record(zebtrn9.matg,
                              std::as_bytes(std::span<const double>(e.kept_td + std::size_t(i - 1) * 12, 12)));
    }
    gauss1.ng2 = ng2_saved;
}

}  // namespace zeb
