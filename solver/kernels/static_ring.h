// The exact ring integrals of the static kernels at one line point, shared by the ring kernels of the
// assembly and by their far forms.
#pragma once

#include <cmath>

#include "solver/kernels/elliptic.h"

namespace zeb {

// Exact ring integrals of the static kernels at one line point, times its weight w: g0 = w int dphi/(4 pi R),
// s = w int (y - x).n/(4 pi R^3) dphi and p = w int (y - x).n/(4 pi R^2) dphi, from K and E of M1 = B/A.
struct StaticRing {
    double a, b, m1, sqrt_a, c, t;

    StaticRing(double rp, double dz, double ri, double tr, double tz) {
        a = (rp + ri) * (rp + ri) + dz * dz;
        b = (rp - ri) * (rp - ri) + dz * dz;
        m1 = b / a;
        sqrt_a = std::sqrt(a);
        c = tz / (2.0 * ri);
        t = (rp * rp + ri * ri + dz * dz) * c + (dz * tr - ri * tz);
    }
    double g0(double wi, double pi) const { return wi * dvalk(m1) / (pi * sqrt_a); }
    double s(double wi, double pi, double g0v) const { return wi * (dvale(m1) * t / b) / (pi * sqrt_a) - c * g0v; }
    double p(double wi) const { return (t / std::sqrt(a * b) - c) * wi / 2.0; }
};

}  // namespace zeb
