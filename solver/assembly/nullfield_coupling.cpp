// The coupling terms add into "A" directly and clear nothing. ZWRK(r + (o - 1) K + origins K b) holds term
// r of origin o for block b of the pressure representation.
#include "solver/assembly/nullfield_coupling.h"

#include <cmath>
#include <complex>
#include <memory>

#include "solver/assembly/nullfield_terms.h"
#include "solver/kernels/math_functions.h"
#include "solver/kernels/meridian_geometry.h"
#include "solver/state/gauss_blocks.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

// Row r of the current origin and the ZWRK term r of block B, with the layout of the case.
struct NullRows {
    int64_t ld, row0, zwrk0, block_stride;
    int32_t terms;

    NullRows() {
        const int64_t k = zebct3.nf_rows, o = cnuct3.current_origin;
        ld = zebct3.rows;
        row0 = zebct3.n + (o - 1) * k;
        zwrk0 = (o - 1) * k;
        block_stride = cnuct3.norigins * k;
        terms = cnuct3.nterms;
    }
    dcomplex& a(int32_t r, int32_t col) const { return matri1.ptr[(row0 + r - 1) + (col - 1) * ld]; }
    const dcomplex& zwrk(int32_t r, int64_t b) const { return matri7.ptr[zwrk0 + r - 1 + block_stride * b]; }
    void clear(int32_t r, int64_t b) const { matri7.ptr[zwrk0 + r - 1 + block_stride * b] = dcomplex{}; }
    // Column COL += F ZWRK(., block B) over the selected terms.
    void add(int32_t col, dcomplex f, int64_t b) const {
        for (int32_t r = 1; r <= terms; ++r) a(r, col) += f * zwrk(r, b);
    }
};

}  // namespace

void bn2df2(const int32_t* nodes, int32_t ng, const double* fn, const double* theta) {
    const NullRows rows;
    const int32_t p_max = zebct3.fourier_p;
    const double pi = zebct1.pi;
    for (int32_t g = 1; g <= ng; ++g) {
        for (int32_t m = 0; m <= p_max; ++m) {
            const double eps = m == 0 ? 1.0 : 2.0;
            const double c = eps * std::cos(m * theta[g - 1]);
            for (int32_t k = 1; k <= 3; ++k) rows.add(nodes[k - 1], c * fn[(g - 1) * 3 + k - 1] / pi, m);
        }
    }
}

void bn2df1(int32_t nnod, const int32_t* nodes, int32_t ng3, int32_t ng4) {
    const NullRows rows;
    const int32_t p_max = zebct3.fourier_p, q_max = zebct3.fourier_q;
    const double pi = zebct1.pi;
    double phi = 0.0;
    for (int32_t i = 1; i <= ng4; ++i) {
        for (int32_t j = 1; j <= ng3; ++j) {
            const double* pt = gauss4.point(j, i);
            const double x = pt[0], y = pt[1], z = pt[2];
            const double rho2 = x * x + y * y, rho = std::sqrt(rho2), r2 = rho2 + z * z;
            azimuth(x, y, pi, phi);
            if (rho == 0.0) continue;  // on the origin's axis: no angular Jacobian, zero weight
            const double theta = std::atan2(rho, z);
            const double tu[3] = {gauss3.t(1, j, i), gauss3.t(3, j, i), gauss3.t(5, j, i)};
            const double tv[3] = {gauss3.t(2, j, i), gauss3.t(4, j, i), gauss3.t(6, j, i)};
            const double dphi_u = (x * tu[1] - y * tu[0]) / rho2, dphi_v = (x * tv[1] - y * tv[0]) / rho2;
            const double dtheta_u = ((x * tu[0] + y * tu[1] + z * tu[2]) * z / r2 - tu[2]) / rho;
            const double dtheta_v = ((x * tv[0] + y * tv[1] + z * tv[2]) * z / r2 - tv[2]) / rho;
            const double jac = std::fabs(dtheta_u * dphi_v - dtheta_v * dphi_u);
            const double c = jac * gauss2.w(i, ng4) * gauss2.w(j, ng3) / (2.0 * pi * pi);
            const double* n = gauss3.shapes(j, i);
            for (int32_t p = 0; p <= p_max; ++p) {
                const double cp = p == 0 ? c : 2.0 * c * std::cos(p * theta);
                for (int32_t q = -q_max; q <= q_max; ++q) {
                    const dcomplex e(std::cos(q * phi), std::sin(q * phi));
                    const int64_t b = int64_t{2 * q_max + 1} * p + q + q_max;
                    for (int32_t k = 1; k <= nnod; ++k) rows.add(nodes[k - 1], cp * e * n[k - 1], b);
                }
            }
        }
    }
}

void bn2dq(int32_t nnod, const int32_t* nodes) {
    const NullRows rows;
    for (int32_t k = 1; k <= nnod; ++k) {
        const int32_t node = nodes[k - 1];
        rows.add(node, 1.0, node - 1);
        // ZWRK's node column is the whole row sum over the elements: it is moved, so that the next
        // element holding the node adds nothing.
        for (int32_t r = 1; r <= rows.terms; ++r) rows.clear(r, node - 1);
    }
}

void cnxsmw(const int32_t* nodes, const float* r, const float* z, const ElementLoads& disp, const int32_t* mask) {
    const std::unique_ptr<MeridianWork> work = std::make_unique<MeridianWork>();  // 16 KB: off the stack
    p3n2d(r, z, *work, gauss1.ng3, 0);
    cnwaxi(nodes, disp, *work, mask);
    if (zebct3.generation == kPreVor) write_nullfield_terms(3);
}

}  // namespace zeb
