// The generating-line driver: at the element's own nodes the line count is doubled (and the element split at
// its middle node for the Gauss-Legendre kernel), each such node integrated on tables of its own; then the
// element's meridian and ring tables are formed once and serve every other collocation node. One pass
// (MeridianBatch) does it for a batch of elements or for one (eiwaxi): the rows are shared among the OpenMP
// threads in blocks, each writes only its own rows, and the records are written after them in node order,
// so everything comes out the same, to the bit, whatever the thread count. Nothing is allocated per node
// but the time domain's records, whose length differs from node to node.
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

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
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
#include "solver/kernels/ring_far_kernels.h"
#include "solver/kernels/ring_kernels.h"

namespace zeb {

namespace {

constexpr double kFlatBound = 1.0e-5;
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
};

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

// The terms of node I against the element on the tables in place (WORK, the ring rule in force), conjugated
// for the "+IWT" convention. SPLIT: the element's middle node under the Gauss-Legendre kernel, integrated on
// the two halves of the element (which rewrites the ring tables). OWN: node I is a node of the element,
// whose static logarithm both kernels' single layers integrate apart (null otherwise).
void harmonic_terms(const MeridianElement& e, int32_t i, const MeridianWork& work, bool split, const OwnNode* own,
                    dcomplex* g, dcomplex* h, double& alpha) {
    const double rp = xyzpt1.xyz(1, i), zp = xyzpt1.xyz(3, i);
    const int32_t flag = in_plane_flag(e.kind, zp, e.z, e.zmax, kFlatBound);
    if (e.gauss_legendre) {
        if (split) {
            i3n2d2(rp, zp, e.x, e.z, g, h, alpha, flag);
            // The halves' tables are in force: the single layer takes the whole element's again.
            MeridianWork whole;
            p3n2d(e.x, e.z, whole, gauss1.ng1, gauss1.ng2);
            ihxitp_single_layer(rp, zp, whole, g, own);
        } else {
            ihxitp(rp, zp, work, g, h, alpha, flag);
            // An own node's single layer has its logarithm integrated apart.
            if (own != nullptr) ihxitp_single_layer(rp, zp, work, g, own);
        }
    } else {
        ihaxi(rp, zp, work, g, h, alpha, flag, own);
    }
    if (e.conjugate)
        for (int32_t k = 0; k < 3; ++k) {
            g[k] = std::conj(g[k]);
            h[k] = std::conj(h[k]);
        }
}

// The time-domain terms of node I against the element on the tables in place (WORK, the ring rule in
// force): ALPHA, the current-step terms NOW (lag 0, which go into row I of "H") and the MATG RECORD of the
// later lags. LAGS is the caller's work area. OWN as for harmonic_terms.
void time_terms(const MeridianElement& e, int32_t i, const MeridianWork& work, const OwnNode* own,
                std::vector<double>& lags, double* now, double& alpha, std::vector<std::byte>& record) {
    const double rp = xyzpt1.xyz(1, i), zp = xyzpt1.xyz(3, i);
    const int32_t flag = in_plane_flag(e.kind, zp, e.z, e.zmax, kFlatBound);
    double a1[3] = {}, a2[3] = {}, a3[3] = {}, a4[3] = {};
    alpha = 0.0;
    ikaxi(rp, zp, work, a1, a2, a3, a4, alpha, flag, own);
    // The lags of every pair, each ring point at its own retarded time.
    const double cdt = e.c * e.dt;
    const int32_t ld = ring_lag_bound(rp, zp, work, cdt);
    if (lags.size() < std::size_t(3 * ld)) lags.resize(std::size_t(3 * ld));
    ikaxi_lags(rp, zp, work, cdt, flag, lags.data(), ld, own);
    now[0] = lags[0];
    now[1] = lags[std::size_t(ld)];
    now[2] = lags[std::size_t(2 * ld)];
    pack_lags(lags.data(), ld, record);
}

// What every collocation node reads of one element, from the run and the element's node data.
MeridianElement meridian_element(const int32_t* nodes, const float* x, const float* z, const ElementLoads& dep) {
    MeridianElement e{};
    e.nodes = nodes;
    e.x = x;
    e.z = z;
    e.dep = &dep;
    e.kind = flat_kind(z, kFlatBound, e.zmax);
    e.harmonic = zebtrn1.analysis != 2;
    e.gauss_legendre = zebct3.axi_integration == 2;
    e.exported = e.harmonic && (zebct3.generation == kPreVor || zebct3.interpolation == kStoragePhase);
    e.rhs = e.harmonic && zebct3.generation == 0 && zebct3.interpolation == 0 && zebct3.current_page == zebct3.pages &&
            (zebct3.load_kinds == 1 || zebct3.load_kinds == 3);
    e.conjugate = e.harmonic && zebct2.time_sign == 1.0f;
    e.c = zebct2.c;
    e.dt = zebtrn8.dt;
    return e;
}

// The ring count of the element of node radii X (gauss1 word 2 scaled by the middle node's circumference in
// wavelengths, and at least what an oblique harmonic's cos(m phi) needs), listed at print levels above 1. At
// 0 Hz there is no wavelength: one circumference counts one wavelength, as for the tables' size.
int32_t element_ring_count(const float* x) {
    const int32_t ng2 = gauss1.ng2;
    const double waves = !(zebct2.wavelength > 0.0) ? double(ng2) : ng2 * 2.0 * zebct1.pi * x[1] / zebct2.wavelength;
    const double value = std::max(waves, double(harmonic_ring_points(zebct3.harmonic)));
    const int32_t ng2e = ring_count(value, "EIWAXI  ");
    if (ctrimp.print_level > 1) fmt::write(lunit.listing, "(3X,'NINT2 =',I3)", ng2e);
    return ng2e;
}

// The element's own nodes in node order, each once, on tables of their own: the line count doubled at all
// three under the Gauss-Legendre kernel, at the middle node under the elliptic one, whose end nodes keep it
// (the warnings of the doubled count come out in this order); both kernels' single layers integrate the
// logarithm of the static ring integral apart at all three. EACH(I, SPLIT, OWN, WORK) integrates node I, with
// gauss1 word 1 at the node's line count and the ring tables in place.
template <class Each>
void own_nodes(const MeridianElement& e, int32_t ng2e, MeridianWork& work, Each each) {
    const int32_t ng1 = gauss1.ng1, n = zebct3.n;
    int32_t own[3] = {e.nodes[0], e.nodes[1], e.nodes[2]};
    std::sort(own, own + 3);
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t i = own[k];
        if (i < 1 || i > n || (k > 0 && i == own[k - 1])) continue;
        if (e.gauss_legendre || i == e.nodes[1]) gauss1.ng1 = doubled_count(ng1, "EIWAXI  ");
        const bool split = e.gauss_legendre && i == e.nodes[1];
        if (!split) p3n2d(e.x, e.z, work, gauss1.ng1, ng2e);
        const OwnNode at{e.x, e.z, i == e.nodes[0] ? -1.0 : i == e.nodes[1] ? 0.0 : 1.0};
        each(i, split, &at, work);
        gauss1.ng1 = ng1;
    }
}

}  // namespace

// One held meridian element: its node data, its ring rule (meridian table, ring tables copied at
// their line count), and the terms of its own nodes, integrated when it was added (in the time domain
// their current-step terms; their records go straight to the batch's).
struct MeridianBatch::Held {
    int32_t nodes[kLineNne];
    float x[kLineNne], z[kLineNne];
    ElementLoads dep;
    MeridianWork work;
    std::vector<double> tables;  // px, py, nx, ny (ng1 x ng2 each), pz, nz (ng1 each)
    RingRule rule;
    // The far rules of a product: on kFarLinePoints and on kFarFewPoints line points, for each a ring tier
    // on each ring count of kFarRingCounts below the element's (and on the element's own), in that order;
    // the squared distance from the middle node beyond which they serve.
    struct FarTier {
        int32_t line;  // 0: kFarLinePoints, 1: kFarFewPoints
        FarRule rule;
    };
    std::vector<FarTier> far_tiers;
    double far2 = 0.0, chord = 0.0, rmax = 0.0;
    // Of each line count, the tier of the element's own ring count, and the spread (far_ring_spread) below
    // which a pair takes it without its count being worked out.
    int32_t far_lines = 0;
    std::size_t far_top[2] = {0, 0};
    double top_spread[2] = {0.0, 0.0};
    int32_t owned = 0;  // own nodes integrated apart
    int32_t own_node[kLineNne];
    dcomplex own_g[kLineNne][kLineNne], own_h[kLineNne][kLineNne];
    double own_now[kLineNne][kLineNne];
    double own_alpha[kLineNne];
};

namespace {

std::size_t batch_at(int32_t slot, int32_t n, int32_t i) {
    return std::size_t(slot) * std::size_t(n) + std::size_t(i - 1);
}

// The ring tables of held element H in its copy (the anchors' rule tables, NG1 x NG2 ring tables), pointed
// to again whenever the holder may have moved it.
void point_rule(std::vector<double>& tables, RingRule& rule) {
    const AxiTables t = AxiTables::current();
    const std::size_t grid = std::size_t(rule.ng1) * std::size_t(rule.ng2);
    double* at = tables.data();
    rule.t = AxiTables{t.ld,
                       t.xg,
                       t.pg,
                       {at, at + grid, at + 4 * grid},
                       {at + 2 * grid, at + 3 * grid, at + 4 * grid + std::size_t(rule.ng1)},
                       rule.ng1};
}

bool harmonic_pass() { return zebtrn1.analysis != 2; }

// The ring tables in place (NG1 line points, NG2 ring points) copied into TABLES, RULE pointing at them.
void keep_tables(int32_t ng1, int32_t ng2, std::vector<double>& tables, RingRule& rule) {
    const AxiTables t = AxiTables::current();
    const std::size_t grid = std::size_t(ng1) * std::size_t(ng2);
    tables.resize(4 * grid + 2 * std::size_t(ng1));
    rule.ng1 = ng1;
    rule.ng2 = ng2;
    point_rule(tables, rule);
    for (int32_t j = 1; j <= ng2; ++j)
        for (int32_t i = 1; i <= ng1; ++i) {
            rule.t.px(i, j) = t.px(i, j);
            rule.t.py(i, j) = t.py(i, j);
            rule.t.nx(i, j) = t.nx(i, j);
            rule.t.ny(i, j) = t.ny(i, j);
        }
    for (int32_t i = 1; i <= ng1; ++i) {
        rule.t.pz(i) = t.pz(i);
        rule.t.nz(i) = t.nz(i);
    }
}

}  // namespace

namespace {

// The rows FIRST to LAST of a product against held element H, each row's term once: its own nodes from
// their tables, the nodes near it on its full rule, the far ones on the far rule that their distance asks.
void product_rows(const MeridianBatch::Product& product, const MeridianBatch::Held& h, const MeridianElement& e,
                  int32_t first, int32_t last) {
    const double rm = h.x[1], zm = h.z[1], k = zebct2.k;
    const int32_t harmonic = zebct3.harmonic;
    // Fewer line points only where the wave changes little along the element.
    const bool few_points_allowed = k * h.chord <= MeridianBatch::kFarFewPhase;
    for (int32_t i = first; i <= last; ++i) {
        int32_t k_own = 0;
        while (k_own < h.owned && h.own_node[k_own] != i) ++k_own;
        dcomplex g[kLineNne] = {}, hh[kLineNne] = {};
        double alpha = 0.0;
        const double rp = xyzpt1.xyz(1, i), zp = xyzpt1.xyz(3, i);
        const double dr = rp - rm, dz = zp - zm, d2 = dr * dr + dz * dz;
        if (k_own < h.owned) {
            std::copy(h.own_g[k_own], h.own_g[k_own] + kLineNne, g);
            std::copy(h.own_h[k_own], h.own_h[k_own] + kLineNne, hh);
            alpha = h.own_alpha[k_own];
        } else if (!(d2 > h.far2)) {
            const RingRuleScope scope(h.rule);
            harmonic_terms(e, i, h.work, false, nullptr, g, hh, alpha);
        } else {
            const double d = std::sqrt(d2);
            const int32_t line =
                few_points_allowed && d > MeridianBatch::kFarFewLengths * h.chord && h.far_lines > 1 ? 1 : 0;
            const double dmin = d - h.chord;
            std::size_t t = h.far_top[line];
            if (!(rp > 0.0 && dmin * dmin < h.top_spread[line] * 2.0 * rp * h.rmax)) {
                const int32_t need = far_ring_count(rp, h.rmax, dmin, k, harmonic);
                t = line == 0 ? 0 : h.far_top[0] + 1;
                while (t < h.far_top[line] && h.far_tiers[t].rule.n2 < need) ++t;
            }
            const FarRule& rule = h.far_tiers[t].rule;
            const int32_t flag = in_plane_flag(e.kind, zp, e.z, e.zmax, kFlatBound);
            if (e.gauss_legendre) {
                ihxitp_far(rp, zp, rule, g, hh, alpha, flag);
            } else {
                ihaxi_far(rp, zp, rule, g, hh, alpha, flag);
            }
            if (e.conjugate)
                for (int32_t c = 0; c < kLineNne; ++c) {
                    g[c] = std::conj(g[c]);
                    hh[c] = std::conj(hh[c]);
                }
        }
        product.add(i, kLineNne, h.nodes, h.dep, g, hh, alpha);
    }
}

}  // namespace

void MeridianBatch::Product::add(int32_t i, int32_t nne, const int32_t* nodes, const ElementLoads& dep,
                                 const dcomplex* g, const dcomplex* h, double a) const {
    alpha[i - 1] += a;
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        const int64_t at = (l - 1) * ld;
        // A post-generation run's scattering cases carry the structural displacements as well.
        const bool prescribed = zebct3.load_kind(l) == kPointSources || zebct3.load_kind(l) == kDisplacement ||
                                zebct3.generation == kPostVor;
        dcomplex sum{};
        for (int32_t m = 0; m < nne; ++m) {
            sum += h[m] * p[at + nodes[m] - 1];
            if (prescribed) sum -= g[m] * dep(m + 1, l);
        }
        out[at + i - 1] += sum;
    }
}

void eiwaxi(const int32_t* nodes, const float* x, const float* z, const ElementLoads& dep, int32_t) {
    MeridianBatch one;
    one.reserve(1);
    one.add(nodes, x, z, dep);
    one.rows();
    one.after(0);
}

MeridianBatch::MeridianBatch() = default;
MeridianBatch::~MeridianBatch() = default;

bool MeridianBatch::keeps_h() { return zebct3.storage != kMemory; }
bool MeridianBatch::keeps_g() { return zebct3.generation == kPreVor || zebct3.interpolation == kStoragePhase; }

int64_t MeridianBatch::bytes_per_element() {
    const int64_t terms = int64_t{zebct3.n} * kLineNne * int64_t{sizeof(dcomplex)};
    return int64_t{sizeof(Held)} + int64_t{gauss1.ng1} * kAxiMaxPoints * 4 * int64_t{sizeof(double)} +
           (keeps_g() ? terms : 0) + (keeps_h() ? terms + int64_t{zebct3.n} * int64_t{sizeof(double)} : 0);
}

void MeridianBatch::reserve(int32_t elements) {
    // Room for the batch's elements at once: grown element by element, the held elements would be moved
    // again and again into fresh memory.
    if (held_.capacity() < std::size_t(std::max(elements, 1))) held_.reserve(std::size_t(std::max(elements, 1)));
}

namespace {

static_assert(MeridianBatch::kFarLinePoints <= kFarMaxLinePoints && MeridianBatch::kFarFewPoints <= kFarMaxLinePoints);

// The far rules of held element H (ELEMENT ring count NG2E, the run's line count NG1), for a product.
void far_rules(MeridianBatch::Held& h, int32_t ng1, int32_t ng2e) {
    const int32_t lines[2] = {std::min(ng1, MeridianBatch::kFarLinePoints),
                              std::min(ng1, MeridianBatch::kFarFewPoints)};
    const int32_t harmonic = zebct3.harmonic;
    h.far_tiers.clear();
    h.far_lines = 0;
    MeridianWork work;
    for (int32_t line = 0; line < 2; ++line) {
        if (line == 1 && lines[1] >= lines[0]) break;
        for (const int32_t count : MeridianBatch::kFarRingCounts) {
            const int32_t n2 = std::min(count, ng2e);
            p3n2d(h.x, h.z, work, lines[line], n2);
            MeridianBatch::Held::FarTier& tier = h.far_tiers.emplace_back();
            tier.line = line;
            far_rule(work, AxiTables::current(), lines[line], n2, harmonic, tier.rule);
            if (n2 == ng2e) break;
        }
        const std::size_t top = h.far_tiers.size() - 1;
        h.far_top[line] = top;
        h.far_lines = line + 1;
        const bool alone = top == 0 || h.far_tiers[top - 1].line != line;
        h.top_spread[line] =
            alone ? std::numeric_limits<double>::infinity() : far_ring_spread(h.far_tiers[top - 1].rule.n2);
    }
    h.chord = std::hypot(double(h.x[2]) - h.x[0], double(h.z[2]) - h.z[0]);
    h.far2 = MeridianBatch::kFarLengths * MeridianBatch::kFarLengths * h.chord * h.chord;
    h.rmax = std::max({double(h.x[0]), double(h.x[1]), double(h.x[2])});
}

}  // namespace

int32_t MeridianBatch::add(const int32_t* nodes, const float* x, const float* z, const ElementLoads& dep) {
    const int32_t slot = count_, n = zebct3.n;
    if (held_.size() <= std::size_t(slot)) held_.resize(std::size_t(slot) + 1);
    Held& h = held_[std::size_t(slot)];
    std::copy(nodes, nodes + kLineNne, h.nodes);
    std::copy(x, x + kLineNne, h.x);
    std::copy(z, z + kLineNne, h.z);
    h.dep = dep;

    const int32_t ng2_saved = gauss1.ng2;
    const int32_t ng2e = element_ring_count(x);
    gauss1.ng2 = ng2e;
    const int32_t ng1 = gauss1.ng1;
    const MeridianElement e = meridian_element(h.nodes, h.x, h.z, h.dep);
    if (!e.harmonic) {
        if (kept_td_.size() < std::size_t(slot + 1) * std::size_t(n))
            kept_td_.resize(std::size_t(slot + 1) * std::size_t(n));
        if (lags_.empty()) lags_.resize(1);
    }
    h.owned = 0;
    own_nodes(e, ng2e, h.work, [&](int32_t i, bool split, const OwnNode* own, const MeridianWork& w) {
        const int32_t k = h.owned++;
        h.own_node[k] = i;
        std::fill_n(h.own_g[k], kLineNne, dcomplex{});
        std::fill_n(h.own_h[k], kLineNne, dcomplex{});
        h.own_alpha[k] = 0.0;
        if (e.harmonic) {
            harmonic_terms(e, i, w, split, own, h.own_g[k], h.own_h[k], h.own_alpha[k]);
        } else {
            time_terms(e, i, w, own, lags_[0], h.own_now[k], h.own_alpha[k], kept_td_[batch_at(slot, n, i)]);
        }
    });

    // The element's tables, which the rows read on their threads while the next elements rewrite the
    // anchors' ones.
    p3n2d(x, z, h.work, ng1, ng2e);
    keep_tables(ng1, ng2e, h.tables, h.rule);
    if (product_ != nullptr) far_rules(h, ng1, ng2e);
    gauss1.ng2 = ng2_saved;
    return count_++;
}

void MeridianBatch::rows() {
    const int32_t n = zebct3.n, held = count_;
    if (held == 0) return;
    const Product* product = product_;
    const bool harmonic = harmonic_pass(), keep_h = harmonic && keeps_h() && product == nullptr,
               keep_g = harmonic && keeps_g() && product == nullptr;
    const std::size_t terms = std::size_t(held) * std::size_t(n);
    if (keep_g && kept_g_.size() < terms * kLineNne) kept_g_.resize(terms * kLineNne);
    if (keep_h && kept_h_.size() < terms * kLineNne) kept_h_.resize(terms * kLineNne);
    if (keep_h && kept_alpha_.size() < terms) kept_alpha_.resize(terms);
    if (!harmonic && kept_td_.size() < terms) kept_td_.resize(terms);

    int64_t points = 0;
    for (int32_t s = 0; s < held; ++s) {
        Held& h = held_[std::size_t(s)];
        point_rule(h.tables, h.rule);
        points += int64_t{product != nullptr ? std::min(h.rule.ng1, kFarLinePoints) : h.rule.ng1} * h.rule.ng2 *
                  kRingPointWeight;
    }
    const int32_t threads = pass_threads(int64_t{n} * points);
    if (!harmonic && lags_.size() < std::size_t(threads)) lags_.resize(std::size_t(threads));
    const std::vector<RowBlock> blocks = row_blocks(n, threads);
    const int32_t block_count = static_cast<int32_t>(blocks.size());
    // Every row against every held element, the rows in blocks handed out one at a time; in a block,
    // element after element, so that a row takes its terms in element order, whatever the thread count.
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads) if (threads > 1)
    for (int32_t b = 0; b < block_count; ++b) {
        const int32_t first = blocks[std::size_t(b)].first, last = blocks[std::size_t(b)].last;
        for (int32_t s = 0; s < held; ++s) {
            const Held& h = held_[std::size_t(s)];
            const MeridianElement e = meridian_element(h.nodes, h.x, h.z, h.dep);
            if (product != nullptr) {
                product_rows(*product, h, e, first, last);
                continue;
            }
            const RingRuleScope scope(h.rule);
            for (int32_t i = first; i <= last; ++i) {
                int32_t k = 0;
                while (k < h.owned && h.own_node[k] != i) ++k;
                const bool own = k < h.owned;
                const std::size_t at = batch_at(s, n, i);
                double alpha = 0.0;
                if (!harmonic) {
                    double now[kLineNne];
                    if (own) {
                        std::copy(h.own_now[k], h.own_now[k] + kLineNne, now);
                        alpha = h.own_alpha[k];
                    } else {
                        time_terms(e, i, h.work, nullptr, lags_[std::size_t(omp_get_thread_num())], now, alpha,
                                   kept_td_[at]);
                    }
                    mhtzeb(i, kLineNne, h.nodes, now, alpha);
                    continue;
                }
                dcomplex g[kLineNne] = {}, hh[kLineNne] = {};
                if (own) {
                    std::copy(h.own_g[k], h.own_g[k] + kLineNne, g);
                    std::copy(h.own_h[k], h.own_h[k] + kLineNne, hh);
                    alpha = h.own_alpha[k];
                } else {
                    harmonic_terms(e, i, h.work, false, nullptr, g, hh, alpha);
                }
                if (keep_h) {
                    std::copy(hh, hh + kLineNne, kept_h_.data() + at * kLineNne);
                    kept_alpha_[at] = alpha;
                } else {
                    matzeb(i, kLineNne, std::span<const int32_t>(h.nodes, kLineNne), std::span<dcomplex>(hh, kLineNne),
                           alpha, 0);
                }
                if (keep_g) std::copy(g, g + kLineNne, kept_g_.data() + at * kLineNne);
                if (e.rhs) savdps(i, kLineNne, h.dep, g);
            }
        }
    }
}

void MeridianBatch::after(int32_t slot) {
    const int32_t n = zebct3.n;
    Held& h = held_[std::size_t(slot)];
    if (!harmonic_pass()) {
        for (int32_t i = 1; i <= n; ++i) rio::write_record(zebtrn9.matg, kept_td_[batch_at(slot, n, i)]);
        return;
    }
    const bool keep_h = keeps_h(), keep_g = keeps_g();
    for (int32_t i = 1; i <= n; ++i) {
        const std::size_t at = batch_at(slot, n, i);
        if (keep_h)
            matzeb(i, kLineNne, std::span<const int32_t>(h.nodes, kLineNne),
                   std::span<dcomplex>(kept_h_.data() + at * kLineNne, kLineNne), kept_alpha_[at], 0);
        if (keep_g)
            exchange::write_values(luunit.matb, std::span<const dcomplex>(kept_g_.data() + at * kLineNne, kLineNne));
    }
    store_element_columns(kLineNne, h.nodes);
}

void MeridianBatch::clear() { count_ = 0; }

void MeridianBatch::release() {
    count_ = 0;
    release_room(held_);
    release_room(kept_g_);
    release_room(kept_h_);
    release_room(kept_alpha_);
    release_room(kept_td_);
    release_room(lags_);
}

int64_t MeridianBatch::scratch_bytes() const {
    int64_t bytes = room(held_) + room(kept_g_) + room(kept_h_) + room(kept_alpha_) + room(kept_td_) + room(lags_);
    for (const Held& h : held_) bytes += room(h.tables);
    for (const std::vector<std::byte>& r : kept_td_) bytes += room(r);
    for (const std::vector<double>& l : lags_) bytes += room(l);
    return bytes;
}

}  // namespace zeb
