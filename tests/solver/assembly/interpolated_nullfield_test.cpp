// The null-field part of an axisymmetric coupled system in the frequency phase: cnxsmi, after an empty
// Helmholtz part, gives the null-field rows of the system and of the right-hand sides that the direct
// coupled assembly of the same case gives, and leaves the Helmholtz rows to the interpolation.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <string>
#include <vector>

#include "solver/assembly/assembly.h"
#include "solver/control/option_check.h"
#include "solver/sequence/case_preparation.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/stage_session.h"
#include "tests/support/sphere_cases.h"

namespace {

using cd = std::complex<double>;
using namespace zeb;

// The pulsating meridian of 4 lines, coupled formulation, nodal pressures; the session adds END.
std::string coupled_meridian() {
    zebtest::SphereRun run;
    run.set_ka(1.0, 1.0);
    zebtest::SphereLoad pulsating;
    std::string c =
        zebtest::meridian_command_file("coupled meridian", zebtest::sphere_meridian(4), 1.0, {pulsating}, run);
    const std::string helmholtz = "SOLVING HELMHOLT\nINTEGRAT\n4 4\n";
    c.replace(c.find(helmholtz), helmholtz.size(),
              "SOLVING COUPLING\nINTEGRAT\n16 4 16 16\nMAXDEGRE\n6\nPRESSURE\nQUADRATI\n");
    c.erase(c.rfind("END\n"));
    return c;
}

struct System {
    int32_t n = 0, rows = 0;
    std::vector<cd> a, b;
};

System current_system() {
    System s{zebct3.n, zebct3.rows, {matri1.ptr, matri1.ptr + matri1.n}, {matri9.b.ptr, matri9.b.ptr + zebct3.rows}};
    return s;
}

TEST(InterpolatedNullField, NullFieldRowsOfTheDirectCoupledAssembly) {
    System direct, interpolated;
    {
        zebtest::StageSession s(coupled_meridian());
        s.read();
        veroc();
        precal();
        asszeb();
        direct = current_system();
    }
    {
        zebtest::StageSession s(coupled_meridian());
        s.read();
        veroc();
        precal();
        cnxsmi();
        interpolated = current_system();
        EXPECT_FALSE(matri7.allocated());  // ZWRK released with the pass
    }
    const int32_t n = direct.n, rows = direct.rows;
    ASSERT_GT(rows, n);
    double scale = 0.0, worst = 0.0, helmholtz = 0.0;
    for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < rows; ++i) {
            const std::size_t at = std::size_t(j) * rows + i;
            if (i < n) {
                helmholtz = std::max(helmholtz, std::abs(interpolated.a[at]));
                continue;
            }
            scale = std::max(scale, std::abs(direct.a[at]));
            worst = std::max(worst, std::abs(interpolated.a[at] - direct.a[at]));
        }
    EXPECT_GT(scale, 0.0);
    EXPECT_LE(worst, 1e-12 * scale);
    EXPECT_EQ(helmholtz, 0.0);
    double bscale = 0.0, bworst = 0.0;
    for (int32_t i = n; i < rows; ++i) {
        bscale = std::max(bscale, std::abs(direct.b[std::size_t(i)]));
        bworst = std::max(bworst, std::abs(interpolated.b[std::size_t(i)] - direct.b[std::size_t(i)]));
    }
    EXPECT_GT(bscale, 0.0);
    EXPECT_LE(bworst, 1e-12 * bscale);
}

}  // namespace
