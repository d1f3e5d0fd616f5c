// The coupling terms add into "A" directly and clear nothing. ZWRK(r + (o - 1) K + origins K b) holds term
// r of origin o for block b of the pressure representation.
#include "solver/assembly/nullfield_coupling.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <vector>

#include "solver/assembly/nullfield_terms.h"
#include "solver/kernels/element_geometry.h"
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

// The rows of the terms of the series above its lower series, NORIG K rows by n node columns.
std::vector<dcomplex>& top_rows() {
    static std::vector<dcomplex> rows;
    return rows;
}

}  // namespace

bool series_top_term(int32_t p, int32_t q) {
    return p > std::max(zebct3.fourier_p - 1, 0) || std::abs(q) > std::max(zebct3.fourier_q - 1, 0) ||
           (zebct3.fourier_p == 0 && zebct3.fourier_q == 0);
}

void begin_series_top_rows() {
    std::vector<dcomplex>& rows = top_rows();
    rows.clear();
    if (zebct3.formulation == kCoupling && zebct3.pressure_form == kFourier && zebct3.geometry == kGeometry3D)
        rows.assign(static_cast<std::size_t>(int64_t{cnuct3.norigins} * zebct3.nf_rows * zebct3.n), dcomplex{});
    rows.shrink_to_fit();
}

std::vector<dcomplex>& series_top_rows() { return top_rows(); }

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

namespace {

// A point of an element's parameter square (a, b) in [-1, 1] x [-1, 1]: the shape values, the position
// relative to the origin and the tangents along a and b. The triangle is the square collapsed at its third
// corner (eta = a, zeta = (1 - a) b / 2), as its element grids take it.
struct SquarePoint {
    double n[kMaxElementNodes];
    double x[3], ta[3], tb[3];
};

void square_point(int32_t nnod, const float* const xyz[3], double a, double b, SquarePoint& p) {
    double da[kMaxElementNodes], db[kMaxElementNodes];
    if (nnod == kTriangleNne) {
        double dzeta[kTriangleNne], deta[kTriangleNne];
        shape6((1.0 - a) * b / 2.0, a, p.n, dzeta, deta);
        for (int32_t k = 0; k < nnod; ++k) {
            da[k] = deta[k] - dzeta[k] * b / 2.0;
            db[k] = dzeta[k] * (1.0 - a) / 2.0;
        }
    } else {
        shape8(a, b, p.n, da, db);
    }
    for (int c = 0; c < 3; ++c) {
        p.x[c] = p.ta[c] = p.tb[c] = 0.0;
        for (int32_t k = 0; k < nnod; ++k) {
            p.x[c] += p.n[k] * xyz[c][k];
            p.ta[c] += da[k] * xyz[c][k];
            p.tb[c] += db[k] * xyz[c][k];
        }
    }
}

// The analysis integrals weigh the surface with the angular Jacobian |d(theta, phi)|, which grows like 1 /
// rho toward the origin's axis (the poles of the series). A cell of the parameter square that comes within
// its own size of the axis is cut in four, down to kAxisDepth cuts; the others take the NG3 x NG4 rule. The
// element rule alone integrated 1 / (2 pi^2) over the 164-node sphere, whose poles fall inside elements, to
// 0.963 (4 x 4 points), and the coupled rows of its pulsation came out 9 to 25 % off (0.3 to 0.9 % cut).
constexpr int32_t kAxisDepth = 10;

template <class Visit>
void axis_cells(int32_t nnod, const float* const xyz[3], double a0, double a1, double b0, double b1, int32_t depth,
                int32_t ng3, int32_t ng4, const Visit& visit) {
    SquarePoint p;
    double corner[4][3], rho = std::numeric_limits<double>::infinity();
    const double as[4] = {a0, a1, a0, a1}, bs[4] = {b0, b0, b1, b1};
    for (int c = 0; c < 4; ++c) {
        square_point(nnod, xyz, as[c], bs[c], p);
        std::copy_n(p.x, 3, corner[c]);
        rho = std::min(rho, std::hypot(p.x[0], p.x[1]));
    }
    square_point(nnod, xyz, (a0 + a1) / 2.0, (b0 + b1) / 2.0, p);
    rho = std::min(rho, std::hypot(p.x[0], p.x[1]));
    double size = 0.0;
    for (int c = 0; c < 4; ++c)
        for (int d = c + 1; d < 4; ++d)
            size = std::max(size, std::hypot(corner[c][0] - corner[d][0], corner[c][1] - corner[d][1],
                                             corner[c][2] - corner[d][2]));
    if (depth < kAxisDepth && rho < size) {
        const double am = (a0 + a1) / 2.0, bm = (b0 + b1) / 2.0;
        axis_cells(nnod, xyz, a0, am, b0, bm, depth + 1, ng3, ng4, visit);
        axis_cells(nnod, xyz, am, a1, b0, bm, depth + 1, ng3, ng4, visit);
        axis_cells(nnod, xyz, a0, am, bm, b1, depth + 1, ng3, ng4, visit);
        axis_cells(nnod, xyz, am, a1, bm, b1, depth + 1, ng3, ng4, visit);
        return;
    }
    const double ha = (a1 - a0) / 2.0, hb = (b1 - b0) / 2.0;
    for (int32_t i = 1; i <= ng4; ++i) {
        for (int32_t j = 1; j <= ng3; ++j) {
            square_point(nnod, xyz, a0 + ha * (gauss2.x(i, ng4) + 1.0), b0 + hb * (gauss2.x(j, ng3) + 1.0), p);
            visit(p, gauss2.w(i, ng4) * gauss2.w(j, ng3) * ha * hb);
        }
    }
}

}  // namespace

void bn2df1(int32_t nnod, const int32_t* nodes, const float* x, const float* y, const float* z, int32_t ng3,
            int32_t ng4) {
    const NullRows rows;
    const int32_t p_max = zebct3.fourier_p, q_max = zebct3.fourier_q;
    const double pi = zebct1.pi;
    const float* const xyz[3] = {x, y, z};
    // The element's weight of each block b of the series and node k, summed over its points, then carried
    // into the rows once.
    const int64_t blocks = int64_t{p_max + 1} * (2 * q_max + 1);
    std::vector<dcomplex> weight(static_cast<std::size_t>(blocks * nnod));
    double phi = 0.0;
    axis_cells(nnod, xyz, -1.0, 1.0, -1.0, 1.0, 0, ng3, ng4, [&](const SquarePoint& pt, double w) {
        const double px = pt.x[0], py = pt.x[1], pz = pt.x[2];
        const double rho2 = px * px + py * py, rho = std::sqrt(rho2), r2 = rho2 + pz * pz;
        azimuth(px, py, pi, phi);
        if (rho == 0.0) return;  // on the origin's axis: no angular Jacobian, zero weight
        const double theta = std::atan2(rho, pz);
        const double* tu = pt.ta;
        const double* tv = pt.tb;
        const double dphi_u = (px * tu[1] - py * tu[0]) / rho2, dphi_v = (px * tv[1] - py * tv[0]) / rho2;
        const double dtheta_u = ((px * tu[0] + py * tu[1] + pz * tu[2]) * pz / r2 - tu[2]) / rho;
        const double dtheta_v = ((px * tv[0] + py * tv[1] + pz * tv[2]) * pz / r2 - tv[2]) / rho;
        const double c = std::fabs(dtheta_u * dphi_v - dtheta_v * dphi_u) * w / (2.0 * pi * pi);
        for (int32_t p = 0; p <= p_max; ++p) {
            const double cp = p == 0 ? c : 2.0 * c * std::cos(p * theta);
            for (int32_t q = -q_max; q <= q_max; ++q) {
                const dcomplex e(std::cos(q * phi), std::sin(q * phi));
                const int64_t b = int64_t{2 * q_max + 1} * p + q + q_max;
                for (int32_t k = 0; k < nnod; ++k) weight[static_cast<std::size_t>(b * nnod + k)] += cp * e * pt.n[k];
            }
        }
    });
    for (int64_t b = 0; b < blocks; ++b)
        for (int32_t k = 0; k < nnod; ++k) rows.add(nodes[k], weight[static_cast<std::size_t>(b * nnod + k)], b);
    // The terms above the lower series, kept apart too for the solution's convergence check.
    std::vector<dcomplex>& top = top_rows();
    if (top.empty()) return;
    const int64_t ld = int64_t{cnuct3.norigins} * zebct3.nf_rows;
    for (int32_t p = 0; p <= p_max; ++p) {
        for (int32_t q = -q_max; q <= q_max; ++q) {
            if (!series_top_term(p, q)) continue;
            const int64_t b = int64_t{2 * q_max + 1} * p + q + q_max;
            for (int32_t k = 0; k < nnod; ++k) {
                const dcomplex f = weight[static_cast<std::size_t>(b * nnod + k)];
                dcomplex* column = top.data() + (nodes[k] - 1) * ld + rows.zwrk0;
                for (int32_t r = 1; r <= rows.terms; ++r) column[r - 1] += f * rows.zwrk(r, b);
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
