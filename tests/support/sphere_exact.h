// Exact pressures of the sphere cases, the yardstick of the solver's surface results: the pulsating sphere,
// the rigid sphere in a plane wave (partial-wave series) and a point source's free field. TIME_SIGN is the
// solver's time-convention sign: +1 for "+IWT" (time factor exp(+i omega t)), anything else exp(-i omega t).
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace zebtest {

using cplx = std::complex<double>;

// Harmonic M of the function F(phi) of the azimuth, so that F = sum of the harmonics times cos(M phi): the
// rectangle rule on AZIMUTHS points of the turn, exact for the harmonics below AZIMUTHS / 2.
inline cplx harmonic_of(int m, const std::function<cplx(double)>& f, int azimuths = 512) {
    constexpr double kPi = 3.141592653589793;
    cplx sum = 0.0;
    for (int q = 0; q < azimuths; ++q) {
        const double phi = 2.0 * kPi * q / azimuths;
        sum += f(phi) * std::cos(m * phi);
    }
    return sum * (m == 0 ? 1.0 : 2.0) / double(azimuths);
}

// What a comparison reports when the values it needs are missing (or their counts differ).
constexpr double kMissingValues = 1.0e9;

// The largest difference of GOT and WANT relative to the largest value of WANT; kMissingValues when GOT is
// empty or the sizes differ.
inline double worst_relative(const std::vector<cplx>& got, const std::vector<cplx>& want) {
    if (got.empty() || got.size() != want.size()) return kMissingValues;
    double diff = 0.0, scale = 0.0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        diff = std::max(diff, std::abs(got[i] - want[i]));
        scale = std::max(scale, std::abs(want[i]));
    }
    return diff / scale;
}

// +1 under exp(-i omega t) (outgoing waves exp(+ikr)), -1 under "+IWT" (outgoing waves exp(-ikr)).
inline double outgoing_sign(int time_sign) { return time_sign == 1 ? -1.0 : 1.0; }

// Pressure at distance R >= A from the centre of a sphere of radius A whose surface moves with the uniform
// outward normal displacement U, in a fluid of density RHO, at angular frequency OMEGA and wave number K.
// The normal pressure gradient rho omega^2 u holds in both conventions, so U itself is never conjugated:
// p(a) = rho omega^2 a u / (i s ka - 1), |p(a)| = rho omega^2 a |u| / sqrt(1 + (ka)^2).
inline cplx pulsating_sphere_pressure(double rho, double omega, double k, double a, cplx u, double r,
                                      int time_sign = 0) {
    const double s = outgoing_sign(time_sign);
    const cplx surface = rho * omega * omega * a * u / cplx(-1.0, s * k * a);
    return surface * (a / r) * std::exp(cplx(0.0, s * k * (r - a)));
}

// Pressure at distance R <= A from the centre of a sphere of radius A filled with the fluid, its wall moving
// with the uniform outward normal displacement U: the standing wave p = A j0(kr) with dp/dr(a) = rho omega^2 u,
// p(r) = -rho omega^2 u j0(kr) / (k j1(ka)), real factor whatever the time convention; infinite at the
// resonances j1(ka) = 0 (ka = 4.493...).
inline cplx interior_pulsating_sphere_pressure(double rho, double omega, double k, double a, cplx u, double r) {
    return -rho * omega * omega * u * std::sph_bessel(0, k * r) / (k * std::sph_bessel(1, k * a));
}

// The free field Q exp(i s k r) / r of a point source of strength Q at distance R (the solver's source
// normalisation, without 1/(4 pi)).
inline cplx point_source_pressure(double q, double k, double r, int time_sign = 0) {
    return q * std::exp(cplx(0.0, outgoing_sign(time_sign) * k * r)) / r;
}

namespace detail {

// Derivative of a spherical Bessel function from its neighbours: f_n' = f_{n-1} - (n + 1) f_n / x, f_0' = -f_1.
template <class F>
double sph_derivative(F f, unsigned n, double x) {
    return n == 0 ? -f(1, x) : f(n - 1, x) - (n + 1) * f(n, x) / x;
}
inline double jn(unsigned n, double x) { return std::sph_bessel(n, x); }
inline double yn(unsigned n, double x) { return std::sph_neumann(n, x); }
// h_n'(x) of the outgoing spherical Hankel function h_n = j_n + i y_n.
inline cplx hn_prime(unsigned n, double x) { return {sph_derivative(jn, n, x), sph_derivative(yn, n, x)}; }

// Terms of the partial-wave series at reduced wave number KA: past n = ka the terms fall faster than
// geometrically; 1.5 ka + 25 terms leave less than 1e-15 (checked up to ka = 10).
inline unsigned series_terms(double ka) { return static_cast<unsigned>(1.5 * ka) + 25; }

}  // namespace detail

// Total pressure on the surface of a rigid sphere of radius a in the plane wave exp(i s k d.x) of unit
// amplitude, at the surface point whose direction makes the angle gamma with the wave's travel d:
//   p = sum_n i^(n+1) (2n + 1) P_n(cos gamma) / ((ka)^2 h_n'(ka))
// (the Wronskian form of j_n - j_n' h_n / h_n'), conjugated under "+IWT". TERMS 0 chooses the count.
inline cplx rigid_sphere_surface_pressure(double ka, double cos_gamma, int time_sign = 0, unsigned terms = 0) {
    if (terms == 0) terms = detail::series_terms(ka);
    cplx sum = 0.0, in = cplx(0.0, 1.0);  // i^(n+1)
    for (unsigned n = 0; n < terms; ++n) {
        sum += in * double(2 * n + 1) * std::legendre(n, cos_gamma) / (ka * ka * detail::hn_prime(n, ka));
        in *= cplx(0.0, 1.0);
    }
    return time_sign == 1 ? std::conj(sum) : sum;
}

// Scattered pressure at the point at distance R >= a from the centre of a rigid sphere of radius a in the
// plane wave exp(i s k d.x) of unit amplitude, its direction making the angle theta with the wave's travel
// (KA = k a, KR = k r): the outgoing waves whose radial gradient cancels the incident one's at r = a,
//   p_s = -sum_n i^n (2n + 1) j_n'(ka) h_n(kr) / h_n'(ka) P_n(cos theta),
// conjugated under "+IWT". Incident plus scattered at r = a is rigid_sphere_surface_pressure. The series
// stops early where h_n'(ka) overflows (small ka): the terms left are below the ones summed by far.
inline cplx rigid_sphere_scattered_pressure(double ka, double kr, double cos_theta, int time_sign = 0,
                                            unsigned terms = 0) {
    if (terms == 0) terms = detail::series_terms(ka);
    cplx sum = 0.0, in = 1.0;  // i^n
    for (unsigned n = 0; n < terms; ++n) {
        const cplx dh = detail::hn_prime(n, ka), h(detail::jn(n, kr), detail::yn(n, kr));
        if (!std::isfinite(std::abs(dh)) || !std::isfinite(std::abs(h))) break;
        sum -=
            in * double(2 * n + 1) * detail::sph_derivative(detail::jn, n, ka) * h / dh * std::legendre(n, cos_theta);
        in *= cplx(0.0, 1.0);
    }
    return time_sign == 1 ? std::conj(sum) : sum;
}

// Far-field form function of the rigid sphere: the scattered pressure is (a / 2r) F(theta) exp(i s k r) far
// away, theta measured from the wave's travel (pi: back-scattering),
//   F = (2 / ka) sum_n (2n + 1) i j_n'(ka) / h_n'(ka) P_n(cos theta);
// |F(pi)| tends to 1 at high ka and to (5/3)(ka)^2 at low ka. Conjugated under "+IWT".
inline cplx rigid_sphere_form_function(double ka, double cos_theta, int time_sign = 0, unsigned terms = 0) {
    if (terms == 0) terms = detail::series_terms(ka);
    cplx sum = 0.0;
    for (unsigned n = 0; n < terms; ++n)
        sum += double(2 * n + 1) * cplx(0.0, 1.0) * detail::sph_derivative(detail::jn, n, ka) /
               detail::hn_prime(n, ka) * std::legendre(n, cos_theta);
    sum *= 2.0 / ka;
    return time_sign == 1 ? std::conj(sum) : sum;
}

}  // namespace zebtest
