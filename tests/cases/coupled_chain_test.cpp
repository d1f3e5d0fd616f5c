// The coupled formulation through the coupling chain, the structural package played by the test: the
// pre-generation run inverts the weighted least-squares system (Helmholtz rows with null-field rows below
// them) and writes its element and null-field records, zebvorlink forms the products, the test writes the
// displacements VECUX, VECUY, VECUZ, and the post-generation run sums the pressures. At ka = pi, the first
// irregular frequency of SOLVING HELMHOLT on the sphere, the chain must give the direct COUPLING run's
// pressures (to the single precision of the displacement files) and so the exact ones: the pulsating sphere
// (a radiation case) and the rigid sphere in a plane wave (a scattering case, whose structure the test holds
// still). HELMHOLT through the same chain is far off there.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <fstream>
#include <iostream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/cases/option_matrix.h"
#include "tests/cases/option_matrix_exact.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_exact.h"
#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace {

using zebtest::cplx;
constexpr double kPi = 3.141592653589793;
constexpr double kRadius = 1.0;
const cplx kDisplacement = {1e-6, 0.0};

struct Chain {
    const char* name;
    bool meridian;
    std::string solving;                    // replaces "SOLVING HELMHOLT" and its INTEGRAT line
    std::array<double, 2> exact_tolerance;  // pulsating, rigid sphere
    bool off = false;                       // HELMHOLT: the chain gives the direct run, both far off
    bool refused = false;                   // refused: the direct run by SOLCN 10, the chain by INIDAT 31
};

const std::string k3D = "SOLVING COUPLING\nINTEGRAT\n4 4 4 4\nMAXDEGRE\n4\nPRESSURE\nQUADRATI\n";
const std::string kAxi = "SOLVING COUPLING\nINTEGRAT\n16 4 16 16\nMAXDEGRE\n10\nPRESSURE\n";

// The sphere of 74 nodes and the meridian of 8 generating lines at ka = pi. Measured (largest error over the
// nodes of a case, relative to the case's largest exact value; pulsating, rigid): 3-D 4.8 % and 11.4 %, with
// NORMALNF 10 4.1 % and 5.7 %, with two origins 9.9 % and 11.3 %; meridian QUADRATI 6.8e-5 and 0.90 %,
// FOURIER 5.4e-5 and 0.51 %; HELMHOLT 406 % and 341 %. Before the chain inverted the weighted rows of the
// direct run it was 1.2 % off the direct run (3-D); with NORMALNF the pre-generation run crashed.
const std::vector<Chain>& chains() {
    static const std::vector<Chain> c = {
        {"3-D", false, k3D, {0.096, 0.23}},
        {"3-D NORMALNF 10", false, k3D + "NORMALNF\n10\n", {0.082, 0.114}},
        // Origins off the centre see the 74-node mesh too coarse for the wave at ka = pi (residual 0.010, above
        // the 0.005 of origins off the centre): refused by the direct run after the solution,
        // by the chain before any work (INIDAT 31).
        {"3-D two origins", false, k3D + "ORIGINS\nNUMBER 2\n0 0 0.4\n0 0 -0.4\nCLOSENOD DESACTIV\n", {}, false, true},
        {"meridian QUADRATI", true, kAxi + "QUADRATI\n", {1.4e-4, 0.018}},
        {"meridian FOURIER", true, kAxi + "FOURIER\nFOURIER\n10 0\n", {1.1e-4, 0.010}},
        {"3-D HELMHOLT", false, "SOLVING HELMHOLT\nINTEGRAT\n4 4\n", {}, true},
    };
    return c;
}

struct Sphere {
    std::string commands;                     // without GENERATI
    std::vector<std::array<double, 3>> node;  // 3-D positions, z along the axis
    zebtest::SphereRun run;
};

Sphere sphere(const Chain& c) {
    Sphere s;
    s.run.set_ka(kPi, kRadius);
    s.run.time_sign = 1;
    // The single layer of a generating line seen from its own middle node keeps a logarithm: 16 line points.
    if (c.meridian) s.run.ng1 = 16;
    zebtest::SphereLoad pulsating;
    pulsating.u = kDisplacement;
    zebtest::SphereLoad wave;
    wave.kind = zebtest::SphereLoad::kPlaneWave;
    if (c.meridian) {
        const zebtest::Meridian m = zebtest::sphere_meridian(8, kRadius);
        s.commands = zebtest::meridian_command_file("chain", m, kRadius, {pulsating, wave}, s.run);
        for (std::size_t i = 0; i < m.r.size(); ++i) s.node.push_back({m.r[i], 0.0, m.z[i]});
    } else {
        const zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(2, kRadius);
        s.commands = zebtest::sphere_command_file("chain", mesh, kRadius, {pulsating, wave}, s.run);
        s.node = mesh.nodes;
    }
    const std::string helmholtz = "SOLVING HELMHOLT\nINTEGRAT\n" + std::to_string(s.run.ng1) + " 4\n";
    s.commands.replace(s.commands.find(helmholtz), helmholtz.size(), c.solving);
    return s;
}

std::string with_generation(std::string commands, const std::string& generation) {
    return commands.insert(commands.rfind("END\n"), "GENERATI " + generation + "\n");
}

// The structural package's answer: the pulsation (the radial displacement, in single precision; on a meridian
// VECUX radial and VECUZ axial) for load case 1, the structure held still for the scattering case 2.
void write_displacements(const Sphere& s, bool meridian) {
    const char* names[3] = {"case.vecux", "case.vecuy", "case.vecuz"};
    for (int c = 0; c < 3; ++c) {
        if (meridian && c == 1) continue;
        std::ofstream f(names[c], std::ios::binary);
        std::vector<std::complex<float>> u(s.node.size()), still(s.node.size());
        for (std::size_t i = 0; i < s.node.size(); ++i) {
            const auto& p = s.node[i];
            u[i] = std::complex<float>(kDisplacement * (p[std::size_t(c)] / std::hypot(p[0], p[1], p[2])));
        }
        matrix::put_record(f, u);
        matrix::put_record(f, still);
    }
}

// The surface pressures of a run (the post-generation runs: the radiated and the rigid-body parts summed).
std::vector<cplx> pressures(const std::string& commands) {
    std::remove(matrix::kSurfaceFile);
    const zebtest::SolverRun r = zebtest::run_solver_in_child(commands, matrix::keep_surface, "case");
    EXPECT_EQ(r.exit_code, 0) << r.terminal;
    matrix::Outcome out;
    matrix::read_kept(out);
    return out.surface;
}

// The largest difference over the N nodes of load case L (from 1), relative to the largest value of WANT's.
double case_error(const std::vector<cplx>& got, const std::vector<cplx>& want, std::size_t n, int l) {
    const std::size_t at = std::size_t(l - 1) * n;
    return zebtest::worst_relative({got.begin() + std::ptrdiff_t(at), got.begin() + std::ptrdiff_t(at + n)},
                                   {want.begin() + std::ptrdiff_t(at), want.begin() + std::ptrdiff_t(at + n)});
}

class CoupledChain : public ::testing::TestWithParam<std::size_t> {};

TEST_P(CoupledChain, GivesTheDirectRunAndTheExactPressures) {
    const Chain& c = chains()[GetParam()];
    SCOPED_TRACE(c.name);
    zebtest::TempDir dir;
    const Sphere s = sphere(c);
    const std::size_t n = s.node.size();
    // A refused case: the direct run stops on its residual, the chain before any work.
    if (c.refused) {
        for (const auto& [generation, key, number] :
             {std::tuple{"", "SOLCN", 10}, std::tuple{"PRE-VOR", "INIDAT", 31}, std::tuple{"POST-VOR", "INIDAT", 31}}) {
            const std::string commands = *generation ? with_generation(s.commands, generation) : s.commands;
            const zebtest::SolverRun r = zebtest::run_solver_in_child(commands, nullptr, "case");
            EXPECT_EQ(r.exit_code, 3) << r.terminal;
            EXPECT_TRUE(matrix::has_message(r.terminal, key, number)) << r.terminal;
        }
        return;
    }
    const std::vector<cplx> direct = pressures(s.commands);
    ASSERT_EQ(direct.size(), 2 * n);

    const zebtest::SolverRun pre =
        zebtest::run_solver_in_child(with_generation(s.commands, "PRE-VOR"), nullptr, "case");
    ASSERT_EQ(pre.exit_code, 0) << pre.terminal;
    const zebtest::ChildResult v =
        zebtest::run_child(zebtest::built("bin/zebvorlink"), {"case", "zeb"}, "", {"VORNE_LANGUAGE"});
    ASSERT_EQ(v.exit_code, 0) << v.out << v.err;
    write_displacements(s, c.meridian);
    const std::vector<cplx> chain = pressures(with_generation(s.commands, "POST-VOR"));
    ASSERT_EQ(chain.size(), 2 * n);

    std::vector<cplx> exact;
    const double k = s.run.k();
    const cplx pulsating = zebtest::pulsating_sphere_pressure(s.run.density, s.run.omega(), k, kRadius, kDisplacement,
                                                              kRadius, s.run.time_sign);
    for (std::size_t i = 0; i < n; ++i) exact.push_back(pulsating);
    for (const auto& p : s.node)
        exact.push_back(
            zebtest::rigid_sphere_surface_pressure(k * kRadius, p[2] / std::hypot(p[0], p[1], p[2]), s.run.time_sign));
    for (int l : {1, 2}) {
        const double from_direct = case_error(chain, direct, n, l), from_exact = case_error(chain, exact, n, l);
        std::cout << c.name << ", load case " << l << ": chain against the direct run " << from_direct
                  << ", against the exact pressure " << from_exact << '\n';
        // The displacement files hold single precision values.
        EXPECT_LT(from_direct, 1e-6) << "load case " << l;
        if (c.off)
            EXPECT_GT(from_exact, 0.5) << "load case " << l;
        else
            EXPECT_LT(from_exact, c.exact_tolerance[std::size_t(l - 1)]) << "load case " << l;
    }
}

INSTANTIATE_TEST_SUITE_P(AtTheFirstIrregularFrequency, CoupledChain, ::testing::Range<std::size_t>(0, chains().size()));

// ---- An OBLICAXI harmonic with the structure moving ----

// Harmonic M of the sphere's meridian in a wave at 50 degrees, the structure moving by the normal
// displacement U sin^M(theta) (VECUX U r^M r, VECUZ U r^M z: radial): sin^M(theta) cos(M phi) is a spherical
// harmonic of degree M, and the sphere radiates rho omega^2 U h_M(ka) / (k h_M'(ka)) of it. The pressure
// the chain sums from the displacements (POST-VOR moving less POST-VOR held still) must be that on every
// node; held still the chain gives the direct run. The Gauss-Legendre ring kernel of OBLICAXI, its single
// layer on the plain rule and its ring count blind to the harmonic, left 4.6, 7.6, 15 and 25 % at harmonics
// 0 to 3 on these counts under HELMHOLT (the pulsating sphere 1548 to 1636 for 1591, exit 0); the coupled
// runs' judges refused them (SOLCN 20, 22).
struct ObliqueChain {
    int harmonic;
    std::string solving;  // replaces "SOLVING HELMHOLT" and its INTEGRAT line
    double tolerance;     // twice the error measured, relative to the largest exact value
};

const std::string kObliqueCoupled = "SOLVING COUPLING\nINTEGRAT\n16 4 16 16\nMAXDEGRE\n10\nPRESSURE\n";

class ObliqueMovingChain : public ::testing::TestWithParam<std::size_t> {};

// The run of the meridian's moving chains and of their direct pulsation: ka 1 under "+IWT", 16 line points.
zebtest::SphereRun ka_one_run() {
    zebtest::SphereRun run;
    run.set_ka(1.0, kRadius);
    run.time_sign = 1;
    run.ng1 = 16;
    return run;
}

const std::vector<ObliqueChain>& oblique_chains() {
    // Measured on 16 lines at ka 1: HELMHOLT 2.5e-4, 2.4e-5, 8.1e-6, 3.1e-5; QUADRATI 1.7e-4 and 2.5e-5;
    // FOURIER 8 0 (harmonic 1 is refused before any work, INIDAT 25; harmonic 3's rigid body by its field
    // inside, SOLCN 20) 1.8e-4 and 9.7e-6.
    static const std::vector<ObliqueChain> c = {
        {0, "SOLVING HELMHOLT\nINTEGRAT\n16 4\n", 5e-4},
        {1, "SOLVING HELMHOLT\nINTEGRAT\n16 4\n", 5e-5},
        {2, "SOLVING HELMHOLT\nINTEGRAT\n16 4\n", 2e-5},
        {3, "SOLVING HELMHOLT\nINTEGRAT\n16 4\n", 6e-5},
        {0, kObliqueCoupled + "QUADRATI\n", 3.5e-4},
        {3, kObliqueCoupled + "QUADRATI\n", 5e-5},
        {0, kObliqueCoupled + "FOURIER\nFOURIER\n8 0\n", 3.6e-4},
        {2, kObliqueCoupled + "FOURIER\nFOURIER\n8 0\n", 2e-5},
    };
    return c;
}

TEST_P(ObliqueMovingChain, RadiatesTheExactHarmonic) {
    const ObliqueChain& c = oblique_chains()[GetParam()];
    const int m = c.harmonic;
    SCOPED_TRACE(testing::Message() << "harmonic " << m << ", " << c.solving);
    zebtest::TempDir dir;
    const zebtest::SphereRun run = ka_one_run();
    zebtest::SphereLoad wave;
    wave.kind = zebtest::SphereLoad::kPlaneWave;
    wave.theta_deg = 50.0;
    const zebtest::Meridian mesh = zebtest::sphere_meridian(16, kRadius);
    std::string commands = zebtest::meridian_command_file("oblique chain", mesh, kRadius, {wave}, run);
    const std::string axi = "PROBLEM\nAXI\n", helmholtz = "SOLVING HELMHOLT\nINTEGRAT\n16 4\n";
    commands.replace(commands.find(axi), axi.size(), "PROBLEM\nOBLICAXI\nNHARMONI " + std::to_string(m) + "\n");
    commands.replace(commands.find(helmholtz), helmholtz.size(), c.solving);
    const std::size_t n = mesh.r.size();

    const std::vector<cplx> direct = pressures(commands);
    ASSERT_EQ(direct.size(), n);
    const zebtest::SolverRun pre = zebtest::run_solver_in_child(with_generation(commands, "PRE-VOR"), nullptr, "case");
    ASSERT_EQ(pre.exit_code, 0) << pre.terminal;
    const zebtest::ChildResult v =
        zebtest::run_child(zebtest::built("bin/zebvorlink"), {"case", "zeb"}, "", {"VORNE_LANGUAGE"});
    ASSERT_EQ(v.exit_code, 0) << v.out << v.err;
    // VECUX and VECUZ of the one load case: the structure moving (SCALE 1) or held still (0).
    const auto displacements = [&](double scale) {
        const char* names[2] = {"case.vecux", "case.vecuz"};
        for (int d = 0; d < 2; ++d) {
            std::ofstream f(names[d], std::ios::binary);
            std::vector<std::complex<float>> u(n);
            for (std::size_t i = 0; i < n; ++i) {
                const double r = mesh.r[i], along = d == 0 ? r : mesh.z[i];
                u[i] = std::complex<float>(float(scale * kDisplacement.real() * std::pow(r, m) * along));
            }
            matrix::put_record(f, u);
        }
    };
    displacements(0.0);
    const std::vector<cplx> still = pressures(with_generation(commands, "POST-VOR"));
    displacements(1.0);
    const std::vector<cplx> moving = pressures(with_generation(commands, "POST-VOR"));
    ASSERT_EQ(still.size(), n);
    ASSERT_EQ(moving.size(), n);

    // Outgoing waves under "+IWT": the conjugate of h_M = j_M + i y_M.
    const double k = run.k(), g = run.density * run.omega() * run.omega();
    const cplx h = std::conj(cplx(zebtest::detail::jn(m, k), zebtest::detail::yn(m, k)));
    const cplx surface = g * kDisplacement.real() * h / (k * std::conj(zebtest::detail::hn_prime(m, k)));
    std::vector<cplx> radiated, exact;
    for (std::size_t i = 0; i < n; ++i) {
        radiated.push_back(moving[i] - still[i]);
        exact.push_back(surface * std::pow(double(mesh.r[i]), m));
    }
    const double from_direct = zebtest::worst_relative(still, direct),
                 from_exact = zebtest::worst_relative(radiated, exact);
    std::cout << "OBLICAXI harmonic " << m << ": the chain held still against the direct run " << from_direct
              << ", its radiated pressure against the exact one " << from_exact << '\n';
    EXPECT_LT(from_direct, 1e-6);
    EXPECT_LT(from_exact, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(SphereAtKaOne, ObliqueMovingChain, ::testing::Range<std::size_t>(0, oblique_chains().size()));

// The direct run of harmonic 0's radiation: PROBLEM AXI's pulsating sphere under INTEGAXI GAUSSLEG, the ring
// kernel OBLICAXI takes, and under the elliptic one, on the 16 lines above: each the exact pressure at every
// node (measured 2.5e-4 for both, the chain's harmonic 0 to the digit; under GAUSSLEG it was 4.5 % off, 1,548
// to 1,636 for 1,591).
TEST(ObliqueMovingChain, DirectPulsationOnTheGaussLegendreRingsIsExact) {
    zebtest::TempDir dir;
    const zebtest::SphereRun run = ka_one_run();
    zebtest::SphereLoad pulsating;
    pulsating.u = kDisplacement;
    const zebtest::Meridian mesh = zebtest::sphere_meridian(16, kRadius);
    const std::string commands = zebtest::meridian_command_file("pulsation", mesh, kRadius, {pulsating}, run);
    const cplx exact = zebtest::pulsating_sphere_pressure(run.density, run.omega(), run.k(), kRadius, kDisplacement,
                                                          kRadius, run.time_sign);
    for (const char* rule : {"GAUSSLEG", "ELLIPTIC"}) {
        std::string text = commands;
        text.insert(text.rfind("END\n"), std::string("INTEGAXI\n") + rule + "\n");
        const std::vector<cplx> p = pressures(text);
        ASSERT_EQ(p.size(), mesh.r.size()) << rule;
        const double error = zebtest::worst_relative(p, std::vector<cplx>(p.size(), exact));
        std::cout << "pulsating sphere, INTEGAXI " << rule << ": " << error << '\n';
        EXPECT_LT(error, 5e-4) << rule;
    }
}

}  // namespace
