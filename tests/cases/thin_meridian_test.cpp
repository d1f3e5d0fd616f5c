// Thin meridians judged by what makes them wrong: a cone's or spindle's tip on the axis and a needle's
// own ring are integrated as they are, and are accepted within 1 % of a finer meridian; where a thin part
// ends at a rim, lines longer than its thickness are refused (CHKAXI 10) and the length asked, followed,
// gives a run within 1 %; a line of exactly the length asked is accepted. Rigid bodies in a plane wave
// along the axis at k = 1 (water, 238.7 Hz).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/body_runs.h"
#include "tests/support/listing.h"
#include "tests/support/test_support.h"

namespace {

using ::testing::HasSubstr;
using zebtest::case_commands;
using zebtest::meridian;
using Points = std::vector<std::array<double, 2>>;

constexpr double kPi = 3.14159265358979323846;

std::string helmholtz(int points) { return "SOLVING HELMHOLT\nINTEGRAT\n" + std::to_string(points) + " 4\n"; }

// The points from A to B in LINES lines (2 LINES + 1 points), the first left out when APPEND.
void line(Points& p, std::array<double, 2> a, std::array<double, 2> b, int lines) {
    for (int i = p.empty() ? 0 : 1; i <= 2 * lines; ++i)
        p.push_back({a[0] + (b[0] - a[0]) * i / (2 * lines), a[1] + (b[1] - a[1]) * i / (2 * lines)});
}

// The cone of half-angle ALPHA degrees on the sphere of radius 1 it touches: the cone in LINES lines, the
// rest of the sphere in as many.
std::string cone_sphere(double alpha, int lines) {
    const double a = alpha * kPi / 180.0;
    Points p;
    line(p, {0.0, 1.0 / std::sin(a)}, {std::cos(a), std::sin(a)}, lines);
    for (int i = 1; i <= 2 * lines; ++i) {
        const double t = kPi / 2 - a + (kPi / 2 + a) * i / (2 * lines);
        p.push_back({std::sin(t), std::cos(t)});
    }
    return meridian(p);
}

// The double cone of radius R at z = 0 and tips at z = +-1, LINES lines a half.
std::string spindle(double r, int lines) {
    Points p;
    line(p, {0.0, 1.0}, {r, 0.0}, lines);
    line(p, {r, 0.0}, {0.0, -1.0}, lines);
    return meridian(p);
}

// The spheroid of radius A about the axis and half-length C along it, LINES lines at equal steps of the
// polar angle.
std::string spheroid(double a, double c, int lines) {
    Points p;
    for (int i = 0; i <= 2 * lines; ++i) {
        const double t = kPi * i / (2 * lines);
        p.push_back({a * std::sin(t), c * std::cos(t)});
    }
    return meridian(p);
}

// The disk of radius 1 and half-thickness T: each flat face in LINES lines, the rim in one.
std::string disk(double t, int lines) {
    Points p;
    line(p, {0.0, t}, {1.0, t}, lines);
    line(p, {1.0, t}, {1.0, -t}, 1);
    line(p, {1.0, -t}, {0.0, -t}, lines);
    return meridian(p);
}

// The lens of radius 1 and half-thickness T at the axis: two spherical caps meeting at a sharp rim, each in
// LINES lines at equal angle steps, the line at the rim of each cut into SPLIT.
std::string lens(double t, int lines, int split) {
    const double radius = (1 + t * t) / (2 * t), centre = t - radius, edge = std::asin(1 / radius);
    Points cap;
    const auto at = [&](double a) {
        return std::array<double, 2>{radius * std::sin(a), centre + radius * std::cos(a)};
    };
    for (int i = 0; i <= 2 * (lines - 1); ++i) cap.push_back(at(edge * i / (2 * lines)));
    for (int i = 1; i <= 2 * split; ++i) cap.push_back(at(edge * (lines - 1 + double(i) / (2 * split)) / lines));
    Points p = cap;
    for (int i = int(cap.size()) - 2; i >= 0; --i) p.push_back({cap[std::size_t(i)][0], -cap[std::size_t(i)][1]});
    return meridian(p);
}

using Outcome = zebtest::BodyRun;
using zebtest::far_error;

Outcome run(const std::string& commands, const std::string& program = "bin/zebsolve") {
    return zebtest::run_body(commands, program);
}

// The length a refusal asks for: the figure after "a length of at most".
double asked_length(const std::string& text) {
    std::smatch m;
    const std::regex figure("a length of at most\\s+([0-9.E+-]+)");
    if (!std::regex_search(text, m, figure)) return 0.0;
    return std::stod(m[1]);
}

// Measured before the check (docs/accuracy.md, "Thin bodies"): each row was refused by CHKAXI 9 as a
// body thinner than its lines, whatever the mesh for the tips (1.68 spacings for the cone on 8 and 32 lines,
// 1.67 for the spindle on 8, 16 and 32), the needle asked for about 100 lines; each is within 0.1 %.
TEST(ThinMeridian, TipsOnTheAxisAndNeedlesAreAcceptedWithinOnePercentOfAFinerMeridian) {
    const struct {
        const char* what;
        std::string mesh, solving, reference;
    } rows[] = {
        {"cone-sphere of 20 degrees, 8 lines on the cone", cone_sphere(20, 8), helmholtz(4), cone_sphere(20, 64)},
        {"spindle of 11.3 degree tips, 8 lines a half", spindle(0.2, 8), helmholtz(4), spindle(0.2, 64)},
        {"prolate spheroid 1:100 end-on, 8 lines", spheroid(0.01, 1.0, 8), helmholtz(8), spheroid(0.01, 1.0, 128)},
        {"oblate spheroid of half-thickness 0.01, 80 lines", spheroid(1.0, 0.01, 80), helmholtz(8),
         spheroid(1.0, 0.01, 320)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const Outcome r = run(row.mesh + case_commands(row.solving));
        ASSERT_EQ(r.code, 0) << r.terminal;
        const Outcome ref = run(row.reference + case_commands(helmholtz(8)));
        ASSERT_EQ(ref.code, 0) << ref.terminal;
        EXPECT_LT(far_error(r.far, ref.far), 0.01);
    }
}

// The disk of half-thickness 0.02 on one line a face ran 89 % off at 8 points and 21 % at 77, accepted at
// 77 before: at its rim the error comes from the line's length, not its points. Both are refused, naming
// the rim and asking for lines of at most 1.25 times the thickness (0.05); lines of that length everywhere
// run within 1 % (0.31 % at 20 lines), the mesh checker saying the same of the one-line disk.
TEST(ThinMeridian, ARimIsRefusedForItsLineLengthAndTheLengthAskedGivesARunWithinOnePercent) {
    for (const int points : {8, 77}) {
        SCOPED_TRACE(points);
        for (const char* program : {"bin/zebsolve", "bin/zeblg"}) {
            SCOPED_TRACE(program);
            const Outcome r = run(disk(0.02, 1) + case_commands(helmholtz(points)), program);
            EXPECT_EQ(r.code, 3) << r.terminal;
            for (const std::string& text : {r.terminal, r.listing}) {
                EXPECT_THAT(text, HasSubstr("Message: CHKAXI 10"));
                EXPECT_THAT(text, HasSubstr("At node 3 of the meridian, a thin part of the body ends at a rim"));
            }
            EXPECT_NEAR(asked_length(r.terminal), 0.05, 1e-6) << r.terminal;
        }
    }
    const Outcome refused = run(disk(0.02, 1) + case_commands(helmholtz(8)));
    const double asked = asked_length(refused.terminal);
    ASSERT_GT(asked, 0.0) << refused.terminal;
    const Outcome r = run(disk(0.02, int(std::ceil(1.0 / asked))) + case_commands(helmholtz(8)));
    ASSERT_EQ(r.code, 0) << r.terminal;
    const Outcome ref = run(disk(0.02, 160) + case_commands(helmholtz(8)));
    ASSERT_EQ(ref.code, 0) << ref.terminal;
    EXPECT_LT(far_error(r.far, ref.far), 0.01);
}

// Lines meeting at a sharp rim off the axis: the lens of half-thickness 0.1 (rim of 22.8 degrees) on 8
// lines a cap was 2.0 % off at 8 to 32 points (accepted before, its figure 7.9 spacings at 8); the lines
// at the rim are refused above a twentieth of its radius, and with the rim's line cut in three (0.042) the
// run is within 0.6 %.
TEST(ThinMeridian, LinesAtASharpRimAreRefusedAboveTheLengthThatGivesARunWithinOnePercent) {
    const Outcome refused = run(lens(0.1, 8, 1) + case_commands(helmholtz(16)));
    EXPECT_EQ(refused.code, 3) << refused.terminal;
    for (const std::string& text : {refused.terminal, refused.listing}) {
        EXPECT_THAT(text, HasSubstr("Message: CHKAXI 12"));
        EXPECT_THAT(text, HasSubstr("two lines meet at a sharp rim of   22.84"));
    }
    EXPECT_NEAR(asked_length(refused.terminal), 0.05, 1e-6) << refused.terminal;
    const Outcome r = run(lens(0.1, 8, 3) + case_commands(helmholtz(16)));
    ASSERT_EQ(r.code, 0) << r.terminal;
    const Outcome ref = run(lens(0.1, 128, 1) + case_commands(helmholtz(16)));
    ASSERT_EQ(ref.code, 0) << ref.terminal;
    EXPECT_LT(far_error(r.far, ref.far), 0.01);
}

// Lines of exactly the length a refusal asks for meet its limit: the disk of half-thickness 0.02 on 20
// lines a face at 3 points is 2.4 spacings thin (CHKAXI 9), asked for lines of 0.04, and on 25 lines of 0.04
// it is 3 spacings to the rounding of its coordinates, accepted, within 1 % (refused again before, the
// figure rounding just below the limit).
TEST(ThinMeridian, LinesOfExactlyTheAskedLengthAreAccepted) {
    const Outcome refused = run(disk(0.02, 20) + case_commands(helmholtz(3)));
    EXPECT_EQ(refused.code, 3) << refused.terminal;
    EXPECT_THAT(refused.terminal, HasSubstr("Message: CHKAXI 9"));
    const double asked = asked_length(refused.terminal);
    EXPECT_NEAR(asked, 0.04, 1e-7) << refused.terminal;
    const Outcome r = run(disk(0.02, int(std::lround(1.0 / asked))) + case_commands(helmholtz(3)));
    ASSERT_EQ(r.code, 0) << r.terminal;
    const Outcome ref = run(disk(0.02, 160) + case_commands(helmholtz(8)));
    ASSERT_EQ(ref.code, 0) << ref.terminal;
    EXPECT_LT(far_error(r.far, ref.far), 0.01);
}

}  // namespace
