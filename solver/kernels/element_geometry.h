// Shape functions and geometry of the three-dimensional boundary elements: the 6-node quadratic triangle
// and the 8-node serendipity quadrilateral, their geometry at one point, and the per-element Gauss grids
// (gauss3 to gauss5) that the element integrals read for every collocation node.
#pragma once

#include <cstdint>

#include "solver/kernels/vec3.h"
#include "solver/state/gauss_blocks.h"
#include "solver/state/run_blocks.h"

namespace zeb {

// Node counts of the two element kinds integrated here.
constexpr int32_t kTriangleNne = element_kind(kInteg6)->nodes;  // 6
constexpr int32_t kQuadNne = element_kind(kInteg8)->nodes;      // 8

// Reference coordinates of the local nodes, node k at [k-1]. Triangle (zeta, eta): corners 1, 2, 3, then
// the mid-side nodes 4 on 1-2, 5 on 2-3, 6 on 3-1. Quadrilateral (u, v): corners 1 (-1, -1), 2 (-1, 1),
// 3 (1, -1), 4 (1, 1), so that the corners go round as 1, 2, 4, 3; mid-side nodes 5 on 1-2, 6 on 1-3,
// 7 on 2-4, 8 on 3-4.
inline constexpr double kTriangleNodes[kTriangleNne][2] = {{-1.0, -1.0}, {1.0, -1.0}, {0.0, 1.0},
                                                           {0.0, -1.0},  {0.5, 0.0},  {-0.5, 0.0}};
inline constexpr double kQuadNodes[kQuadNne][2] = {{-1.0, -1.0}, {-1.0, 1.0}, {1.0, -1.0}, {1.0, 1.0},
                                                   {-1.0, 0.0},  {0.0, -1.0}, {0.0, 1.0},  {1.0, 0.0}};

// Shape values N and derivatives along zeta and eta of the 6-node triangle at (zeta, eta).
inline void shape6(double zeta, double eta, double n[kTriangleNne], double dzeta[kTriangleNne],
                   double deta[kTriangleNne]) {
    const double xi = 2.0 * zeta;
    const double s = eta + xi, d = xi - eta;
    n[0] = (s * s - 1.0) / 8.0;
    n[1] = (d * d - 1.0) / 8.0;
    n[2] = eta * (eta + 1.0) / 2.0;
    n[3] = (1.0 - eta - xi) * (1.0 - eta + xi) / 4.0;
    n[4] = (1.0 - eta + xi) * (1.0 + eta) / 2.0;
    n[5] = (1.0 - eta - xi) * (1.0 + eta) / 2.0;
    dzeta[0] = s / 2.0;
    dzeta[1] = d / 2.0;
    dzeta[2] = 0.0;
    dzeta[3] = -xi;
    dzeta[4] = 1.0 + eta;
    dzeta[5] = -(1.0 + eta);
    deta[0] = s / 4.0;
    deta[1] = (eta - xi) / 4.0;
    deta[2] = eta + 0.5;
    deta[3] = (eta - 1.0) / 2.0;
    deta[4] = xi / 2.0 - eta;
    deta[5] = -xi / 2.0 - eta;
}

// Shape values N and derivatives along u and v of the 8-node quadrilateral at (u, v).
inline void shape8(double u, double v, double n[kQuadNne], double du[kQuadNne], double dv[kQuadNne]) {
    for (int k = 0; k < 4; ++k) {
        const double uk = kQuadNodes[k][0], vk = kQuadNodes[k][1];
        const double a = 1.0 + u * uk, b = 1.0 + v * vk;
        n[k] = a * b * (u * uk + v * vk - 1.0) / 4.0;
        du[k] = uk * b * (2.0 * u * uk + v * vk) / 4.0;
        dv[k] = vk * a * (u * uk + 2.0 * v * vk) / 4.0;
    }
    const double u2 = 1.0 - u * u, v2 = 1.0 - v * v;
    n[4] = v2 * (1.0 - u) / 2.0;
    n[5] = u2 * (1.0 - v) / 2.0;
    n[6] = u2 * (1.0 + v) / 2.0;
    n[7] = v2 * (1.0 + u) / 2.0;
    du[4] = -v2 / 2.0;
    du[5] = -u * (1.0 - v);
    du[6] = -u * (1.0 + v);
    du[7] = v2 / 2.0;
    dv[4] = -v * (1.0 - u);
    dv[5] = -u2 / 2.0;
    dv[6] = u2 / 2.0;
    dv[7] = -v * (1.0 + u);
}

// Geometry at one point of an element of NNE nodes X, Y, Z, from the shape values NV and their
// derivatives DNA, DNB along two local directions: the position Q = sum NV_k X_k, the normal
// NQ = TA x TB with TA = sum DNA_k X_k, TB = sum DNB_k X_k, and its length AJQ.
void icalc1(int32_t nne, const double* nv, const double* dna, const double* dnb, const float* x, const float* y,
            const float* z, Vec3& q, double& ajq, Vec3& nq);

// Stops the run (message CHKGRD 1) unless the Gauss orders NG1 and NG2 both lie within 1 to 10, the size
// of the grid tables; every grid routine checks its orders first.
void chkgrd(int32_t ng1, int32_t ng2);

// A rectangle [a0, a1] x [b0, b1] of an element's parameter square [-1, 1]^2 (a along the second rule, b
// along the first); the default is the whole square.
struct GridPart {
    double a0 = -1.0, a1 = 1.0, b0 = -1.0, b1 = 1.0;
};

// The Gauss points on PART of the parameter square: point (j1, j2) takes b from the rule of order NG1 and a
// from NG2, both mapped onto the part; F(j1, j2, a, b, w) for each, W the product of the mapped weights (the
// part's share of the square).
template <class F>
void each_part_point(int32_t ng1, int32_t ng2, const GridPart& part, F&& f) {
    const double ha = (part.a1 - part.a0) / 2.0, hb = (part.b1 - part.b0) / 2.0;
    for (int32_t j2 = 1; j2 <= ng2; ++j2) {
        const double a = part.a0 + ha * (gauss2.x(j2, ng2) + 1.0), w2 = ha * gauss2.w(j2, ng2);
        for (int32_t j1 = 1; j1 <= ng1; ++j1) {
            const double b = part.b0 + hb * (gauss2.x(j1, ng1) + 1.0), w1 = hb * gauss2.w(j1, ng1);
            f(j1, j2, a, b, w1 * w2);
        }
    }
}

// The Gauss grid of a 6-node triangle or an 8-node quadrilateral of node coordinates X, Y, Z on the rules
// of orders NG1 (first index j1) and NG2 (second index j2), 1 to 10: shape values, weights times surface
// Jacobian, points, normals and their lengths into gauss3, gauss4 and gauss5. The triangle's grid lies on
// the square collapsed at its third corner: eta = a, zeta = (1 - a) b / 2. With PART the rules are laid
// on that part of the square, and the grid integrates over the part of the element it maps to.
void p6n2d(const float* x, const float* y, const float* z, int32_t ng1, int32_t ng2, const GridPart& part = {});
void p8n2d(const float* x, const float* y, const float* z, int32_t ng1, int32_t ng2, const GridPart& part = {});
// The point (a, b) of the parameter square of an element of NNE (6 or 8) nodes X, Y, Z.
Vec3 element_position(int32_t nne, const float* x, const float* y, const float* z, double a, double b);

}  // namespace zeb
