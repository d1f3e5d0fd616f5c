// The residual of the Helmholtz rows for a null-field series. What: for every node i judged and every load
// case, r_i = -c_i p_i + sum_e H_e p - sum_e G_e v + p_inc(i), c_i the free term: the row that HELMHOLT would
// assemble (-c p + K p = G v - p_inc) applied to the nodal pressures formed from the series, with the incident
// column of "PRSINC" (the harmonic's part on an OBLICAXI meridian). Convention: the assembly's own element
// passes (MeridianBatch, ElementBatch) with its rules, singular treatment of an element's own nodes, time
// sign and ring counts (INTEGRAT's first two counts), so a HELMHOLT solution on the same mesh leaves a
// residual near rounding (the far elements' own rules: under 1e-9 of the largest pressure on the test meshes). Cost:
// the rows without a matrix, on the assembly's threads, each owning its rows; on a meridian every node against every
// element, the far ones (beyond two chords) on fewer line points and on the ring count their distance asks
// (MeridianBatch::form_product); in three dimensions the rows of a sample of nodes (every edge node, about kSampleNodes
// in all).
#include "solver/results/surface_residual_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "solver/assembly/assembly.h"
#include "solver/assembly/axisymmetric_integration.h"
#include "solver/assembly/element_driver.h"
#include "solver/assembly/incident_field.h"
#include "solver/kernels/axisymmetric_tables.h"
#include "solver/kernels/judged_max.h"
#include "solver/kernels/meridian_geometry.h"
#include "solver/kernels/node_loads.h"
#include "solver/results/field_integrals.h"
#include "solver/solution/surface_residual.h"
#include "solver/state/array_triples.h"
#include "solver/state/gauss_blocks.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"

namespace zeb {

namespace {

// A three-dimensional body is judged at every node at an edge (its elements' normals there kEdgeAngle
// apart or more, as the field inside the body takes them) and, of the others, at every so many that about
// kSampleNodes are taken in all: an edge holds the largest error of a series, a smooth part varies slowly.
constexpr double kEdgeAngle = 30.0;
constexpr int32_t kSampleNodes = 200;
constexpr int32_t kHarmonicRingPoints = 8;

std::vector<int32_t> sample_nodes(const std::vector<std::array<double, 4>>& normals) {
    const int32_t n = zebct3.n;
    const double edge = std::cos(kEdgeAngle * zebct1.pi / 360.0);
    std::vector<int32_t> sample;
    int32_t smooth = 0;
    for (int32_t i = 1; i <= n; ++i) {
        const std::array<double, 4>& s = normals[static_cast<std::size_t>(i - 1)];
        if (s[3] >= 2.0 && std::hypot(std::hypot(s[0], s[1]), s[2]) < edge * s[3]) continue;
        ++smooth;
    }
    const int32_t edges = n - smooth;
    const int32_t stride = std::max(1, smooth / std::max(1, kSampleNodes - edges));
    int32_t seen = 0;
    for (int32_t i = 1; i <= n; ++i) {
        const std::array<double, 4>& s = normals[static_cast<std::size_t>(i - 1)];
        const bool at_edge = s[3] >= 2.0 && std::hypot(std::hypot(s[0], s[1]), s[2]) < edge * s[3];
        if (at_edge || seen++ % stride == 0) sample.push_back(i);
    }
    return sample;
}

// The Helmholtz rows of every node (a meridian) or of the sample (a three-dimensional body) times the
// nodal values PRODUCT.p, into PRODUCT.
void form_rows(MeridianBatch::Product& product, std::vector<int32_t>& sample) {
    const int32_t ne = zebct3.ne;
    std::vector<ElementLoads> loads(static_cast<std::size_t>(ne));
    std::vector<std::array<int32_t, kMaxElementNodes>> nodes(static_cast<std::size_t>(ne));
    if (zebct3.geometry != kGeometry3D) {
        MeridianBatch batch;
        batch.form_product(&product);
        batch.reserve(ne);
        for (int32_t iel = 1; iel <= ne; ++iel) {
            const auto e = static_cast<std::size_t>(iel - 1);
            float x[kMaxElementNodes], y[kMaxElementNodes], z[kMaxElementNodes];
            gather_element(iel, kLineNne, nodes[e].data(), x, y, z);
            element_loads(kLineNne, nodes[e].data(), x, y, z, loads[e]);
            batch.add(nodes[e].data(), x, z, loads[e]);
        }
        batch.rows();
        batch.release();
        return;
    }
    // Each node's sum of its elements' unit normals there and their count, for the sample's edges.
    std::vector<std::array<double, 4>> normals(static_cast<std::size_t>(zebct3.n), std::array<double, 4>{});
    std::vector<std::array<float, 3 * kMaxElementNodes>> xyz(static_cast<std::size_t>(ne));
    for (int32_t iel = 1; iel <= ne; ++iel) {
        const auto e = static_cast<std::size_t>(iel - 1);
        const int32_t nne = element_nodes(elemen.ityp(iel));
        float* x = xyz[e].data();
        gather_element(iel, nne, nodes[e].data(), x, x + kMaxElementNodes, x + 2 * kMaxElementNodes);
        double enrm[kMaxElementNodes][3] = {};
        if (nne == 8)
            dpsi8(1, nodes[e].data(), x, x + kMaxElementNodes, x + 2 * kMaxElementNodes, loads[e], enrm);
        else if (nne == 6)
            dpsi6(1, nodes[e].data(), x, x + kMaxElementNodes, x + 2 * kMaxElementNodes, loads[e], enrm);
        for (int32_t m = 0; m < nne; ++m) {
            const double a = std::hypot(std::hypot(enrm[m][0], enrm[m][1]), enrm[m][2]);
            if (a <= 0.0) continue;
            std::array<double, 4>& s = normals[static_cast<std::size_t>(nodes[e][static_cast<std::size_t>(m)] - 1)];
            for (int32_t c = 0; c < 3; ++c) s[static_cast<std::size_t>(c)] += enrm[m][c] / a;
            s[3] += 1.0;
        }
    }
    sample = sample_nodes(normals);
    product.sample = &sample;
    ElementBatch batch;
    batch.form_product(&product);
    const int32_t no_images[kMaxImages][kMaxElementNodes] = {};
    for (int32_t iel = 1; iel <= ne; ++iel) {
        const auto e = static_cast<std::size_t>(iel - 1);
        const int32_t nne = element_nodes(elemen.ityp(iel));
        const float* x = xyz[e].data();
        batch.add(nne, nodes[e].data(), no_images, x, x + kMaxElementNodes, x + 2 * kMaxElementNodes, loads[e], nullptr,
                  iel);
    }
    batch.finish();
}

}  // namespace

void chkres() {
    trace_stage("chkres");
    const int32_t n = zebct3.n, cases = zebct3.load_cases;
    const int64_t ld = matri9.ld;
    std::vector<dcomplex> pressures(static_cast<std::size_t>(ld * cases)), out(pressures.size());
    std::vector<double> alpha(static_cast<std::size_t>(n));
    for (int64_t k = 0; k < ld * cases; ++k) pressures[static_cast<std::size_t>(k)] = matri9.b(k + 1);

    // The Gauss rules as HELMHOLT's assembly sizes them; an OBLICAXI harmonic m >= 1 round its rings on at
    // least kHarmonicRingPoints a wavelength of circumference whatever INTEGRAT's second count, besides the
    // 2 m + 6 points that every element of a harmonic takes for its cos(m phi) (before those, 4 points a
    // wavelength left the 8-line sphere's harmonic 3 a residual of 0.0076, 8 of them 8e-5).
    const int32_t formulation = zebct3.formulation, ng2 = gauss1.ng2;
    // A post-generation run of a coupled series forms the rows its direct run reads from its least squares,
    // on INTEGRAT's count, so that it is judged by the same figure.
    const bool as_direct =
        zebct3.generation != 0 && zebct3.formulation == kCoupling && zebct3.pressure_form == kFourier;
    if (zebct3.geometry == kGeometryOblique && zebct3.harmonic != 0 && !as_direct)
        gauss1.ng2 = std::max(ng2, kHarmonicRingPoints);
    zebct3.formulation = kHelmholtz;
    cgauss(1);
    zebct3.formulation = formulation;
    MeridianBatch::Product product{pressures.data(), ld, out.data(), alpha.data()};
    std::vector<int32_t> sample;
    form_rows(product, sample);
    if (zebct3.geometry != kGeometry3D) libaxi();
    gauss1.ng2 = ng2;
    if (sample.empty())
        for (int32_t i = 1; i <= n; ++i) sample.push_back(i);

    const int64_t len = incident_column_length();
    int32_t column = 0;
    for (int32_t l = 1; l <= cases; ++l) {
        const bool incident = has_incident_field(l);
        if (incident) ++column;
        if (zebct3.load_kind(l) == kScattering && ondpl2(l) == 0) continue;
        // The node named if a value is not a finite number: the first whose pressure is not, or else the first
        // whose residual is not.
        JudgedLargest residual, largest;
        for (const int32_t i : sample) {
            const auto at = static_cast<std::size_t>((l - 1) * ld + i - 1);
            // The solid-angle terms sum to -(1 - c_i): the free term is c_i = 1 + ALPHA(i).
            dcomplex r = out[at] - (1.0 + alpha[static_cast<std::size_t>(i - 1)]) * pressures[at];
            if (incident) r += matr11((column - 1) * len + i);
            residual.add(std::abs(r), i);
        }
        for (int32_t i = 1; i <= n; ++i)
            largest.add(std::abs(pressures[static_cast<std::size_t>((l - 1) * ld + i - 1)]), i);
        judge_surface_residual(l, residual, largest);
    }
}

}  // namespace zeb
