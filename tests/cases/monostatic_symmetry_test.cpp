// Monostatic far fields of a rigid sphere and symmetry planes. A monostatic diagram sends an incident wave
// from each of its directions, symmetric about no plane: the part of the mesh that load planes leave would
// solve only the symmetric (or antisymmetric) part of each wave, so load planes with a monostatic diagram
// are refused, with or without DECOMPOS (which splits the geometry-only planes, not the load planes),
// pointing to the geometry planes and DECOMPOS; the whole sphere with geometry planes, solved as one system
// or by decomposition, gives the whole sphere's monostatic field, which is the exact one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <complex>
#include <iostream>
#include <string>
#include <vector>

#include "tests/solver/control/message_text.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_exact.h"
#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace {

using zebtest::cplx;
constexpr double kRadius = 1.0;
constexpr double kKa = 1.0;

// Monostatic diagrams in the plane XOZ and in the plane XOY, the latter crossing both planes XOZ and YOZ.
const std::string kMonostatic =
    "FARFIELD\nPATTERN MONOSTAT\nPHI 0\nSPAN THETA 0 180\nSTEP 45\nTHETA 90\nSPAN PHI 0 360\nSTEP 45\n\n";

// The rigid sphere of radius 1 (4 quadrilaterals a cube edge, whose elements never cross a coordinate plane)
// in a plane wave along z, its part on the positive side of x and y when CUT.
std::string commands(bool cut, const std::string& symmetry) {
    const auto quarter = [](const std::array<double, 3>& c) { return c[0] > 0.0 && c[1] > 0.0; };
    const zebtest::SphereMesh mesh =
        cut ? zebtest::sphere_of_quadrilaterals(2, kRadius, quarter) : zebtest::sphere_of_quadrilaterals(2, kRadius);
    zebtest::SphereRun run;
    run.set_ka(kKa, kRadius);
    zebtest::SphereLoad wave;
    wave.kind = zebtest::SphereLoad::kPlaneWave;
    std::string text = zebtest::sphere_command_file("monostatic symmetry", mesh, kRadius, {wave}, run);
    text.insert(text.find("EXTERNAL"), symmetry);
    text.insert(text.rfind("END\n"), kMonostatic);
    return text;
}

// The two monostatic diagrams of a run, one after the other; empty when the run fails.
std::vector<cplx> monostatic_field(const std::string& text) {
    zebtest::DiagramKeeper keeper;
    const zebtest::SolverRun r = zebtest::run_solver_in_child(text, nullptr, "sphere", &keeper);
    EXPECT_EQ(r.exit_code, 0) << r.terminal;
    auto d = zebtest::read_diagrams();
    std::vector<cplx> v = d[1];
    v.insert(v.end(), d[2].begin(), d[2].end());
    return v;
}

TEST(MonostaticSymmetry, GeometryPlanesGiveTheWholeSpheresExactField) {
    zebtest::TempDir dir;
    const std::vector<cplx> whole = monostatic_field(commands(false, ""));
    ASSERT_EQ(whole.size(), 14u);
    // The back-scattered far field r p exp(-ikr) of incident waves of 1e-6 Pa: (a / 2) F(pi) 1e-6, the same
    // in every direction.
    zebtest::SphereRun run;
    run.set_ka(kKa, kRadius);
    const cplx exact = 1.0e-6 * kRadius / 2.0 * zebtest::rigid_sphere_form_function(run.k() * kRadius, -1.0);
    const double error = zebtest::worst_relative(whole, std::vector<cplx>(whole.size(), exact));
    std::cout << "whole sphere against the exact field: " << error << '\n';
    // Measured 1.5e-2 on this mesh of 56 nodes.
    EXPECT_LT(error, 0.03);

    const char* planes = "SYMMETRY\nGEOMETRY SYMMETRI\nPLANE XOZ\nPLANE YOZ\n";
    for (const bool decompose : {false, true}) {
        SCOPED_TRACE(decompose ? "DECOMPOS" : "one system");
        const std::string symmetry = std::string(planes) + (decompose ? "DECOMPOS\n" : "") + "\n";
        const std::vector<cplx> got = monostatic_field(commands(false, symmetry));
        const double same = zebtest::worst_relative(got, whole);
        std::cout << (decompose ? "DECOMPOS" : "one system") << " against the whole sphere: " << same << '\n';
        EXPECT_LT(same, 1e-12);
    }
}

TEST(MonostaticSymmetry, LoadPlanesAreRefusedAndPointToTheDecomposition) {
    const std::string loads[] = {
        "SYMMETRY\nGEOMETRY SYMMETRI\nPLANE XOZ\nPLANE YOZ\nLOAD SYMMETRI\nPLANE XOZ\nPLANE YOZ\n\n",
        "SYMMETRY\nGEOMETRY SYMMETRI\nPLANE XOZ\nPLANE YOZ\nLOAD SYMMETRI\nPLANE XOZ\nLOAD ANTISYMM\nPLANE YOZ\n\n",
        // The quarter decomposed about its geometry-only plane XOY: the load planes stay whole (this ran to
        // exit 0, the diagram at theta 90 far off where its waves are not symmetric about XOZ and YOZ).
        "SYMMETRY\nGEOMETRY SYMMETRI\nPLANE XOZ\nPLANE YOZ\nPLANE XOY\nLOAD SYMMETRI\nPLANE XOZ\nPLANE YOZ\n"
        "DECOMPOS\n\n",
    };
    for (const std::string& symmetry : loads) {
        SCOPED_TRACE(symmetry);
        zebtest::TempDir dir;
        const zebtest::SolverRun r = zebtest::run_solver_in_child(commands(true, symmetry), nullptr, "sphere");
        EXPECT_EQ(r.exit_code, 3) << r.terminal;
        // DIRPRO 3, whose first record is that of DIRPRO 2.
        EXPECT_THAT(r.terminal, ::testing::HasSubstr(zebtest::message_text("DIRPRO", 3, 1)));
        EXPECT_THAT(r.terminal, ::testing::HasSubstr("symmetric about no"));
        EXPECT_THAT(r.terminal, ::testing::HasSubstr("DECOMPOS"));
    }
}

}  // namespace
