// The global blocks of the element kernels: gauss2, the Gauss-Legendre rules of orders 1 to 10 that every
// three-dimensional element routine reads by order and point number, and gauss3 to gauss5, the grid of the
// element last evaluated (shape values, weights, points, normals), rewritten for every element.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zeb {

constexpr int32_t kGaussMaxOrder3d = 10;  // highest order of the three-dimensional rules

struct Gauss2 {
    double xgl[kGaussMaxOrder3d][kGaussMaxOrder3d];  //   1-200 XGL(i, n) at xgl[n-1][i-1]: abscissa i of rule n
    double wgl[kGaussMaxOrder3d][kGaussMaxOrder3d];  // 201-400 WGL(i, n) at wgl[n-1][i-1]: weight i of rule n

    // Point i of the n-point rule, 1 <= i <= n <= 10.
    double& x(int32_t i, int32_t n) { return xgl[n - 1][i - 1]; }
    double& w(int32_t i, int32_t n) { return wgl[n - 1][i - 1]; }
    double x(int32_t i, int32_t n) const { return xgl[n - 1][i - 1]; }
    double w(int32_t i, int32_t n) const { return wgl[n - 1][i - 1]; }
};
extern Gauss2 gauss2;

// The element grid: point (j1, j2) of the NG1 x NG2 grid, j1 along the first rule, j2 along the second;
// the tables keep their 10 x 10 shape whatever the orders. Indices from 1, first index fastest.
constexpr int32_t kGridNodes = 8;  // rows of the shape table, whatever the element's node count

struct Gauss3 {
    double sf[kGaussMaxOrder3d][kGaussMaxOrder3d][kGridNodes];  // byte 0: N(k, j1, j2) at sf[j2-1][j1-1][k-1]
    double tg[kGaussMaxOrder3d][kGaussMaxOrder3d][6];           // byte 6400: TG(c, j1, j2), tangents of q6n2d, q8n2d

    double& n(int32_t k, int32_t j1, int32_t j2) { return sf[j2 - 1][j1 - 1][k - 1]; }
    // The shape values of all nodes at point (j1, j2), node k at [k-1].
    const double* shapes(int32_t j1, int32_t j2) const { return sf[j2 - 1][j1 - 1]; }
    double& t(int32_t c, int32_t j1, int32_t j2) { return tg[j2 - 1][j1 - 1][c - 1]; }
};
static_assert(offsetof(Gauss3, tg) == 6400);
extern Gauss3 gauss3;

struct Gauss4 {
    double wjt[kGaussMaxOrder3d][kGaussMaxOrder3d];    // byte 0: WJ(j1, j2), weights times surface Jacobian
    double xg[kGaussMaxOrder3d][kGaussMaxOrder3d][3];  // byte 800: XG(c, j1, j2), coordinates of the point

    double& wj(int32_t j1, int32_t j2) { return wjt[j2 - 1][j1 - 1]; }
    double& x(int32_t c, int32_t j1, int32_t j2) { return xg[j2 - 1][j1 - 1][c - 1]; }
    const double* point(int32_t j1, int32_t j2) const { return xg[j2 - 1][j1 - 1]; }
};
static_assert(offsetof(Gauss4, xg) == 800);
extern Gauss4 gauss4;

struct Gauss5 {
    double nrm[kGaussMaxOrder3d][kGaussMaxOrder3d][3];  // byte 0: NRM(c, j1, j2), normal T1 x T2 (not unit)
    double ajt[kGaussMaxOrder3d][kGaussMaxOrder3d];     // byte 2400: AJ(j1, j2), its length

    double& n(int32_t c, int32_t j1, int32_t j2) { return nrm[j2 - 1][j1 - 1][c - 1]; }
    const double* normal(int32_t j1, int32_t j2) const { return nrm[j2 - 1][j1 - 1]; }
    double& aj(int32_t j1, int32_t j2) { return ajt[j2 - 1][j1 - 1]; }
};
static_assert(offsetof(Gauss5, ajt) == 2400);
extern Gauss5 gauss5;

}  // namespace zeb
