// The element grids of the 6-node triangle and the 8-node quadrilateral. Every grid point gets its shape
// values, its position, its normal T1 x T2 (triangle: T1 along zeta, T2 along eta; quadrilateral: T1 along
// v, T2 along u, so that at the first corner both point along (X2 - X1) x (X3 - X1)) and its weight.
#include "solver/kernels/element_geometry.h"

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "solver/state/gauss_blocks.h"

namespace zeb {

namespace {
constexpr int32_t kChkgrdExit = 3;  // exit code of Gauss orders beyond the grid tables
}  // namespace

void icalc1(int32_t nne, const double* nv, const double* dna, const double* dnb, const float* x, const float* y,
            const float* z, Vec3& q, double& ajq, Vec3& nq) {
    Vec3 ta{0.0, 0.0, 0.0}, tb{0.0, 0.0, 0.0};
    q = {0.0, 0.0, 0.0};
    for (int32_t k = 0; k < nne; ++k) {
        const Vec3 p{x[k], y[k], z[k]};
        q += nv[k] * p;
        ta += dna[k] * p;
        tb += dnb[k] * p;
    }
    nq = cross(ta, tb);
    ajq = norm(nq);
}

namespace {

// One point of the grid. NV, DNA, DNB as for icalc1.
void grid_point(int32_t nne, const double* nv, const double* dna, const double* dnb, const float* x, const float* y,
                const float* z, int32_t j1, int32_t j2, double weight) {
    for (int32_t k = 1; k <= nne; ++k) gauss3.n(k, j1, j2) = nv[k - 1];
    Vec3 q, n;
    double aj;
    icalc1(nne, nv, dna, dnb, x, y, z, q, aj, n);
    gauss4.x(1, j1, j2) = q.x;
    gauss4.x(2, j1, j2) = q.y;
    gauss4.x(3, j1, j2) = q.z;
    gauss5.n(1, j1, j2) = n.x;
    gauss5.n(2, j1, j2) = n.y;
    gauss5.n(3, j1, j2) = n.z;
    gauss5.aj(j1, j2) = aj;
    gauss4.wj(j1, j2) = weight * aj;
}

// The shape values, the derivatives along T1 and T2 and the Jacobian of (a, b) -> reference coordinates at
// point (a, b) of the parameter square. Triangle: eta = a, zeta = (1 - a) b / 2 on the square collapsed at
// the third corner; T1 along zeta. Quadrilateral: u = a, v = b; T1 along v, T2 along u.
double triangle_point(double a, double b, double* nv, double* dzeta, double* deta) {
    shape6((1.0 - a) * b / 2.0, a, nv, dzeta, deta);
    return (1.0 - a) / 2.0;
}
double quad_point(double a, double b, double* nv, double* dv, double* du) {
    shape8(a, b, nv, du, dv);
    return 1.0;
}

// The grid of an element of Nne nodes on PART of its parameter square (each_part_point's points, whose
// weights carry the part's share of the square); POINT(a, b, N, DNA, DNB) as triangle_point and quad_point.
template <int32_t Nne, class Point>
void element_grid(const float* x, const float* y, const float* z, int32_t ng1, int32_t ng2, const GridPart& part,
                  Point point) {
    double nv[Nne], dna[Nne], dnb[Nne];
    each_part_point(ng1, ng2, part, [&](int32_t j1, int32_t j2, double a, double b, double w) {
        const double jacobian = point(a, b, nv, dna, dnb);
        grid_point(Nne, nv, dna, dnb, x, y, z, j1, j2, w * jacobian);
    });
}

void triangle_grid(const float* x, const float* y, const float* z, int32_t ng1, int32_t ng2,
                   const GridPart& part = {}) {
    element_grid<kTriangleNne>(x, y, z, ng1, ng2, part, triangle_point);
}

void quad_grid(const float* x, const float* y, const float* z, int32_t ng1, int32_t ng2, const GridPart& part = {}) {
    element_grid<kQuadNne>(x, y, z, ng1, ng2, part, quad_point);
}

}  // namespace

void chkgrd(int32_t ng1, int32_t ng2) {
    if (ng1 >= 1 && ng1 <= kGaussMaxOrder3d && ng2 >= 1 && ng2 <= kGaussMaxOrder3d) return;
    lvlctr.set_int(4, ng1);
    lvlctr.set_int(5, ng2);
    fatal_message("CHKGRD  ", 1, kChkgrdExit, FatalUnits::terminal_listing, 2);
}

void p6n2d(const float* x, const float* y, const float* z, int32_t ng1, int32_t ng2, const GridPart& part) {
    chkgrd(ng1, ng2);
    triangle_grid(x, y, z, ng1, ng2, part);
}

void p8n2d(const float* x, const float* y, const float* z, int32_t ng1, int32_t ng2, const GridPart& part) {
    chkgrd(ng1, ng2);
    quad_grid(x, y, z, ng1, ng2, part);
}

Vec3 element_position(int32_t nne, const float* x, const float* y, const float* z, double a, double b) {
    double nv[kQuadNne], dna[kQuadNne], dnb[kQuadNne];
    if (nne == kTriangleNne)
        triangle_point(a, b, nv, dna, dnb);
    else
        quad_point(a, b, nv, dna, dnb);
    Vec3 q{0.0, 0.0, 0.0};
    for (int32_t k = 0; k < nne; ++k) q += nv[k] * Vec3{x[k], y[k], z[k]};
    return q;
}

}  // namespace zeb
