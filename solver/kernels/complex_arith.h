// Complex arithmetic as the dense solvers use it: the modulus |Re z| + |Im z| of their pivot, condition and
// zero tests, and the scaled (Smith) complex division, which avoids overflow in the intermediate products
// and gives the same rounding wherever the solvers divide.
#pragma once

#include <cmath>
#include <complex>

namespace zeb {

inline double cabs1(std::complex<double> z) { return std::fabs(z.real()) + std::fabs(z.imag()); }

// a / b, scaled by the larger part of b (Smith).
inline std::complex<double> cdiv(std::complex<double> a, std::complex<double> b) {
    const double ar = a.real(), ai = a.imag(), br = b.real(), bi = b.imag();
    if (std::fabs(br) < std::fabs(bi)) {
        const double ratio = br / bi;
        const double div = br * ratio + bi;
        return {(ar * ratio + ai) / div, (ai * ratio - ar) / div};
    }
    const double ratio = bi / br;
    const double div = bi * ratio + br;
    return {(ai * ratio + ar) / div, (ai - ar * ratio) / div};
}

}  // namespace zeb
