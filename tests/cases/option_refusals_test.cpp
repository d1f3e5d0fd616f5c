// Whole zebsolve runs of combinations that cannot give right numbers, each of which must end with exit 3 and
// its message on the terminal and the listing before any result is printed: the null-field formulations with
// an interior fluid or with the close-node technique, symmetry planes declared on a mesh that crosses them,
// and post-generation inputs whose coupling matrices do not fit the case. Beside them, the neighbouring
// combinations that are right still run: a mesh on either side of its load plane, nodes in the plane up to
// the rounding of a mesh program, and planes of geometry only on a whole mesh, each within the error of the
// mesh of the exact pulsating sphere.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/solver/control/message_text.h"
#include "tests/support/listing.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_exact.h"
#include "tests/support/test_support.h"

namespace {

using ::testing::HasSubstr;
using zebtest::cplx;
using Point = std::array<double, 3>;

constexpr double kRadius = 1.0;
constexpr double kU = 1.0e-6;  // outward normal displacement of the pulsating sphere (m)

zebtest::SphereRun run_options() {
    zebtest::SphereRun run;
    run.set_ka(1.0, kRadius);
    return run;
}

// The text with every run of blanks made one blank, so that words padded to eight characters compare.
std::string single_blanks(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}

// ---- Meshes and command files ----

struct Body {
    std::string mesh;           // NODES and ELEMENTS (PROBLEM AXI first for a meridian)
    std::vector<Point> radial;  // outward unit normal of each node, in the frame of the NODES command
    std::vector<Point> nodes;   // node positions, z along the axis
};

Body sphere(int m, const zebtest::ElementFilter& keep = {}) {
    const zebtest::SphereMesh s = zebtest::sphere_of_quadrilaterals(m, kRadius, keep);
    Body b{zebtest::mesh_commands(s), {}, s.nodes};
    for (const Point& p : s.nodes) b.radial.push_back({p[0] / kRadius, p[1] / kRadius, p[2] / kRadius});
    return b;
}

// The sphere of m x m elements a cube face centred at z = ZC.
Body moved_sphere(int m, double zc) {
    zebtest::SphereMesh s = zebtest::sphere_of_quadrilaterals(m, kRadius);
    Body b{"", {}, {}};
    for (Point& p : s.nodes) {
        b.radial.push_back({p[0] / kRadius, p[1] / kRadius, p[2] / kRadius});
        p[2] += zc;
    }
    b.nodes = s.nodes;
    b.mesh = zebtest::mesh_commands(s);
    return b;
}

// The part KEEP of the sphere of 2 x 2 elements a cube face whose corner nodes of z = 0 are moved to z = DZ
// (the mid-side nodes of a free edge must lie in the plane exactly).
Body sphere_with_plane_corners_at(double dz, const zebtest::ElementFilter& keep) {
    zebtest::SphereMesh s = zebtest::sphere_of_quadrilaterals(2, kRadius, keep);
    Body b{"", {}, s.nodes};
    for (const Point& p : s.nodes) b.radial.push_back({p[0] / kRadius, p[1] / kRadius, p[2] / kRadius});
    for (const auto& e : s.elements)
        for (int k = 0; k < 4; ++k) {
            Point& p = s.nodes[std::size_t(e[std::size_t(k)] - 1)];
            if (p[2] == 0.0) p[2] = dz;
        }
    b.mesh = zebtest::mesh_commands(s);
    return b;
}

Body meridian(double zc = 0.0) {
    zebtest::Meridian m = zebtest::sphere_meridian(8, kRadius);
    for (float& z : m.z) z += static_cast<float>(zc);
    Body b{zebtest::meridian_mesh_commands(m), {}, {}};
    for (std::size_t i = 0; i < m.r.size(); ++i) {
        b.radial.push_back({m.r[i] / kRadius, m.z[i] / kRadius, 0.0});
        b.nodes.push_back({m.r[i], 0.0, m.z[i]});
    }
    return b;
}

// The whole command file: BODY pulsating with the displacement kU, the SYMMETRY command SYMMETRY, the
// exterior point EXTERIOR, then OPTIONS (the formulation and the rest) at ka = 1 in water.
std::string command_file(const Body& body, const std::string& symmetry, const std::string& options,
                         const std::string& exterior = "0 0 10") {
    std::ostringstream s;
    s.precision(10);
    s << "* refusals\nLANGUAGE ENGLISH\n" << body.mesh << symmetry << "EXTERNAL\n" << exterior << '\n';
    zebtest::SphereLoad pulsating;
    pulsating.u = kU;
    zebtest::detail::load_commands(s, {pulsating}, body.radial);
    const zebtest::SphereRun run = run_options();
    s << "MATERIAL\nWATER\n" << run.bulk << ' ' << run.density << "\nFREQUENC\n" << run.frequency << '\n';
    s << "ALGORITH MEMORY\n" << options << "END\n";
    return s.str();
}

const std::string kHelmholtz = "SOLVING HELMHOLT\nINTEGRAT\n4 4\n";
const std::string kMeridianHelmholtz = "SOLVING HELMHOLT\nINTEGRAT\n16 4\n";
const std::string kMeridianNullField = "SOLVING NULLFIEL\nINTEGRAT\n4 4 16 16\nMAXDEGRE\n20\nPRESSURE\nQUADRATI\n";
const std::string kMeridianCoupling = "SOLVING COUPLING\nINTEGRAT\n16 4 16 16\nMAXDEGRE\n20\nPRESSURE\nQUADRATI\n";
const std::string kCoupling = "SOLVING COUPLING\nINTEGRAT\n4 4 6 6\nMAXDEGRE\n5\nPRESSURE\nQUADRATI\n";
const std::string kInside = "FLUID\nINSIDE\n";
const std::string kCloseNodes = "ORIGINS\nNUMBER 2\n0 0 0.4\n0 0 -0.4\nCLOSENOD ACTIVATI\n";

std::string load_planes(const std::string& kind, const std::vector<std::string>& planes,
                        const std::vector<std::string>& geometry_only = {}) {
    std::string s = "SYMMETRY\nGEOMETRY SYMMETRI\n";
    for (const auto& p : planes) s += "PLANE " + p + "\n";
    for (const auto& p : geometry_only) s += "PLANE " + p + "\n";
    if (!planes.empty()) s += "LOAD " + kind + "\n";
    for (const auto& p : planes) s += "PLANE " + p + "\n";
    return s + "\n";
}

struct Outcome {
    int exit_code = -1;
    std::string terminal, listing;
};

// Runs the command file COMMANDS as job "case", after PREPARE (which writes input files) when given.
Outcome run(const std::string& commands, const std::function<void()>& prepare = {}) {
    zebtest::write_file("case.zeb", commands);
    if (prepare) prepare();
    const zebtest::ChildResult r =
        zebtest::run_child(zebtest::built("bin/zebsolve"), {"case", "zeb"}, "", {"VORNE_LANGUAGE"});
    return {r.exit_code, r.out + r.err, zebtest::read_file("case.lst")};
}

// Exit 3, each of WORDS on the terminal and the listing, and no result printed.
void expect_refused(const Outcome& o, const std::vector<std::string>& words) {
    EXPECT_EQ(o.exit_code, 3) << o.terminal;
    const std::string listed = single_blanks(o.listing), said = single_blanks(o.terminal);
    for (const std::string& w : words) {
        EXPECT_THAT(listed, HasSubstr(single_blanks(w))) << o.listing;
        EXPECT_THAT(said, HasSubstr(single_blanks(w))) << o.terminal;
    }
    EXPECT_THAT(o.listing, ::testing::Not(HasSubstr("Results of load case")));
}

// ---- The null-field formulations ----

// The null-field equations hold for a fluid outside the surface: with an interior fluid NULLFIEL and COUPLING
// would print an exterior pressure (an interior pulsating sphere's exact 6287 Pa on a meridian of 8 lines at
// ka = 1 is far from either). The close-node technique's rows are no null-field equations of the body.
TEST(OptionRefusals, NullFieldFormulationsWithAnInteriorFluidOrCloseNodes) {
    const std::string inside = zebtest::message_text("VEROC", 22, 1);
    const struct {
        const char* name;
        Body body;
        std::string options;
        std::vector<std::string> words;
    } rows[] = {
        {"NULLFIEL, FLUID INSIDE, meridian", meridian(), kMeridianNullField + kInside, {inside}},
        {"COUPLING, FLUID INSIDE, meridian", meridian(), kMeridianCoupling + kInside, {inside}},
        {"COUPLING, FLUID INSIDE, 3-D sphere", sphere(1), kCoupling + kInside, {inside}},
        {"NULLFIEL, ORIGINS CLOSENOD ACTIVATI, meridian",
         meridian(),
         kMeridianNullField + kCloseNodes,
         {zebtest::message_text("NOTAVL", 2, 1), "SOLVING NULLFIEL", "together with ORIGINS CLOSENOD"}},
        // The orders q != 0 of a coupled series on a 3-D body pull the nodal pressures off (up to 15 ka %).
        {"COUPLING, PRESSURE FOURIER 4 1, 3-D sphere",
         sphere(1),
         "SOLVING COUPLING\nINTEGRAT\n4 4 6 6\nMAXDEGRE\n5\nPRESSURE\nFOURIER\nFOURIER\n4 1\n",
         {"SOLVING COUPLING, PRESSURE FOURIER on a three-dimensional body", "with Q = 1", "Take FOURIER P 0"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        zebtest::TempDir dir;
        expect_refused(run(command_file(row.body, "", row.options)), row.words);
    }
}

// The Helmholtz formulation with an interior fluid stays right: the meridian's pressure within its error of
// the interior pulsating sphere (measured 2.5e-3, the printed phase's 0.1 degree included).
TEST(OptionRefusals, HelmholtzWithAnInteriorFluidStillRuns) {
    zebtest::TempDir dir;
    const Outcome o = run(command_file(meridian(), "", kMeridianHelmholtz + kInside));
    ASSERT_EQ(o.exit_code, 0) << o.terminal;
    const zebtest::SphereRun r = run_options();
    const cplx exact = zebtest::interior_pulsating_sphere_pressure(r.density, r.omega(), r.k(), kRadius, kU, kRadius);
    const auto p = zebtest::surface_rows(o.listing);
    ASSERT_EQ(p.size(), 17u) << o.listing;
    double worst = 0.0;
    for (const zebtest::SurfaceRow& v : p) worst = std::max(worst, std::abs(v.p - exact) / std::abs(exact));
    std::cout << "interior Helmholtz: " << worst << '\n';
    EXPECT_LT(worst, 5e-3);
}

// PRESSURE FOURIER of the null field is a series seen from the coordinate origin: a sphere that does not hold
// it is refused before any work, whatever the ORIGINS, with the share of directions along which the origin
// sees the surface twice (the cone of the unit sphere centred at 1.4: (1 - sqrt(1 - 1 / 1.96)) / 2 = 0.150)
// and the remedies that serve. The same sphere round the origin runs.
TEST(OptionRefusals, AFourierSeriesOfABodyThatDoesNotHoldTheCoordinateOriginIsRefused) {
    constexpr double kCentre = 1.4;
    const std::string origin = "ORIGINS\nNUMBER 1\n0 0 1.4\nCLOSENOD DESACTIV\n";
    const std::string meridian_series =
        "SOLVING NULLFIEL\nINTEGRAT\n16 4 16 16\nMAXDEGRE\n20\nPRESSURE\nFOURIER\nFOURIER\n8 0\n";
    const std::string series = "SOLVING NULLFIEL\nINTEGRAT\n4 4 10 10\nMAXDEGRE\n8\nPRESSURE\nFOURIER\nFOURIER\n6 2\n";
    const struct {
        const char* name;
        Body body;
        std::string options;
    } rows[] = {
        {"meridian", meridian(kCentre), meridian_series + origin},
        {"3-D sphere", moved_sphere(2, kCentre), series + origin},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        zebtest::TempDir dir;
        const Outcome o = run(command_file(row.body, "", row.options, "0 0 11.4"));
        expect_refused(o, {"SOLVING NULLFIEL with PRESSURE FOURIER: the series of the", "Move the mesh so",
                           "that the coordinate origin lies near the body's centre, as far",
                           "take SOLVING COUPLING with PRESSURE QUADRATI", "Message: INIDAT 34"});
        EXPECT_THAT(o.listing, ::testing::Not(HasSubstr("Assembly")));
        const std::string listed = single_blanks(o.listing);
        const std::string at = "more than one sheet is ";
        const auto p = listed.find(at);
        ASSERT_NE(p, std::string::npos) << o.listing;
        EXPECT_NEAR(std::stod(listed.substr(p + at.size())), 0.150, 0.01) << o.listing;
    }
    zebtest::TempDir dir;
    EXPECT_EQ(run(command_file(meridian(), "", meridian_series)).exit_code, 0);
}

// What INIDAT 34's remedy says, run on the unit sphere's meridian of 16 lines in a plane wave along its axis at
// ka 2 (NULLFIEL FOURIER 8 0, ORIGINS at the sphere's centre): round the coordinate origin the series is
// accepted and right (8.4e-4 off the exact pressure); with the origin inside but 0.1 of the radius from the lower
// pole it passes INIDAT 34 and is refused after the solution (SOLCN 12; so were FOURIER 12 0 and 16 0, and the
// sphere of radius 0.5 with the origin 0.05 and 0.01 from its pole at k 1 and 2.5, where 0.25 from it was
// accepted, 0.55 % off).
TEST(OptionRefusals, AFourierSeriesIsRightFromTheBodysCentreAndRefusedFromNearItsSurface) {
    const auto commands = [](double zc) {
        zebtest::Meridian m = zebtest::sphere_meridian(16, kRadius);
        for (float& z : m.z) z += static_cast<float>(zc);
        zebtest::SphereRun r;
        r.set_ka(2.0, kRadius);
        r.ng1 = 16;
        zebtest::SphereLoad wave;
        wave.kind = zebtest::SphereLoad::kPlaneWave;
        std::string s = zebtest::meridian_command_file("sphere meridian", m, kRadius, {wave}, r);
        const std::string helmholtz = "SOLVING HELMHOLT\nINTEGRAT\n16 4\n";
        std::ostringstream series;
        series << "SOLVING NULLFIEL\nINTEGRAT\n16 4 16 16\nMAXDEGRE\n20\nPRESSURE\nFOURIER\nFOURIER\n8 0\n"
               << "ORIGINS\nNUMBER 1\n0 0 " << zc << "\nCLOSENOD DESACTIV\n";
        s.replace(s.find(helmholtz), helmholtz.size(), series.str());
        return s;
    };
    {
        zebtest::TempDir dir;
        const Outcome o = run(commands(0.0));
        ASSERT_EQ(o.exit_code, 0) << o.terminal;
        const auto rows = zebtest::surface_rows(o.listing);
        ASSERT_EQ(rows.size(), 33u) << o.listing;
        double worst = 0.0;
        for (const zebtest::SurfaceRow& v : rows) {
            const cplx exact = zebtest::rigid_sphere_surface_pressure(2.0, v.position[2] / kRadius);
            worst = std::max(worst, std::abs(v.p - exact) / std::abs(exact));
        }
        std::cout << "series from the sphere's centre: " << worst << '\n';
        EXPECT_LT(worst, 0.002);  // measured 8.4e-4
    }
    zebtest::TempDir dir;
    const Outcome o = run(commands(0.9 * kRadius));
    EXPECT_EQ(o.exit_code, 3) << o.terminal;
    EXPECT_THAT(o.terminal, HasSubstr("Message: SOLCN 12"));
    EXPECT_THAT(o.terminal, ::testing::Not(HasSubstr("INIDAT 34")));
}

// A model cut by two load planes has every origin on both, on the axis where they meet, and a point of that
// axis is its own image through both planes: the whole body's origins lie on that line, round which the
// 290-node sphere's nodes lie on more than 2 MAXDEGRE half-planes (the line alone was 173 to 265 times off).
// Its message names the two planes and says why the origins cannot spread.
TEST(OptionRefusals, OriginsWhereTwoLoadPlanesMeetAreRefusedSayingWhy) {
    const std::string null_field = "SOLVING NULLFIEL\nINTEGRAT\n4 4 10 10\nMAXDEGRE\n8\nPRESSURE\nQUADRATI\n";
    // 27 origins from -0.52 to 0.52 along the axis AXIS (0 x, 2 z): 2187 rows, above seven times the 290 nodes.
    auto origins = [](int axis) {
        std::string s = "ORIGINS\nNUMBER 27\n";
        for (int i = -13; i <= 13; ++i) {
            Point p{0.0, 0.0, 0.0};
            p[std::size_t(axis)] = 0.04 * i;
            s += std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + "\n";
        }
        return s + "CLOSENOD DESACTIV\n";
    };
    const struct {
        const char* name;
        zebtest::ElementFilter keep;
        std::vector<std::string> planes;
        int axis;
    } rows[] = {
        {"y, z > 0: XOY and XOZ, origins on the x axis",
         [](const Point& c) { return c[1] > 0.0 && c[2] > 0.0; },
         {"XOY", "XOZ"},
         0},
        {"x, y > 0: XOZ and YOZ, origins on the z axis",
         [](const Point& c) { return c[0] > 0.0 && c[1] > 0.0; },
         {"XOZ", "YOZ"},
         2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        zebtest::TempDir dir;
        const Outcome o =
            run(command_file(sphere(4, row.keep), load_planes("SYMMETRI", row.planes), null_field + origins(row.axis)));
        expect_refused(
            o, {"the 27 expansion origins lie on the line where the planes " + row.planes[0] + " and " + row.planes[1],
                "a point of that line is its own image through both"});
    }
}

// ---- Load-symmetry planes and the side of the mesh ----

bool upper(const Point& c) { return c[2] > 0.0; }
bool lower(const Point& c) { return c[2] < 0.0; }
bool front(const Point& c) { return c[1] > 0.0; }

// A mesh that crosses a load plane would be counted twice with its image: before this check the whole
// sphere of 56 nodes declared symmetric in XOY radiated 2662 where the exact far field is 1574 (4.6 dB off).
// The node named is the first on the side that holds fewer nodes (the negative side when both hold as many),
// and the count of the nodes on the other side is given.
TEST(OptionRefusals, ALoadPlaneThatTheMeshCrossesIsRefusedNamingANodeOnTheWrongSide) {
    const struct {
        const char* name;
        Body body;
        std::string symmetry;
        std::string plane;  // the plane crossed
        int axis;           // the coordinate normal to it (0 x, 1 y, 2 z)
    } rows[] = {
        {"whole sphere, XOY symmetric", sphere(2), load_planes("SYMMETRI", {"XOY"}), "XOY", 2},
        {"upper half, XOY and XOZ symmetric", sphere(2, upper), load_planes("SYMMETRI", {"XOY", "XOZ"}), "XOZ", 1},
        {"upper half and one element below, XOY antisymmetric",
         sphere(2, [](const Point& c) { return c[2] > 0.0 || (c[2] < -0.5 && c[0] > 0.0 && c[1] > 0.0); }),
         load_planes("ANTISYMM", {"XOY"}), "XOY", 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<int> below, above;
        for (std::size_t i = 0; i < row.body.nodes.size(); ++i) {
            const double c = row.body.nodes[i][std::size_t(row.axis)];
            if (c < -1e-9) below.push_back(int(i) + 1);
            if (c > 1e-9) above.push_back(int(i) + 1);
        }
        const bool negative = below.size() <= above.size();
        const int node = negative ? below.front() : above.front();
        const std::size_t other = negative ? above.size() : below.size();
        zebtest::TempDir dir;
        expect_refused(run(command_file(row.body, row.symmetry, kHelmholtz)),
                       {"Node " + std::to_string(node) + " lies on the other side of the load-symmetry plane " +
                        row.plane + " than " + std::to_string(other) + " nodes"});
    }
}

// What the check must let through, each right: the half on either side of its load plane, the upper half whose
// corners in the plane lie 1e-6 off it (the rounding of a mesh program), and the half y > 0 cut by its load
// plane XOZ and whole across XOY, a plane of geometry only. The surface pressure within about twice the error
// measured against the exact pulsating sphere: 1.19e-2 on the halves (the error of this mesh, the same on the
// whole sphere); 2.29e-2 with the corners off the plane, whose nodes then meet their images 2e-6 away, closer
// than the element integrals resolve (1562 Pa there where the plane's nodes give 1574 Pa).
TEST(OptionRefusals, AMeshOnOneSideOfItsLoadPlanesStillRuns) {
    const struct {
        const char* name;
        Body body;
        std::string symmetry;
        std::string exterior;
        double tolerance;
    } rows[] = {
        {"upper half, XOY symmetric", sphere(2, upper), load_planes("SYMMETRI", {"XOY"}), "0 0 10", 0.025},
        {"lower half, XOY symmetric", sphere(2, lower), load_planes("SYMMETRI", {"XOY"}), "0 0 -10", 0.025},
        {"upper half, corners of the plane at z = -1e-6", sphere_with_plane_corners_at(-1.0e-6, upper),
         load_planes("SYMMETRI", {"XOY"}), "0 0 10", 0.045},
        {"half y > 0, XOZ symmetric and XOY of geometry only", sphere(2, front),
         load_planes("SYMMETRI", {"XOZ"}, {"XOY"}), "0 10 0", 0.025},
    };
    const zebtest::SphereRun r = run_options();
    const cplx exact = zebtest::pulsating_sphere_pressure(r.density, r.omega(), r.k(), kRadius, kU, kRadius);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        zebtest::TempDir dir;
        const Outcome o = run(command_file(row.body, row.symmetry, kHelmholtz, row.exterior));
        ASSERT_EQ(o.exit_code, 0) << o.terminal;
        const auto p = zebtest::surface_rows(o.listing);
        ASSERT_EQ(p.size(), row.body.nodes.size()) << o.listing;
        double worst = 0.0;
        for (const zebtest::SurfaceRow& v : p) worst = std::max(worst, std::abs(v.p - exact) / std::abs(exact));
        std::cout << row.name << ": " << worst << '\n';
        EXPECT_LT(worst, row.tolerance);
    }
}

// ---- Post-generation inputs ----

// A coupling-matrix file of COLUMNS columns of TERMS double complex values, one record a column, in the
// job's folder.
void write_matrix(const std::string& name, int columns, int terms) {
    std::filesystem::create_directories("case");
    std::ofstream f("case/case." + name, std::ios::binary);
    const std::vector<cplx> column(std::size_t(terms), cplx(1.0e-3, 0.0));
    for (int j = 0; j < columns; ++j)
        f.write(reinterpret_cast<const char*>(column.data()), std::streamsize(column.size() * sizeof(cplx)));
}

// The summation reads n columns of N terms from each coupling-matrix file; files made for another mesh or
// formulation (a coupled case has N > n rows, the products of a Helmholtz pre-generation n) would be read
// short or on columns out of step. The first file whose size differs is named.
TEST(OptionRefusals, CouplingMatricesOfAnotherSizeStopThePostGeneration) {
    const std::string post = "GENERATI POST-VOR TEST\nTIMEDEP\n+IWT\n";
    const Body small = sphere(1);
    const int n = int(small.nodes.size()), nm = int(meridian().nodes.size());
    const struct {
        const char* name;
        Body body;
        std::string options;
        std::vector<std::array<int, 2>> files;  // MATBX, MATBY, MATBZ (3-D) or MATBX, MATBZ: columns, terms
        std::string named;
    } rows[] = {
        {"COUPLING with the products of a Helmholtz pre-generation",
         small,
         kCoupling + post,
         {{n, n}, {n, n}, {n, n}},
         "MATBX"},
        {"HELMHOLT, MATBY a column short", small, kHelmholtz + post, {{n, n}, {n - 1, n}, {n, n}}, "MATBY"},
        {"NULLFIEL on a meridian with the products of a Helmholtz pre-generation",
         meridian(),
         kMeridianNullField + post,
         {{nm, nm}, {nm, nm}},
         "MATBX"},
        {"HELMHOLT on a meridian, MATBZ of a larger mesh",
         meridian(),
         kMeridianHelmholtz + post,
         {{nm, nm}, {nm + 2, nm + 2}},
         "MATBZ"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        zebtest::TempDir dir;
        const Outcome o = run(command_file(row.body, "", row.options), [&] {
            const std::vector<std::string> names = row.files.size() == 3
                                                       ? std::vector<std::string>{"matbx", "matby", "matbz"}
                                                       : std::vector<std::string>{"matbx", "matbz"};
            for (std::size_t k = 0; k < names.size(); ++k) write_matrix(names[k], row.files[k][0], row.files[k][1]);
        });
        expect_refused(o, {zebtest::message_text("PREEF2", 38, 1) + " " + row.named});
    }
}

}  // namespace
