// The plug-in's value as the solver takes it: passed on unchanged when finite, and a stop naming the
// load case, the user wave and the node when either part is NaN or infinite.
#include "plugin/incident_value.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "runtime/platform/record_io.h"
#include "runtime/startup.h"
#include "tests/support/test_support.h"

namespace {

using ::testing::HasSubstr;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The parts that the test routine gives; it also keeps what it was called with.
double part_re = 0.0, part_im = 0.0;
// Set by test_routine on each call, so a test can check what plugin_pressure passed on.
double got_x = 0.0, got_y = 0.0, got_z = 0.0, got_ak = 0.0;
int32_t got_icas = 0, got_iuser = 0;

// Same argument list as wavsrc_: p receives the real part, then the imaginary part.
void test_routine(double* p, const double* x, const double* y, const double* z, const double* ak, const int32_t* icas,
                  const int32_t* iuser) {
    got_x = *x, got_y = *y, got_z = *z, got_ak = *ak, got_icas = *icas, got_iuser = *iuser;
    p[0] = part_re;
    p[1] = part_im;
}

TEST(PluginPressure, FiniteValueIsPassedOnWithTheArgumentsOfTheNode) {
    part_re = -2.5, part_im = 1.0e300;
    // Arguments in order: load case 4, user wave 7, node 12, then x, y, z and the wave number. The
    // imaginary part 1.0e300 is large but finite, so it must pass unchanged.
    const std::complex<double> p = zeb::plugin_pressure(4, 7, 12, 0.5, -1.0, 2.0, 3.25, test_routine);
    EXPECT_EQ(p, std::complex<double>(-2.5, 1.0e300));
    EXPECT_EQ(got_icas, 4);
    EXPECT_EQ(got_iuser, 7);
    EXPECT_EQ(got_x, 0.5);
    EXPECT_EQ(got_y, -1.0);
    EXPECT_EQ(got_z, 2.0);
    EXPECT_EQ(got_ak, 3.25);
}

TEST(PluginPressure, DefaultRoutineIsTheLibrarysPlaneWave) {
    testing::internal::CaptureStdout();
    // With no routine given the default is used; at x = 0 its plane wave is exp(0) = 1 for any k.
    // The captured notice is dropped.
    const std::complex<double> p = zeb::plugin_pressure(1, 1, 1, 0.0, 0.0, 0.0, 2.0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(p, std::complex<double>(1.0, 0.0));
}

TEST(PluginPressure, ValueThatIsNotFiniteStopsTheRunNamingWaveNodeAndCase) {
    zebtest::TempDir dir;
    struct Case {
        double re, im;
    };
    // NaN in either part, +infinity in the real part, -infinity in the imaginary part.
    for (const Case& c : {Case{kNaN, 0.0}, Case{0.0, kNaN}, Case{kInf, 1.0}, Case{1.0, -kInf}}) {
        SCOPED_TRACE(std::to_string(c.re) + " " + std::to_string(c.im));
        zeb::rio::initialise();
        zeb::inilv0();
        // Language 1 gives the English text checked below.
        zeb::lvlctr.language = 1;
        zeb::rio::OpenOptions opts;
        opts.status = zeb::rio::Status::Replace;
        // The message must reach both the terminal unit and the listing unit.
        constexpr int kTerm = 40, kListing = 41;
        ASSERT_EQ(zeb::rio::open_unit(kTerm, (dir.path() / "term.txt").string(), opts), 0);
        ASSERT_EQ(zeb::rio::open_unit(kListing, (dir.path() / "listing.txt").string(), opts), 0);
        zeb::lunit.term_out = kTerm;
        zeb::lunit.listing = kListing;
        part_re = c.re, part_im = c.im;
        // The stop happens in the death test's child with exit code 3; the parent reads the files
        // the child wrote.
        EXPECT_EXIT(zeb::plugin_pressure(3, 2, 17, 1.0, 2.0, 3.0, 1.0, test_routine), ::testing::ExitedWithCode(3), "");
        zeb::rio::close_unit(kTerm);
        zeb::rio::close_unit(kListing);
        const std::string said =
            "PRESSURE PROGRAMM: load case 3 , user wave 2 , node 17 : the plug-in routine wavsrc_ gave";
        EXPECT_THAT(zebtest::read_file(dir.path() / "term.txt"), HasSubstr(said));
        EXPECT_THAT(zebtest::read_file(dir.path() / "listing.txt"), HasSubstr(said));
    }
}

}  // namespace
