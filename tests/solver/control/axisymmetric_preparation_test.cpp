// The axisymmetric preparation (nodes, displacements and field points moved to the frame whose axis is
// z, the harmless options corrected with a warning, the loads, origins and diagrams that an
// axisymmetric problem cannot take refused) and the checks of the rigid baffle.
#include "solver/control/axisymmetric_preparation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <span>
#include <string>

#include "runtime/named_arrays.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/command_session.h"
#include "tests/support/load_blocks.h"

using namespace zeb;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Pi to double precision, stored in zebct1.pi by the fixture and used by the cases for waves along
// the axis (THETA 0 or pi) and a wave across it (pi / 2).
constexpr double kPi = 3.141592653589793;

// A run started with an empty command file, every block these stages read cleared, the geometry
// AXI and the frame as the readers leave it.
class AxiPreparation : public ::testing::Test {
protected:
    AxiPreparation() {
        // Every test starts from geometry AXI with axi_integration 1; the oblique-wave test
        // expects preaxi to raise it to 2.
        zebct3 = {};
        zebct3.geometry = kGeometryAxi;
        zebct3.axi_integration = 1;
        zebct1.pi = kPi;
        std::memset(&dirc6, 0, sizeof dirc6);
        std::memset(&dirc7, 0, sizeof dirc7);
        zebtest::clear_loads_and_symmetry();
        gauss1 = {};
        cnuct2 = {};
        cnuct3 = {};
    }
    // Releases the displacement arrays of every load case of the three components, allocated by
    // the tests that give displacements.
    ~AxiPreparation() override {
        for (auto* a : {&depla1, &depla2, &depla3})
            for (auto& d : a->data) freevs(d, d.n, 16);
    }

    // Load case L of KIND.
    static void load(int32_t l, int32_t kind) {
        // The count keeps the highest case given, so cases may be declared in any order (the
        // OBLIQUEA refusal declares 1 then 2).
        zebct3.load_cases = std::max(zebct3.load_cases, l);
        zebct3.load_kind(l) = kind;
    }
    // Plane wave W of load case L.
    static void wave(int32_t l, int32_t w, double theta, double phi) {
        // ondpl2(l) holds the wave count of case l and is raised to W; every wave gets amplitude
        // 1.
        ondpl2(l) = std::max(ondpl2(l), w);
        ondpl1.amp(w, l) = 1.0f;
        ondpl1.theta(w, l) = theta;
        ondpl1.phi(w, l) = phi;
    }
    static void nodes(std::initializer_list<std::array<float, 3>> xyz) {
        int32_t i = 0;
        // Column i, counted from 1, receives node i; the node count becomes the number of triples.
        for (const auto& p : xyz) std::copy(p.begin(), p.end(), xyzpt1.xyz.column(++i));
        zebct3.n = i;
    }

    zebtest::CommandSession session{"* axi\nEND\n", 1};
};

std::string text(const std::string& key, int num) { return zebtest::message_text(key, num, 1); }

TEST_F(AxiPreparation, MovesNodesDisplacementsAndFieldPointsToTheZAxis) {
    // Node (1, 2, 9) is expected as (1, 0, 2): x stays, y moves to z and is cleared, and the old z
    // is dropped.
    nodes({{{1.0f, 2.0f, 9.0f}}, {{3.0f, -4.0f, 0.0f}}});
    for (int32_t l : {1, 2}) {
        load(l, 2);
        for (auto* a : {&depla1, &depla2, &depla3}) getsvm(a->data(l), 2, 16);
        // Expected after preaxi: the first component unchanged, the second cleared, the third
        // taking the old second, so node 2 ends as (2, 0.5), 0, (4, -1).
        for (int32_t i = 1; i <= 2; ++i) {
            depla1.data(l)(i) = {1.0 * i, 0.5};
            depla2.data(l)(i) = {2.0 * i, -1.0};
            depla3.data(l)(i) = {7.0, 7.0};
        }
    }
    // The last entry of the field-point table is set too, to show the move runs over the whole
    // table although no diagram is declared.
    dirc6.px(1) = 5.0f;
    dirc6.py(1) = 6.0f;
    dirc6.py(kMaxFieldPoints) = 8.0f;
    preaxi();
    EXPECT_THAT(std::span(xyzpt1.xyz.column(1), 3), ::testing::ElementsAre(1.0f, 0.0f, 2.0f));
    EXPECT_THAT(std::span(xyzpt1.xyz.column(2), 3), ::testing::ElementsAre(3.0f, 0.0f, -4.0f));
    for (int32_t l : {1, 2}) {
        SCOPED_TRACE(l);
        EXPECT_EQ(depla1.data(l)(2), dcomplex(2.0, 0.5));
        EXPECT_EQ(depla2.data(l)(2), dcomplex());
        EXPECT_EQ(depla3.data(l)(2), dcomplex(4.0, -1.0));
        EXPECT_EQ(depla3.data(l)(1), dcomplex(2.0, -1.0));
    }
    // Every entry of the point table, used or not.
    EXPECT_EQ(dirc6.px(1), 5.0f);
    EXPECT_EQ(dirc6.py(1), 0.0f);
    EXPECT_EQ(dirc6.pz(1), 6.0f);
    EXPECT_EQ(dirc6.pz(kMaxFieldPoints), 8.0f);
    EXPECT_EQ(dirc6.py(kMaxFieldPoints), 0.0f);
    // The move itself writes nothing to the listing.
    EXPECT_EQ(session.listing(), "");
}

TEST_F(AxiPreparation, PreGenerationKeepsTheDisplacementsAsGiven) {
    nodes({{{1.0f, 2.0f, 0.0f}}});
    // With generation 1 the displacements stay as given (the second component keeps (3, 1)) while
    // the node is still moved, its y of 2 going to z.
    zebct3.generation = 1;
    load(1, 2);
    for (auto* a : {&depla1, &depla2, &depla3}) getsvm(a->data(1), 1, 16);
    depla2.data(1)(1) = {3.0, 1.0};
    depla3.data(1)(1) = {0.0, 0.0};
    preaxi();
    EXPECT_EQ(depla2.data(1)(1), dcomplex(3.0, 1.0));
    EXPECT_EQ(depla3.data(1)(1), dcomplex());
    EXPECT_EQ(xyzpt1.xyz(3, 1), 2.0f);
}

TEST_F(AxiPreparation, ObliqueWavesGoToTheMeridianPlaneWithWarnings) {
    // Oblique geometry: the nonzero PHI of wave 2 of case 1 (0.25) and of wave 1 of case 2 (-1)
    // become 0, each with message 1, while THETA stays. The odd ng3 of 7 becomes 8 and
    // axi_integration 2.
    zebct3.geometry = kGeometryOblique;
    gauss1.ng3 = 7;
    load(1, 3);
    wave(1, 1, 0.3, 0.0);
    wave(1, 2, 0.4, 0.25);
    load(2, 3);
    wave(2, 1, 0.5, -1.0);
    preaxi();
    EXPECT_EQ(ondpl1.phi(2, 1), 0.0);
    EXPECT_EQ(ondpl1.phi(1, 2), 0.0);
    EXPECT_EQ(ondpl1.theta(2, 1), 0.4);  // an oblique wave keeps its polar angle
    EXPECT_EQ(zebct3.axi_integration, 2);
    EXPECT_EQ(gauss1.ng3, 8);
    const std::string lst = session.listing();
    EXPECT_THAT(lst, HasSubstr(text("PREAXI", 1) + " 2 of load case 1 "));
    EXPECT_THAT(lst, HasSubstr(text("PREAXI", 1) + " 1 of load case 2 "));
    EXPECT_THAT(lst, HasSubstr(text("PREAXI", 3)));
    EXPECT_THAT(lst, HasSubstr(text("PREAXI", 6) + " 8 "));
    // Raised once: the second scattering case meets an even count.
    EXPECT_EQ(lst.find(text("PREAXI", 6)), lst.rfind(text("PREAXI", 6)));
    EXPECT_THAT(session.terminal(), HasSubstr(text("PREAXI", 6)));
}

TEST_F(AxiPreparation, AcceptsWhatAnAxisymmetricProblemTakes) {
    // Each input lies on the axis: a source at z 5, waves at THETA 0 and pi, an even ng3, an
    // origin at z 3, and a far-field diagram with form 2 and mode 2; nothing is printed anywhere.
    load(1, 1);
    sourc2(1) = 1;
    sourc1.zs(1, 1) = 5.0f;
    load(2, 3);
    wave(2, 1, 0.0, 0.0);
    wave(2, 2, kPi, 0.0);
    gauss1.ng3 = 4;
    zebct3.formulation = kNullField;
    cnuct3.norigins = 1;
    cnuct2.orig(3, 1) = 3.0f;
    dirc7.nfar = 1;
    dirc7.form(1) = 2;
    dirc7.mode(1) = 2;
    preaxi();
    EXPECT_EQ(session.listing(), "");
    EXPECT_EQ(session.terminal(), "");
}

TEST_F(AxiPreparation, NullFieldAndDiagramCorrectionsAreReported) {
    // The coupling formulation: ng4 3 is set to 0 with message 7 on listing and terminal; the
    // fixed angles of far-field diagram 2 (45) and of the first near-field diagram, kept at index
    // 81, are set to 0 with messages 11 and 14, which go to the listing only.
    zebct3.formulation = kCoupling;
    gauss1.ng4 = 3;
    dirc7.nfar = 2;
    dirc7.form(2) = 2;
    dirc6.fixed(2) = 45.0f;
    dirc7.nnear = 1;
    dirc7.form(81) = 2;
    dirc6.fixed(81) = 10.0f;
    preaxi();
    EXPECT_EQ(gauss1.ng4, 0);
    EXPECT_EQ(dirc6.fixed(2), 0.0f);
    EXPECT_EQ(dirc6.fixed(81), 0.0f);
    const std::string lst = session.listing();
    EXPECT_THAT(lst, HasSubstr(text("PREAXI", 7)));
    EXPECT_THAT(lst, HasSubstr(text("PREAXI", 11)));
    EXPECT_THAT(lst, HasSubstr(text("PREAXI", 14)));
    // The diagram corrections go to the listing only.
    EXPECT_THAT(session.terminal(), HasSubstr(text("PREAXI", 7)));
    EXPECT_THAT(session.terminal(), Not(HasSubstr(text("PREAXI", 11))));
}

// One refused input: the trace name, the block setup, the PREAXI message number and the text
// expected right after the message.
struct Refusal {
    const char* name;
    std::function<void()> setup;
    int num;
    std::string values;
};

TEST_F(AxiPreparation, RefusesWhatAnAxisymmetricProblemCannotTake) {
    const Refusal cases[] = {
        {"OBLIQUEA with a radiation case",
         [] {
             // OBLIQUEA takes scattering cases only; case 2 is a radiation case, so the message
             // names case 2.
             zebct3.geometry = kGeometryOblique;
             load(1, 3);
             load(2, 1);
             sourc2(2) = 1;
             sourc1.xs(1, 2) = 5.0f;
         },
         2, " 2 is not"},
        {"a source off the axis",
         [] {
             // Source 1 lies on the axis and passes; source 2 at x 5 is the one named.
             load(1, 1);
             sourc2(1) = 2;
             sourc1.zs(1, 1) = 5.0f;
             sourc1.xs(2, 1) = 5.0f;
         },
         4, " 2 of load case 1 "},
        {"a wave across the axis",
         [] {
             // THETA pi passes; wave 2 at pi / 2 is refused.
             load(1, 3);
             wave(1, 1, kPi, 0.0);
             wave(1, 2, kPi / 2, 0.0);
         },
         5, " 2 of load case 1 "},
        {"an origin off the axis",
         [] {
             zebct3.formulation = kNullField;
             cnuct3.norigins = 2;
             // Even a y of 1.0e-6 puts origin 2 off the axis.
             cnuct2.orig(2, 2) = 1.0e-6f;
         },
         8, " 2 is not"},
        {"a monostatic far-field diagram",
         [] {
             // Diagrams 1 and 2 keep the cleared mode 0 and pass; mode 1 of diagram 3 is refused.
             dirc7.nfar = 3;
             dirc7.form(1) = dirc7.form(2) = dirc7.form(3) = 2;
             dirc7.mode(3) = 1;
         },
         9, " 3 is"},
        {"a far-field diagram at fixed THETA",
         [] {
             dirc7.nfar = 1;
             dirc7.form(1) = 1;
         },
         10, ""},
        {"a monostatic near-field diagram",
         [] {
             dirc7.nnear = 1;
             dirc7.form(81) = 2;
             dirc7.mode(81) = 1;
         },
         12, " 1 is"},
        {"a near-field diagram at fixed THETA",
         [] {
             dirc7.nnear = 1;
             dirc7.form(81) = 1;
         },
         13, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The setup runs in this process and preaxi in the death-test child, so the blocks it
        // changed must be reset below before the next case.
        c.setup();
        EXPECT_EXIT(preaxi(), ::testing::ExitedWithCode(3), "");
        const std::string message = text("PREAXI", c.num) + c.values;
        EXPECT_THAT(session.listing(), HasSubstr(message));
        EXPECT_THAT(session.terminal(), HasSubstr(message));
        // The next case starts from cleared blocks.
        std::memset(&dirc7, 0, sizeof dirc7);
        std::memset(&sourc2, 0, sizeof sourc2);
        std::memset(&ondpl2, 0, sizeof ondpl2);
        zebct3.load_cases = 0;
        zebct3.formulation = 0;
        zebct3.geometry = kGeometryAxi;
        cnuct3.norigins = 0;
    }
}

TEST_F(AxiPreparation, BaffleNodesOffThePlaneAreReportedAndTheRunGoesOn) {
    zebct3.baffle_plane = 1;
    // Baffle plane 1 checks coordinate 3: node 3 at z 1.0e-7 is reported with coordinate 3, nodes
    // at z 0 are not, and prebfd returns.
    nodes({{{0.0f, 0.0f, 0.0f}}, {{1.0f, 0.0f, 0.0f}}, {{0.0f, 1.0f, 1.0e-7f}}, {{1.0f, 1.0f, 0.0f}}});
    prebfd();
    const std::string message = text("PREBFD", 2) + " 3 of node 3 ";
    EXPECT_THAT(session.listing(), HasSubstr(message));
    EXPECT_THAT(session.terminal(), HasSubstr(message));
    EXPECT_THAT(session.listing(), Not(HasSubstr("of node 2 ")));
    EXPECT_THAT(session.listing(), Not(HasSubstr("of node 4 ")));
}

TEST_F(AxiPreparation, BaffleInThePlaneIsSilentAndASymmetryPlaneIsRefused) {
    zebct3.baffle_plane = 2;
    // Both nodes share y = 4 in baffle plane 2, and symmetry planes 1 and 3 differ from it, so
    // nothing is reported.
    nodes({{{0.0f, 4.0f, 0.0f}}, {{1.0f, 4.0f, 3.0f}}});
    sympb2.ng = 2;
    sympb2.geom_planes(1) = 1;
    sympb2.geom_planes(2) = 3;
    prebfd();
    EXPECT_EQ(session.listing(), "");
    // A symmetry plane equal to the baffle plane ends the run with code 3 and message 1.
    sympb2.geom_planes(2) = 2;
    EXPECT_EXIT(prebfd(), ::testing::ExitedWithCode(3), "");
    EXPECT_THAT(session.listing(), HasSubstr(text("PREBFD", 1)));
    EXPECT_THAT(session.terminal(), HasSubstr(text("PREBFD", 1)));
}

}  // namespace
