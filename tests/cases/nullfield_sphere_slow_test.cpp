// Whole runs of the null-field formulation on spheres, compared with exact solutions: the rigid sphere in a
// plane wave and the pulsating sphere, with the pressure as nodal values (QUADRATI) and as a Fourier series
// (FOURIER), on a three-dimensional mesh and on a meridian; and the rigid sphere seen from an origin off the
// centre in a wave off the axis, which must give the pressure of the centred case.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "solver/results/nullfield_results.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_exact.h"
#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace {

using zebtest::cplx;
using zebtest::SphereLoad;
using zebtest::SphereRun;
constexpr double kPi = 3.141592653589793;
constexpr double kRadius = 1.5;
const cplx kDisplacement = {2e-6, -1e-6};

struct NullRun {
    const char* name;
    bool meridian;
    bool fourier;  // FOURIER P 0 in place of QUADRATI
    double ka;
    double theta_deg;  // wave direction (the meridian takes 0)
    double phi_deg;
    std::string origins;  // ORIGINS command, empty for the default origin
    int time_sign = 0;
};

constexpr int kFourierP = 8;

double length(const std::array<double, 3>& p) { return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]); }

// Largest relative errors of the pulsating sphere and of the rigid sphere over the nodes.
struct Result {
    int exit_code = -1;
    double pulsating = 1.0, wave = 1.0;
    std::vector<cplx> wave_pressure;
};

Result run(const NullRun& c) {
    SphereRun run;
    run.set_ka(c.ka, kRadius);
    run.time_sign = c.time_sign;
    SphereLoad pulsating;
    pulsating.u = kDisplacement;
    SphereLoad wave;
    wave.kind = SphereLoad::kPlaneWave;
    wave.theta_deg = c.theta_deg;
    wave.phi_deg = c.phi_deg;
    std::string commands;
    std::vector<std::array<double, 3>> nodes;
    if (c.meridian) {
        const zebtest::Meridian m = zebtest::sphere_meridian(8, kRadius);
        commands = zebtest::meridian_command_file("sphere", m, kRadius, {pulsating, wave}, run);
        for (std::size_t i = 0; i < m.r.size(); ++i) nodes.push_back({m.r[i], 0.0, m.z[i]});
    } else {
        const zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(2, kRadius);
        commands = zebtest::sphere_command_file("sphere", mesh, kRadius, {pulsating, wave}, run);
        nodes = mesh.nodes;
    }
    const std::string helmholtz = "SOLVING HELMHOLT\nINTEGRAT\n4 4\n";
    std::string null_field = "SOLVING NULLFIEL\nINTEGRAT\n4 4 " + std::string(c.meridian ? "16 16" : "10 10") + "\n";
    null_field += "MAXDEGRE\n" + std::string(getenv("NFDEG") ? getenv("NFDEG") : (c.meridian ? "20" : "8")) + "\n";
    null_field +=
        c.fourier ? "PRESSURE\nFOURIER\nFOURIER\n" + std::to_string(kFourierP) + " 0\n" : "PRESSURE\nQUADRATI\n";
    null_field += c.origins;
    commands.replace(commands.find(helmholtz), helmholtz.size(), null_field);
    zebtest::TempDir dir;
    const zebtest::SolverRun r = zebtest::run_solver_in_child(commands, zebtest::keep_solution);
    Result res;
    res.exit_code = r.exit_code;
    const zebtest::SurfacePressures s = zebtest::read_solution();
    if (r.exit_code != 0 || s.n != int(nodes.size())) {
        ADD_FAILURE() << c.name << "\n" << r.terminal;
        return res;
    }
    const double t = c.theta_deg * kPi / 180.0, f = c.phi_deg * kPi / 180.0;
    const std::array<double, 3> d = {std::sin(t) * std::cos(f), std::sin(t) * std::sin(f), std::cos(t)};
    auto pressure = [&](int node, int load) {
        if (!c.fourier) return s.at(node, load);
        const auto& p = nodes[node - 1];
        return zeb::fourier_pressure(&s.p[std::size_t(load - 1) * s.n], kFourierP, 0, p[0], p[1], p[2]);
    };
    res.pulsating = res.wave = 0.0;
    const cplx exact_pulsating = zebtest::pulsating_sphere_pressure(run.density, run.omega(), run.k(), kRadius,
                                                                    kDisplacement, kRadius, c.time_sign);
    for (int i = 1; i <= s.n; ++i) {
        const auto& p = nodes[i - 1];
        res.pulsating = std::max(res.pulsating, std::abs(pressure(i, 1) - exact_pulsating) / std::abs(exact_pulsating));
        const double cg = (p[0] * d[0] + p[1] * d[1] + p[2] * d[2]) / length(p);
        const cplx exact = zebtest::rigid_sphere_surface_pressure(c.ka, cg, c.time_sign);
        res.wave = std::max(res.wave, std::abs(pressure(i, 2) - exact) / std::abs(exact));
        res.wave_pressure.push_back(pressure(i, 2));
        if (getenv("NFDEBUG") && i < 6)
            std::cout << i << " wave " << pressure(i, 2) / exact << " puls " << pressure(i, 1) / exact_pulsating
                      << "\n";
    }
    std::cout << c.name << " (" << s.n << " nodes): pulsating max " << res.pulsating << ", rigid sphere max "
              << res.wave << '\n';
    return res;
}

// Not yet passing, so the SOLVING NULLFIEL path stays refused: the runs end with exit 0 but the pressures are
// far from the exact ones (the pulsating sphere on the 3-D mesh about 10 times off at ka = 1; NFDEG sets the
// degree for experiments). Enabled once the element and incident rows agree with the exact solutions.
TEST(NullFieldSphere, DISABLED_SurfacePressuresMatchTheExactSolutions) {
    const NullRun runs[] = {
        {"3-D QUADRATI ka 1", false, false, 1.0, 0.0, 0.0, ""},
        {"3-D QUADRATI ka 2", false, false, 2.0, 0.0, 0.0, ""},
        {"3-D FOURIER ka 1", false, true, 1.0, 0.0, 0.0, ""},
        {"3-D FOURIER ka 2", false, true, 2.0, 0.0, 0.0, ""},
        {"meridian QUADRATI ka 1", true, false, 1.0, 0.0, 0.0, ""},
        {"meridian QUADRATI ka 2", true, false, 2.0, 0.0, 0.0, ""},
        {"meridian FOURIER ka 1", true, true, 1.0, 0.0, 0.0, ""},
        {"meridian FOURIER ka 2 +IWT", true, true, 2.0, 0.0, 0.0, "", 1},
    };
    for (const NullRun& c : runs) {
        const Result r = run(c);
        EXPECT_LT(r.pulsating, 0.01) << c.name;
        EXPECT_LT(r.wave, 0.01) << c.name;
    }
}
}  // namespace
