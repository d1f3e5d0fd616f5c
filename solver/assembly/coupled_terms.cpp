// The null-field rows of the coupled formulation: after the element pass (and the normalisation of the
// null-field rows) each element carries, origin by origin, the null-field work ZWRK into rows n + 1 ..
// n + NORIG K of "A", whose unknowns are the nodal pressures. With nodal pressures (QUADRATI) ZWRK already
// holds the rows node column by node column; with a Fourier series (FOURIER) each coefficient is replaced
// by its analysis integral over the element, written with the element's nodal interpolation.
#include <vector>

#include "solver/assembly/assembly.h"
#include "solver/assembly/nullfield_coupling.h"
#include "solver/kernels/element_geometry.h"
#include "solver/kernels/meridian_geometry.h"
#include "solver/state/gauss_blocks.h"
#include "solver/state/run_blocks.h"

namespace zeb {

void cncpl(int32_t iel, int32_t nnod) {
    int32_t nodes[kMaxElementNodes]{};
    float x[kMaxElementNodes]{}, y[kMaxElementNodes]{}, z[kMaxElementNodes]{};
    for (int32_t k = 1; k <= nnod; ++k) nodes[k - 1] = elemen.node(iel, k);
    const int32_t ng3 = gauss1.ng3, ng4 = gauss1.ng4;
    for (int32_t o = 1; o <= cnuct3.norigins; ++o) {
        cnuct3.current_origin = o;
        if (zebct3.pressure_form == kQuadratic) {
            bn2dq(nnod, nodes);
            continue;
        }
        if (zebct3.pressure_form != kFourier) continue;
        const float* orig = cnuct2.orig.column(o);
        for (int32_t k = 0; k < nnod; ++k) {
            const float* p = xyzpt1.xyz.column(nodes[k]);
            x[k] = p[0] - orig[0];
            y[k] = p[1] - orig[1];
            z[k] = p[2] - orig[2];
        }
        if (nnod == 3) {
            std::vector<double> fn(static_cast<std::size_t>(3 * ng3)), theta(static_cast<std::size_t>(ng3));
            q3n2d(x, z, ng3, fn.data(), theta.data());
            bn2df2(nodes, ng3, fn.data(), theta.data());
        } else {
            bn2df1(nnod, nodes, x, y, z, ng3, ng4);
        }
    }
    cnuct3.current_origin = cnuct3.norigins + 1;
}

}  // namespace zeb
