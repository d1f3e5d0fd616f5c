// Bodies that the integral equation cannot resolve: a surface or meridian that encloses no volume, one whose
// opposite faces lie nearer than the Gauss points of the elements are spaced, and a meridian line of zero
// length. Each is refused by the mesh check before any work (exit 3, its message naming the place); a body
// thick enough for its elements runs, within 1 % of the converged meridian of the same shape. Rigid bodies in
// a plane wave along z at k = 1 (water, 238.7 Hz).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/body_runs.h"
#include "tests/support/listing.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/test_support.h"

namespace {

using ::testing::HasSubstr;
using zebtest::case_commands;
using zebtest::meridian;

constexpr double kPi = 3.14159265358979323846;

// The disk of radius 1 and half-thickness T: each flat face in LINES lines, the rim in RIM lines.
std::string disk(double t, int lines, int rim) {
    std::vector<std::array<double, 2>> p;
    for (int i = 0; i <= 2 * lines; ++i) p.push_back({double(i) / (2 * lines), t});
    for (int i = 1; i <= 2 * rim; ++i) p.push_back({1.0, t - 2 * t * i / (2 * rim)});
    for (int i = 2 * lines - 1; i >= 0; --i) p.push_back({double(i) / (2 * lines), -t});
    return meridian(p);
}

// The oblate spheroid of radius 1 and half-thickness T in LINES lines at equal steps of the polar angle.
std::string spheroid(double t, int lines) {
    std::vector<std::array<double, 2>> p;
    for (int i = 0; i <= 2 * lines; ++i) {
        const double a = kPi * i / (2 * lines);
        p.push_back({i == 0 || i == 2 * lines ? 0.0 : std::sin(a), t * std::cos(a)});
    }
    return meridian(p);
}

// The 290-node sphere of radius 1 (the projected cube, 4 x 4 elements a face) squashed to half-thickness T.
std::string squashed_sphere(double t) {
    zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(4);
    for (auto& p : mesh.nodes) p[2] *= t;
    return "* squashed sphere\nLANGUAGE ENGLISH\n" + zebtest::mesh_commands(mesh) + "EXTERNAL\n0 0 10\n";
}

using Outcome = zebtest::BodyRun;
using zebtest::far_error;

Outcome run(const std::string& commands, const std::string& program = "bin/zebsolve") {
    return zebtest::run_body(commands, program);
}

struct Row {
    const char* what;
    std::string commands;
    std::string reference;  // the converged meridian of the same shape
    const char* refusal;    // the message's key line, or null for a run within 1 % of the reference
    const char* place;      // what the message says of the place
};

// Converged references: meridians of 160 lines a face (320 for the spheroid), INTEGRAT 8 8 (the disks of
// half-thickness 0.1, 0.01 and 0.003 give 112.07, 108.87 and 108.42 dB, the same to 0.003 dB at 320).
// Measured: the squashed sphere at INTEGRAT 4 4 is 98 % off at half-thickness 0.01 (0.04 spacings), 4.5 % at
// 0.1 (0.52), 0.32 % at 0.3 (4.2), and at 0.2 0.47 % at INTEGRAT 6 6 (3.0); the disk of half-thickness 0.01
// is 11 % off in 20 lines at INTEGRAT 4 4 (1.6 spacings), 0.55 % in 40 (3.2); of 0.003 1.0 % off in 56 lines
// at INTEGRAT 8 4 (2.7), 0.42 % in 80 (3.8), whose rim lines, 2.1 times its thickness, are now refused
// (CHKAXI 10: 1.26 % at 2 times on the disk of 0.05); of 0.1, 0.77 % in 10 lines (8).
TEST(ThinBody, ABodyThinnerThanItsElementsIsRefusedAndOneThickEnoughIsWithinOnePercent) {
    const std::string h4 = "SOLVING HELMHOLT\nINTEGRAT\n4 4\n", h6 = "SOLVING HELMHOLT\nINTEGRAT\n6 6\n";
    const std::string h8 = "SOLVING HELMHOLT\nINTEGRAT\n8 4\n", fine = "SOLVING HELMHOLT\nINTEGRAT\n8 8\n";
    const std::string c4 = "SOLVING COUPLING\nINTEGRAT\n4 4 4 4\nMAXDEGRE\n8\nPRESSURE\nQUADRATI\n";
    const std::string c8 = "SOLVING COUPLING\nINTEGRAT\n8 4 8 8\nMAXDEGRE\n8\nPRESSURE\nQUADRATI\n";
    const std::string cf4 = "SOLVING COUPLING\nINTEGRAT\n4 4 4 4\nPRESSURE\nFOURIER\nFOURIER\n6 0\nMAXDEGRE\n8\n";
    const std::string flat_disk = meridian([] {
        // Out along z = 0.3 and back over the same points.
        std::vector<std::array<double, 2>> p;
        for (int i = 0; i <= 8; ++i) p.push_back({i / 8.0, 0.3});
        for (int i = 7; i >= 0; --i) p.push_back({i / 8.0, 0.3});
        return p;
    }());
    const Row rows[] = {
        {"3-D sphere squashed flat", squashed_sphere(0.0) + case_commands(h4), "", "Message: CHK3D 14",
         "The surface encloses a volume of"},
        {"3-D, half-thickness 1e-6", squashed_sphere(1e-6) + case_commands(h4), "", "Message: CHK3D 17",
         "the opposite face of the body lies"},
        {"3-D, half-thickness 0.01", squashed_sphere(0.01) + case_commands(h4), "", "Message: CHK3D 17",
         "the opposite face of the body lies"},
        {"3-D, half-thickness 0.1", squashed_sphere(0.1) + case_commands(h4), "", "Message: CHK3D 17",
         "the opposite face of the body lies"},
        {"3-D, half-thickness 0.2, INTEGRAT 6 6", squashed_sphere(0.2) + case_commands(h6),
         spheroid(0.2, 320) + case_commands(fine), nullptr, nullptr},
        {"3-D, half-thickness 0.3", squashed_sphere(0.3) + case_commands(h4), spheroid(0.3, 320) + case_commands(fine),
         nullptr, nullptr},
        {"meridian disk out and back", flat_disk + case_commands(h4), "", "Message: CHKAXI 8",
         "The meridian encloses a volume of revolution of"},
        // At a rim lines longer than 1.25 times the thickness are refused first (CHKAXI 10): more points do not
        // mend them.
        {"meridian disk, half-thickness 1e-6", disk(1e-6, 20, 1) + case_commands(h4), "", "Message: CHKAXI 10",
         "a thin part of the body ends at a rim"},
        {"meridian disk 0.01 in 20 lines", disk(0.01, 20, 1) + case_commands(h4), "", "Message: CHKAXI 10",
         "a thin part of the body ends at a rim"},
        {"meridian disk 0.01 in 40 lines", disk(0.01, 40, 1) + case_commands(h4),
         disk(0.01, 160, 3) + case_commands(fine), nullptr, nullptr},
        {"meridian disk 0.003 in 56 lines", disk(0.003, 56, 1) + case_commands(h8), "", "Message: CHKAXI 10",
         "a thin part of the body ends at a rim"},
        {"meridian disk 0.003 in 134 lines", disk(0.003, 134, 1) + case_commands(h8),
         disk(0.003, 160, 1) + case_commands(fine), nullptr, nullptr},
        {"meridian disk 0.1 in 10 lines", disk(0.1, 10, 1) + case_commands(h4),
         disk(0.1, 160, 32) + case_commands(fine), nullptr, nullptr},
        // COUPLING: on the squashed sphere it follows HELMHOLT (4.3 % off at half-thickness 0.1, INTEGRAT 4 4 4 4,
        // before the check); on a meridian it needs 5 spacings (FOURIER 6 0 on the disk of 0.01 in 40 lines at
        // INTEGRAT 4 4 4 4, 3.2 spacings, was 4.0 % off; QUADRATI on that of 0.03 in 20 lines at 8 8, 9.6, 0.52 %).
        {"3-D, half-thickness 0.1, COUPLING", squashed_sphere(0.1) + case_commands(c4), "", "Message: CHK3D 17",
         "the opposite face of the body lies"},
        {"meridian disk 0.01 in 40 lines, COUPLING FOURIER", disk(0.01, 40, 1) + case_commands(cf4), "",
         "Message: CHKAXI 9", "of the meridian: the opposite face of the body lies"},
        {"meridian disk 0.03 in 20 lines, COUPLING", disk(0.03, 20, 1) + case_commands(c8),
         disk(0.03, 160, 10) + case_commands(fine), nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Outcome r = run(row.commands);
        if (row.refusal != nullptr) {
            EXPECT_EQ(r.code, 3) << r.terminal;
            for (const std::string& text : {r.terminal, r.listing}) {
                EXPECT_THAT(text, HasSubstr(row.refusal));
                EXPECT_THAT(text, HasSubstr(row.place));
            }
            continue;
        }
        ASSERT_EQ(r.code, 0) << r.terminal;
        const Outcome ref = run(row.reference);
        ASSERT_EQ(ref.code, 0) << ref.terminal;
        EXPECT_LT(far_error(r.far, ref.far), 0.01);
    }
}

// The message names the node and the element on the far face, the distance and what the elements there
// need; the mesh checker refuses the same mesh with the same message.
TEST(ThinBody, TheRefusalNamesThePlaceAndTheMeshCheckerSaysTheSame) {
    const std::string commands = disk(0.01, 40, 1) + case_commands("SOLVING HELMHOLT\nINTEGRAT\n2 4\n");
    const Outcome solver = run(commands), checker = run(commands, "bin/zeblg");
    // Node 43 (r = 0.525 on the upper face; every node of that face sees the same, the rounding chooses) sees
    // the lower face 0.02 below it, on line 60 (0.025 long): 1.6 spacings of its 2 points, where 3 are
    // needed; lines of at most 0.02 x 2 / 3 = 0.0133 there.
    for (const Outcome& r : {solver, checker}) {
        EXPECT_EQ(r.code, 3) << r.terminal;
        EXPECT_THAT(r.terminal, HasSubstr("Node 43 of the meridian: the opposite face of the body lies  2.000000E-02"));
        EXPECT_THAT(r.terminal, HasSubstr("from it, on line 60 , that is   1.60000"));
        EXPECT_THAT(r.terminal, HasSubstr("a length of at most  1.333333E-02"));
    }
}

// Across a plane of symmetric load the ray goes on in the body's image: the upper half of the squashed sphere
// on XOY finds the thinnest place of the whole sphere, the lower face 0.0599 below a node near the rim (0.52
// spacings of an element 0.46 long at INTEGRAT 4 4).
TEST(ThinBody, TheHalfMeshOnALoadPlaneIsJudgedWithItsImage) {
    zebtest::SphereMesh half =
        zebtest::sphere_of_quadrilaterals(4, 1.0, [](const std::array<double, 3>& c) { return c[2] > 0.0; });
    for (auto& p : half.nodes) p[2] *= 0.1;
    const std::string commands =
        "* half\nLANGUAGE ENGLISH\n" + zebtest::mesh_commands(half) +
        "EXTERNAL\n0 0 10\nSYMMETRY\nGEOMETRY SYMMETRI\nPLANE XOY\nLOAD SYMMETRI\nPLANE XOY\n\n" +
        case_commands("SOLVING HELMHOLT\nINTEGRAT\n4 4\n");
    const Outcome r = run(commands);
    EXPECT_EQ(r.code, 3) << r.terminal;
    EXPECT_THAT(r.terminal, HasSubstr("the opposite face of the body lies  5.988947E-02 from it"));
    EXPECT_THAT(r.terminal, HasSubstr("that is  0.517851"));
    EXPECT_THAT(r.terminal, HasSubstr("Message: CHK3D 17"));
}

// A line of zero length (the meridian: nodes 3, 4 and 5 at one place) is refused by the mesh check
// for every formulation, naming the line, where NULLFIEL refused it as a residual too large and HELMHOLT and
// COUPLING by a solid angle at node 4.
TEST(ThinBody, AMeridianLineOfZeroLengthIsRefusedForEveryFormulation) {
    std::vector<std::array<double, 2>> p;
    for (int i = 0; i <= 2; ++i) p.push_back({std::sin(kPi * i / 8), std::cos(kPi * i / 8)});
    p.push_back(p.back());
    p.push_back(p.back());
    for (int i = 3; i <= 8; ++i) p.push_back({i == 8 ? 0.0 : std::sin(kPi * i / 8), std::cos(kPi * i / 8)});
    const std::string mesh = meridian(p);
    const struct {
        const char* what;
        std::string solving;
        const char* program;
    } rows[] = {
        {"HELMHOLT", "SOLVING HELMHOLT\nINTEGRAT\n8 4\n", "bin/zebsolve"},
        {"NULLFIEL QUADRATI", "SOLVING NULLFIEL\nINTEGRAT\n8 4 8 8\nMAXDEGRE\n8\nPRESSURE\nQUADRATI\n", "bin/zebsolve"},
        {"NULLFIEL FOURIER", "SOLVING NULLFIEL\nINTEGRAT\n16 4 16 16\nPRESSURE\nFOURIER\nFOURIER\n8 0\nMAXDEGRE\n20\n",
         "bin/zebsolve"},
        {"COUPLING QUADRATI", "SOLVING COUPLING\nINTEGRAT\n8 4 8 8\nMAXDEGRE\n8\nPRESSURE\nQUADRATI\n", "bin/zebsolve"},
        {"the mesh checker", "SOLVING HELMHOLT\nINTEGRAT\n8 4\n", "bin/zeblg"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const Outcome r = run(mesh + case_commands(row.solving), row.program);
        EXPECT_EQ(r.code, 3) << r.terminal;
        for (const std::string& text : {r.terminal, r.listing}) {
            EXPECT_THAT(text, HasSubstr("Element 2 of the meridian has its nodes 3 and 4 at one place"));
            EXPECT_THAT(text, HasSubstr("Message: CHKAXI 7"));
        }
    }
}

}  // namespace
