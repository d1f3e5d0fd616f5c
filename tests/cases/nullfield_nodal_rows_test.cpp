// The rows of a null-field system with nodal pressures, judged before any work by the built zebsolve: the
// rows of all the origins together (origins x terms) against the nodes. A three-dimensional body with a
// single origin is refused by the option check; one with fewer rows than seven times its nodes, and a
// meridian with fewer rows than nodes, by the preparation (exit 3, the message on the terminal and the
// listing). After the solution, rows that do not hold the solved pressures (origins near the surface) are
// refused by their residual.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/solver/control/message_text.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/test_support.h"

namespace {

constexpr int kEnglish = 1;

struct RunResult {
    int exit_code = -1;
    std::string listing, terminal;
};

// ORIGINS with the centre and the first COUNT - 1 points at D on the axes (+x, -x, +y, -y, +z, -z);
// none for one origin.
std::string origins(int count, double d) {
    if (count <= 1) return "";
    const double at[6][3] = {{d, 0, 0}, {-d, 0, 0}, {0, d, 0}, {0, -d, 0}, {0, 0, d}, {0, 0, -d}};
    std::string s = "ORIGINS\nNUMBER " + std::to_string(count) + "\n0 0 0\n";
    for (int i = 0; i < count - 1; ++i)
        s += std::to_string(at[i][0]) + ' ' + std::to_string(at[i][1]) + ' ' + std::to_string(at[i][2]) + '\n';
    return s + "CLOSENOD DESACTIV\n";
}

// A pulsating sphere of radius 1 m at ka = 1 solved by SOLVING NULLFIEL with nodal pressures and the terms
// of MAXDEGRE about the given origins: the sphere of 74 nodes (164 with 3 cube cuts), or the meridian of 8 generating
// lines (17 nodes, origins on its axis).
// PLANES, when given ("XOY", or "XOZ YOZ"), cuts the sphere to the part on their positive side and declares
// them load-symmetry planes.
RunResult nodal_run(bool meridian, int max_degree, const std::string& origins_commands, int cube_cuts = 2,
                    const std::string& planes = "") {
    zebtest::SphereRun run;
    run.set_ka(1.0, 1.0);
    zebtest::SphereLoad load;
    load.u = 1e-6;
    zebtest::ElementFilter keep;
    if (planes == "XOY") keep = [](const std::array<double, 3>& c) { return c[2] > 0.0; };
    if (planes == "XOZ YOZ") keep = [](const std::array<double, 3>& c) { return c[0] > 0.0 && c[1] > 0.0; };
    std::string s = meridian ? zebtest::meridian_command_file("sphere", zebtest::sphere_meridian(8), 1.0, {load}, run)
                             : zebtest::sphere_command_file(
                                   "sphere", zebtest::sphere_of_quadrilaterals(cube_cuts, 1.0, keep), 1.0, {load}, run);
    if (!planes.empty()) {
        std::string declared;
        std::istringstream names(planes);
        for (std::string name; names >> name;) declared += "PLANE " + name + "\n";
        s.insert(s.find("EXTERNAL"), "SYMMETRY\nGEOMETRY SYMMETRI\n" + declared + "LOAD SYMMETRI\n" + declared + "\n");
    }
    const std::string helmholtz = "SOLVING HELMHOLT\nINTEGRAT\n4 4\n";
    s.replace(s.find(helmholtz), helmholtz.size(),
              std::string("SOLVING NULLFIEL\nINTEGRAT\n4 4 ") + (meridian ? "16 16" : "8 8") + "\nMAXDEGRE\n" +
                  std::to_string(max_degree) + "\nPRESSURE\nQUADRATI\n" + origins_commands);
    zebtest::TempDir dir;
    zebtest::write_file("case.zeb", s);
    const zebtest::ChildResult c = zebtest::run_child(zebtest::built("bin/zebsolve"), {"case", "zeb"});
    return {c.exit_code, zebtest::read_file("case.lst"), c.out + c.err};
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The rows are those of every origin: 7 origins of 81 terms (MAXDEGRE 8) are 567 rows for 74 nodes, where one
// origin's 81 would be refused. Below seven times the nodes a three-dimensional body is refused; a meridian
// needs as many rows as nodes only. Between these limits no warning is printed: a run is refused or right.
// The meridian's two origins pass the count and are solved, then stopped by the conditioning of their rows
// (SOLCN 24: the two origins' rows are nearly dependent; a pulsating pressure within 5e-5, a wave 0.25 % off
// at ka 1 and 1.8 % at ka pi on this mesh); the 74 nodes' 567 rows are solved, then stopped by the residual of
// the surface equation (SOLCN 25: 0.010, the pressures 2.7 % off on this coarse mesh).
TEST(NullFieldNodalRows, RowsOfAllOriginsAreJudgedAgainstTheNodes) {
    const struct {
        const char* name;
        bool meridian;
        int max_degree;
        int origins;
        bool refused;
        int exit_code;
    } rows[] = {
        {"74 nodes, 2 origins of 25 terms: 50 rows", false, 4, 2, true, 3},
        {"74 nodes, 6 origins of 25 terms: 150 rows, twice the nodes", false, 4, 6, true, 3},
        {"74 nodes, 7 origins of 64 terms: 448 rows, six times the nodes", false, 7, 7, true, 3},
        {"74 nodes, 7 origins of 81 terms: 567 rows, above seven times the nodes", false, 8, 7, false, 3},
        {"meridian, 1 origin of 11 terms: 11 rows for 17 nodes", true, 10, 1, true, 3},
        {"meridian, 2 origins of 11 terms: 22 rows for 17 nodes", true, 10, 2, false, 3},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Origins on the axis of a meridian.
        const RunResult run =
            nodal_run(r.meridian, r.max_degree,
                      r.meridian ? (r.origins == 1 ? "" : "ORIGINS\nNUMBER 2\n0 0 0.3\n0 0 -0.3\nCLOSENOD DESACTIV\n")
                                 : origins(r.origins, 0.3));
        EXPECT_EQ(run.exit_code, r.exit_code) << run.terminal;
        EXPECT_EQ(has(run.listing, "are needed"), r.refused) << run.listing;
        EXPECT_EQ(has(run.terminal, "are needed"), r.refused) << run.terminal;
        // Refused before the assembly: no solution begins.
        EXPECT_EQ(has(run.listing, zebtest::message_text("SOLCN", 1, kEnglish)), !r.refused);
    }
}

// The message gives the counts: rows, origins, terms, nodes and the rows needed.
TEST(NullFieldNodalRows, RefusalGivesTheCounts) {
    const RunResult run = nodal_run(false, 4, origins(5, 0.3));
    ASSERT_EQ(run.exit_code, 3) << run.terminal;
    EXPECT_TRUE(has(run.listing,
                    "SOLVING NULLFIEL, PRESSURE QUADRATI: 125 null-field equations, 5 origins of 25 "
                    "terms, for 74 nodes;"))
        << run.listing;
    EXPECT_TRUE(has(run.listing, "at least 518 are needed")) << run.listing;
}

// A three-dimensional body with one origin, the default, is refused by the option check whatever its rows:
// one origin's rows do not fix nodal pressures.
TEST(NullFieldNodalRows, SingleOriginOnAThreeDimensionalBodyIsRefused) {
    for (int degree : {4, 8}) {
        SCOPED_TRACE(degree);
        const RunResult run = nodal_run(false, degree, "");
        EXPECT_EQ(run.exit_code, 3) << run.terminal;
        EXPECT_TRUE(has(run.terminal, "with a single origin")) << run.terminal;
        EXPECT_TRUE(has(run.listing, "with a single origin")) << run.listing;
        EXPECT_FALSE(has(run.listing, zebtest::message_text("INIDAT", 1, kEnglish))) << "prepared";
    }
}

// Rows that do not hold the solved pressures are refused after the solution, by the relative residual of the
// fit: 15 origins (the centre, the axes and the cube's diagonals) at 0.75 of the radius of the 164-node sphere
// give 1215 rows, enough by the row rule, but the rows of origins so near the surface are integrated too
// coarsely: residual 0.4, pressures 50 % to 55 times off (measured). At half the radius the same rows hold
// the pressures (residual 0.0014), and the residual is printed on the terminal and the listing; they are still
// 1.3 % off on this mesh, which the fit's residual does not see: the residual of the surface equation (0.0057)
// stops the run before any result (SOLCN 25). At 0.75 the rows, now integrated on a grid chosen from each
// origin's distance to each element, hold them (1.4 and 1.6 %) but amplify the mesh's errors: stopped by their
// conditioning (SOLCN 24, figure 15.5 above 12) before any load case is solved.
TEST(NullFieldNodalRows, RowsThatDoNotHoldTheSolutionAreRefusedByTheirResidual) {
    auto spread = [](double d) {
        std::string s = "ORIGINS\nNUMBER 15\n0 0 0\n";
        const double a[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (const auto& p : a)
            s += std::to_string(p[0] * d) + ' ' + std::to_string(p[1] * d) + ' ' + std::to_string(p[2] * d) + '\n';
        const double c = d / std::sqrt(3.0);
        for (double x : {-c, c})
            for (double y : {-c, c})
                for (double z : {-c, c})
                    s += std::to_string(x) + ' ' + std::to_string(y) + ' ' + std::to_string(z) + '\n';
        return s + "CLOSENOD DESACTIV\n";
    };
    const std::string refusal = "the null-field equations do not hold the solved nodal";
    const std::string residual = "relative least-squares residual";
    for (const double d : {0.5, 0.75}) {
        SCOPED_TRACE(d);
        const RunResult run = nodal_run(false, 8, spread(d), 3);
        const bool conditioned = d < 0.6;
        EXPECT_EQ(run.exit_code, 3) << run.terminal;
        EXPECT_FALSE(has(run.terminal, refusal)) << run.terminal;
        EXPECT_FALSE(has(run.listing, refusal)) << run.listing;
        EXPECT_EQ(has(run.terminal, residual), conditioned) << run.terminal;
        EXPECT_EQ(has(run.listing, residual), conditioned) << run.listing;
        EXPECT_EQ(has(run.terminal, "Message: SOLCN 24"), !conditioned) << run.terminal;
        EXPECT_EQ(has(run.terminal, "Message: SOLCN 25"), conditioned) << run.terminal;
        // Refused before any surface result is printed.
        EXPECT_FALSE(has(run.listing, "Results of load case"));
    }
}

// ORIGINS with the given points (x y z each), CLOSENOD DESACTIV.
std::string origin_list(const std::vector<std::array<double, 3>>& points) {
    std::ostringstream s;
    s << "ORIGINS\nNUMBER " << points.size() << '\n';
    for (const auto& p : points) s << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
    return s.str() + "CLOSENOD DESACTIV\n";
}

// COUNT origins: the centre and COUNT - 1 at 0.5 round it in the plane spanned by U and V, or on the line
// along U (V zero) at equal steps from -0.5 to 0.5.
std::string origins_in(int count, std::array<double, 3> u, std::array<double, 3> v) {
    std::vector<std::array<double, 3>> points;
    const bool line = v == std::array<double, 3>{0, 0, 0};
    for (int i = 0; i < count; ++i) {
        const double a = line ? -0.5 + i / (count - 1.0) : 0.5 * std::cos(6.283185307179586 * i / (count - 1));
        const double b = line ? 0.0 : 0.5 * std::sin(6.283185307179586 * i / (count - 1));
        if (!line && i == count - 1) {
            points.push_back({0, 0, 0});
            continue;
        }
        points.push_back({a * u[0] + b * v[0], a * u[1] + b * v[1], a * u[2] + b * v[2]});
    }
    return origin_list(points);
}

// The rows are judged against the nodes of the whole body: a model cut by load planes stands for the whole
// body, whose run from the same origins it equals. A half sphere of 45 nodes (74 on the whole sphere) with
// five origins in its plane has 405 rows, enough for its own nodes but not for the body's 518 (measured on
// the half of 290 nodes, origins in XOY: 3.6 times the body's nodes 6.4 % and 10 % off, 7.3 times and more
// 2.8 to 5.1 %). The origins of the whole body must spread in three dimensions: origins on one line see
// no pressure pattern round it of an order above MAXDEGRE (164 nodes on 24 half-planes from the z axis: 19 %
// to 12.8 times off), except on a body whose nodes lie on at most 2 MAXDEGRE half-planes from the line (the
// 74-node sphere, 16: 3 to 4.8 %); origins in one plane are refused unless it is a load plane (a plane through
// the centre along x + y + z = 0: 24 % on 164 nodes, 120 % on 290).
TEST(NullFieldNodalRows, WholeBodyNodesAndOriginsAreJudged) {
    const std::array<double, 3> x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}, none{0, 0, 0};
    const std::array<double, 3> t1{0.7071067811865476, -0.7071067811865476, 0},
        t2{0.4082482904638630, 0.4082482904638630, -0.8164965809277260};
    const struct {
        const char* name;
        int cuts;
        const char* planes;
        std::string origins;
        int refusal;  // INIDAT number; 0 when the rows are solved (and then stopped by the surface equation's
                      // residual, SOLCN 25: 0.011 to 0.014, the 74-node sphere's nodal pressures 2.7 to 3.6 % off)
    } rows[] = {
        {"half of 74 nodes, 5 origins in XOY: 405 rows for the body's 74", 2, "XOY", origins_in(5, x, y), 5},
        {"half of 74 nodes, 7 origins in XOY: 567 rows", 2, "XOY", origins_in(7, x, y), 0},
        {"quarter of 74 nodes, 7 origins on the z axis: 16 half-planes", 2, "XOZ YOZ", origins_in(7, z, none), 0},
        {"whole 74 nodes, 7 origins on the z axis: 16 half-planes", 2, "", origins_in(7, z, none), 0},
        {"whole 164 nodes, 15 origins on the z axis: 24 half-planes", 3, "", origins_in(15, z, none), 27},
        {"whole 164 nodes, 15 origins on the x axis", 3, "", origins_in(15, x, none), 27},
        {"whole 74 nodes, 7 origins in XOY, no load plane", 2, "", origins_in(7, x, y), 28},
        {"whole 164 nodes, 15 origins in the plane x + y + z = 0", 3, "", origins_in(15, t1, t2), 28},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const RunResult run = nodal_run(false, 8, r.origins, r.cuts, r.planes);
        EXPECT_EQ(run.exit_code, 3) << run.terminal;
        if (r.refusal == 0) {
            EXPECT_TRUE(has(run.listing, zebtest::message_text("SOLCN", 1, kEnglish))) << "not solved";
            EXPECT_TRUE(has(run.terminal, "Message: SOLCN 25")) << run.terminal;
            continue;
        }
        const std::string text = zebtest::message_text("INIDAT", r.refusal, kEnglish);
        EXPECT_TRUE(has(run.terminal, text)) << run.terminal;
        EXPECT_TRUE(has(run.listing, text)) << run.listing;
        EXPECT_FALSE(has(run.listing, zebtest::message_text("SOLCN", 1, kEnglish))) << "solved";
    }
    // The count printed is the body's.
    const RunResult half = nodal_run(false, 8, origins_in(5, x, y), 2, "XOY");
    EXPECT_TRUE(has(half.listing, "405 null-field equations, 5 origins of 81 terms, for 74 nodes;")) << half.listing;
}

}  // namespace
