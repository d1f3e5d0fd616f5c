// Surface results of a load case: the node tables line for line in the Cartesian and the angular form,
// the incident and diffracted parts of scattering cases (only cases with a wave take a column of
// "PRSINC"), the post-generation lines, the point-source test and its figures (the same on every thread
// count), the release of "PRSINC", and the printing stages of a plain and of a decomposed problem.
#include "solver/results/surface_results.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/named_arrays.h"
#include "runtime/units.h"
#include "solver/assembly/symmetry_decomposition.h"
#include "solver/control/case_sizes.h"
#include "solver/results/nullfield_results.h"
#include "solver/results/results.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/command_session.h"
#include "tests/solver/control/message_text.h"
#include "tests/solver/control/text_order.h"
#include "tests/support/listing.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/test_support.h"

namespace {

using namespace zeb;
using cd = std::complex<double>;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr double kPi = 3.141592653589793;

// The LINES one after the other as whole lines of a listing.
std::string lines(const std::vector<std::string>& l) {
    std::string s = "\n";
    for (const auto& x : l) s += x + "\n";
    return s;
}

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The first line of message NUM of KEY in English that holds more than blanks: a message that
// opens with an empty line is told by its next one.
std::string message_first_line(const char* key, int num) {
    std::ifstream in(zebtest::source("messages/zeb.msg"));
    char head[16];
    std::snprintf(head, sizeof head, "%-6.6s%2d1", key, num);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 9, head) != 0 || line.size() <= 12) continue;
        std::string text = line.substr(12);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
        if (text.find_first_not_of(' ') != std::string::npos) return text;
    }
    ADD_FAILURE() << "no message " << key << ' ' << num;
    return "\x01 missing message";
}

std::string edtzeb_text(int num) { return message_first_line("EDTZEB", num); }

// A solver session in a scratch directory with the blocks this stage reads at plain values; the
// arrays a case fills are released at its end.
class Surface {
public:
    Surface() : session_("END\n", 1) {
        zebct1.pi = kPi;
        ctrimp.print_level = 2;
        zebct3.formulation = kHelmholtz;
        zebct3.geometry = kGeometry3D;
        zebct3.result_form = 1;
        sympb2.cases = sympb2.current_case = 1;
    }
    ~Surface() {
        for (Anchor<dcomplex>* a : {&matri9.b, &matr10, &matr11})
            if (a->allocated()) freevs(*a, a->n, 16);
        for (int32_t* lu : {&sympb2.resp_unit, &sympb2.mail_unit, &sympb2.chpb_unit})
            if (*lu != 0) clsf(*lu);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    void nodes(const std::vector<std::array<float, 3>>& xyz) {
        zebct3.n = zebct3.rows = static_cast<int32_t>(xyz.size());
        for (int32_t i = 1; i <= zebct3.n; ++i)
            for (int32_t c = 1; c <= 3; ++c) xyzpt1.xyz(c, i) = xyz[i - 1][c - 1];
    }
    // Load cases of the KINDS, wave counts WAVES; "B" (and "BVOR" after a post-generation mode) sized.
    void loads(const std::vector<int32_t>& kinds, const std::vector<int32_t>& waves = {}) {
        zebct3.load_cases = static_cast<int32_t>(kinds.size());
        for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
            const auto at = static_cast<std::size_t>(l - 1);
            zebct3.load_kind(l) = kinds[at];
            ondpl2(l) = at < waves.size() ? waves[at] : 0;
        }
        getsvm(matri9.b, int64_t{zebct3.load_cases} * zebct3.rows, 16);
        matri9.ld = zebct3.rows;
        std::fill(matri9.b.ptr, matri9.b.ptr + matri9.b.n, cd{});
        if (zebct3.generation == 2 || zebct3.generation == 3) {
            getsvm(matr10, matri9.b.n, 16);
            std::fill(matr10.ptr, matr10.ptr + matr10.n, cd{});
        }
    }
    cd& b(int32_t k, int32_t l) { return matri9.b(int64_t{l - 1} * matri9.ld + k); }
    cd& bvor(int32_t k, int32_t l) { return matr10(int64_t{l - 1} * matri9.ld + k); }
    // "PRSINC" with the given columns of R values, allocated as the case preparation does.
    void incident(const std::vector<std::vector<cd>>& columns) {
        const int64_t count = static_cast<int64_t>(columns.size()) * zebct3.rows;
        tabdyn("PRSINC", count * 16, 1);
        getsvm(matr11, count, 16);
        impdyn(count * 16, 1);
        int64_t at = 1;
        for (const auto& c : columns)
            for (const cd& v : c) matr11(at++) = v;
    }
    void displacement(int32_t l, const std::vector<std::array<cd, 3>>& u) {
        DisplacementAnchor* d[3] = {&depla1, &depla2, &depla3};
        for (int c = 0; c < 3; ++c) {
            getsvm(d[c]->data(l), static_cast<int64_t>(u.size()), 16);
            for (std::size_t k = 0; k < u.size(); ++k) d[c]->data(l)(static_cast<int64_t>(k) + 1) = u[k][c];
        }
    }
    std::string listing() const { return session_.listing(); }
    std::string terminal() const { return session_.terminal(); }

private:
    zebtest::CommandSession session_;
};

// --- Node tables ------------------------------------------------------------------------------------

TEST(SurfaceResults, DisplacementCaseInBothForms) {
    struct Form {
        int32_t form;
        int heading;
        std::vector<std::string> table;
    };
    const Form forms[] = {
        {1,
         6,
         {"     1  1.000E+00  0.000E+00  0.000E+00   1.000E+00 -2.000E+00 2.236E+00",
          "     2  0.000E+00  5.000E-01 -2.000E+00  -0.000E+00  0.000E+00 0.000E+00",
          "     3  2.500E+00 -1.000E+00  0.000E+00  -3.000E+00  4.000E+00 5.000E+00"}},
        // A pressure of exactly 0 has the phase 0, whatever the signs of its zeros.
        {2,
         7,
         {"     1  1.000E+00  0.000E+00  0.000E+00   2.236E+00    -63.4",
          "     2  0.000E+00  5.000E-01 -2.000E+00   0.000E+00      0.0",
          "     3  2.500E+00 -1.000E+00  0.000E+00   5.000E+00    126.9"}},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.form);
        Surface s;
        ctrimp.print_level = 0;  // the tables of a displacement case do not depend on it
        zebct3.result_form = f.form;
        s.nodes({{1, 0, 0}, {0, 0.5f, -2}, {2.5f, -1, 0}});
        s.loads({2});
        s.b(1, 1) = {1, -2};
        s.b(2, 1) = {-0.0, 0.0};
        s.b(3, 1) = {-3, 4};
        edtzeb();
        const std::string lst = s.listing();
        EXPECT_THAT(lst, HasSubstr(lines(f.table)));
        EXPECT_TRUE(zebtest::in_order(lst, {edtzeb_text(1), " 1 ", edtzeb_text(f.heading), f.table[0]}));
    }
}

// --- Scattering -------------------------------------------------------------------------------------

TEST(SurfaceResults, ScatteringCasesTakeTheColumnsOfTheCasesWithAWave) {
    struct Form {
        int32_t form;
        int heading;
        std::vector<std::string> case2, case4;  // node line, incident and diffracted line
    };
    const Form forms[] = {
        {1,
         9,
         {"     1  0.000E+00  0.000E+00  0.000E+00   3.000E+00  0.000E+00 3.000E+00",
          blanks(8) + "1.000E+00  0.000E+00  1.000E+00   2.000E+00  0.000E+00 2.000E+00"},
         {"     1  0.000E+00  0.000E+00  0.000E+00   0.000E+00  3.000E+00 3.000E+00",
          blanks(8) + "0.000E+00  2.000E+00  2.000E+00   0.000E+00  1.000E+00 1.000E+00"}},
        {2,
         11,
         {"     1  0.000E+00  0.000E+00  0.000E+00   3.000E+00      0.0",
          blanks(19) + "1.000E+00" + blanks(8) + "0.0   2.000E+00      0.0"},
         {"     1  0.000E+00  0.000E+00  0.000E+00   3.000E+00     90.0",
          blanks(19) + "2.000E+00" + blanks(7) + "90.0   1.000E+00     90.0"}},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.form);
        Surface s;
        ctrimp.print_level = 2;
        zebct3.result_form = f.form;
        s.nodes({{0, 0, 0}});
        // Case 1 has no wave, case 3 is a point-source case, cases 2 and 4 have a wave each (4 the
        // plug-in's): their incident pressures are columns 1 and 2.
        s.loads({3, 3, 1, 3}, {0, 1, 0, -1});
        s.incident({{{1, 0}}, {{0, 2}}});
        s.b(1, 2) = {3, 0};
        s.b(1, 4) = {0, 3};
        dirc7.nfar = 1;  // a far field reads the incident pressures later
        edtzeb();
        const std::string lst = s.listing();
        EXPECT_THAT(lst, Not(HasSubstr("load case 1 ")));
        EXPECT_THAT(lst, HasSubstr(lines(f.case2)));
        EXPECT_THAT(lst, HasSubstr(lines(f.case4)));
        EXPECT_TRUE(zebtest::in_order(lst, {"load case 2 ", edtzeb_text(f.heading), f.case2[0], "load case 3 ",
                                            "load case 4 ", edtzeb_text(f.heading), f.case4[0]}));
        EXPECT_TRUE(matr11.allocated());
    }
}

TEST(SurfaceResults, IncidentPressuresReleasedWhenNoLaterStageReadsThem) {
    struct Case {
        const char* name;
        int32_t self_pairs, nfar, nnear;
        bool kept;
    };
    const Case cases[] = {{"nothing later", 0, 0, 0, false},
                          {"self-scattering", 1, 0, 0, true},
                          {"far field", 0, 1, 0, true},
                          {"near field", 0, 0, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s;
        ctrimp.print_level = 2;
        zebct3.result_form = 1;
        s.nodes({{0, 0, 0}, {1, 0, 0}});
        s.loads({3}, {1});
        s.incident({{{1, 0}, {2, 0}}});
        zebct3.self_pairs = c.self_pairs;
        dirc7.nfar = c.nfar;
        dirc7.nnear = c.nnear;
        edtzeb();
        EXPECT_EQ(matr11.allocated(), c.kept);
        EXPECT_EQ(s.listing().find("PRSINC   released") != std::string::npos, !c.kept);
    }
}

TEST(SurfaceResults, PostGenerationScattering) {
    struct Case {
        const char* name;
        int32_t generation, geometry, form, heading;
        std::vector<std::string> block;  // from the node line on
    };
    const std::string node = "     1  0.000E+00  0.000E+00  1.000E+00   3.000E+00  1.000E+00 3.162E+00";
    const std::string parts = blanks(8) + "1.000E+00  0.000E+00  1.000E+00   2.000E+00  1.000E+00 2.236E+00";
    const std::string radiated = blanks(8) + "1.000E+00  1.000E+00  1.414E+00   1.000E+00  0.000E+00 1.000E+00";
    const Case cases[] = {
        {"elastic, 3D",
         2,
         kGeometry3D,
         1,
         8,
         {node, parts, radiated, blanks(8) + "1.000E+00  3.000E+00  0.000E+00",
          blanks(8) + "2.000E+00  4.000E+00 -2.000E+00   5.831E+00"}},
        {"elastic, axisymmetric: no uy",
         2,
         kGeometryAxi,
         1,
         8,
         {node, parts, radiated, blanks(8) + "1.000E+00  0.000E+00  0.000E+00",
          blanks(8) + "2.000E+00  0.000E+00 -2.000E+00   3.000E+00"}},
        {"elastic, angular",
         2,
         kGeometry3D,
         2,
         10,
         {"     1  0.000E+00  0.000E+00  1.000E+00   3.162E+00     18.4",
          blanks(19) + "1.000E+00" + blanks(8) + "0.0   2.236E+00     26.6",
          blanks(19) + "1.414E+00" + blanks(7) + "45.0   1.000E+00      0.0",
          blanks(8) + "1.000E+00  3.000E+00  0.000E+00"}},
        // The test mode adds BVOR too but prints the rigid table only.
        {"test mode", 3, kGeometry3D, 1, 9, {node, parts}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s;
        ctrimp.print_level = 2;
        zebct3.result_form = c.form;
        zebct3.generation = c.generation;
        zebct3.geometry = c.geometry;
        s.nodes({{0, 0, 1}});
        s.loads({3}, {1});
        s.incident({{{1, 0}}});
        s.b(1, 1) = {1, 1};
        s.bvor(1, 1) = {2, 0};
        s.displacement(1, {{cd{1, 2}, cd{3, 4}, cd{0, -2}}});
        dirc7.nfar = 1;
        edtzeb();
        const std::string lst = s.listing();
        EXPECT_THAT(lst, HasSubstr(lines(c.block)));
        EXPECT_TRUE(zebtest::in_order(lst, {edtzeb_text(c.heading), c.block[0]}));
        if (c.generation == 3) {
            EXPECT_EQ(lst.find(radiated), std::string::npos);
        }
    }
}

// --- Point-source test -------------------------------------------------------------------------------

// One source of strength 2 at the origin, K = 1, nodes at distances 1, 2 and 3; "B" holds the field
// of the source times FACTOR, conjugated when the convention is +iwt.
void source_case(Surface& s, double factor) {
    s.nodes({{1, 0, 0}, {0, 2, 0}, {0, 0, 3}});
    s.loads({1});
    sourc2(1) = 1;
    sourc1.qs(1, 1) = 2.0f;
    sourc1.xs(1, 1) = sourc1.ys(1, 1) = sourc1.zs(1, 1) = 0.0f;
    zebct2.k = 1.0;
    zebct2.f = 1.0f;
    for (int k = 1; k <= 3; ++k) {
        cd pa = 2.0 * std::polar(1.0, double(k)) / double(k);
        if (zebct2.time_sign == 1.0f) pa = std::conj(pa);
        s.b(k, 1) = factor * pa;
    }
}

TEST(PointSourceTest, CartesianLinesAndFigures) {
    Surface s;
    zebct2.time_sign = 1.0f;  // +iwt: the analytic field is conjugated in the comparison only
    source_case(s, 1.01);
    edtzeb();
    const std::string lst = s.listing();
    const std::string node1 = "     1  1.000E+00  0.000E+00  0.000E+00   1.091E+00 -1.700E+00 2.020E+00";
    const std::string test1 =
        blanks(14) + "1.0" + blanks(7) + "-1.0" + blanks(8) + "1.0   1.081E+00 -1.683E+00 2.000E+00";
    EXPECT_THAT(lst, HasSubstr(lines({node1, test1})));
    EXPECT_TRUE(zebtest::in_order(lst, {edtzeb_text(2), "Source", " 1 ", "2.00000", edtzeb_text(4), node1}));
    // The imaginary part is compared with the conjugated field but scaled by the extreme of the field
    // as the sources give it, whose sign it keeps.
    EXPECT_TRUE(
        zebtest::in_order(lst, {edtzeb_text(12), "1.00000", "at node 1 ", "-1.00000", "at node 1 ", edtzeb_text(13),
                                "1.08060", "at node 1 ", "1.68294", "at node 1 ", "Largest modulus error at node 1 ",
                                "1.00000", "2.00000", "at node 1 ", edtzeb_text(16), "1.00000"}));
    EXPECT_THAT(lst, Not(HasSubstr(edtzeb_text(14))));
}

TEST(PointSourceTest, AngularLinesAndFigures) {
    Surface s;
    zebct3.result_form = 2;
    source_case(s, 2.0);
    edtzeb();
    const std::string lst = s.listing();
    const std::string node2 = "     2  0.000E+00  2.000E+00  0.000E+00   2.000E+00    114.6";
    const std::string test2 = blanks(24) + "50.0     0.0 dg   1.000E+00    114.6";
    EXPECT_THAT(lst, HasSubstr(lines({node2, test2})));
    // Equal phase errors: the last node holds the extreme; the modulus error keeps the first.
    EXPECT_TRUE(zebtest::in_order(lst, {edtzeb_text(5), edtzeb_text(14), "0.00000", "at node 3 ",
                                        "Largest modulus error at node 1 ", "100.000", edtzeb_text(16), "100.000"}));
    EXPECT_THAT(lst, Not(HasSubstr(edtzeb_text(12))));
}

TEST(PointSourceTest, LowPrintLevelKeepsOnlyTheSummary) {
    struct Form {
        int32_t form;
        std::vector<int> printed, absent;
    };
    const Form forms[] = {{1, {1, 2, 3, 12, 13, 15, 16}, {4, 14}}, {2, {1, 2, 3, 14, 15, 16}, {5, 12, 13}}};
    for (const Form& f : forms) {
        SCOPED_TRACE(f.form);
        Surface s;
        ctrimp.print_level = 1;
        zebct3.result_form = f.form;
        source_case(s, 1.01);
        edtzeb();
        const std::string lst = s.listing();
        for (int m : f.printed) EXPECT_THAT(lst, HasSubstr(edtzeb_text(m))) << m;
        for (int m : f.absent) EXPECT_THAT(lst, Not(HasSubstr(edtzeb_text(m)))) << m;
        EXPECT_THAT(lst, Not(HasSubstr("     1  1.000E+00")));
    }
}

TEST(PointSourceTest, FrequencyZeroSeedsTheFirstPass) {
    Surface s;
    source_case(s, 1.0);
    zebct2.k = 0.0;
    zebct2.f = 0.0f;
    for (int k = 1; k <= 3; ++k) s.b(k, 1) = 2.0 / k;
    edtzeb();
    // The imaginary extreme is the seed 1.0E-39, not 0; the real parts compare exactly.
    EXPECT_TRUE(zebtest::in_order(
        s.listing(), {edtzeb_text(12), "0.00000", "at node 1 ", "0.00000", "at node 1 ", edtzeb_text(13), "2.00000",
                      "at node 1 ", "1.000000E-39", "at node 1 ", edtzeb_text(16), "0.00000"}));
}

// The null-field results list the same comparison under their own messages and line counts, with the
// analytic field summed from 0 at frequency 0 too (no seed: the imaginary extreme is 0).
TEST(PointSourceTest, NullFieldMessagesAndExtremes) {
    struct Form {
        int32_t form;
        float f;
        std::vector<std::string> in_order;
        std::vector<int> absent;
    };
    auto edtcn_text = [](int num) { return message_first_line("EDTCN", num); };
    const Form forms[] = {
        {1,
         0.0f,
         {edtcn_text(15), edtcn_text(10), edtcn_text(11), "2.00000", "at node 1 ", "0.00000", "at node 1 ",
          edtcn_text(14)},
         {5, 12}},
        {2,
         1.0f,
         {edtcn_text(5), edtcn_text(12), "0.00000", "at node 3 ", "Largest modulus error at node 1 ", "100.000",
          edtcn_text(14), "100.000"},
         {15, 10, 11}},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.form);
        Surface s;
        zebct3.formulation = kNullField;
        zebct3.result_form = f.form;
        source_case(s, 2.0);
        if (f.f == 0.0f) {  // the field of the source at K = 0, exactly what "B" holds
            zebct2.k = 0.0;
            zebct2.f = 0.0f;
            for (int k = 1; k <= 3; ++k) s.b(k, 1) = 2.0 / k;
        }
        edtcn();
        const std::string lst = s.listing();
        EXPECT_TRUE(zebtest::in_order(lst, f.in_order)) << lst;
        for (int m : f.absent) EXPECT_THAT(lst, Not(HasSubstr(edtcn_text(m)))) << m;
    }
}

// Eight sources and 400 nodes (a loop long enough to run on the threads), in both forms and at
// frequency 0 (two passes from different seeds): the same listing on 1, 2 and 4 threads.
TEST(PointSourceTest, SameListingOnEveryThreadCount) {
    const int saved = omp_get_max_threads();
    for (const float f : {0.0f, 50.0f}) {
        for (const int32_t form : {1, 2}) {
            SCOPED_TRACE(std::to_string(f) + " Hz, form " + std::to_string(form));
            std::string first;
            for (const int threads : {1, 2, 4}) {
                omp_set_num_threads(threads);
                Surface s;
                zebct3.result_form = form;
                std::vector<std::array<float, 3>> xyz;
                for (int k = 0; k < 400; ++k)
                    xyz.push_back({std::cos(0.1f * k), std::sin(0.1f * k), 0.005f * static_cast<float>(k) - 1.0f});
                s.nodes(xyz);
                s.loads({1});
                sourc2(1) = 8;
                for (int32_t q = 1; q <= 8; ++q) {
                    sourc1.qs(q, 1) = 0.25f * static_cast<float>(q);
                    sourc1.xs(q, 1) = 0.05f * static_cast<float>(q);
                    sourc1.ys(q, 1) = -0.03f * static_cast<float>(q % 3);
                    sourc1.zs(q, 1) = 0.1f - 0.02f * static_cast<float>(q);
                }
                zebct2.f = f;
                zebct2.k = f == 0.0f ? 0.0 : 2.5;
                for (int k = 1; k <= 400; ++k) s.b(k, 1) = cd(1.0 / k, 0.5 - 0.001 * k);
                edtzeb();
                const std::string lst = s.listing();
                if (threads == 1) {
                    EXPECT_THAT(lst, HasSubstr(edtzeb_text(16)));
                    first = lst;
                } else {
                    EXPECT_EQ(lst, first) << threads << " threads";
                }
            }
        }
    }
    omp_set_num_threads(saved);
}

// --- Printing stages ---------------------------------------------------------------------------------

TEST(SurfaceResults, BannerAloneWithoutLoadCases) {
    Surface s;
    s.nodes({{0, 0, 0}});
    edtprs();
    const std::string banner = zebtest::message_text("EDTPRS", 1, 1);
    EXPECT_EQ(s.listing().rfind("\n *" + std::string(69, '-') + "*\n\n" + banner, 0), 0u);
    EXPECT_THAT(s.terminal(), HasSubstr(banner));
    EXPECT_THAT(s.listing(), Not(HasSubstr(edtzeb_text(1))));
}

TEST(SurfaceResults, IncidentPressureRecomputedBeforePrinting) {
    Surface s;
    zebct2.k = 2.0;
    s.nodes({{0, 0, 0.25f}});
    zebct3.load_kinds = 2;
    s.loads({3}, {1});
    ondpl1.amp(1, 1) = 1.0f;
    ondpl1.theta(1, 1) = ondpl1.phi(1, 1) = 0.0;  // along +z: exp(0.5 i) at the node
    s.incident({{{9, 9}}});
    edtprs();
    EXPECT_THAT(s.listing(),
                HasSubstr(lines({"     1  0.000E+00  0.000E+00  2.500E-01   0.000E+00  0.000E+00 0.000E+00",
                                 blanks(8) + "8.776E-01  4.794E-01  1.000E+00  -8.776E-01 -4.794E-01 1.000E+00"})));
    EXPECT_FALSE(matr11.allocated());
}

// A null-field solution as a Fourier series (P = 1, Q = 1: 6 coefficients) on 8 nodes: the reconstruction
// replaces each load case's coefficients by the series at the nodes, in columns of the length the case
// preparation's rule gives (the nodes, more than the 6 rows), and returns the coefficients. Columns as long
// as the rows alone, the size that rule once granted under a condition of its own, would take the nodal
// pressures of load case 1 into those of load case 2 and past the end of "B": the run stops first.
TEST(NullFieldSeries, NodalPressuresReplaceTheCoefficientsInColumnsOfTheRuleLength) {
    const std::vector<std::array<float, 3>> xyz = {{1, 0, 0},  {0, 1, 0},  {0, 0, 1},       {-1, 0, 0},
                                                   {0, -1, 0}, {0, 0, -1}, {0.6f, 0.8f, 0}, {0, 0.6f, -0.8f}};
    for (const bool short_columns : {false, true}) {
        SCOPED_TRACE(short_columns ? "columns of the rows alone" : "columns of the rule");
        Surface s;
        s.nodes(xyz);
        zebct3.formulation = kNullField;
        zebct3.pressure_form = 1;
        zebct3.fourier_p = zebct3.fourier_q = 1;
        zebct3.fourier_terms = zebct3.unknowns = zebct3.rows = 6;
        zebct3.load_cases = 2;
        ASSERT_TRUE(series_gives_nodal_pressures());
        const int64_t ld = short_columns ? 6 : solution_column_length();
        EXPECT_EQ(solution_column_length(), 8);
        getsvm(matri9.b, 2 * ld, 16);
        matri9.ld = static_cast<int32_t>(ld);
        std::vector<cd> a(12);
        for (int i = 0; i < 12; ++i) a[static_cast<std::size_t>(i)] = cd(0.5 + i, 1.0 - 0.25 * i);
        for (int32_t l = 1; l <= 2; ++l)
            for (int32_t i = 1; i <= 6; ++i) s.b(i, l) = a[static_cast<std::size_t>(6 * (l - 1) + i - 1)];
        if (short_columns) {
            EXPECT_EXIT(cnnodp(), ::testing::ExitedWithCode(3), "");
            const std::string text = zebtest::message_text("CNNODP", 1, 1);
            EXPECT_THAT(s.terminal(), HasSubstr(text));
            EXPECT_THAT(s.listing(), HasSubstr(text));
            continue;
        }
        const std::vector<cd> series = cnnodp();
        EXPECT_EQ(series, a);
        for (int32_t l = 1; l <= 2; ++l)
            for (int32_t k = 1; k <= 8; ++k) {
                const auto& x = xyz[static_cast<std::size_t>(k - 1)];
                EXPECT_EQ(s.b(k, l),
                          fourier_pressure(&a[static_cast<std::size_t>(6 * (l - 1))], 1, 1, x[0], x[1], x[2]))
                    << "node " << k << ", load case " << l;
            }
    }
}

TEST(SurfaceResults, DecomposedProblemPrintsTheRecombinedSolutionAtTheLastCase) {
    Surface s;
    // One plane XOY: node 1 on it, node 3 the image of node 2; a displacement load case.
    s.nodes({{1, 0, 0}, {0, 0, 1}, {0, 0, -1}});
    zebct3.load_cases = 1;
    zebct3.load_kind(1) = 2;
    s.displacement(1, {{cd{}, cd{}, cd{}}, {cd{}, cd{}, cd{}}, {cd{}, cd{}, cd{}}});
    sympb2.decomposed = 1;
    sympb2.cases = 2;
    sympb2.nf = 1;
    sympb2.free_planes(1) = 1;
    sympb2.node_flag(1) = sympb2.node_flag(2) = 1;
    sympb2.node_flag(3) = 2;
    sympb2.inod(1, 1) = 1;
    sympb2.inod(2, 1) = 3;
    sympb2.inod(3, 1) = 2;
    save_complete_case();
    getsvm(matri9.b, 3, 16);
    matri9.ld = 3;
    // Each case runs on the generating part: nodes 1 and 2.
    const cd solution[2][2] = {{{1, 0}, {2, 0}}, {{0, 1}, {0, 3}}};
    for (int32_t c = 1; c <= 2; ++c) {
        sympb2.current_case = c;
        zebct3.n = zebct3.rows = 2;
        s.b(1, 1) = solution[c - 1][0];
        s.b(2, 1) = solution[c - 1][1];
        edtps();
        if (c == 1) {
            EXPECT_THAT(s.listing(), Not(HasSubstr(zebtest::message_text("EDTPRS", 1, 1))));
        }
    }
    EXPECT_EQ(zebct3.n, 3);
    const std::string lst = s.listing();
    const std::string edtps_banner = zebtest::message_text("EDTPS", 1, 1);
    EXPECT_TRUE(zebtest::in_order(lst, {edtps_banner, edtps_banner, zebtest::message_text("EDTPRS", 1, 1)}));
    EXPECT_THAT(lst, HasSubstr(lines({"     1  1.000E+00  0.000E+00  0.000E+00   1.000E+00  1.000E+00 1.414E+00",
                                      "     2  0.000E+00  0.000E+00  1.000E+00   2.000E+00  3.000E+00 3.606E+00",
                                      "     3  0.000E+00  0.000E+00 -1.000E+00   2.000E+00 -3.000E+00 3.606E+00"})));
    EXPECT_THAT(s.terminal(), HasSubstr(edtps_banner));
}

}  // namespace

// --- Whole runs --------------------------------------------------------------------------------------

// A point source inside a closed sphere radiates through its surface the free field of the source: the
// point-source test of a whole solver run finds the surface solution close to that field.
TEST(SurfaceResultsRun, PointSourceInsideASphere) {
    zebtest::SphereRun run;
    run.set_ka(1.0, 1.0);
    run.print_level = 2;
    zebtest::SphereLoad source;
    source.kind = zebtest::SphereLoad::kPointSource;
    source.source = {0.3, -0.2, 0.25};
    source.strength = 2.0;
    const zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(2);
    zebtest::TempDir dir;
    zebtest::write_file("sphere.zeb", zebtest::sphere_command_file("sphere", mesh, 1.0, {source}, run));
    const auto r =
        zebtest::run_child(zebtest::built("bin/zebsolve"), {"sphere", "zeb"}, "", {"NO_EXIT_WAIT=1", "NO_CONSOLE=1"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::string lst = zebtest::read_file("sphere.lst");
    // The angular form by default, every node with its line and its comparison line.
    EXPECT_THAT(lst, HasSubstr(edtzeb_text(5)));
    EXPECT_THAT(lst, HasSubstr("\n    74 "));
    const double percent = zebtest::number_after(lst, edtzeb_text(16));
    EXPECT_LT(percent, 3.0);
}
