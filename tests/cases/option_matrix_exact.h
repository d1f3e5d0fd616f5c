// The exact values of the option matrix's cells and their comparison with what a run left: the pulsating,
// oscillating and rigid sphere (outside, or filled with the fluid), the point source, the baffled piston by
// the Rayleigh integral, and the harmonics of an oblique incidence; then the check of a cell, right within
// its tolerance or refused with its message.
#pragma once

#include "tests/cases/option_matrix.h"
#include "tests/support/listing.h"

namespace matrix {

// ---- The exact values ----

inline double length(const Point& p) { return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]); }
inline double dot(const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

struct Exact {
    Options o;
    zebtest::SphereRun run = run_options(o);
    double k = run.k(), omega = run.omega(), rho = run.density;

    // Under "+IWT" every exact value of these real loads is the conjugate of its value under exp(-i omega t).
    cplx convention(cplx v) const { return o.plus() ? std::conj(v) : v; }

    // The sphere pulsating with kU: the pressure at distance R (outside) or R <= a (the fluid inside).
    cplx pulsating(double r) const {
        if (o.fluid() == Fluid::kInside)
            return zebtest::interior_pulsating_sphere_pressure(rho, omega, k, kRadius, kU, r);
        return zebtest::pulsating_sphere_pressure(rho, omega, k, kRadius, kU, r);
    }
    // The sphere oscillating along z with kU: the dipole A h1(kr) cos(theta), dp/dr(a) = rho omega^2 kU cos.
    cplx dipole_amplitude() const {
        const double x = k * kRadius;
        const cplx h1(std::sph_bessel(1, x), std::sph_neumann(1, x));
        const cplx h0(std::sph_bessel(0, x), std::sph_neumann(0, x));
        return rho * omega * omega * kU / (k * (h0 - 2.0 * h1 / x));
    }
    cplx oscillating(double r, double cos_theta) const {
        if (o.fluid() == Fluid::kInside) {
            // Inside: B j1(kr) cos(theta) with k B j1'(ka) = rho omega^2 kU.
            const double x = k * kRadius;
            const double j1_prime = std::sph_bessel(0, x) - 2.0 * std::sph_bessel(1, x) / x;
            return rho * omega * omega * kU / (k * j1_prime) * std::sph_bessel(1, k * r) * cos_theta;
        }
        const cplx h1(std::sph_bessel(1, k * r), std::sph_neumann(1, k * r));
        return dipole_amplitude() * h1 * cos_theta;
    }
    // The piston [-a, a]^2 moving with kU along +z in the rigid baffle z = 0, on its face at (X, Y): the
    // Rayleigh integral -2 rho omega^2 kU \int exp(ikR) / (4 pi R) dS in polar coordinates about the point.
    cplx piston_face(double x, double y) const {
        constexpr int kAzimuths = 4096;
        auto edge = [](double q, double c) {
            return c > 0.0 ? (kRadius - q) / c : c < 0.0 ? (-kRadius - q) / c : std::numeric_limits<double>::max();
        };
        cplx sum = 0.0;
        for (int j = 0; j < kAzimuths; ++j) {
            const double phi = 2.0 * kPi * (j + 0.5) / kAzimuths;
            const double r = std::min(edge(x, std::cos(phi)), edge(y, std::sin(phi)));
            sum += std::exp(cplx(0.0, k * r)) - 1.0;
        }
        return -2.0 * rho * omega * omega * kU * sum * (2.0 * kPi / kAzimuths) / (4.0 * kPi * cplx(0.0, k));
    }
    // The normal pressure gradient on the face at (X, Y) of load case L: rho omega^2 times the normal
    // displacement (the piston, or rocking u_z = kU x under an antisymmetric plane), or the point source's.
    cplx piston_gradient(const LoadCase& l, double x, double y) const {
        if (l.kind == Kind::kSource) {
            const Point q = source_position(o);
            const double dx = x - q[0], dy = y - q[1], dz = -q[2], r = std::sqrt(dx * dx + dy * dy + dz * dz);
            return kStrength * std::exp(cplx(0.0, k * r)) * cplx(-1.0, k * r) / (r * r) * (dz / r);
        }
        return rho * omega * omega * kU * (o.symmetry() == Symmetry::kLoadAntisymmetric ? x : 1.0);
    }
    // ... at a point off the face, by the midpoint rule on 200 x 200 cells.
    cplx piston_point(const LoadCase& l, const Point& x) const {
        constexpr int kCells = 200;
        const double h = 2.0 * kRadius / kCells;
        cplx sum = 0.0;
        for (int i = 0; i < kCells; ++i)
            for (int j = 0; j < kCells; ++j) {
                const Point y = {-kRadius + (i + 0.5) * h, -kRadius + (j + 0.5) * h, 0.0};
                const double r = length({x[0] - y[0], x[1] - y[1], x[2] - y[2]});
                sum += piston_gradient(l, y[0], y[1]) * std::exp(cplx(0.0, k * r)) / (4.0 * kPi * r);
            }
        return -2.0 * sum * h * h;
    }
    // ... its far field r p exp(-ikr) in the direction D by the same rule, for the rocking piston and the
    // point source (the piston moving as a whole has the closed form below).
    cplx piston_far_numeric(const LoadCase& l, const Point& d) const {
        constexpr int kCells = 200;
        const double h = 2.0 * kRadius / kCells;
        cplx sum = 0.0;
        for (int i = 0; i < kCells; ++i)
            for (int j = 0; j < kCells; ++j) {
                const double x = -kRadius + (i + 0.5) * h, y = -kRadius + (j + 0.5) * h;
                sum += piston_gradient(l, x, y) * std::exp(cplx(0.0, -k * (d[0] * x + d[1] * y))) / (4.0 * kPi);
            }
        return -2.0 * sum * h * h;
    }
    // The piston whose normal pressure gradient is that of the point source below the baffle (DISPLACE
    // ANALYTIC): p(x) = -2 \int dp_s/dz(y) exp(ikR) / (4 pi R) dS, on the face at (X, Y) in polar coordinates
    // about the point (512 azimuths, 64 midpoints along each radius).
    cplx piston_source_face(double x, double y) const {
        const Point q = source_position(o);
        return piston_rayleigh(x, y, [&](double u, double v) {
            const double dx = u - q[0], dy = v - q[1], dz = -q[2], r = std::sqrt(dx * dx + dy * dy + dz * dz);
            return kStrength * std::exp(cplx(0.0, k * r)) * cplx(-1.0, k * r) / (r * r) * (dz / r);
        });
    }
    // ... whose normal pressure gradient is GRADIENT(x, y) on the face.
    cplx piston_rayleigh(double x, double y, const std::function<cplx(double, double)>& gradient) const {
        constexpr int kAzimuths = 512, kSteps = 64;
        auto edge = [](double c0, double c) {
            return c > 0.0 ? (kRadius - c0) / c : c < 0.0 ? (-kRadius - c0) / c : std::numeric_limits<double>::max();
        };
        cplx sum = 0.0;
        for (int j = 0; j < kAzimuths; ++j) {
            const double phi = 2.0 * kPi * (j + 0.5) / kAzimuths, c = std::cos(phi), sn = std::sin(phi);
            const double rmax = std::min(edge(x, c), edge(y, sn)), h = rmax / kSteps;
            for (int i = 0; i < kSteps; ++i) {
                const double r = (i + 0.5) * h;
                sum += gradient(x + r * c, y + r * sn) * std::exp(cplx(0.0, k * r)) * h;
            }
        }
        return -2.0 * sum * (2.0 * kPi / kAzimuths) / (4.0 * kPi);
    }
    // Its far field r p exp(-ikr): -(2 a^2 / pi) rho omega^2 kU sinc(k a dx) sinc(k a dy).
    cplx piston_far(const Point& d) const {
        auto sinc = [](double x) { return x == 0.0 ? 1.0 : std::sin(x) / x; };
        return -2.0 * kRadius * kRadius / kPi * rho * omega * omega * kU * sinc(k * kRadius * d[0]) *
               sinc(k * kRadius * d[1]);
    }
    // Its radiation impedance: the force over the velocity -i omega kU, the face pressure averaged on 24 x 24
    // cells.
    // The rocking piston (reference MAXIMUM, the edge's velocity): the face pressure weighted by the
    // normal velocity over the reference, x. The point source (reference AVERAGE): \int p conj(g / g_ref) dS
    // / v_ref with the face average g_ref of the gradient g and v_ref = -i g_ref / (omega rho).
    cplx piston_impedance() const {
        constexpr int kCells = 24;
        const double h = 2.0 * kRadius / kCells;
        const LoadCase l = load_cases(o).front();
        const bool rocking = o.symmetry() == Symmetry::kLoadAntisymmetric, source = l.kind == Kind::kSource;
        cplx g_ref = 0.0;
        if (source)
            for (int i = 0; i < kCells; ++i)
                for (int j = 0; j < kCells; ++j)
                    g_ref += piston_gradient(l, -kRadius + (i + 0.5) * h, -kRadius + (j + 0.5) * h) /
                             double(kCells * kCells);
        cplx force = 0.0;
        for (int i = 0; i < kCells; ++i)
            for (int j = 0; j < kCells; ++j) {
                const double x = -kRadius + (i + 0.5) * h, y = -kRadius + (j + 0.5) * h;
                if (source)
                    force += piston_source_face(x, y) * std::conj(piston_gradient(l, x, y) / g_ref) * h * h;
                else if (rocking)
                    force +=
                        piston_rayleigh(x, y, [&](double u, double v) { return piston_gradient(l, u, v); }) * x * h * h;
                else
                    force += piston_face(x, y) * h * h;
            }
        if (source) return force / (cplx(0.0, -1.0 / omega / rho) * g_ref);
        return force / cplx(0.0, -omega * kU);
    }

    // The harmonic M of F(phi) in the series of cos(M phi) (the convention of the oblique-harmonic runs).
    static cplx harmonic_of(int m, const std::function<cplx(double)>& f) { return zebtest::harmonic_of(m, f, 256); }
    // F at the point of polar angle THETA and azimuth PHI of a surface, or its harmonic on an oblique body.
    cplx around(double theta, double phi, const std::function<cplx(const Point&)>& f) const {
        auto at = [&](double p) {
            return f({std::sin(theta) * std::cos(p), std::sin(theta) * std::sin(p), std::cos(theta)});
        };
        return o.oblique() ? harmonic_of(o.harmonic(), at) : at(phi);
    }

    // A structure held still (post-generation displacement files of zeros) radiates nothing; the point
    // sources, whose displacements the solver computes itself, and the rigid body's waves are unchanged.
    bool held_still(const LoadCase& l) const {
        return o.generation() == Generation::kPrePost && o.has("nodisp") &&
               (l.kind == Kind::kPulsating || l.kind == Kind::kOscillating);
    }

    // The surface pressure of load case L at node position P.
    cplx surface(const LoadCase& l, const Point& p) const {
        if (held_still(l)) return 0.0;
        if (o.piston() && l.kind == Kind::kSource) return convention(piston_source_face(p[0], p[1]));
        if (o.piston() && o.symmetry() == Symmetry::kLoadAntisymmetric)
            return convention(
                piston_rayleigh(p[0], p[1], [&](double u, double) { return rho * omega * omega * kU * u; }));
        if (o.piston()) return convention(piston_face(p[0], p[1]));
        const double r = length(p);
        switch (l.kind) {
            case Kind::kPulsating:
                return convention(pulsating(kRadius));
            case Kind::kOscillating:
                return convention(oscillating(kRadius, dot(p, oscillation_axis(o)) / r));
            case Kind::kSource: {
                const Point q = source_position(o);
                return convention(
                    zebtest::point_source_pressure(kStrength, k, length({p[0] - q[0], p[1] - q[1], p[2] - q[2]})));
            }
            case Kind::kWave:
                // A plane wave in the fluid inside a rigid wall: the Neumann problem without sources has the
                // solution 0 (away from the resonances).
                if (o.fluid() == Fluid::kInside) return 0.0;
                return convention(
                    around(std::acos(std::clamp(p[2] / r, -1.0, 1.0)), std::atan2(p[1], p[0]), [&](const Point& u) {
                        return zebtest::rigid_sphere_surface_pressure(k * kRadius, dot(u, l.direction));
                    }));
        }
        return 0.0;
    }
    // The far field r p exp(-ikr) of load case L in the direction D (the scattered field of a wave).
    cplx far(const LoadCase& l, const Point& d) const {
        if (held_still(l)) return 0.0;
        if (o.piston() && (l.kind == Kind::kSource || o.symmetry() == Symmetry::kLoadAntisymmetric))
            return convention(piston_far_numeric(l, d));
        if (o.piston()) return convention(piston_far(d));
        switch (l.kind) {
            case Kind::kPulsating:
                return convention(pulsating(kRadius) * kRadius * std::exp(cplx(0.0, -k * kRadius)));
            case Kind::kOscillating:
                // h1(x) -> -exp(ix) / x far away.
                return convention(-dipole_amplitude() * dot(d, oscillation_axis(o)) / k);
            case Kind::kSource:
                return convention(kStrength * std::exp(cplx(0.0, -k * dot(d, source_position(o)))));
            case Kind::kWave: {
                const double theta = std::acos(std::clamp(d[2], -1.0, 1.0)), phi = std::atan2(d[1], d[0]);
                return convention(around(theta, phi, [&](const Point& u) {
                    return 0.5 * kRadius * zebtest::rigid_sphere_form_function(k * kRadius, dot(u, l.direction));
                }));
            }
        }
        return 0.0;
    }
    // The monostatic far field of the rigid sphere: the back-scattered r p exp(-ikr) of incident waves of
    // 1e-6 Pa, less (post-generation) the far field of the sphere pulsating with kMonoU: the summation takes
    // the pressure of the monostatic displacement columns off the rigid body's, where a radiation case adds
    // the pressure of its displacements.
    // On an oblique-harmonic body, the harmonic of the run of the far field of the wave that comes from the
    // direction D, in that direction.
    cplx monostatic(const Point& d) const {
        const double theta = std::acos(std::clamp(d[2], -1.0, 1.0));
        const Point travel = {-d[0], -d[1], -d[2]};
        cplx v = 1.0e-6 * around(theta, 0.0, [&](const Point& u) {
                     return kRadius / 2.0 * zebtest::rigid_sphere_form_function(k * kRadius, dot(u, travel));
                 });
        if (o.generation() == Generation::kPrePost && !o.has("nodisp"))
            v -= pulsating(kRadius) * kRadius * std::exp(cplx(0.0, -k * kRadius)) * (kMonoU / kU);
        return convention(v);
    }
    // The pressure of load case L at the field point X (the scattered pressure of a wave).
    cplx near(const LoadCase& l, const Point& x) const {
        if (held_still(l)) return 0.0;
        if (o.piston()) return convention(piston_point(l, x));
        const double r = length(x);
        switch (l.kind) {
            case Kind::kPulsating:
                return convention(pulsating(r));
            case Kind::kOscillating:
                return convention(oscillating(r, dot(x, oscillation_axis(o)) / r));
            case Kind::kSource: {
                const Point q = source_position(o);
                return convention(
                    zebtest::point_source_pressure(kStrength, k, length({x[0] - q[0], x[1] - q[1], x[2] - q[2]})));
            }
            case Kind::kWave:
                if (o.fluid() == Fluid::kInside) return convention(-std::exp(cplx(0.0, k * dot(x, l.direction))));
                return convention(around(std::acos(x[2] / r), std::atan2(x[1], x[0]), [&](const Point& u) {
                    return zebtest::rigid_sphere_scattered_pressure(k * kRadius, k * r, dot(u, l.direction));
                }));
        }
        return 0.0;
    }
    // The integral of F over the unit sphere: 24 Gauss-Legendre points in cos(theta), 48 azimuths.
    static cplx over_sphere(const std::function<cplx(const Point&)>& f) {
        constexpr int kPolar = 24, kAzimuths = 48;
        static const auto rule = [] {
            std::array<std::array<double, 2>, kPolar> r{};
            for (int i = 0; i < kPolar; ++i) {
                double x = std::cos(kPi * (i + 0.75) / (kPolar + 0.5)), dp = 1.0;
                for (int it = 0; it < 100; ++it) {
                    double p0 = 1.0, p1 = x;
                    for (int n = 2; n <= kPolar; ++n) {
                        const double p2 = ((2 * n - 1) * x * p1 - (n - 1) * p0) / n;
                        p0 = p1;
                        p1 = p2;
                    }
                    dp = kPolar * (x * p1 - p0) / (x * x - 1.0);
                    x -= p1 / dp;
                }
                r[std::size_t(i)] = {x, 2.0 / ((1.0 - x * x) * dp * dp)};
            }
            return r;
        }();
        cplx sum = 0.0;
        for (const auto& [c, w] : rule)
            for (int j = 0; j < kAzimuths; ++j) {
                const double phi = 2.0 * kPi * (j + 0.5) / kAzimuths, st = std::sqrt(1.0 - c * c);
                sum += f({st * std::cos(phi), st * std::sin(phi), c}) * w * (2.0 * kPi / kAzimuths);
            }
        return sum;
    }
    // The normal pressure gradient of the point source at the point X of the sphere (normal X / a).
    cplx source_gradient(const Point& x) const {
        const Point q = source_position(o);
        const Point d = {x[0] - q[0], x[1] - q[1], x[2] - q[2]};
        const double r = length(d);
        return kStrength * std::exp(cplx(0.0, k * r)) * cplx(-1.0, k * r) / (r * r) * (dot(d, x) / (r * kRadius));
    }
    // The point source's normal velocity over its surface average: v_n / v_ref for the reference AVERAGE.
    cplx source_average_gradient() const {
        return over_sphere([&](const Point& u) { return source_gradient(u); }) / (4.0 * kPi);
    }

    // The radiation impedance of the pulsating sphere or of the piston: force over the velocity. The
    // normal velocity is the one toward the fluid: with the fluid inside, the opposite of the wall's outward
    // velocity.
    cplx impedance() const {
        if (o.piston()) return convention(piston_impedance());
        if (o.load() == Load::kSource) {
            // Z = \int p conj(v_n / v_ref) dS / v_ref, v_n = -i omega g / (rho omega^2) of the normal pressure
            // gradient g.
            const cplx g_ref = source_average_gradient(), v_ref = cplx(0.0, -1.0 / omega / rho) * g_ref;
            const cplx force = over_sphere([&](const Point& u) {
                const Point q = source_position(o);
                return zebtest::point_source_pressure(kStrength, k, length({u[0] - q[0], u[1] - q[1], u[2] - q[2]})) *
                       std::conj(source_gradient(u) / g_ref);
            });
            // The fluid inside: the normal toward it is inward, which turns the reference and so Z.
            return convention((o.fluid() == Fluid::kInside ? -1.0 : 1.0) * force / v_ref);
        }
        if (o.load() == Load::kOscillating) {
            // The dipole: Z = (4 pi a^2 / 3) p1(a) / v, the reference v the velocity of the oscillation (the
            // modulus of the displacement of the node, or the largest, times -i omega); the average normal
            // velocity is 0, and so is a reference velocity AVERAGE.
            // With the fluid inside the normal velocity toward it is the opposite of the wall's outward one,
            // while the reference, a modulus, keeps its sign.
            const double toward = o.fluid() == Fluid::kInside ? -1.0 : 1.0;
            const cplx v = o.request() == Request::kImpAverage ? 0.0 : cplx(0.0, -omega * kU);
            return convention(toward * 4.0 * kPi * kRadius * kRadius / 3.0 * oscillating(kRadius, 1.0) / v);
        }
        const double toward = o.fluid() == Fluid::kInside ? -1.0 : 1.0;
        return convention(pulsating(kRadius) * 4.0 * kPi * kRadius * kRadius / cplx(0.0, -toward * omega * kU));
    }
    // Self-scattering of the pulsating sphere in the wave of unit amplitude: the rigid sphere's surface
    // pressure integrated, 4 pi a^2 i / ((ka)^2 h0'(ka)).
    cplx self_scattering() const {
        const double ka = k * kRadius;
        if (o.load() == Load::kSource) {
            // D = \int p_rigid conj(v_n / v_ref) dS, the wave's travel d.
            const Point d = wave_direction(o);
            const cplx g_ref = source_average_gradient();
            return convention(over_sphere([&](const Point& u) {
                return zebtest::rigid_sphere_surface_pressure(ka, dot(u, d)) * std::conj(source_gradient(u) / g_ref);
            }));
        }
        if (o.load() == Load::kOscillating) {
            // The reference MAXIMUM is the oscillation's velocity: v_n / v_ref is the cosine to its axis.
            const Point d = wave_direction(o), axis = oscillation_axis(o);
            return convention(kRadius * kRadius * over_sphere([&](const Point& u) {
                                  return zebtest::rigid_sphere_surface_pressure(ka, dot(u, d)) * dot(u, axis);
                              }));
        }
        return convention(4.0 * kPi * kRadius * kRadius * cplx(0.0, 1.0) /
                          (ka * ka * zebtest::detail::hn_prime(0, ka)));
    }
};

// ---- The listing ----

// The surface pressures printed on the listing, load case after load case: the values of a decomposed run,
// whose cases leave no solution of the whole body in memory.
inline std::vector<cplx> listed_surface(const std::string& lst) {
    std::vector<cplx> out;
    for (const zebtest::SurfaceRow& r : zebtest::surface_rows(lst)) out.push_back(r.p);
    return out;
}

// ---- The comparison ----

// The largest difference of GOT and WANT relative to the largest of WANT and FLOOR; kMissing when GOT is
// empty, not finite, or of another size.
inline double relative(const std::vector<cplx>& got, const std::vector<cplx>& want, double floor = 0.0) {
    // MATRIX_VERBOSE set: every value against its exact one, for the developer who adds a cell.
    if (std::getenv("MATRIX_VERBOSE") != nullptr)
        for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i)
            std::cout << "    got " << (i < got.size() ? got[i] : cplx{}) << " exact "
                      << (i < want.size() ? want[i] : cplx{}) << '\n';
    if (got.empty() || got.size() != want.size()) return kMissing;
    double diff = 0.0, scale = floor;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (!std::isfinite(std::abs(got[i]))) return kMissing;
        diff = std::max(diff, std::abs(got[i] - want[i]));
        scale = std::max(scale, std::abs(want[i]));
    }
    return diff / scale;
}

// The largest error of the cell's results relative to the largest exact value; kMissing when the run left
// none of the values (ListingError when its listing lacks them).
inline double cell_error(const Options& o, const Outcome& out, std::string& what) {
    const Exact exact{o};
    const Model m = model_of(o);
    const std::vector<LoadCase> cases = load_cases(o);
    std::vector<cplx> got, want;
    if (o.analysis() == Analysis::kTimeDomain) {
        // The amplitude at the run's frequency over the last period of the histories: the surface nodes of
        // NODEINFO against the rigid sphere's total pressure, the field points against the scattered one.
        const bool field = o.request() == Request::kNear;
        const std::vector<double>& h = field ? out.pf : out.ptr;
        const std::size_t count = field ? near_points(o).size() : m.nodes.size();
        const std::size_t steps = std::size_t(kTdSteps) * kTdPeriods;
        what = field ? "settled amplitude at the field points" : "settled amplitude at the nodes";
        if (h.size() != count * steps) return kMissing;
        for (std::size_t i = 1; i <= count; ++i) {
            if (!field && std::find(kTdNodes.begin(), kTdNodes.end(), int(i)) == kTdNodes.end()) continue;
            double a = 0.0, b = 0.0;
            for (std::size_t s = steps - kTdSteps + 1; s <= steps; ++s) {
                const double v = h[(s - 1) * count + i - 1], phase = 2.0 * kPi * double(s) / kTdSteps;
                if (!std::isfinite(v)) return kMissing;
                a += v * std::sin(phase) * 2.0 / kTdSteps;
                b += v * std::cos(phase) * 2.0 / kTdSteps;
            }
            got.push_back(std::hypot(a, b));
            want.push_back(field ? std::abs(exact.near(cases[0], near_points(o)[i - 1]))
                                 : std::abs(exact.surface(cases[0], m.nodes[i - 1])));
        }
        return relative(got, want);
    }
    switch (o.request()) {
        case Request::kSurface: {
            what = "surface pressure";
            if (o.symmetry() == Symmetry::kDecompos || o.has("withdecompos")) {
                what = "surface pressure (listing)";
                for (const LoadCase& l : cases)
                    for (const Point& p : m.nodes) want.push_back(exact.surface(l, p));
                return relative(listed_surface(out.listing), want, 1.0);
            }
            if (out.cases != int(cases.size()) || out.n != int(m.nodes.size())) return kMissing;
            const bool fourier = o.formulation() == Formulation::kNullFourier;
            for (std::size_t l = 0; l < cases.size(); ++l)
                for (std::size_t i = 0; i < m.nodes.size(); ++i) {
                    const cplx* u = &out.surface[l * std::size_t(out.unknowns)];
                    const Point& p = m.nodes[i];
                    if (fourier)
                        got.push_back(zeb::fourier_pressure(u, fourier_p(o), fourier_q(o), p[0], p[1], p[2]));
                    else if (i < std::size_t(out.unknowns))
                        got.push_back(u[i]);
                    want.push_back(exact.surface(cases[l], p));
                }
            // The fluid inside in a plane wave: no pressure, measured against the incident amplitude.
            return relative(got, want, 1.0);
        }
        case Request::kBistatic: {
            what = "far field";
            const auto it = out.fields.find(1);
            if (it == out.fields.end()) return kMissing;
            got = it->second;
            for (const LoadCase& l : cases)
                for (const auto& d : far_directions(o)) {
                    const double t = d[0] * kPi / 180.0, f = d[1] * kPi / 180.0;
                    want.push_back(exact.far(l, {std::sin(t) * std::cos(f), std::sin(t) * std::sin(f), std::cos(t)}));
                }
            return relative(got, want);
        }
        case Request::kMonostatic: {
            what = "monostatic far field";
            const auto it = out.fields.find(1);
            if (it == out.fields.end()) return kMissing;
            got = it->second;
            for (const auto& d : far_directions(o)) {
                const double t = d[0] * kPi / 180.0, f = d[1] * kPi / 180.0;
                want.push_back(exact.monostatic({std::sin(t) * std::cos(f), std::sin(t) * std::sin(f), std::cos(t)}));
            }
            return relative(got, want);
        }
        case Request::kNear: {
            what = "near field";
            const auto it = out.fields.find(81);
            if (it == out.fields.end()) return kMissing;
            got = it->second;
            for (const LoadCase& l : cases)
                for (const Point& x : near_points(o)) want.push_back(exact.near(l, x));
            return relative(got, want);
        }
        case Request::kImpAverage:
        case Request::kImpMaximum:
        case Request::kImpNode: {
            what = "impedance";
            return relative({zebtest::labelled(out.listing, "Z =")}, {exact.impedance()});
        }
        case Request::kSelfDiff: {
            what = "self-scattering";
            return relative({zebtest::labelled(out.listing, "D =")}, {exact.self_scattering()});
        }
    }
    return kMissing;
}

// The text with every run of blanks made one blank, so that words padded to eight characters compare.
inline std::string single_blanks(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}

// Whether TEXT holds message NUMBER of KEY: every English record of it, each with its blanks made single (the
// values the program puts between records are not compared).
inline bool has_message(const std::string& text, const char* key, int number) {
    std::ifstream in(zebtest::source("messages/zeb.msg"));
    std::string name = key;
    name.resize(6, ' ');
    char head[4];
    std::snprintf(head, sizeof head, "%2d1", number);
    const std::string flat = single_blanks(text);
    int records = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 12 || line.compare(0, 6, name) != 0 || line.compare(6, 3, head) != 0) continue;
        std::string t = line.substr(12);
        while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
        while (!t.empty() && t.front() == ' ') t.erase(t.begin());
        if (t.empty()) continue;
        ++records;
        if (flat.find(single_blanks(t)) == std::string::npos) return false;
    }
    return records > 0;
}

// The numbered messages that TEXT holds whole, as "KEY n" (those whose first English record has 16
// characters or more, so that short common lines do not count).
inline std::string messages_in(const std::string& text) {
    std::ifstream in(zebtest::source("messages/zeb.msg"));
    const std::string flat = single_blanks(text);
    std::set<std::string> seen;
    std::string found;
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 28 || line[8] != '1' || line[0] == ' ') continue;
        const std::string id = single_blanks(line.substr(0, 8));
        if (!seen.insert(id).second) continue;
        std::string t = line.substr(12);
        while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
        if (t.size() < 16 || flat.find(single_blanks(t)) == std::string::npos) continue;
        const std::string key = line.substr(0, 6);
        const int number = std::atoi(line.substr(6, 2).c_str());
        if (has_message(text, key.substr(0, key.find_last_not_of(' ') + 1).c_str(), number))
            found += (found.empty() ? "" : ", ") + id;
    }
    return found;
}

// A short account of an outcome for the report.
inline std::string account(const Outcome& out) {
    std::ostringstream s;
    s << "exit " << out.exit_code << " after the " << out.stage;
    if (out.exit_code != 0) s << " [" << messages_in(out.terminal) << "]";
    return s.str();
}

inline bool e_refused(const Expect& e) { return e.key != nullptr || (e.tolerance == 0.0 && !e.either); }

// Runs CELL and checks it; a pending cell is run and reported only.
inline void check_cell(const Cell& cell) {
    const Options o = parse(cell.options);
    SCOPED_TRACE(cell.options);
    zebtest::TempDir dir;
    const auto start = std::chrono::steady_clock::now();
    const Outcome out = run_cell(o, cell.options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string what = "results";
    double err = kMissing;
    try {
        if (out.exit_code == 0) err = cell_error(o, out, what);
    } catch (const zebtest::ListingError& e) {
        what += std::string(" (") + e.what() + ")";  // the values are missing: the check below fails
    }
    std::cout << "[cell] " << cell.options << " | " << account(out);
    if (out.exit_code == 0) std::cout << " | " << what << " error " << err;
    if (e_refused(cell.expect))
        std::cout << " | refused " << (cell.expect.key ? cell.expect.key : "?") << ' ' << cell.expect.number;
    else
        std::cout << " | tolerance " << cell.expect.tolerance << (cell.expect.either ? " or refused" : "");
    if (cell.pending) std::cout << " | PENDING: " << cell.pending;
    std::cout << " | " << seconds << " s\n";
    // MATRIX_SURVEY set: every cell run and reported, for the developer who adds cells. Nothing is checked,
    // so the run fails: a survey is never taken for a pass.
    if (std::getenv("MATRIX_SURVEY") != nullptr) {
        ADD_FAILURE() << "MATRIX_SURVEY is set: the cell was reported, not checked";
        return;
    }
    if (cell.pending) return;
    const Expect& e = cell.expect;
    if (e.either && out.exit_code == 0) {
        EXPECT_LT(err, e.tolerance) << what;
        return;
    }
    if (!e_refused(e) && !e.either) {
        ASSERT_EQ(out.exit_code, 0) << out.terminal;
        EXPECT_LT(err, e.tolerance) << what;
        return;
    }
    EXPECT_EQ(out.exit_code, 3) << out.terminal;
    if (e.key != nullptr) {
        EXPECT_TRUE(has_message(out.terminal, e.key, e.number)) << out.terminal;
        EXPECT_TRUE(has_message(out.listing, e.key, e.number)) << out.listing;
        // Its key and number, by which the README lists it, beside it.
        const std::string id = zebtest::key_line(e.key, e.number);
        for (const std::string& text : {out.terminal, out.listing}) {
            const std::vector<std::string> lines = zebtest::text_lines(text);
            EXPECT_NE(std::find(lines.begin(), lines.end(), id), lines.end()) << id << "\n" << text;
        }
    }
    // Nothing computed is printed.
    EXPECT_EQ(out.listing.find("Results of load case"), std::string::npos);
    EXPECT_EQ(out.listing.find("Field tables of load case"), std::string::npos);
}

}  // namespace matrix
