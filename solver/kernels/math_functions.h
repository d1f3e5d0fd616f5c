// Special functions of the null-field expansions, the oblique-incidence harmonics and the Gauss rules:
// Legendre polynomials and associated Legendre functions, the expansion coefficients, spherical Bessel
// functions, the Bessel function J_n, and small factorial and index helpers. Arrays are 1-based as the
// callers index them (P(l + 1) = P_l); nothing here prints, allocates or keeps state.
#pragma once

#include <complex>
#include <cstdint>

namespace zeb {

// P(l + 1) = P_l(x) for l = 0 to n (P(1) only when n < 1).
void dlep(double* p, double x, int32_t n);

// P_n(x); for n >= 2 also sets pnm1 = P_(n-1)(x), which n <= 1 leaves unchanged.
double pleg(int32_t n, double x, double& pnm1);

// Position of P_l^m in the packed table of dleg: l*l + l + m + 1, degree l at l*l + 1 to (l + 1)**2.
constexpr int32_t ind(int32_t l, int32_t m) { return l * l + l + m + 1; }

// P(ind(l, m)) = P_l^m(cos theta) for 0 <= l <= n, -l <= m <= l (the sign (-1)**m included); P has at least
// (n + 1)(n + 3) entries, because P_(m+1)^m is also formed for m = n. A negative order is stored as
// (-1)**m P_l^|m|, without the factorial ratio of the textbook relation: the null-field rows use it so.
void dleg(int32_t n, double theta, double* p);

// PHI := the azimuth of the point (X, Y) in [0, 2 PI); on the z axis (X = Y = 0) PHI keeps the value it
// had, as the Gauss loops of the null-field terms carry it from the point before.
void azimuth(double x, double y, double pi, double& phi);

// The functions of the pressure's Fourier series at (X, Y, Z): E(b) = cos(p theta) exp(-i q phi) for
// p = 0 .. PMAX, q = -QMAX .. QMAX at b = (2 QMAX + 1) p + q + QMAX, theta the polar angle from +z and phi in
// [0, 2 pi). E has (PMAX + 1)(2 QMAX + 1) entries. On the z axis (the poles of the series) the functions of
// q != 0 have no limit, only their mean round the axis, 0: a pressure there is its terms q = 0, the mean of
// the series round the pole. (Taken at phi = 0, the pole node of the 290-node sphere came out 13.6 % of the
// largest pressure off in a wave along x at ka 0.5, FOURIER 5 3; with its orders 0 the largest error over
// the nodes is 1.7 %, off the pole.)
void fourier_functions(int32_t pmax, int32_t qmax, double x, double y, double z, std::complex<double>* e);

// The pressure at (X, Y, Z) of the coefficients A(1 .. (PMAX+1)(2 QMAX+1)): the sum of a(p, q) times the
// function of (p, q) above, a(p, q) at (2 QMAX + 1) p + q + QMAX + 1.
std::complex<double> fourier_pressure(const std::complex<double>* a, int32_t pmax, int32_t qmax, double x, double y,
                                      double z);

// AJ(k + 1) = j_k(x) and AY(k + 1) = y_k(x) for k = 0 to n: power series up to x = 0.11, above it j by
// downward recurrence scaled to sin x / x and y by upward recurrence from -cos x / x. Nothing for n < 0.
void bessph(int32_t n, double x, double* aj, double* ay);

// J_n(x) in 32-bit real by backward recurrence to the accuracy d. IER: 0 success, 1 n < 0, 2 x <= 0,
// 3 accuracy not met (bj holds the last value), 4 n too large for x.
void besj(float x, int32_t n, float& bj, float d, int32_t& ier);

// J_n(x) for x > 0 and n >= 0: besj to the accuracy d, except below 1E-3, where besj's single-precision
// recurrence overflows (arguments of 1E-8 and below, which a direction within rounding of the axis gives)
// and the first term of the series, (x/2)^n / n!, holds J_n to a relative 2.5E-7 (IER 0 there).
double bessel_j(double x, int32_t n, float d, int32_t& ier);

// 1 / (product of the integers l - m + 1 to l + m), 1 for m <= 0; the product is formed in 64-bit real,
// where it cannot overflow as an integer would.
double rfact(int32_t l, int32_t m);

// (x/2)**n, formed by n multiplications; 1 for n <= 0.
double pu1(double x, int32_t n);

// (2n)!/n!, the product of n + 1 to 2n; 1 for n <= 0. Formed in 64-bit real, which holds it exactly up to
// n = 15 (its odd part (2n - 1)!! still fits the mantissa) and to within rounding beyond; a 32-bit integer
// overflows from n = 9 on and a 64-bit one at n = 15.
double ifact1(int32_t n);

}  // namespace zeb
