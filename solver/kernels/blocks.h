// The global blocks of the element kernels: gauss2, the Gauss-Legendre rules of orders 1 to 10 that every
// three-dimensional element routine reads by order and point number.
#pragma once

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

}  // namespace zeb
