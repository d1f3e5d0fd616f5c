// The self-scattering coefficient D of a sphere whose surface moves with a uniform normal velocity, in a plane
// wave: the integral of the rigid sphere's surface pressure weighted by the velocity over the reference
// velocity, which is 1 everywhere whatever reference IMPEDANC names. So D is the same for the average, the
// maximum and the node reference, for a prescribed displacement and for a point source at the centre, and it
// is the exact 4 pi a^2 i / ((ka)^2 h0'(ka)) (conjugated under "+IWT"), phase included. The impedance of
// both cases is that of the pulsating sphere.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/listing.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_exact.h"
#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace {

using zebtest::cplx;
constexpr double kPi = 3.141592653589793;
constexpr double kRadius = 1.0;
constexpr double kKa = 1.0;

// D of the rigid sphere of radius a at ka in a plane wave of unit amplitude, for a velocity equal to its
// reference everywhere: the mean surface pressure (the partial wave n = 0) times the area.
cplx exact_d(double ka, int time_sign) {
    const cplx d = 4.0 * kPi * kRadius * kRadius * cplx(0.0, 1.0) / (ka * ka * zebtest::detail::hn_prime(0, ka));
    return time_sign == 1 ? std::conj(d) : d;
}

TEST(SelfScatteringReference, UniformVelocityGivesTheExactCoefficientWhateverTheReference) {
    const zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(2, kRadius);
    struct Reference {
        const char* name;
        const char* words;
    };
    const Reference references[] = {
        {"AVERAGE", "VELOCITY AVERAGE\n"}, {"MAXIMUM", "VELOCITY MAXIMUM\n"}, {"NODE", "VELOCITY NODE\n3\n"}};
    double worst = 0.0, worst_z = 0.0;
    for (int sign : {0, -1, 1}) {
        for (const Reference& ref : references) {
            SCOPED_TRACE(testing::Message() << "time sign " << sign << ", reference " << ref.name);
            zebtest::TempDir dir;
            zebtest::SphereRun run;
            run.set_ka(kKa, kRadius);
            run.time_sign = sign;
            // Case 1: the uniform outward displacement; case 2: a point source at the centre, whose velocity
            // on the sphere is uniform too; case 3: the plane wave along z.
            zebtest::SphereLoad moving;
            moving.u = 1.0e-6;
            zebtest::SphereLoad source;
            source.kind = zebtest::SphereLoad::kPointSource;
            source.strength = 2.0;
            zebtest::SphereLoad wave;
            wave.kind = zebtest::SphereLoad::kPlaneWave;
            std::string commands =
                zebtest::sphere_command_file("self-scattering", mesh, kRadius, {moving, source, wave}, run);
            commands.insert(commands.rfind("END\n"),
                            std::string("IMPEDANC RADIATIO\nREFERENC\n") + ref.words + "SELFDIFF\nPAIR\n1 3\n2 3\n\n");
            const zebtest::SolverRun r = zebtest::run_solver_in_child(commands, nullptr);
            ASSERT_EQ(r.exit_code, 0) << r.terminal;
            const std::string lst = zebtest::read_file("sphere.lst");
            // The impedance does not see the phase of the reference: the pulsating sphere's for both cases.
            const double ka = run.k() * kRadius;
            const double scale = 1000.0 * run.c() * 4.0 * kPi * kRadius * kRadius / (1.0 + ka * ka);
            const cplx z_exact(scale * ka * ka, scale * ka * (sign == 1 ? 1.0 : -1.0));
            for (int l = 0; l < 2; ++l) {
                const std::vector<double> z = zebtest::numbers_after(lst, "  Z = ", l);
                ASSERT_EQ(z.size(), 2u) << "case " << l + 1;
                const double error = std::abs(cplx(z[0], z[1]) - z_exact) / std::abs(z_exact);
                std::cout << "time sign " << sign << ", " << ref.name << ", case " << l + 1 << ": Z error " << error
                          << '\n';
                worst_z = std::max(worst_z, error);
                // Measured 1.3e-2 for the average reference, 2.2e-2 for the others (the velocity of the largest
                // node against the mean over the faceted mesh of 56 nodes).
                EXPECT_LT(error, 0.045) << "case " << l + 1;
            }
            const cplx want = exact_d(ka, sign);
            for (int pair = 0; pair < 2; ++pair) {
                const std::vector<double> d = zebtest::numbers_after(lst, "  D = ", pair);
                ASSERT_EQ(d.size(), 3u) << "pair " << pair + 1;
                const double error = std::abs(cplx(d[0], d[1]) - want) / std::abs(want);
                std::cout << "time sign " << sign << ", " << ref.name << ", pair " << pair + 1 << ": D = " << d[0]
                          << ' ' << d[1] << ", exact " << want << ", error " << error << '\n';
                worst = std::max(worst, error);
                // Measured 8.4e-3 for the average reference, 1.3e-2 for the others (before: the average
                // reference gave D times -i, and a point source under "+IWT" D times v* / v, 195 % off).
                EXPECT_LT(error, 0.025) << "pair " << pair + 1;
            }
        }
    }
    std::cout << "worst relative error of D: " << worst << ", of Z: " << worst_z << '\n';
}

}  // namespace
