// The operator of a frequency-phase run rebuilt from bound files made by hand. With the same matrices at
// f1 and f2 the interpolation is the identity whatever the frequency, so the system is the reduced matrix
// with the propagation factor put back and the free terms of VECALP taken from its diagonal, and the
// right-hand side of a displacement case rho omega^2 times the coupling matrices, factor put back, applied
// to the node displacements: in three dimensions over the node distances, on a meridian summed over the
// ring indices with the distance to each reference point of the column node's ring.
#include "solver/coupling/interpolated_transfer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "exchange/blocks.h"
#include "runtime/platform/record_io.h"
#include "solver/control/option_check.h"
#include "solver/coupling/coupling.h"
#include "solver/sequence/case_preparation.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/stage_session.h"
#include "tests/support/bound_files.h"
#include "tests/support/sphere_cases.h"

namespace {

namespace fs = std::filesystem;
using cd = std::complex<double>;
using namespace zeb;

constexpr double kPi = 3.141592653589793;

zebtest::SphereRun run_options(int time_sign) {
    zebtest::SphereRun run;
    run.set_ka(1.0, 1.0);
    run.time_sign = time_sign;
    return run;
}

// The command file of the sphere (three dimensions) or of its meridian, pulsating, in the frequency phase
// between bounds 10 % on either side of ka = 1; the END that the session adds is left out here.
std::string commands(bool meridian, int time_sign, const std::string& files = "KEEPING") {
    const zebtest::SphereRun run = run_options(time_sign);
    zebtest::SphereLoad pulsating;
    std::string c =
        meridian ? zebtest::meridian_command_file("meridian", zebtest::sphere_meridian(2), 1.0, {pulsating}, run)
                 : zebtest::sphere_command_file("sphere", zebtest::sphere_of_quadrilaterals(1), 1.0, {pulsating}, run);
    c.erase(c.rfind("END\n"));
    std::ostringstream s;
    s.precision(10);
    s << "INTERPOL FREQUENC\nBOUNDS " << 0.9 * run.frequency << ' ' << 1.1 * run.frequency << "\nMATRICES\n"
      << files << '\n';
    return c + s.str();
}

// Ring counts of the meridian of 2 lines (poles on the axis, the equator at radius 1).
const std::vector<int32_t> kRings = {3, 1, 2, 3, 2, 1};

struct Bound {
    std::vector<cd> a, bx, bz, by;
    std::vector<double> alpha;
};

// The same bound files at f1 and f2 for N nodes and NMAT matrices; VECALP with alpha(p) = 0.5 + p / 100
// unless given.
Bound write_bounds(int n, int nmat, bool meridian, std::vector<double> alpha = {}) {
    Bound b{zebtest::bound_values(n * n * nmat, 3), zebtest::bound_values(n * n * nmat, 5),
            zebtest::bound_values(n * n * nmat, 7), zebtest::bound_values(n * n * nmat, 9), alpha};
    if (b.alpha.empty())
        for (int p = 1; p <= n; ++p) b.alpha.push_back(0.5 + p / 100.0);
    fs::create_directory("case");
    for (const char* f : {"1", "2"}) {
        zebtest::write_mataf(std::string("case/case.mataf") + f, n, b.a);
        zebtest::write_direct(std::string("case/case.matbxf") + f, b.bx);
        zebtest::write_direct(std::string("case/case.matbzf") + f, b.bz);
        if (!meridian) zebtest::write_direct(std::string("case/case.matbyf") + f, b.by);
    }
    zebtest::write_vecalp("case/case.vecalp", n, b.alpha);
    if (meridian) zebtest::write_meqap("case/case.meqap", kRings);
    return b;
}

double distance(int32_t p, double x, double y, double z) {
    return std::hypot(xyzpt1.xyz(1, p) - x, xyzpt1.xyz(2, p) - y, xyzpt1.xyz(3, p) - z);
}

// The factor of term (i, j) for ring index M (three dimensions: M = 0, node j itself); beyond j's ring the
// term is taken as it stands (the storage runs leave it zero).
cd factor(int32_t i, int32_t j, int32_t m, double sign) {
    double d = 0.0;
    if (m == 0) {
        d = distance(i, xyzpt1.xyz(1, j), xyzpt1.xyz(2, j), xyzpt1.xyz(3, j));
    } else {
        const int32_t count = kRings[std::size_t(j)];
        if (m > count) return 1.0;
        const double th = count == 1 ? 0.0 : kPi * (m - 1) / (count - 1), r = xyzpt1.xyz(1, j);
        d = std::hypot(r * std::cos(th) - xyzpt1.xyz(1, i), r * std::sin(th), xyzpt1.xyz(3, j) - xyzpt1.xyz(3, i));
    }
    return std::polar(1.0, sign * zebct2.k * d);
}

// (First in the file: its dying children fork a process that has not yet started the OpenMP threads of
// the phase loops, which a forked child could not use.)
// A free term that is no solid-angle fraction below 1, a VECALP of another mesh and a MEQAP that does not
// describe the mesh stop the run with their message, exit 3.
TEST(InterpolatedTransfer, ImpossibleFreeTermsAndRingCountsAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        bool meridian;
        std::vector<double> alpha;   // VECALP's values (its count n of the case) when not empty
        int vecalp_count;            // the count VECALP announces (0: n)
        std::vector<int32_t> meqap;  // MEQAP when not empty
        const char* key;
        int num;
    };
    const std::vector<double> one_at_3 = {0.5, 0.5, 1.0, 0.5, 0.5};
    const Case cases[] = {
        {"sphere, alpha 1", false, {}, 0, {}, "TRAITA", 1},
        {"sphere, alpha NaN", false, {}, 0, {}, "TRAITA", 1},
        {"sphere, VECALP of another mesh", false, {}, 7, {}, "TRAITA", 3},
        {"meridian, alpha 1", true, one_at_3, 0, {}, "PECXES", 2},
        {"meridian, alpha NaN", true, {0.5, nan, 0.5, 0.5, 0.5}, 0, {}, "PECXES", 2},
        {"meridian, MEQAP of n integers", true, {}, 0, {3, 1, 2, 3, 2}, "PSTIFX", 5},
        {"meridian, MEQAP with a count 0", true, {}, 0, {3, 1, 0, 3, 2, 1}, "PSTIFX", 6},
        {"meridian, MEQAP whose largest count is wrong", true, {}, 0, {2, 1, 2, 3, 2, 1}, "PSTIFX", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zebtest::StageSession s(commands(c.meridian, 0));
        s.read();
        veroc();
        const int32_t n = zebct3.n;
        std::vector<double> alpha = c.alpha;
        if (!c.meridian && c.num == 1) {
            alpha.assign(std::size_t(n), 0.5);
            alpha[4] = std::string(c.what).find("NaN") != std::string::npos ? nan : 1.0;
        }
        write_bounds(n, c.meridian ? kRings[0] : 1, c.meridian, alpha);
        if (c.vecalp_count != 0) zebtest::write_vecalp("case/case.vecalp", c.vecalp_count, std::vector<double>(7, 0.5));
        if (!c.meqap.empty()) zebtest::write_meqap("case/case.meqap", c.meqap);
        precal();
        EXPECT_EXIT(c.meridian ? pstifx() : pstifr(), ::testing::ExitedWithCode(3), "");
        EXPECT_THAT(s.listing(), ::testing::HasSubstr(zebtest::message_text(c.key, c.num, 1)));
    }
}

TEST(InterpolatedTransfer, IdenticalBoundsGiveTheReducedMatricesWithTheirPhase) {
    struct Case {
        const char* what;
        bool meridian;
        int time_sign;
    };
    const Case cases[] = {
        {"sphere", false, 0}, {"sphere, +IWT", false, 1}, {"meridian", true, 0}, {"meridian, +IWT", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zebtest::StageSession s(commands(c.meridian, c.time_sign));
        s.read();
        veroc();
        const int32_t n = zebct3.n, nmat = c.meridian ? kRings[0] : 1;
        const Bound b = write_bounds(n, nmat, c.meridian);
        precal();
        if (c.meridian)
            pstifx();
        else
            pstifr();
        // "+IWT" runs store the conjugated terms, and put back the conjugated factor.
        const double sign = c.time_sign == 1 ? -1.0 : 1.0;
        const double rho_omega2 = double{mater.density} * zebct2.omega * zebct2.omega;
        double worst_a = 0.0, worst_b = 0.0;
        for (int32_t i = 1; i <= n; ++i) {
            cd rhs = 0.0;
            for (int32_t j = 1; j <= n; ++j) {
                cd a = i == j ? -b.alpha[std::size_t(i - 1)] : 0.0;
                for (int32_t m = c.meridian ? 1 : 0; m <= (c.meridian ? nmat : 0); ++m) {
                    const std::size_t at = std::size_t((std::max(m, 1) - 1) * n * n + (j - 1) * n + i - 1);
                    const cd e = factor(i, j, m, sign);
                    a += b.a[at] * e;
                    rhs += rho_omega2 * (b.bx[at] * e * depla1.data(1)(j) + b.bz[at] * e * depla3.data(1)(j));
                    if (!c.meridian) rhs += rho_omega2 * b.by[at] * e * depla2.data(1)(j);
                }
                worst_a = std::max(worst_a, std::abs(matri1(int64_t{j - 1} * n + i) - a));
            }
            worst_b = std::max(worst_b, std::abs(matri9.b(i) - rhs) / std::abs(rhs));
        }
        // The three-dimensional factor takes the node distance rounded to 32 bits, as the storage run did.
        EXPECT_LT(worst_a, 1e-6);
        EXPECT_LT(worst_b, 1e-6);
        EXPECT_THAT(s.listing(), ::testing::HasSubstr(
                                     zebtest::message_text(c.meridian ? "PECXES" : "TRAITA", c.meridian ? 1 : 2, 1)));
        // The scratch files of the step are gone; the bound files kept.
        for (const char* f : {"case/case.mata", "case/case.matbx", "case/case.matbz", "case/case.mataf",
                              "case/case.matbxf", "case/case.matbzf"})
            EXPECT_FALSE(fs::exists(f)) << f;
        for (const char* f : {"case/case.mataf1", "case/case.matbzf2", "case/case.vecalp"})
            EXPECT_TRUE(fs::exists(f)) << f;
    }
}

// REMOVAL: every bound file read is deleted, VECALP too, when the run ends with 0 (here in a child); the
// meridian's MEQAP stays.
TEST(InterpolatedTransfer, RemovalDeletesTheBoundFiles) {
    for (bool meridian : {false, true}) {
        SCOPED_TRACE(meridian ? "meridian" : "sphere");
        zebtest::StageSession s(commands(meridian, 0, "REMOVAL"));
        s.read();
        veroc();
        write_bounds(zebct3.n, meridian ? kRings[0] : 1, meridian);
        EXPECT_EXIT(
            {
                precal();
                if (meridian)
                    pstifx();
                else
                    pstifr();
                rio::end_process(0);
            },
            ::testing::ExitedWithCode(0), "");
        for (const char* f :
             {"mataf1", "mataf2", "matbxf1", "matbxf2", "matbyf1", "matbyf2", "matbzf1", "matbzf2", "vecalp"})
            EXPECT_FALSE(fs::exists(std::string("case/case.") + f)) << f;
        EXPECT_EQ(fs::exists("case/case.meqap"), meridian);
    }
}

}  // namespace
