// The residual of the Helmholtz rows for a null-field series on a meridian. What: for every node i and load
// case, r_i = -c_i p_i + sum_e H_e p - sum_e G_e v + p_inc(i), c_i the free term, the row that HELMHOLT would assemble
// (-c p + K p = G v - p_inc) applied to the nodal pressures formed from the series, with the incident column of
// "PRSINC" (the harmonic's part on an OBLICAXI meridian). Convention: the assembly's own, its ring rules, singular
// treatment of an element's own nodes, time sign and ring counts (INTEGRAT's first two counts), so a
// HELMHOLT solution on the same mesh leaves a residual of rounding. Cost: one pass of the Helmholtz rows
// without a matrix (every node against every element, on the assembly's threads, each owning its rows),
// about the element pass of HELMHOLT on the same meridian; no factorisation.
#include "solver/results/surface_residual_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "solver/assembly/assembly.h"
#include "solver/assembly/axisymmetric_integration.h"
#include "solver/assembly/incident_field.h"
#include "solver/kernels/axisymmetric_tables.h"
#include "solver/kernels/meridian_geometry.h"
#include "solver/results/field_integrals.h"
#include "solver/solution/surface_residual.h"
#include "solver/state/array_triples.h"
#include "solver/state/gauss_blocks.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"

namespace zeb {

void chkres() {
    trace_stage("chkres");
    const int32_t n = zebct3.n, cases = zebct3.load_cases;
    const int64_t ld = matri9.ld;
    std::vector<dcomplex> pressures(static_cast<std::size_t>(ld * cases)), out(pressures.size());
    std::vector<double> alpha(static_cast<std::size_t>(n));
    for (int64_t k = 0; k < ld * cases; ++k) pressures[static_cast<std::size_t>(k)] = matri9.b(k + 1);

    // The ring tables as HELMHOLT's assembly sizes them.
    const int32_t formulation = zebct3.formulation;
    zebct3.formulation = kHelmholtz;
    cgauss(1);
    zebct3.formulation = formulation;
    {
        const MeridianBatch::Product product{pressures.data(), ld, out.data(), alpha.data()};
        MeridianBatch batch;
        batch.form_product(&product);
        batch.reserve(zebct3.ne);
        std::vector<ElementLoads> loads(static_cast<std::size_t>(zebct3.ne));
        std::vector<std::array<int32_t, kMaxElementNodes>> nodes(static_cast<std::size_t>(zebct3.ne));
        for (int32_t iel = 1; iel <= zebct3.ne; ++iel) {
            const auto e = static_cast<std::size_t>(iel - 1);
            float x[kMaxElementNodes], y[kMaxElementNodes], z[kMaxElementNodes];
            gather_element(iel, kLineNne, nodes[e].data(), x, y, z);
            element_loads(kLineNne, nodes[e].data(), x, y, z, loads[e]);
            batch.add(nodes[e].data(), x, z, loads[e]);
        }
        batch.rows();
        batch.release();
    }
    libaxi();

    const int64_t len = incident_column_length();
    int32_t column = 0;
    for (int32_t l = 1; l <= cases; ++l) {
        const bool incident = has_incident_field(l);
        if (incident) ++column;
        if (zebct3.load_kind(l) == kScattering && ondpl2(l) == 0) continue;
        double residual = 0.0, largest = 0.0;
        for (int32_t i = 1; i <= n; ++i) {
            const auto at = static_cast<std::size_t>((l - 1) * ld + i - 1);
            // The solid-angle terms sum to -(1 - c_i): the free term is c_i = 1 + ALPHA(i).
            dcomplex r = out[at] - (1.0 + alpha[static_cast<std::size_t>(i - 1)]) * pressures[at];
            if (incident) r += matr11((column - 1) * len + i);
            residual = std::max(residual, std::abs(r));
            largest = std::max(largest, std::abs(pressures[at]));
        }
        judge_surface_residual(l, residual, largest);
    }
}

}  // namespace zeb
