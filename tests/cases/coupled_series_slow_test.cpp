// Whole runs of the coupled formulation with the surface pressure as a Fourier series (PRESSURE FOURIER) on
// three-dimensional spheres, against the pulsating sphere and the rigid sphere in a plane wave. The coupled
// rows replace each coefficient of the series by its analysis integral over the surface; the solution is
// judged by its convergence against the series one lower (SOLCN 11, refused above 1 % by SOLCN 12).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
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
const cplx kDisplacement = {1e-6, 0.0};

struct SeriesRun {
    const char* name;
    int cuts;  // cube faces cut cuts x cuts: 3 gives 164 nodes, 4 290, 7 884
    int p;     // FOURIER p 0
    int max_degree;
    double ka, theta_deg, phi_deg;  // the wave's direction
    bool refused;                   // SOLCN 12: the series moves the pressures by more than 1 %
    double pulsating_tol, wave_tol;
};

// The cases (pulsating, wave): 164 nodes at ka 1 in a wave along x, whose poles of the series fall inside
// elements (the analysis integrals must take them); 884 nodes at ka = pi, the first irregular frequency of
// HELMHOLT, wave at (50, 20) degrees; 290 nodes at ka = pi, wave along z, whose last term moves the pressures
// by more than the limit: refused. The tolerances are about twice the errors measured.
TEST(CoupledSeries, ThreeDimensionalSphere) {
    const SeriesRun runs[] = {
        {"164 nodes, FOURIER 8 0, ka 1, wave along x", 3, 8, 8, 1.0, 90.0, 0.0, false, 7.5e-3, 7e-3},
        {"884 nodes, FOURIER 6 0, ka pi, wave at (50, 20)", 7, 6, 6, kPi, 50.0, 20.0, false, 2e-3, 6e-3},
        {"290 nodes, FOURIER 8 0, ka pi, wave along z", 4, 8, 8, kPi, 0.0, 0.0, true, 0.0, 0.0},
    };
    for (const SeriesRun& c : runs) {
        SCOPED_TRACE(c.name);
        zebtest::SphereRun run;
        run.set_ka(c.ka, kRadius);
        zebtest::SphereLoad pulsating;
        pulsating.u = kDisplacement;
        zebtest::SphereLoad wave;
        wave.kind = zebtest::SphereLoad::kPlaneWave;
        wave.theta_deg = c.theta_deg;
        wave.phi_deg = c.phi_deg;
        const zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(c.cuts, kRadius);
        std::string commands = zebtest::sphere_command_file("sphere", mesh, kRadius, {pulsating, wave}, run);
        const std::string helmholtz = "SOLVING HELMHOLT\nINTEGRAT\n4 4\n";
        commands.replace(commands.find(helmholtz), helmholtz.size(),
                         "SOLVING COUPLING\nINTEGRAT\n4 4 10 10\nMAXDEGRE\n" + std::to_string(c.max_degree) +
                             "\nPRESSURE\nFOURIER\nFOURIER\n" + std::to_string(c.p) + " 0\n");
        zebtest::TempDir dir;
        const zebtest::SolverRun r = zebtest::run_solver_in_child(commands, zebtest::keep_solution);
        if (c.refused) {
            EXPECT_EQ(r.exit_code, 3) << r.terminal;
            EXPECT_NE(r.terminal.find("the series has not converged"), std::string::npos) << r.terminal;
            continue;
        }
        ASSERT_EQ(r.exit_code, 0) << r.terminal;
        const zebtest::SurfacePressures s = zebtest::read_solution();
        ASSERT_EQ(s.n, int(mesh.nodes.size()));
        const double t = c.theta_deg * kPi / 180.0, f = c.phi_deg * kPi / 180.0;
        const double d[3] = {std::sin(t) * std::cos(f), std::sin(t) * std::sin(f), std::cos(t)};
        const cplx exact_pulsating =
            zebtest::pulsating_sphere_pressure(run.density, run.omega(), run.k(), kRadius, kDisplacement, kRadius, 0);
        double pulsating_error = 0.0, wave_error = 0.0, wave_largest = 0.0;
        for (int i = 1; i <= s.n; ++i) {
            const auto& x = mesh.nodes[std::size_t(i - 1)];
            const double r_i = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
            pulsating_error =
                std::max(pulsating_error, std::abs(s.at(i, 1) - exact_pulsating) / std::abs(exact_pulsating));
            const cplx exact =
                zebtest::rigid_sphere_surface_pressure(c.ka, (x[0] * d[0] + x[1] * d[1] + x[2] * d[2]) / r_i, 0);
            wave_error = std::max(wave_error, std::abs(s.at(i, 2) - exact));
            wave_largest = std::max(wave_largest, std::abs(exact));
        }
        std::cout << c.name << ": pulsating " << pulsating_error << ", wave " << wave_error / wave_largest << '\n';
        EXPECT_LT(pulsating_error, c.pulsating_tol);
        EXPECT_LT(wave_error / wave_largest, c.wave_tol);
    }
}

}  // namespace
