// Whole runs with ALGORITH SKYLINE over several pages: a sphere of 290 nodes (three pages) pulsating and
// rigid in a plane wave at ka = 1, solved in the column-segment pages and in memory. The pages give the
// in-memory surface pressures to rounding, and both the exact pressures.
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
constexpr double kPi = 3.141592653589793;
constexpr double kRadius = 1.0;
constexpr double kKa = 1.0;
const cplx kDisplacement = {1e-6, 0.0};

zebtest::SurfacePressures solve(const std::string& commands) {
    zebtest::TempDir dir;
    const zebtest::SolverRun r = zebtest::run_solver_in_child(commands, zebtest::keep_solution);
    EXPECT_EQ(r.exit_code, 0) << r.terminal;
    return zebtest::read_solution();
}

TEST(SkylineSphere, ThreePagesGiveTheInMemoryAndTheExactPressures) {
    zebtest::SphereRun run;
    run.set_ka(kKa, kRadius);
    zebtest::SphereLoad pulsating, wave;
    pulsating.u = kDisplacement;
    wave.kind = zebtest::SphereLoad::kPlaneWave;
    wave.theta_deg = 60.0;
    wave.phi_deg = 30.0;
    const zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(4, kRadius);
    ASSERT_EQ(mesh.nodes.size(), 290u);
    const std::string memory_commands = zebtest::sphere_command_file("sphere", mesh, kRadius, {pulsating, wave}, run);
    std::string skyline_commands = memory_commands;
    const std::string memory = "ALGORITH MEMORY", skyline = "ALGORITH SKYLINE";
    const std::size_t at = skyline_commands.find(memory);
    ASSERT_NE(at, std::string::npos);
    skyline_commands.replace(at, memory.size(), skyline);

    const zebtest::SurfacePressures m = solve(memory_commands), s = solve(skyline_commands);
    ASSERT_EQ(s.n, 290);
    ASSERT_EQ(s.cases, 2);
    double diff = 0.0, scale = 0.0;
    // Loads and nodes are numbered from 1 in the solution: load 1 is the pulsating sphere and load
    // 2 the plane wave, in the order they were given to the command file.
    for (int l = 1; l <= 2; ++l)
        for (int i = 1; i <= s.n; ++i) {
            // The skyline error is measured against the largest in-memory pressure over both
            // loads, so nodes where the pressure is small do not inflate the ratio.
            diff = std::max(diff, std::abs(s.at(i, l) - m.at(i, l)));
            scale = std::max(scale, std::abs(m.at(i, l)));
        }
    EXPECT_LT(diff / scale, 1e-10);

    // Degrees become radians, and dir is the unit vector the wave travels along: theta 60 and phi
    // 30 give (0.75, 0.433, 0.5).
    const double t = wave.theta_deg * kPi / 180.0, f = wave.phi_deg * kPi / 180.0;
    const double dir[3] = {std::sin(t) * std::cos(f), std::sin(t) * std::sin(f), std::cos(t)};
    double pulsating_worst = 0.0, wave_diff = 0.0, wave_norm = 0.0;
    for (int i = 1; i <= s.n; ++i) {
        // The pulsating sphere's exact pressure is evaluated at the radius kRadius under time sign
        // 0, so it is the same at every node.
        const cplx p =
            zebtest::pulsating_sphere_pressure(run.density, run.omega(), run.k(), kRadius, kDisplacement, kRadius, 0);
        pulsating_worst = std::max(pulsating_worst, std::abs(s.at(i, 1) - p) / std::abs(p));
        const auto& x = mesh.nodes[std::size_t(i - 1)];
        // Dividing by the node's own radius keeps the cosine of the angle to the wave within [-1,
        // 1] even where a mesh node lies slightly off kRadius.
        const double r = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
        const cplx w =
            zebtest::rigid_sphere_surface_pressure(kKa, (x[0] * dir[0] + x[1] * dir[1] + x[2] * dir[2]) / r, 0);
        // Sums of squared moduli give a relative root-mean-square error over all nodes, which is
        // less sensitive than a maximum to the few nodes where the wave's pressure nears zero.
        wave_diff += std::norm(s.at(i, 2) - w);
        wave_norm += std::norm(w);
    }
    const double wave_rms = std::sqrt(wave_diff / wave_norm);
    std::cout << "SKYLINE, 290 nodes, ka = 1: pulsating max " << pulsating_worst << ", plane wave rms " << wave_rms
              << ", against memory " << diff / scale << '\n';
    // Measured: 0.094 % and 0.082 %.
    EXPECT_LT(pulsating_worst, 0.002);
    EXPECT_LT(wave_rms, 0.002);
}

}  // namespace
