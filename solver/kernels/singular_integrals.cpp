// Singular schemes of the 6-node triangle and the 8-node quadrilateral. Each member integrates the triangles
// that share its node K (two for a triangle node or a quadrilateral corner, three for a quadrilateral
// mid-side node) with a product Gauss rule on a square collapsed onto K; the tables below are the members.
// The Gauss point (a, b) takes a from the rule of order NG1 (outer loop) and b from NG2 (inner loop).
#include "solver/kernels/singular_integrals.h"

#include "solver/kernels/element_geometry.h"
#include "solver/kernels/regular_integrals.h"
#include "solver/state/gauss_blocks.h"

namespace zeb {

namespace {

// A triangle of a member: vertex K (the member's node) and the side from node FIRST (e = -1) to node LAST
// (e = +1); ALONG names the loop variable e that runs along the side, the other one, t, runs from the node
// (t = T0) to the side (t = -T0). With rho = (1 - t t0) / 2 the point is P_K + rho (E(e) - P_K) and the
// Jacobian of (a, b) -> reference coordinates is rho AREA / 2, AREA being the triangle's reference area.
enum class Along { A, B };
struct CutTriangle {
    int32_t first, last;
    Along along;
    double t0;
    double area;
};
constexpr CutTriangle kNone = {0, 0, Along::A, 0.0, 0.0};

// 6-node triangle: the side from A to B runs along a, b = +1 is the node; each half has area 1. A corner is
// joined to the middle of the opposite side, a mid-side node to the opposite corner.
constexpr CutTriangle side(int32_t a, int32_t b) { return {a, b, Along::A, 1.0, 1.0}; }
constexpr CutTriangle kTriangleCuts[kTriangleNne][3] = {
    {side(5, 3), side(2, 5), kNone}, {side(3, 6), side(6, 1), kNone}, {side(1, 4), side(4, 2), kNone},
    {side(3, 1), side(2, 3), kNone}, {side(3, 1), side(1, 2), kNone}, {side(1, 2), side(2, 3), kNone},
};

// 8-node quadrilateral: one triangle per side of the square without the node, in the member's order; the
// triangles of a mid-side node next to its own side have area 1, the others 2.
constexpr CutTriangle kSide3_4a = {3, 4, Along::A, -1.0, 2.0}, kSide2_4b = {2, 4, Along::B, -1.0, 2.0};
constexpr CutTriangle kSide1_3b = {1, 3, Along::B, 1.0, 2.0}, kSide1_2a = {1, 2, Along::A, 1.0, 2.0};
constexpr CutTriangle half(CutTriangle t) { return {t.first, t.last, t.along, t.t0, 1.0}; }
constexpr CutTriangle kQuadCuts[kQuadNne][3] = {
    {kSide3_4a, kSide2_4b, kNone},
    {kSide1_3b, kSide3_4a, kNone},
    {kSide1_2a, kSide2_4b, kNone},
    {kSide1_3b, kSide1_2a, kNone},
    {half(kSide1_3b), kSide3_4a, half(kSide2_4b)},
    {half(kSide3_4a), kSide2_4b, half(kSide1_2a)},
    {half(kSide3_4a), kSide1_3b, half(kSide1_2a)},
    {half(kSide1_3b), kSide1_2a, half(kSide2_4b)},
};

// Member KN of an element of Nne nodes at reference coordinates REF, cut as CUTS; SHAPE(p, q, N, DNA, DNB)
// gives the shape values and the derivatives along the directions of the grid's T1 and T2.
template <int32_t Nne, class Shape>
void collapsed_member(int32_t kn, const double (*ref)[2], const CutTriangle (&cuts)[3], Shape shape,
                      const TermChoice& choice, const Vec3& p, const float* x, const float* y, const float* z,
                      dcomplex* g, dcomplex* h, double& alpha, const double* dist) {
    clear_terms(choice, Nne, g, h, alpha);
    const int32_t ng1 = gauss1.ng1, ng2 = gauss1.ng2;
    const double* pk = ref[kn - 1];
    for (const CutTriangle& tri : cuts) {
        if (tri.first == 0) break;
        const double* pf = ref[tri.first - 1];
        const double* pl = ref[tri.last - 1];
        for (int32_t i = 1; i <= ng1; ++i) {
            const double a = gauss2.x(i, ng1), wa = gauss2.w(i, ng1);
            for (int32_t j = 1; j <= ng2; ++j) {
                const double b = gauss2.x(j, ng2), wb = gauss2.w(j, ng2);
                const double e = tri.along == Along::A ? a : b;
                const double t = tri.along == Along::A ? b : a;
                const double rho = (1.0 - t * tri.t0) / 2.0;
                double at[2];  // the reference coordinates of the point
                for (int c = 0; c < 2; ++c) {
                    const double on_side = pf[c] * (1.0 - e) / 2.0 + pl[c] * (1.0 + e) / 2.0;
                    at[c] = pk[c] + rho * (on_side - pk[c]);
                }
                double nv[Nne], dna[Nne], dnb[Nne];
                shape(at[0], at[1], nv, dna, dnb);
                Vec3 q, nq;
                double aj;
                icalc1(Nne, nv, dna, dnb, x, y, z, q, aj, nq);
                const double w = wa * wb * aj * (rho * tri.area / 2.0);
                icalc2(choice, Nne, nv, q, p, aj, w, nq, g, h, alpha, dist);
            }
        }
    }
}

void triangle_member(int32_t kn, const TermChoice& choice, const Vec3& p, const float* x, const float* y,
                     const float* z, dcomplex* g, dcomplex* h, double& alpha, const double* dist) {
    auto shape = [](double zeta, double eta, double* nv, double* dzeta, double* deta) {
        shape6(zeta, eta, nv, dzeta, deta);
    };
    collapsed_member<kTriangleNne>(kn, kTriangleNodes, kTriangleCuts[kn - 1], shape, choice, p, x, y, z, g, h, alpha,
                                   dist);
}

void quad_member(int32_t kn, const TermChoice& choice, const Vec3& p, const float* x, const float* y, const float* z,
                 dcomplex* g, dcomplex* h, double& alpha, const double* dist) {
    auto shape = [](double u, double v, double* nv, double* dv, double* du) { shape8(u, v, nv, du, dv); };
    collapsed_member<kQuadNne>(kn, kQuadNodes, kQuadCuts[kn - 1], shape, choice, p, x, y, z, g, h, alpha, dist);
}

}  // namespace

namespace {

template <int32_t K>
void triangle_node(const Vec3& p, const float* x, const float* y, const float* z, dcomplex* g, dcomplex* h,
                   double& alpha, const double* dist) {
    triangle_member(K, term_choice(), p, x, y, z, g, h, alpha, dist);
}
template <int32_t K>
void quad_node(const Vec3& p, const float* x, const float* y, const float* z, dcomplex* g, dcomplex* h, double& alpha,
               const double* dist) {
    quad_member(K, term_choice(), p, x, y, z, g, h, alpha, dist);
}

}  // namespace

SingularMember& i6n2d1 = triangle_node<1>;
SingularMember& i6n2d2 = triangle_node<2>;
SingularMember& i6n2d3 = triangle_node<3>;
SingularMember& i6n2d4 = triangle_node<4>;
SingularMember& i6n2d5 = triangle_node<5>;
SingularMember& i6n2d6 = triangle_node<6>;
SingularMember& i8n2d1 = quad_node<1>;
SingularMember& i8n2d2 = quad_node<2>;
SingularMember& i8n2d3 = quad_node<3>;
SingularMember& i8n2d4 = quad_node<4>;
SingularMember& i8n2d5 = quad_node<5>;
SingularMember& i8n2d6 = quad_node<6>;
SingularMember& i8n2d7 = quad_node<7>;
SingularMember& i8n2d8 = quad_node<8>;

void i6n2d(int32_t k, const TermChoice& choice, const Vec3& p, const float* x, const float* y, const float* z,
           dcomplex* g, dcomplex* h, double& alpha, const double* dist) {
    if (k >= 1 && k <= kTriangleNne) triangle_member(k, choice, p, x, y, z, g, h, alpha, dist);
}

void i8n2d(int32_t k, const TermChoice& choice, const Vec3& p, const float* x, const float* y, const float* z,
           dcomplex* g, dcomplex* h, double& alpha, const double* dist) {
    if (k >= 1 && k <= kQuadNne) quad_member(k, choice, p, x, y, z, g, h, alpha, dist);
}

void i6n2d(int32_t k, const Vec3& p, const float* x, const float* y, const float* z, dcomplex* g, dcomplex* h,
           double& alpha, const double* dist) {
    i6n2d(k, term_choice(), p, x, y, z, g, h, alpha, dist);
}

void i8n2d(int32_t k, const Vec3& p, const float* x, const float* y, const float* z, dcomplex* g, dcomplex* h,
           double& alpha, const double* dist) {
    i8n2d(k, term_choice(), p, x, y, z, g, h, alpha, dist);
}

}  // namespace zeb
