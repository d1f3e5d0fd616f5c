// The global blocks of the element kernels: gauss2, the Gauss-Legendre rules of orders 1 to 10 that every
// three-dimensional element routine reads by order and point number, and gauss3 to gauss5, the grid of the
// element last evaluated (shape values, weights, points, normals), rewritten for every element.
// Tables are indexed from 1 as the formulas write them (runtime/tables.h), first index fastest.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/tables.h"

namespace zeb {

constexpr int32_t kGaussMaxOrder3d = 10;  // highest order of the three-dimensional rules

struct Gauss2 {
    Table2<double, kGaussMaxOrder3d, kGaussMaxOrder3d> x;  //   1-200 XGL(i, n): abscissa i of the n-point rule
    Table2<double, kGaussMaxOrder3d, kGaussMaxOrder3d> w;  // 201-400 WGL(i, n): weight i of the n-point rule
};
static_assert(offsetof(Gauss2, w) == 200 * 4 && sizeof(Gauss2) == 400 * 4);
extern Gauss2 gauss2;

// The element grid: point (j1, j2) of the NG1 x NG2 grid, j1 along the first rule, j2 along the second;
// the tables keep their 10 x 10 shape whatever the orders.
constexpr int32_t kGridNodes = 8;  // rows of the shape table, whatever the element's node count

struct Gauss3 {
    Table3<double, kGridNodes, kGaussMaxOrder3d, kGaussMaxOrder3d> n;  // byte 0: N(k, j1, j2), shape value of node k
    Table3<double, 6, kGaussMaxOrder3d, kGaussMaxOrder3d> t;  // byte 6400: TG(c, j1, j2), tangents (block layout only:
                                                              // the coupled grid that wrote them is not built)

    // The shape values of all nodes at point (j1, j2), node k at [k-1].
    const double* shapes(int32_t j1, int32_t j2) const { return n.column(j1, j2); }
};
static_assert(offsetof(Gauss3, t) == 6400 && sizeof(Gauss3) == 6400 + 4800);
extern Gauss3 gauss3;

struct Gauss4 {
    Table2<double, kGaussMaxOrder3d, kGaussMaxOrder3d> wj;    // byte 0: WJ(j1, j2), weights times surface Jacobian
    Table3<double, 3, kGaussMaxOrder3d, kGaussMaxOrder3d> x;  // byte 800: XG(c, j1, j2), coordinates of the point

    // x, y, z of point (j1, j2), one after the other.
    const double* point(int32_t j1, int32_t j2) const { return x.column(j1, j2); }
};
static_assert(offsetof(Gauss4, x) == 800 && sizeof(Gauss4) == 800 + 2400);
extern Gauss4 gauss4;

struct Gauss5 {
    Table3<double, 3, kGaussMaxOrder3d, kGaussMaxOrder3d> n;  // byte 0: NRM(c, j1, j2), normal T1 x T2 (not unit)
    Table2<double, kGaussMaxOrder3d, kGaussMaxOrder3d> aj;    // byte 2400: AJ(j1, j2), its length

    // The three components of the normal at point (j1, j2), one after the other.
    const double* normal(int32_t j1, int32_t j2) const { return n.column(j1, j2); }
};
static_assert(offsetof(Gauss5, aj) == 2400 && sizeof(Gauss5) == 2400 + 800);
extern Gauss5 gauss5;

}  // namespace zeb
