// Whole solver runs of a pulsating sphere with IMPEDANC: the printed area of the meshed surface and the
// radiation impedance Z against the exact rho c 4 pi a^2 ((ka)^2 -/+ i ka) / (1 + (ka)^2), whose
// reactance changes sign with the time convention ("-IWT" and no TIMEDEP alike, "+IWT" opposite).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <sstream>
#include <string>

#include "tests/support/listing.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace {

constexpr double kPi = 3.141592653589793;

TEST(ImpedanceRun, PulsatingSphereAreaAndRadiationImpedance) {
    const double a = 1.0;
    const zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(4, a);
    for (double ka : {0.5, 1.0, 2.0}) {
        for (int sign : {0, -1, 1}) {
            SCOPED_TRACE(testing::Message() << "ka " << ka << " time sign " << sign);
            zebtest::TempDir dir;
            zebtest::SphereRun run;
            run.set_ka(ka, a);
            run.time_sign = sign;
            std::string commands =
                zebtest::sphere_command_file("pulsating sphere", mesh, a, {zebtest::SphereLoad{}}, run);
            commands.insert(commands.rfind("END\n"), "IMPEDANC RADIATIO\nREFERENC\nVELOCITY AVERAGE\n");
            const zebtest::SolverRun r = zebtest::run_solver_in_child(commands, nullptr);
            ASSERT_EQ(r.exit_code, 0) << r.terminal;
            const std::string lst = zebtest::read_file("sphere.lst");
            const double area = zebtest::number_after(lst, "Area of the meshed surface:");
            EXPECT_NEAR(area, 4.0 * kPi * a * a, 0.005 * 4.0 * kPi * a * a);
            const double rho_c = 1000.0 * run.c();
            const double scale = rho_c * 4.0 * kPi * a * a / (1.0 + ka * ka);
            const double resistance = scale * ka * ka, reactance = scale * ka * (sign == 1 ? 1.0 : -1.0);
            const std::vector<double> z = zebtest::numbers_after(lst, "  Z = ");
            const double zr = z.at(0), zi = z.at(1);
            EXPECT_NEAR(zr, resistance, 0.01 * resistance) << lst.substr(lst.find("  Z = "), 60);
            EXPECT_NEAR(zi, reactance, 0.01 * std::abs(reactance));
        }
    }
}

}  // namespace
