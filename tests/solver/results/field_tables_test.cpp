// Tests of the field tables and the pattern files: the listing rows and the PAT and PATFL lines in
// their exact layouts, the level of a value of 0, angles that do not fit the pattern field, the span
// code of the pattern titles, the monostatic tables, and the comparison of point-source load cases
// with the analytic field of their sources, the same on every thread count.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>

#include "runtime/units.h"
#include "solver/results/field_output.h"
#include "tests/solver/control/message_text.h"
#include "tests/solver/results/field_session.h"

namespace zebtest {
namespace {

using namespace zeb;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

class FieldTables : public FieldSession {
protected:
    FieldTables() {
        ctrimp.print_level = 1;
        ctrimp.lines_per_page = 100000;  // no page header among the rows
        zebct2.f = 100.0f;
        opnfs("PAT", 80, 'F', dirc7.pat_unit);
        opnfs("PATFL", 80, 'F', dirc7.patfl_unit);
    }
    // The listing lines from the first that holds FROM (trailing blanks kept), COUNT of them.
    std::vector<std::string> listing_lines(const std::string& from, int count) const {
        const std::string lst = listing();
        std::size_t at = lst.find(from);
        if (at == std::string::npos) return {};
        at = lst.rfind('\n', at) + 1;
        std::vector<std::string> lines;
        std::istringstream in(lst.substr(at));
        for (std::string l; count-- > 0 && std::getline(in, l);) lines.push_back(l);
        return lines;
    }
};

// The value S of a pattern title ("... S= 2").
int span_of(const std::string& title) {
    const std::size_t at = title.find("S=");
    return at == std::string::npos ? -1 : std::stoi(title.substr(at + 2));
}

// A bistatic far-field diagram with theta fixed, for a radiation load case: the listing rows of axis
// angles (an integer and " 0"), of other angles, of a value of 0 (level -999.99, one notice for the
// diagram), and the PAT lines, where -100 degrees does not fit and -99.9 does. A scattering load
// case without plane waves that follows is skipped, and FDIR is released after the printable one.
TEST_F(FieldTables, BistaticFarFieldRowsAndPatternLines) {
    zebct3.load_cases = 2;
    zebct3.load_kind(1) = 2;
    zebct3.load_kind(2) = 3;
    computation(1, 1);
    diagram(1, 1, 2, {0.0, 90.0, 89.5, -100.0, -99.9}, 30.0f);
    fill(dirc2.a(1), {{1, 0}, {0, -0.002}, {0, 0}, {-1, 0}, {0, 0}, {9, 9}, {9, 9}, {9, 9}, {9, 9}, {9, 9}});

    edtdir();

    EXPECT_THAT(listing_lines(message_text("EDTDIR", 6, 1), 7),
                ElementsAre(StartsWith(message_text("EDTDIR", 6, 1)), StartsWith("    PHI"),
                            "    0.0      1.000E+00  0.000E+00  1.000E+00    0.0  120.00",
                            "   90.0      0.000E+00 -2.000E-03  2.000E-03  -90.0   66.02",
                            "   89.5      0.000E+00  0.000E+00  0.000E+00    0.0 -999.99",
                            " -100.0     -1.000E+00  0.000E+00  1.000E+00  180.0  120.00",
                            "  -99.9      0.000E+00  0.000E+00  0.000E+00    0.0 -999.99"));
    const std::vector<std::string> pat = lines_of(dirc7.pat_unit);
    ASSERT_EQ(pat.size(), 8u);
    EXPECT_THAT(pat[0], StartsWith(message_text("EDTDIR", 7, 1)));
    EXPECT_THAT(pat[0], HasSubstr("      30.00 DB=     120.00 PH=       0.00 S= 0"));
    EXPECT_THAT(std::vector<std::string>(pat.begin() + 1, pat.end()),
                ElementsAre("      1  1.0000E+02", "        5  'DECB'", "    0.0     120.00", "   90.0      66.02",
                            "   89.5    -999.99", "  *****     120.00", "  -99.9    -999.99"));

    const std::string lst = listing();
    EXPECT_EQ(occurrences(lst, message_text("EDTDIR", 4, 1)), 1);
    EXPECT_THAT(lst, HasSubstr(message_text("EDTDIR", 4, 1) + "    -999.99"));
    EXPECT_THAT(lst, HasSubstr(message_text("EDTDIR", 1, 1) + " 1 "));
    EXPECT_THAT(lst, Not(HasSubstr(message_text("EDTDIR", 1, 1) + " 2 ")));
    EXPECT_THAT(lst, Not(HasSubstr("(scattering)")));
    EXPECT_FALSE(dirc2.a(1).allocated());
}

// The span code of the pattern titles: from exactly 0 to 90, 180, 270 or 360 degrees; bistatic
// diagrams compare the last angle within 1.0E-6, monostatic ones its nearest integer.
TEST_F(FieldTables, SpanCodeOfThePatternTitles) {
    struct Case {
        int32_t mode;
        double first, last;
        int span;
    };
    const Case cases[] = {
        {2, 0, 90, 1},    {2, 0, 180, 2},   {2, 0, 270, 3}, {2, 0, 360, 4},   {2, 10, 180, 0},  {2, 0, 45, 0},
        {2, 0, 179.6, 0}, {1, 0, 179.6, 2}, {1, 0, 180, 2}, {1, 0.5, 180, 0}, {1, 0, 270.4, 3}, {1, 0, 270.6, 0},
    };
    zebct3.load_cases = 1;
    zebct3.load_kind(1) = 2;
    computation(1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + ": " + std::to_string(c.first) + " to " + std::to_string(c.last));
        diagram(1, 2, c.mode, {c.first, c.last}, 45.0f);
        fill(dirc2.a(1), {{1, 0}, {2, 0}});
        const std::size_t before = lines_of(dirc7.pat_unit).size();
        edtdir();
        const std::vector<std::string> pat = lines_of(dirc7.pat_unit);
        ASSERT_EQ(pat.size(), before + 5);
        EXPECT_EQ(span_of(pat[before]), c.span) << pat[before];
        EXPECT_FALSE(dirc2.a(1).allocated());
    }
}

// A monostatic far-field diagram with phi fixed: its own heading and titles, the rows on the listing
// and on PAT, whatever the load cases, and FDIR released after its table.
TEST_F(FieldTables, MonostaticFarFieldTable) {
    zebct3.load_cases = 1;
    zebct3.load_kind(1) = 3;
    ondpl2(1) = 1;
    computation(1, 1);
    diagram(1, 2, 1, {0.0, 45.0, 90.0}, 10.0f);
    fill(dirc2.a(1), {{0, 0.1}, {0.3, -0.4}, {0, 0}});

    edtdir();

    const std::string lst = listing();
    EXPECT_THAT(lst, HasSubstr(message_text("EDTDIR", 37, 1) + " 1 "));
    EXPECT_THAT(lst, Not(HasSubstr(message_text("EDTDIR", 1, 1))));
    EXPECT_THAT(listing_lines(message_text("EDTDIR", 40, 1), 5),
                ElementsAre(HasSubstr("      10.00 degrees; maximum level (dB):     113.98 at THETA =      45.00"),
                            StartsWith("  THETA"), "    0.0      0.000E+00  1.000E-01  1.000E-01   90.0  100.00",
                            "   45.0      3.000E-01 -4.000E-01  5.000E-01  -53.1  113.98",
                            "   90.0      0.000E+00  0.000E+00  0.000E+00    0.0 -999.99"));
    const std::vector<std::string> pat = lines_of(dirc7.pat_unit);
    ASSERT_EQ(pat.size(), 6u);
    EXPECT_THAT(pat[0], StartsWith(message_text("EDTDIR", 41, 1)));
    EXPECT_EQ(span_of(pat[0]), 1);
    EXPECT_THAT(std::vector<std::string>(pat.begin() + 1, pat.end()),
                ElementsAre("      1  1.0000E+02", "        3  'DECB'", "    0.0     100.00", "   45.0     113.98",
                            "   90.0    -999.99"));
    EXPECT_FALSE(dirc2.a(1).allocated());
}

// A near-field list of points of a point-source load case: the point rows on the listing and on
// PATFL, each listing row followed by the analytic field of the source (k = 0: 1/R), and no summary.
TEST_F(FieldTables, NearFieldPointListWithTheFieldOfTheSource) {
    zebct3.load_cases = 1;
    zebct3.load_kind(1) = 1;
    sourc2(1) = 1;
    sourc1.qs(1, 1) = 1.0f;
    computation(2, 1);
    diagram(81, 3, 2, {0.0, 0.0});
    dirc6.px(1) = 3, dirc6.py(1) = 4, dirc6.pz(1) = 0;
    dirc6.px(2) = -0.5f, dirc6.py(2) = 0, dirc6.pz(2) = 1000;
    fill(dirc2.a(81), {{0.2, 0}, {0, 0.001}});

    edtdir();

    EXPECT_THAT(listing_lines(message_text("EDTDIR", 25, 1), 7),
                ElementsAre(HasSubstr(" 2 "), StartsWith("          X"), StartsWith("  (under each row"),
                            "  3.000E+00  4.000E+00  0.000E+00  2.000E-01  0.000E+00  2.000E-01    0.0  106.02",
                            std::string(33, ' ') + "  2.000E-01  0.000E+00  2.000E-01    0.0  106.02",
                            " -5.000E-01  0.000E+00  1.000E+03  0.000E+00  1.000E-03  1.000E-03   90.0   60.00",
                            StartsWith(std::string(33, ' ') + "  1.000E-03")));
    EXPECT_THAT(lines_of(dirc7.patfl_unit), ElementsAre(StartsWith(message_text("EDTDIR", 27, 1) + " 2"),
                                                        "   3.000E+00  4.000E+00  0.000E+00     106.02",
                                                        "  -5.000E-01  0.000E+00  1.000E+03      60.00"));
    EXPECT_THAT(listing(), Not(HasSubstr(message_text("EDTDIR", 36, 1))));
    EXPECT_TRUE(lines_of(dirc7.pat_unit).empty());
}

// A far-field point-source load case compares moduli with the field of its sources. At print level 1
// the diagram prints no title, no row and nothing on PAT, only its heading and the summary; at print
// level 2 every row is followed by the analytic modulus, its level and the deviation in percent.
TEST_F(FieldTables, FarFieldPointSourceTest) {
    for (int32_t level : {1, 2}) {
        SCOPED_TRACE("print level " + std::to_string(level));
        ctrimp.print_level = level;
        zebct3.load_cases = 1;
        zebct3.load_kind(1) = 1;
        sourc2(1) = 1;
        sourc1.qs(1, 1) = 2.0f;
        computation(1, 1);
        diagram(1, 1, 2, {0.0, 30.0}, 90.0f);
        fill(dirc2.a(1), {{2, 0}, {0, 1}});
        const std::size_t pat_before = lines_of(dirc7.pat_unit).size();
        const std::size_t lst_before = listing().size();

        edtdir();

        const std::string lst = listing().substr(lst_before);
        EXPECT_THAT(lst, HasSubstr(message_text("EDTDIR", 2, 1) + " 1 "));
        EXPECT_THAT(
            lst, HasSubstr(
                     "      30.00 degrees:\n      -50.00 %; largest analytic modulus:       2.00 at PHI =       0.00"));
        if (level == 1) {
            EXPECT_EQ(lines_of(dirc7.pat_unit).size(), pat_before);
            EXPECT_THAT(lst, Not(HasSubstr(message_text("EDTDIR", 5, 1))));
        } else {
            EXPECT_EQ(lines_of(dirc7.pat_unit).size(), pat_before + 5);
            EXPECT_THAT(
                lst, HasSubstr("   30.0      0.000E+00  1.000E+00  1.000E+00   90.0  120.00\n" + std::string(35, ' ') +
                               "2.000E+00" + std::string(9, ' ') + "126.02\n" + std::string(37, ' ') + "  -50.0\n"));
        }
        EXPECT_FALSE(dirc2.a(1).allocated());
    }
}

// The same comparison in the near field: F = 1.1 P0 at every point gives errors of 10 % on the real
// and imaginary parts, the modulus and the root-mean-square, and no phase error. Under +iwt the
// analytic field is conjugated, so a field computed under the same convention meets the same figure.
TEST_F(FieldTables, NearFieldPointSourceTestFigure) {
    struct Case {
        float time_sign;
        bool conjugate;
    };
    for (const Case c : {Case{-1.0f, false}, Case{0.0f, false}, Case{1.0f, true}}) {
        SCOPED_TRACE("time sign " + std::to_string(c.time_sign));
        zebct2.k = 1.0;
        zebct2.time_sign = c.time_sign;
        zebct3.load_cases = 1;
        zebct3.load_kind(1) = 1;
        sourc2(1) = 2;
        sourc1.qs(1, 1) = 1.0f, sourc1.qs(2, 1) = 0.5f;
        sourc1.zs(2, 1) = 0.25f;
        computation(2, 1);
        diagram(81, 1, 2, {0.0, 90.0, 180.0}, 60.0f);
        dirc6.distance(1) = 2.0f;
        std::vector<cd> f;
        for (int d = 0; d < 3; ++d) {
            const double phi = d * zebct1.pi / 2, theta = zebct1.pi / 3;
            const double x = 2 * std::sin(theta) * std::cos(phi), y = 2 * std::sin(theta) * std::sin(phi),
                         z = 2 * std::cos(theta);
            cd p0;
            for (int32_t s = 1; s <= 2; ++s) {
                const double r = std::sqrt(x * x + y * y + (z - sourc1.zs(s, 1)) * (z - sourc1.zs(s, 1)));
                p0 += static_cast<double>(sourc1.qs(s, 1)) / r * std::exp(cd(0, r));
            }
            f.push_back(1.1 * (c.conjugate ? std::conj(p0) : p0));
        }
        fill(dirc2.a(81), f);
        const std::size_t before = listing().size();

        edtdir();

        const std::string lst = listing().substr(before);
        EXPECT_THAT(lst, HasSubstr(message_text("EDTDIR", 36, 1) + "      10.00"));
        EXPECT_THAT(lst, HasSubstr(message_text("EDTDIR", 30, 1)));
        EXPECT_THAT(lst, HasSubstr("degrees:       0.00 degrees"));
        const std::string errors = listing_lines(message_text("EDTDIR", 28, 1), 1).at(0);
        EXPECT_EQ(occurrences(errors, "      10.00 at PHI ="), 2) << errors;
        EXPECT_THAT(lst, HasSubstr("      10.00 %; largest analytic modulus:"));
    }
}

// The title of a near-field diagram names its fixed angle, then its distance.
TEST_F(FieldTables, NearFieldTitleNamesTheFixedAngleThenTheDistance) {
    zebct3.load_cases = 1;
    zebct3.load_kind(1) = 2;
    computation(2, 1);
    diagram(81, 1, 2, {0.0, 90.0, 180.0}, 60.0f);
    dirc6.distance(1) = 2.0f;
    fill(dirc2.a(81), std::vector<cd>{{1.0, 0.5}, {0.5, 1.0}, {0.25, 0.0}});
    edtdir();
    EXPECT_THAT(listing(), HasSubstr(" Near field, THETA fixed at      60.00 degrees, at distance       2.00 ;"));
}

// The comparison with the field of eight sources over a far-field diagram of 361 directions and a
// near-field diagram of 180 points (a loop long enough to run on the threads): the same listing and
// pattern files on 1, 2 and 4 threads.
TEST_F(FieldTables, PointSourceComparisonIsTheSameOnEveryThreadCount) {
    const int saved = omp_get_max_threads();
    ctrimp.print_level = 2;
    zebct2.k = 3.0;
    zebct3.load_cases = 1;
    zebct3.load_kind(1) = 1;
    sourc2(1) = 8;
    for (int32_t s = 1; s <= 8; ++s) {
        sourc1.qs(s, 1) = 0.5f + 0.25f * static_cast<float>(s);
        sourc1.xs(s, 1) = 0.1f * static_cast<float>(s % 3);
        sourc1.ys(s, 1) = -0.05f * static_cast<float>(s);
        sourc1.zs(s, 1) = 0.2f - 0.03f * static_cast<float>(s);
    }
    for (const int32_t kind : {1, 2}) {
        SCOPED_TRACE(kind == 1 ? "far field" : "near field");
        const int32_t g = kind == 1 ? 1 : 81;
        computation(kind, 1);
        std::vector<double> angles;
        for (int d = 0; d < (kind == 1 ? 361 : 180); ++d) angles.push_back(d);
        diagram(g, 1, 2, angles, 70.0f);
        dirc6.distance(1) = 3.0f;
        std::vector<cd> f;
        for (std::size_t d = 0; d < angles.size(); ++d) f.emplace_back(3.0 + std::sin(0.1 * d), std::cos(0.2 * d));
        const int32_t unit = kind == 1 ? dirc7.pat_unit : dirc7.patfl_unit;
        std::vector<std::string> first;
        for (const int threads : {1, 2, 4}) {
            omp_set_num_threads(threads);
            fill(dirc2.a(g), f);
            const std::size_t lst_before = listing().size(), pat_before = lines_of(unit).size();
            edtdir();
            // The pattern lines and the listing lines, but for the memory total, which the test's own
            // allocations change.
            std::vector<std::string> out = lines_of(unit);
            out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(pat_before));
            std::istringstream lst(listing().substr(lst_before));
            for (std::string line; std::getline(lst, line);)
                if (line.find("dynamic memory") == std::string::npos) out.push_back(line);
            if (threads == 1) {
                EXPECT_THAT(
                    out, Contains(HasSubstr(kind == 1 ? "largest analytic modulus:" : message_text("EDTDIR", 36, 1))));
                first = out;
            } else {
                EXPECT_EQ(out, first) << threads << " threads";
            }
        }
    }
    omp_set_num_threads(saved);
}

}  // namespace
}  // namespace zebtest
