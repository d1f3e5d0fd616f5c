// Whole solver runs on closed spheres compared with exact solutions: the pulsating sphere (magnitude and
// phase, in both time conventions), the rigid sphere in a plane wave, and a point source inside the sphere,
// whose field the surface must reproduce. Each run is a whole zebsolve run on a command file; it runs in a
// forked child of the test, which keeps the solved surface pressures of every load case for the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_exact.h"
#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace {

using zebtest::cplx;
using zebtest::SphereLoad;
using zebtest::SphereRun;
using zebtest::SurfacePressures;
constexpr double kPi = 3.141592653589793;

// Largest and root-mean-square relative errors of a load case against an exact pressure at each node.
struct Errors {
    double worst = 0.0, rms = 0.0;
};
template <class Exact>
Errors errors(const SurfacePressures& s, int load, Exact exact) {
    Errors e;
    double diff = 0.0, norm = 0.0;
    for (int i = 1; i <= s.n; ++i) {
        const cplx x = exact(i);
        const double d = std::abs(s.at(i, load) - x);
        e.worst = std::max(e.worst, d / std::abs(x));
        diff += d * d;
        norm += std::norm(x);
    }
    e.rms = std::sqrt(diff / norm);
    return e;
}

double length(const std::array<double, 3>& p) { return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]); }

constexpr double kRadius = 1.5;
const cplx kDisplacement = {2e-6, -1e-6};
constexpr double kStrength = 2.0;

// A body of the runs: "quadrilaterals" or "triangles" (M elements per cube or octahedron edge), or
// "meridian" (M generating lines from pole to pole, axisymmetric).
struct SurfaceRun {
    const char* mesh;
    int m;
    double ka;
    int time_sign;
    bool interior = false;  // the fluid inside the sphere, pulsating only
    int ng1 = 16, ng2 = 4;  // INTEGRAT line points and ring points a wavelength of the meridian
};

// What a run is compared on: the command file and the position of every node.
struct Body {
    std::string commands;
    std::vector<std::array<double, 3>> nodes;
    std::array<double, 3> wave;    // unit direction of the plane wave's travel
    std::array<double, 3> source;  // the point source inside
};

// The three load cases of a run in the fluid outside: the pulsating sphere, a plane wave, and a point source
// inside the sphere off its centre. The three-dimensional bodies take the wave along (theta, phi) = (60, 30)
// degrees; the axisymmetric one along its axis, with the source on the axis. With the fluid inside, the
// pulsating sphere alone.
Body body(const SurfaceRun& c, const SphereRun& run) {
    const bool axi = std::string(c.mesh) == "meridian";
    SphereLoad pulsating;
    pulsating.u = kDisplacement;
    SphereLoad wave;
    wave.kind = SphereLoad::kPlaneWave;
    wave.theta_deg = axi ? 0.0 : 60.0;
    wave.phi_deg = axi ? 0.0 : 30.0;
    SphereLoad source;
    source.kind = SphereLoad::kPointSource;
    source.source = axi ? std::array<double, 3>{0.0, 0.0, 0.4} : std::array<double, 3>{0.3, -0.2, 0.25};
    source.strength = kStrength;
    const std::vector<SphereLoad> loads =
        run.interior ? std::vector<SphereLoad>{pulsating} : std::vector<SphereLoad>{pulsating, wave, source};
    const double t = wave.theta_deg * kPi / 180.0, f = wave.phi_deg * kPi / 180.0;
    Body b{{}, {}, {std::sin(t) * std::cos(f), std::sin(t) * std::sin(f), std::cos(t)}, source.source};
    if (axi) {
        const zebtest::Meridian m = zebtest::sphere_meridian(c.m, kRadius);
        b.commands = zebtest::meridian_command_file("sphere", m, kRadius, loads, run);
        for (std::size_t i = 0; i < m.r.size(); ++i) b.nodes.push_back({m.r[i], 0.0, m.z[i]});
        return b;
    }
    const zebtest::SphereMesh mesh = std::string(c.mesh) == "quadrilaterals"
                                         ? zebtest::sphere_of_quadrilaterals(c.m, kRadius)
                                         : zebtest::sphere_of_triangles(c.m, kRadius);
    b.commands = zebtest::sphere_command_file("sphere", mesh, kRadius, loads, run);
    b.nodes = mesh.nodes;
    return b;
}

struct SurfaceErrors {
    Errors pulsating, wave, source;
};

SurfaceErrors run_surface(const SurfaceRun& c) {
    SphereRun run;
    run.set_ka(c.ka, kRadius);
    run.time_sign = c.time_sign;
    run.interior = c.interior;
    if (std::string(c.mesh) == "meridian") {
        run.ng1 = c.ng1;
        run.ng2 = c.ng2;
    }
    const Body b = body(c, run);
    zebtest::TempDir dir;
    const zebtest::SolverRun r = zebtest::run_solver_in_child(b.commands, zebtest::keep_solution);
    EXPECT_EQ(r.exit_code, 0) << r.terminal;
    const SurfacePressures s = zebtest::read_solution();
    SurfaceErrors e;
    const int cases = c.interior ? 1 : 3;
    if (s.n != int(b.nodes.size()) || s.cases != cases) {
        ADD_FAILURE() << "no solution of " << b.nodes.size() << " nodes and " << cases << " cases\n" << r.terminal;
        return e;
    }
    const double k = run.k();
    if (c.interior) {
        e.pulsating = errors(s, 1, [&](int i) {
            return zebtest::interior_pulsating_sphere_pressure(run.density, run.omega(), k, kRadius, kDisplacement,
                                                               length(b.nodes[i - 1]));
        });
        std::cout << c.mesh << " m=" << c.m << " (" << s.n << " nodes) ka=" << c.ka << " sign=" << c.time_sign
                  << " fluid inside: pulsating max " << e.pulsating.worst << '\n';
        return e;
    }
    e.pulsating = errors(s, 1, [&](int) {
        return zebtest::pulsating_sphere_pressure(run.density, run.omega(), k, kRadius, kDisplacement, kRadius,
                                                  c.time_sign);
    });
    e.wave = errors(s, 2, [&](int i) {
        const auto& p = b.nodes[i - 1];
        const double cg = (p[0] * b.wave[0] + p[1] * b.wave[1] + p[2] * b.wave[2]) / length(p);
        return zebtest::rigid_sphere_surface_pressure(c.ka, cg, c.time_sign);
    });
    e.source = errors(s, 3, [&](int i) {
        const auto& p = b.nodes[i - 1];
        const std::array<double, 3> r = {p[0] - b.source[0], p[1] - b.source[1], p[2] - b.source[2]};
        return zebtest::point_source_pressure(kStrength, k, length(r), c.time_sign);
    });
    std::cout << c.mesh << " m=" << c.m << " (" << s.n << " nodes) ka=" << c.ka << " sign=" << c.time_sign
              << ": pulsating max " << e.pulsating.worst << ", plane wave rms " << e.wave.rms << " max " << e.wave.worst
              << ", point source max " << e.source.worst << " rms " << e.source.rms << '\n';
    return e;
}

// About 8 elements per wavelength at ka = 2 (16 elements round a great circle): the pulsating sphere
// within 1 % from ka = 0.5 to 2, magnitude and phase; the rigid sphere within 2 % RMS at ka = 1 and 2.5,
// in both time conventions.
TEST(SpherePhysics, PulsatingAndRigidSpheresMatchTheExactPressures) {
    const SurfaceRun runs[] = {
        {"quadrilaterals", 4, 0.5, 0}, {"quadrilaterals", 4, 1.0, 0}, {"quadrilaterals", 4, 2.0, 0},
        {"quadrilaterals", 4, 2.5, 0}, {"quadrilaterals", 4, 1.0, 1}, {"quadrilaterals", 4, 2.5, -1},
        {"triangles", 4, 0.5, 0},      {"triangles", 4, 1.0, 1},      {"triangles", 4, 2.0, 0},
        {"triangles", 4, 2.5, 0},      {"meridian", 8, 0.5, 0},       {"meridian", 8, 1.0, 1},
        {"meridian", 8, 2.0, 0},       {"meridian", 8, 2.5, -1},
    };
    for (const SurfaceRun& c : runs) {
        SCOPED_TRACE(std::string(c.mesh) + " ka " + std::to_string(c.ka) + " sign " + std::to_string(c.time_sign));
        const SurfaceErrors e = run_surface(c);
        if (c.ka <= 2.0) {
            EXPECT_LT(e.pulsating.worst, 0.01);
        }
        if (c.ka == 1.0 || c.ka == 2.5) {
            EXPECT_LT(e.wave.rms, 0.02);
        }
    }
}

// With the fluid inside (FLUID INSIDE) the normals and the matrix terms turn over while the free terms stay:
// the standing wave of the pulsating sphere within 1 %, away from the first resonance (ka = 4.49).
TEST(SpherePhysics, FluidInsideAPulsatingSphere) {
    const SurfaceRun runs[] = {{"quadrilaterals", 4, 1.0, 0, true},
                               {"triangles", 4, 2.0, 1, true},
                               {"meridian", 8, 1.0, 0, true},
                               {"meridian", 8, 2.0, -1, true}};
    for (const SurfaceRun& c : runs) {
        SCOPED_TRACE(std::string(c.mesh) + " ka " + std::to_string(c.ka));
        EXPECT_LT(run_surface(c).pulsating.worst, 0.01);
    }
}

// The surface of the sphere around a point source carries the source's own free field; the error falls as
// the mesh is refined: on the closed surfaces faster than the square of the element size (measured 0.075 and
// 0.10 from 2 to 4 elements per edge), on the meridian as well (0.19 from 4 to 8 lines).
TEST(SpherePhysics, PointSourceInsideGivesItsFreeFieldOnTheSurface) {
    struct Case {
        const char* mesh;
        int coarse;
        double fall;  // largest ratio of the fine to the coarse RMS error
    };
    const Case cases[] = {{"quadrilaterals", 2, 0.25}, {"triangles", 2, 0.25}, {"meridian", 4, 0.4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mesh);
        const Errors coarse = run_surface({c.mesh, c.coarse, 1.0, 0}).source;
        const Errors fine = run_surface({c.mesh, 2 * c.coarse, 1.0, 0}).source;
        EXPECT_LT(fine.worst, 0.01);
        EXPECT_LT(fine.rms, c.fall * coarse.rms);
    }
}

// The radiation of a meridian at 10, 20 and 40 elements a wavelength (ka = 2 on 10, 20 and 40 generating
// lines): the pulsating sphere and the point source inside it, whose single layers carry the logarithm of
// the static ring integral at every collocation node. Integrated with the logarithmic weight it leaves the
// error of the quadratic elements and of the rules. Measured, pulsating max / point source max:
// - default counts (INTEGRAT 4 4), 10 elements: 1.9e-4 / 2.0e-4 (the plain line rule: 1.8e-2 / 2.2e-2);
// - INTEGRAT 8 64, so that the ring rule stays below the line's error: 7.7e-6, 5.0e-7, 1.5e-7 (the plain
//   rule: 8.7e-3, 4.4e-3, 2.2e-3, first order); the point source RMS 1.8e-5, 1.2e-6, 2.0e-7. From 20 to 40
//   elements the pulsating sphere nears the rounding of the 32-bit coordinates.
// The rigid sphere in a plane wave (double layer only) is as before: RMS 8.8e-5 at 10 elements.
TEST(SpherePhysics, MeridianRadiationConvergesAtSecondOrder) {
    {
        SurfaceRun c{"meridian", 10, 2.0, 0};
        c.ng1 = 4;
        const SurfaceErrors e = run_surface(c);
        EXPECT_LT(e.pulsating.worst, 4e-4);
        EXPECT_LT(e.source.worst, 4e-4);
        EXPECT_LT(e.wave.rms, 2e-4);
    }
    SurfaceErrors previous;
    for (int ne : {10, 20, 40}) {
        SurfaceRun c{"meridian", ne, 2.0, 0};
        c.ng1 = 8;
        c.ng2 = 64;
        SCOPED_TRACE(testing::Message() << ne << " elements");
        const SurfaceErrors e = run_surface(c);
        if (ne == 10) {
            EXPECT_LT(e.pulsating.worst, 1.6e-5);
            EXPECT_LT(e.source.rms, 4e-5);
        } else {
            EXPECT_LT(e.source.rms, 0.25 * previous.source.rms);
        }
        if (ne == 20) {
            EXPECT_LT(e.pulsating.worst, 0.25 * previous.pulsating.worst);
        }
        if (ne == 40) {
            EXPECT_LT(e.pulsating.worst, 3e-7);
        }
        previous = e;
    }
}

}  // namespace
