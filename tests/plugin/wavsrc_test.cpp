// The incident-pressure plug-in: the default plane wave along -x and its one-time notice, the binding
// of libwavsrc.so by zebsolve when it is loaded (from the installation's library folder, never from
// the current directory), and its replacement by a user's library first on LD_LIBRARY_PATH.
#include "plugin/wavsrc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>

#include "tests/support/listing.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using zebtest::built;
using zebtest::run_child;

constexpr const char* kNotice = "\nDefault WAVSRC subroutine called :\nPlane wave going along negative Ox direction.\n";
constexpr const char* kReplaced = "replacement wavsrc loaded";

struct Point {
    double x, ak, re, im;
};

TEST(Wavsrc, DefaultIsAPlaneWaveAlongMinusX) {
    const double h = std::numbers::pi / 2;
    const Point cases[] = {
        {0.0, 7.5, 1.0, 0.0},                       // x = 0: 1 whatever k is
        {1.0, h, 0.0, -1.0},                        // k x = pi/2: -i
        {0.3, 2.0, std::cos(0.6), -std::sin(0.6)},  // exp(-i k x)
        {-1.5, 1.0, std::cos(1.5), std::sin(1.5)},
    };
    for (const Point& c : cases) {
        double p[2] = {9.0, 9.0};
        const double y = 3.0, z = -4.0;  // not used
        const int32_t icas = 4, iuser = 2;
        testing::internal::CaptureStdout();
        wavsrc_(p, &c.x, &y, &z, &c.ak, &icas, &iuser);
        testing::internal::GetCapturedStdout();
        EXPECT_NEAR(p[0], c.re, 1e-15) << c.x;
        EXPECT_NEAR(p[1], c.im, 1e-15) << c.x;
        EXPECT_EQ(icas, 4);
    }
}

// The probe program computes one user-wave case (load case 3, user wave 2, k = 2) on the nodes
// (0,0,0), (0.25,1,2), (1,0,0) through the solver's incident-field routine.
TEST(Wavsrc, TheSolverGetsTheDefaultWithItsNoticeOnce) {
    zebtest::TempDir dir;
    const auto r = run_child(built("tests/wavsrc_probe"), {}, "", {"LD_LIBRARY_PATH"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string values =
        "columns 1\n1.000000 0.000000\n" + std::string("0.877583 -0.479426\n") + "-0.416147 -0.909297\n";
    EXPECT_EQ(r.out, kNotice + values);
}

TEST(Wavsrc, AUserLibraryFirstOnTheSearchPathReplacesIt) {
    zebtest::TempDir dir;
    const auto r =
        run_child(built("tests/wavsrc_probe"), {}, "", {"LD_LIBRARY_PATH=" + built("tests/replacement_plugin")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // x + 10 y + 100 z + k, 1000 p + case.
    EXPECT_EQ(r.out, "columns 1\n2.000000 2003.000000\n212.250000 2003.000000\n3.000000 2003.000000\n");
    EXPECT_NE(r.err.find(kReplaced), std::string::npos);
}

TEST(Wavsrc, ZebsolveBindsTheLibraryWhenLoaded) {
    zebtest::TempDir dir;
    // An empty job name ends the run at once with code 0: enough to see which library was bound.
    const auto plain = run_child(built("bin/zebsolve"), {}, "\n", {"LD_LIBRARY_PATH"});
    EXPECT_EQ(plain.exit_code, 0) << plain.err;
    EXPECT_EQ(plain.err.find(kReplaced), std::string::npos);

    const auto replaced =
        run_child(built("bin/zebsolve"), {}, "\n", {"LD_LIBRARY_PATH=" + built("tests/replacement_plugin")});
    EXPECT_EQ(replaced.exit_code, 0) << replaced.err;
    EXPECT_NE(replaced.err.find(kReplaced), std::string::npos);
}

// The routine is bound when the program is loaded: a library of that name without wavsrc_ stops the
// start of a program that calls the incident-field routine, before anything runs.
TEST(Wavsrc, ALibraryWithoutTheExportStopsTheStart) {
    zebtest::TempDir dir;
    const auto r = run_child(built("tests/wavsrc_probe"), {}, "", {"LD_LIBRARY_PATH=" + built("tests/broken_plugin")});
    EXPECT_NE(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("wavsrc_"), std::string::npos) << r.err;
}

// A user's routine that gives NaN at one node stops the incident-field step there, naming the load case,
// the user wave and the node (the message in French, the language a run starts in), instead of carrying NaN into every
// table of the run.
TEST(Wavsrc, AValueThatIsNotFiniteStopsTheRunAtItsNode) {
    zebtest::TempDir dir;
    const auto r = run_child(built("tests/wavsrc_probe"), {}, "", {"LD_LIBRARY_PATH=" + built("tests/nan_plugin")});
    EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
    EXPECT_EQ(r.out.find("columns"), std::string::npos) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(cas de charge +3 , onde utilisateur +2 , noeud +2 )"))) << r.out;
}

// On a meridian (PROBLEM AXI) the plug-in's wave is taken at each node for its whole ring. A user's wave
// symmetric about the axis, exp(i k z) from a library first on the search path, gives the pressures of the
// plane wave along the axis to the last printed digit, on the surface and in the far and near field. The delivered wave
// along -x varies round every ring off the axis and is refused before the assembly, naming the case, the wave, the node
// and the spread: the largest, at the equator (r = 1, k = 1), where |exp(-i k r cos phi) - exp(-i k r)| reaches 2
// sin(1) = 1.68 of the largest value round the ring.
TEST(Wavsrc, AMeridianTakesAWaveSymmetricAboutTheAxisAndRefusesAnother) {
    zebtest::TempDir dir;
    zebtest::SphereRun run;
    run.set_ka(1.0, 1.0);
    run.ng1 = 8;
    std::string plane = zebtest::meridian_command_file("meridian", zebtest::sphere_meridian(8), 1.0,
                                                       {{zebtest::SphereLoad::kPlaneWave}}, run);
    plane.replace(plane.find("END\n"), 4,
                  "FARFIELD\nPATTERN BISTATIC\nPHI 0\nSPAN THETA 0 180\nSTEP 45\n\n"
                  "NEARFIEL\nNODES NUMBER 2\n1.5 0 0\n0 2 0\n\nEND\n");
    const std::string wave = "PLANEWAV\n1\n1 0 0\n";
    std::string user = plane;
    ASSERT_NE(user.find(wave), std::string::npos);
    user.replace(user.find(wave), wave.size(), "PRESSURE PROGRAMM\n1\n");
    auto listing = [](const std::string& commands, const std::string& library, int code) {
        zebtest::write_file("axi.zeb", commands);
        const auto r = run_child(built("bin/zebsolve"), {"axi", "zeb"}, "", {"VORNE_LANGUAGE", library});
        EXPECT_EQ(r.exit_code, code) << r.out << r.err;
        return std::pair(zebtest::read_file("axi.lst"), r.out);
    };
    const auto [planewave, planewave_out] = listing(plane, "LD_LIBRARY_PATH", 0);
    const auto [axial, axial_out] = listing(user, "LD_LIBRARY_PATH=" + built("tests/axial_plugin"), 0);
    const std::string table = zebtest::results_text(planewave);
    ASSERT_NE(table.find("Far field, PHI fixed"), std::string::npos) << planewave;
    ASSERT_NE(table.find("List of 2 near-field points"), std::string::npos) << planewave;
    ASSERT_GT(std::count(table.begin(), table.end(), '\n'), 50) << planewave;
    EXPECT_EQ(zebtest::results_text(axial), table) << axial;

    const auto [refused, refused_out] = listing(user, "LD_LIBRARY_PATH", 3);
    std::smatch node, spread;
    ASSERT_TRUE(std::regex_search(refused_out, node, std::regex(R"(load case +1 , user wave +1 , at node +(\d+))")))
        << refused_out;
    EXPECT_EQ(node[1], "9");  // the equator
    ASSERT_TRUE(std::regex_search(refused_out, spread, std::regex(R"(varies round the ring by +([0-9.]+))")));
    EXPECT_NEAR(std::stod(spread[1]), 2.0 * std::sin(1.0), 0.02);
    EXPECT_EQ(refused.find("Assembly"), std::string::npos) << refused;  // before the assembly
}

TEST(Wavsrc, TheCurrentDirectoryIsNeverSearched) {
    zebtest::TempDir dir;
    fs::copy_file(built("tests/replacement_plugin/libwavsrc.so"), dir.path() / "libwavsrc.so");
    const auto r = run_child(built("bin/zebsolve"), {}, "\n", {"LD_LIBRARY_PATH"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find(kReplaced), std::string::npos);
}

// The installed tree: the program in bin/, the plug-in in the library folder, the message file in
// share/zebsolve/; the installed program finds its plug-in relative to itself.
TEST(Wavsrc, TheInstalledProgramFindsTheInstalledLibrary) {
    zebtest::TempDir dir;
    const fs::path prefix = dir.path() / "prefix";
    const auto install = run_child(ZEB_CMAKE_COMMAND, {"--install", built(""), "--prefix", prefix.string()});
    ASSERT_EQ(install.exit_code, 0) << install.out << install.err;
    EXPECT_TRUE(fs::exists(prefix / "share/zebsolve/zeb.msg"));
    fs::path lib;
    for (const auto& e : fs::recursive_directory_iterator(prefix))
        if (e.path().filename() == "libwavsrc.so") lib = e.path();
    ASSERT_FALSE(lib.empty());
    ASSERT_TRUE(fs::exists(prefix / "bin/zebsolve"));

    fs::create_directory(dir.path() / "case");
    fs::current_path(dir.path() / "case");
    const auto r = run_child((prefix / "bin/zebsolve").string(), {}, "\n",
                             {"LD_LIBRARY_PATH", "LD_DEBUG=libs", "ZEB_DIR=" + (prefix / "share/zebsolve").string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The loader's trace names the file it bound.
    const std::string init = "calling init: ";
    const std::size_t at = r.err.find("libwavsrc.so", r.err.find(init));
    ASSERT_NE(at, std::string::npos) << r.err;
    const std::size_t from = r.err.rfind(init, at) + init.size();
    const fs::path bound = r.err.substr(from, at + 12 - from);
    EXPECT_EQ(fs::canonical(bound), fs::canonical(lib));
}

}  // namespace
