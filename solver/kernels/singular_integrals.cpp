// Singular schemes of the 6-node triangle and the 8-node quadrilateral. Each member integrates the triangles
// that share its node K (two for a triangle node or a quadrilateral corner, three for a quadrilateral
// mid-side node) with a product Gauss rule on a square collapsed onto K; the tables below are the members.
#include "solver/kernels/singular_integrals.h"

#include "solver/kernels/blocks.h"
#include "solver/kernels/element_geometry.h"
#include "solver/kernels/regular_integrals.h"

namespace zeb {

namespace {

// ----- 6-node triangle -------------------------------------------------------------------------------

// The side of a sub-triangle: from node A (a = -1) to node B (a = +1); its vertex is the member's node.
struct TriangleSide {
    int32_t a, b;
};

// Sub-triangles of member K at [K-1]: a corner is joined to the middle of the opposite side, a mid-side
// node to the opposite corner.
constexpr TriangleSide kTriangleCuts[6][2] = {
    {{5, 3}, {2, 5}}, {{3, 6}, {6, 1}}, {{1, 4}, {4, 2}}, {{3, 1}, {2, 3}}, {{3, 1}, {1, 2}}, {{1, 2}, {2, 3}},
};

void triangle_member(int32_t kn, double xp, double yp, double zp, const float* x, const float* y, const float* z,
                     dcomplex* g, dcomplex* h, double& alpha, const double* dist) {
    clear_terms(term_choice(), 6, g, h, alpha);
    const int32_t ng1 = gauss1.ng1, ng2 = gauss1.ng2;
    const double* pk = kTriangleNodes[kn - 1];
    for (const TriangleSide& side : kTriangleCuts[kn - 1]) {
        const double* pa = kTriangleNodes[side.a - 1];
        const double* pb = kTriangleNodes[side.b - 1];
        for (int32_t i = 1; i <= ng1; ++i) {
            const double a = gauss2.x(i, ng1), wa = gauss2.w(i, ng1);
            for (int32_t j = 1; j <= ng2; ++j) {
                const double b = gauss2.x(j, ng2), wb = gauss2.w(j, ng2);
                double ref[2];
                for (int c = 0; c < 2; ++c)
                    ref[c] =
                        pk[c] * (1.0 + b) / 2.0 + (1.0 - b) / 2.0 * (pa[c] * (1.0 - a) / 2.0 + pb[c] * (1.0 + a) / 2.0);
                double nv[6], dzeta[6], deta[6];
                shape6(ref[0], ref[1], nv, dzeta, deta);
                double xq, yq, zq, aj, nx, ny, nz;
                icalc1(6, nv, dzeta, deta, x, y, z, xq, yq, zq, aj, nx, ny, nz);
                const double w = wa * wb * aj * (1.0 - b) / 4.0;
                icalc2(6, nv, xq, yq, zq, xp, yp, zp, aj, w, nx, ny, nz, g, h, alpha, dist);
            }
        }
    }
}

// ----- 8-node quadrilateral --------------------------------------------------------------------------

enum class Along { A, B };  // the loop variable that runs along the side

// A triangle of a member: the side from node FIRST (e = -1) to node LAST (e = +1), the variable e that
// runs along it, the value T0 of the other variable at the member's node, and the triangle's area in the
// square (the weight factor is rho area / 2, rho = (1 - t t0) / 2 growing from the node to the side).
struct QuadTriangle {
    int32_t first, last;
    Along along;
    double t0;
    double area;
};
constexpr QuadTriangle kNone = {0, 0, Along::A, 0.0, 0.0};
constexpr QuadTriangle kSide3_4a = {3, 4, Along::A, -1.0, 2.0}, kSide2_4b = {2, 4, Along::B, -1.0, 2.0};
constexpr QuadTriangle kSide1_3b = {1, 3, Along::B, 1.0, 2.0}, kSide1_2a = {1, 2, Along::A, 1.0, 2.0};
constexpr QuadTriangle half(QuadTriangle t) { return {t.first, t.last, t.along, t.t0, 1.0}; }

// Triangles of member K at [K-1], in their order; a corner's third entry is empty.
constexpr QuadTriangle kQuadCuts[8][3] = {
    {kSide3_4a, kSide2_4b, kNone},
    {kSide1_3b, kSide3_4a, kNone},
    {kSide1_2a, kSide2_4b, kNone},
    {kSide1_3b, kSide1_2a, kNone},
    {half(kSide1_3b), kSide3_4a, half(kSide2_4b)},
    {half(kSide3_4a), kSide2_4b, half(kSide1_2a)},
    {half(kSide3_4a), kSide1_3b, half(kSide1_2a)},
    {half(kSide1_3b), kSide1_2a, half(kSide2_4b)},
};

void quad_member(int32_t kn, double xp, double yp, double zp, const float* x, const float* y, const float* z,
                 dcomplex* g, dcomplex* h, double& alpha, const double* dist) {
    clear_terms(term_choice(), 8, g, h, alpha);
    const int32_t ng1 = gauss1.ng1, ng2 = gauss1.ng2;
    const double* pk = kQuadNodes[kn - 1];
    for (const QuadTriangle& tri : kQuadCuts[kn - 1]) {
        if (tri.first == 0) break;
        const double* pf = kQuadNodes[tri.first - 1];
        const double* pl = kQuadNodes[tri.last - 1];
        for (int32_t i = 1; i <= ng1; ++i) {
            const double a = gauss2.x(i, ng1), wa = gauss2.w(i, ng1);
            for (int32_t j = 1; j <= ng2; ++j) {
                const double b = gauss2.x(j, ng2), wb = gauss2.w(j, ng2);
                const double e = tri.along == Along::A ? a : b;
                const double t = tri.along == Along::A ? b : a;
                const double rho = (1.0 - t * tri.t0) / 2.0;
                double ref[2];
                for (int c = 0; c < 2; ++c) {
                    const double side = pf[c] * (1.0 - e) / 2.0 + pl[c] * (1.0 + e) / 2.0;
                    ref[c] = pk[c] + rho * (side - pk[c]);
                }
                double nv[8], du[8], dv[8];
                shape8(ref[0], ref[1], nv, du, dv);
                double xq, yq, zq, aj, nx, ny, nz;
                icalc1(8, nv, dv, du, x, y, z, xq, yq, zq, aj, nx, ny, nz);
                const double w = wa * wb * aj * (rho * tri.area / 2.0);
                icalc2(8, nv, xq, yq, zq, xp, yp, zp, aj, w, nx, ny, nz, g, h, alpha, dist);
            }
        }
    }
}

}  // namespace

void i6n2d1(double xp, double yp, double zp, const float* x, const float* y, const float* z, dcomplex* g, dcomplex* h,
            double& alpha, const double* dist) {
    triangle_member(1, xp, yp, zp, x, y, z, g, h, alpha, dist);
}
void i6n2d2(double xp, double yp, double zp, const float* x, const float* y, const float* z, dcomplex* g, dcomplex* h,
            double& alpha, const double* dist) {
    triangle_member(2, xp, yp, zp, x, y, z, g, h, alpha, dist);
}
void i6n2d3(double xp, double yp, double zp, const float* x, const float* y, const float* z, dcomplex* g, dcomplex* h,
            double& alpha, const double* dist) {
    triangle_member(3, xp, yp, zp, x, y, z, g, h, alpha, dist);
}
void i6n2d4(double xp, double yp, double zp, const float* x, const float* y, const float* z, dcomplex* g, dcomplex* h,
            double& alpha, const double* dist) {
    triangle_member(4, xp, yp, zp, x, y, z, g, h, alpha, dist);
}
void i6n2d5(double xp, double yp, double zp, const float* x, const float* y, const float* z, dcomplex* g, dcomplex* h,
            double& alpha, const double* dist) {
    triangle_member(5, xp, yp, zp, x, y, z, g, h, alpha, dist);
}
void i6n2d6(double xp, double yp, double zp, const float* x, const float* y, const float* z, dcomplex* g, dcomplex* h,
            double& alpha, const double* dist) {
    triangle_member(6, xp, yp, zp, x, y, z, g, h, alpha, dist);
}

void i8n2d1(double xp, double yp, double zp, const float* x, const float* y, const float* z, dcomplex* g, dcomplex* h,
            double& alpha, const double* dist) {
    quad_member(1, xp, yp, zp, x, y, z, g, h, alpha, dist);
}
void i8n2d2(double xp, double yp, double zp, const float* x, const float* y, const float* z, dcomplex* g, dcomplex* h,
            double& alpha, const double* dist) {
    quad_member(2, xp, yp, zp, x, y, z, g, h, alpha, dist);
}
void i8n2d3(double xp, double yp, double zp, const float* x, const float* y, const float* z, dcomplex* g, dcomplex* h,
            double& alpha, const double* dist) {
    quad_member(3, xp, yp, zp, x, y, z, g, h, alpha, dist);
}
void i8n2d4(double xp, double yp, double zp, const float* x, const float* y, const float* z, dcomplex* g, dcomplex* h,
            double& alpha, const double* dist) {
    quad_member(4, xp, yp, zp, x, y, z, g, h, alpha, dist);
}
void i8n2d5(double xp, double yp, double zp, const float* x, const float* y, const float* z, dcomplex* g, dcomplex* h,
            double& alpha, const double* dist) {
    quad_member(5, xp, yp, zp, x, y, z, g, h, alpha, dist);
}
void i8n2d6(double xp, double yp, double zp, const float* x, const float* y, const float* z, dcomplex* g, dcomplex* h,
            double& alpha, const double* dist) {
    quad_member(6, xp, yp, zp, x, y, z, g, h, alpha, dist);
}
void i8n2d7(double xp, double yp, double zp, const float* x, const float* y, const float* z, dcomplex* g, dcomplex* h,
            double& alpha, const double* dist) {
    quad_member(7, xp, yp, zp, x, y, z, g, h, alpha, dist);
}
void i8n2d8(double xp, double yp, double zp, const float* x, const float* y, const float* z, dcomplex* g, dcomplex* h,
            double& alpha, const double* dist) {
    quad_member(8, xp, yp, zp, x, y, z, g, h, alpha, dist);
}

namespace {

constexpr SingularMember* kTriangleMembers[6] = {i6n2d1, i6n2d2, i6n2d3, i6n2d4, i6n2d5, i6n2d6};
constexpr SingularMember* kQuadMembers[8] = {i8n2d1, i8n2d2, i8n2d3, i8n2d4, i8n2d5, i8n2d6, i8n2d7, i8n2d8};

}  // namespace

void i6n2d(int32_t k, double xp, double yp, double zp, const float* x, const float* y, const float* z, dcomplex* g,
           dcomplex* h, double& alpha, const double* dist) {
    if (k >= 1 && k <= 6) kTriangleMembers[k - 1](xp, yp, zp, x, y, z, g, h, alpha, dist);
}

void i8n2d(int32_t k, double xp, double yp, double zp, const float* x, const float* y, const float* z, dcomplex* g,
           dcomplex* h, double& alpha, const double* dist) {
    if (k >= 1 && k <= 8) kQuadMembers[k - 1](xp, yp, zp, x, y, z, g, h, alpha, dist);
}

}  // namespace zeb
