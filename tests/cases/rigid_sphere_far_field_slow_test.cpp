// Whole solver runs of a rigid sphere in a plane wave with a bistatic far-field diagram: the levels of the
// pattern file, 20 log10 |F| + 120 with F the scattered pressure times the distance, against the
// partial-wave series (a / 2) |f(theta)| over 0 to 180 degrees from the wave's travel, at ka = 1 and 2.5.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/listing.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_exact.h"
#include "tests/support/test_support.h"

namespace {

constexpr double kPi = 3.141592653589793;

TEST(RigidSphereFarField, BistaticLevelsMatchThePartialWaveSeries) {
    const double a = 1.0;
    const zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(4, a);
    for (double ka : {1.0, 2.5}) {
        SCOPED_TRACE(testing::Message() << "ka " << ka);
        zebtest::TempDir dir;
        zebtest::SphereRun run;
        run.set_ka(ka, a);
        zebtest::SphereLoad wave;
        wave.kind = zebtest::SphereLoad::kPlaneWave;  // travelling along +z
        std::string commands = zebtest::sphere_command_file("rigid sphere", mesh, a, {wave}, run);
        commands.insert(commands.rfind("END\n"), "FARFIELD\nPATTERN BISTATIC\nPHI 0\nSPAN THETA 0 180\nSTEP 15\n\n");
        zebtest::write_file("sphere.zeb", commands);
        const zebtest::ChildResult r = zebtest::run_child(zebtest::built("bin/zebsolve"), {"sphere", "zeb"});
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        const auto rows = zebtest::pattern_rows(zebtest::read_file("sphere/sphere.pat"));
        ASSERT_EQ(rows.size(), 13u) << zebtest::read_file("sphere/sphere.pat");
        const double k = ka / a;
        for (const auto& [angle, level] : rows) {
            const double exact =
                20.0 * std::log10(0.5 * a *
                                  std::abs(zebtest::rigid_sphere_form_function(k * a, std::cos(angle * kPi / 180.0)))) +
                120.0;
            EXPECT_NEAR(level, exact, 0.5) << "theta " << angle;
        }
    }
}

}  // namespace
