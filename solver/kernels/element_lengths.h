// The lengths of a boundary element along its local directions, by Gauss quadrature of the length of the
// derivative of its geometry: the measure of the quarter-wavelength criterion (a length L is a quarter of
// the wavelength at c / (4 L)), which the mesh checker reports element by element and the solver checks the
// frequency and the mesh against.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace zeb {

// A Gauss-Legendre rule on [-1, 1]: abscissa and weight of point j at x[j - 1], w[j - 1].
struct GaussRule {
    const double* x;
    const double* w;
    int32_t points;
};

// Lengths of element type code CODE: 1 for INTEG3 (along KSI), 2 for INTEG6 and INTEG8 (along KSI,
// then along ETA), 0 for INTEG4 and any other code.
int32_t length_count(int32_t code);
// The coefficients D_1 .. D_n at S of length WHICH (1 or 2) of type code CODE: the derivatives, along
// the line the length is taken on, of the element's shape functions. Returns n, 0 when there is no
// such length.
int32_t length_coefficients(int32_t code, int32_t which, double s, std::span<double, 8> d);
// The length WHICH of an element of type code CODE with node coordinates P (connectivity order): the
// sum over the rule's points of w_j |sum_n D_n(s_j) P_n|.
double element_length(int32_t code, int32_t which, const GaussRule& rule, std::span<const std::array<double, 3>> p);

// The rules of the lengths for the run's geometry and INTEGRAT counts: the three-dimensional table gauss2
// (orders 1 to 10), or for the generating lines of an axisymmetric mesh the rule of NG1 points from the same
// construction. The counts an element uses must lie in their ranges (the option check sees to it).
class LengthRules {
public:
    LengthRules();
    GaussRule rule(int32_t points) const;

private:
    int32_t geometry_;
    int32_t meridian_points_ = 0;
    std::vector<double> x_, w_;  // rules 1 .. meridian_points_, rule n from (n - 1) meridian_points_
};

// The lengths of element IEL of the mesh (its count, at most 2, is returned), each taken with the rule of
// its INTEGRAT count (NG1 along KSI, NG2 along ETA).
int32_t element_lengths(int32_t iel, const LengthRules& rules, double lengths[2]);

}  // namespace zeb
