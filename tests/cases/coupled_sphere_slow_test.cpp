// Whole runs of the coupled formulation on spheres: the Helmholtz rows with null-field rows below them,
// solved in the least-squares sense. At the irregular frequencies of the plain Helmholtz equation on a
// sphere (ka = pi, the zero of j_0, and ka = 4.4934, the first zero of j_1) the plain formulation gives
// wrong pressures for the rigid sphere in a plane wave and for the pulsating sphere; the coupled one gives
// the partial-wave series. Away from them the two agree within the discretisation error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/listing.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_exact.h"
#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace {

using zebtest::cplx;
using zebtest::SphereLoad;
using zebtest::SphereRun;
constexpr double kPi = 3.141592653589793;
constexpr double kRadius = 1.0;
constexpr double kKaJ0 = kPi;       // first zero of j_0
constexpr double kKaJ1 = 4.493409;  // first zero of j_1
const cplx kDisplacement = {1e-6, 0.0};
// The meshes: cube faces cut 7 x 7 (884 nodes; at ka = 4.49 five 8-node elements a wavelength), and a
// meridian of 16 generating lines, with 16 line points (the single layer seen from an element's own
// middle node keeps a logarithm that 4 points integrate poorly). The null-field rows: degrees up to 6
// (3-D, 49 rows) and 10 (meridian).
constexpr int kCubeCuts = 7;
constexpr int kLines = 16;
const std::string kMeridianGauss = "16 4";
const std::string kDeg3 = "6";

struct CoupledRun {
    bool meridian;
    bool coupled;  // SOLVING COUPLING, else HELMHOLT
    double ka;
    bool impedance = false;  // the pulsating sphere alone, with IMPEDANC
    std::string fourier{};   // PRESSURE FOURIER with these P and Q, in place of QUADRATI
    int cuts = kCubeCuts;    // the 3-D mesh: cube faces cut cuts x cuts
    std::string origins{};   // an ORIGINS command
    int time_sign = 0;       // TIMEDEP: +1 "+IWT"
};

std::string label(const CoupledRun& c) {
    std::ostringstream s;
    s << (c.meridian ? "meridian" : "3-D") << (c.coupled ? " COUPLING" : " HELMHOLT") << " ka " << c.ka;
    if (!c.fourier.empty()) s << " FOURIER " << c.fourier;
    if (c.time_sign == 1) s << " +IWT";
    return s.str();
}

// Largest relative errors over the nodes of the pulsating sphere (load 1) and of the rigid sphere in the
// wave along z (load 2), the pressures of both, and the listing.
struct Result {
    int exit_code = -1;
    double pulsating = 1.0, wave = 1.0;
    std::vector<cplx> pulsating_pressure, wave_pressure;
    std::string listing;
};

Result run(const CoupledRun& c) {
    SphereRun options;
    options.set_ka(c.ka, kRadius);
    options.time_sign = c.time_sign;
    SphereLoad pulsating;
    pulsating.u = kDisplacement;
    SphereLoad wave;
    wave.kind = SphereLoad::kPlaneWave;
    std::vector<SphereLoad> loads{pulsating};
    if (!c.impedance) loads.push_back(wave);
    std::string commands;
    std::vector<std::array<double, 3>> nodes;
    if (c.meridian) {
        const zebtest::Meridian m = zebtest::sphere_meridian(kLines, kRadius);
        commands = zebtest::meridian_command_file("sphere", m, kRadius, loads, options);
        for (std::size_t i = 0; i < m.r.size(); ++i) nodes.push_back({m.r[i], 0.0, m.z[i]});
    } else {
        const zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(c.cuts, kRadius);
        commands = zebtest::sphere_command_file("sphere", mesh, kRadius, loads, options);
        nodes = mesh.nodes;
    }
    const std::string helmholtz = "SOLVING HELMHOLT\nINTEGRAT\n4 4\n";
    const std::string gauss = c.meridian ? kMeridianGauss : "4 4";
    std::string solving = "SOLVING HELMHOLT\nINTEGRAT\n" + gauss + "\n";
    if (c.coupled) {
        solving = "SOLVING COUPLING\nINTEGRAT\n" + gauss + " " + std::string(c.meridian ? "16 16" : "10 10") + "\n";
        solving += "MAXDEGRE\n" + std::string(c.meridian ? "10" : kDeg3) + "\nPRESSURE\n";
        solving += c.fourier.empty() ? "QUADRATI\n" : "FOURIER\nFOURIER\n" + c.fourier + "\n";
    }
    solving += c.origins;
    if (c.impedance) solving += "IMPEDANC RADIATIO\nREFERENC\nVELOCITY AVERAGE\n";
    commands.replace(commands.find(helmholtz), helmholtz.size(), solving);
    zebtest::TempDir dir;
    const zebtest::SolverRun r = zebtest::run_solver_in_child(commands, zebtest::keep_solution);
    Result res;
    res.exit_code = r.exit_code;
    res.listing = zebtest::read_file("sphere.lst");
    const zebtest::SurfacePressures s = zebtest::read_solution();
    if (r.exit_code != 0 || s.n != int(nodes.size())) {
        ADD_FAILURE() << label(c) << "\n" << r.terminal;
        return res;
    }
    res.pulsating = res.wave = 0.0;
    const cplx exact_pulsating = zebtest::pulsating_sphere_pressure(options.density, options.omega(), options.k(),
                                                                    kRadius, kDisplacement, kRadius, c.time_sign);
    for (int i = 1; i <= s.n; ++i) {
        const auto& p = nodes[i - 1];
        res.pulsating_pressure.push_back(s.at(i, 1));
        res.pulsating = std::max(res.pulsating, std::abs(s.at(i, 1) - exact_pulsating) / std::abs(exact_pulsating));
        if (c.impedance) continue;
        const double cg = p[2] / std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        const cplx exact = zebtest::rigid_sphere_surface_pressure(c.ka, cg, c.time_sign);
        res.wave_pressure.push_back(s.at(i, 2));
        res.wave = std::max(res.wave, std::abs(s.at(i, 2) - exact) / std::abs(exact));
    }
    std::cout << label(c) << " (" << s.n << " nodes): pulsating max " << res.pulsating << ", rigid sphere max "
              << res.wave << '\n';
    return res;
}

// At the irregular frequencies the coupled runs give both spheres within 1 %; the plain runs on the same
// meshes are far off. Measured, coupled (pulsating, rigid): 3-D 0.07 % and 0.24 % at ka = pi, 0.14 % and
// 0.57 % at 4.4934; meridian 0.008 % and 0.04 %, 0.009 % and 0.13 %. Plain: 3-D 2230 % and 1780 % at pi,
// 0.09 % and 1160 % at 4.4934 (the pulsation has no j_1 part); meridian 96 % and 217 %, 0.016 % and 549 %.
// How far off the plain equation lands at its irregular frequency depends on the rounding of the matrix;
// it is off by at least half the pressure. The same under "+IWT" (3-D at 4.4934, meridian at pi).
TEST(CoupledSphere, IrregularFrequenciesOfThePlainEquation) {
    const struct {
        bool meridian;
        double ka;
        bool pulsation_irregular;  // the pulsating sphere meets the irregular frequency (j_0)
        int time_sign = 0;
    } cases[] = {
        {false, kKaJ0, true}, {false, kKaJ1, false},    {true, kKaJ0, true},
        {true, kKaJ1, false}, {false, kKaJ1, false, 1}, {true, kKaJ0, true, 1},
    };
    for (const auto& c : cases) {
        CoupledRun coupled_run{c.meridian, true, c.ka};
        coupled_run.time_sign = c.time_sign;
        CoupledRun plain_run = coupled_run;
        plain_run.coupled = false;
        const Result coupled = run(coupled_run);
        const Result plain = run(plain_run);
        EXPECT_EQ(coupled.exit_code, 0);
        EXPECT_LT(coupled.pulsating, 1e-2) << label(coupled_run);
        EXPECT_LT(coupled.wave, 1e-2) << label(coupled_run);
        EXPECT_GT(plain.wave, 0.5) << label(plain_run);
        if (c.pulsation_irregular) {
            EXPECT_GT(plain.pulsating, 0.5) << label(plain_run);
        }
    }
}

// Away from the irregular frequencies the null-field rows change the solution by no more than the
// discretisation error (0.5 %). Measured differences (pulsating, rigid): 3-D 0.018 % and 0.021 % at ka = 1,
// 0.034 % and 0.055 % at 2.5; meridian 0.030 % and 0.003 %, 0.30 % and 0.009 %.
TEST(CoupledSphere, RegularFrequenciesAgreeWithThePlainEquation) {
    for (bool meridian : {false, true}) {
        for (double ka : {1.0, 2.5}) {
            const Result coupled = run({meridian, true, ka});
            const Result plain = run({meridian, false, ka});
            const double dp = zebtest::worst_relative(coupled.pulsating_pressure, plain.pulsating_pressure);
            const double dw = zebtest::worst_relative(coupled.wave_pressure, plain.wave_pressure);
            std::cout << "coupled against plain: pulsating " << dp << ", rigid sphere " << dw << '\n';
            EXPECT_LT(dp, 5e-3) << label({meridian, true, ka});
            EXPECT_LT(dw, 5e-3) << label({meridian, true, ka});
        }
    }
}

// The pulsating sphere at ka = pi on the 3-D mesh (the meridian's pressure is checked above; IMPEDANC takes
// surface elements only): the pressure and the radiation impedance rho c 4 pi a^2 ((ka)^2 - i ka) /
// (1 + (ka)^2). Measured: 0.07 % and 0.008 %.
TEST(CoupledSphere, PulsatingSphereImpedanceAtTheFirstIrregularFrequency) {
    const CoupledRun c{false, true, kKaJ0, true};
    const Result r = run(c);
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_LT(r.pulsating, 1e-2);
    SphereRun options;
    options.set_ka(kKaJ0, kRadius);
    const double ka = kKaJ0, scale = 1000.0 * options.c() * 4.0 * kPi * kRadius * kRadius / (1.0 + ka * ka);
    const cplx exact(scale * ka * ka, -scale * ka);
    const cplx z = zebtest::labelled(r.listing, "Z =");
    std::cout << "impedance " << z << " exact " << exact << ", error " << std::abs(z - exact) / std::abs(exact) << '\n';
    EXPECT_LT(std::abs(z - exact) / std::abs(exact), 1e-2);
}

// Stage observer: when the solution begins, keeps the node rows 1 .. n of the system matrix "A" (leading
// dimension the row count of the system) and of the right-hand side of load case 1.
constexpr char kRowsFile[] = "rows.bin";
void keep_node_rows(std::string_view stage, int32_t) {
    if (stage != "resol") return;
    const int32_t n = zeb::zebct3.n, ld = zeb::zebct3.rows;
    std::ofstream out(kRowsFile, std::ios::binary);
    for (int32_t j = 1; j <= n; ++j)
        out.write(reinterpret_cast<const char*>(zeb::matri1.ptr + std::size_t(j - 1) * ld), sizeof(cplx) * n);
    out.write(reinterpret_cast<const char*>(&zeb::matri9.b(1)), sizeof(cplx) * n);
}

std::vector<cplx> node_rows(bool coupled, bool meridian) {
    SphereRun options;
    options.set_ka(kKaJ0, kRadius);
    SphereLoad pulsating;
    pulsating.u = kDisplacement;
    std::string commands;
    if (meridian) {
        commands = zebtest::meridian_command_file("sphere", zebtest::sphere_meridian(4, kRadius), kRadius, {pulsating},
                                                  options);
    } else {
        commands = zebtest::sphere_command_file("sphere", zebtest::sphere_of_quadrilaterals(2, kRadius), kRadius,
                                                {pulsating}, options);
    }
    const std::string helmholtz = "SOLVING HELMHOLT\nINTEGRAT\n4 4\n";
    if (coupled)
        commands.replace(commands.find(helmholtz), helmholtz.size(),
                         "SOLVING COUPLING\nINTEGRAT\n4 4 6 6\nMAXDEGRE\n4\nPRESSURE\nQUADRATI\nNORMALNF\n10\n");
    zebtest::TempDir dir;
    const zebtest::SolverRun r = zebtest::run_solver_in_child(commands, keep_node_rows);
    EXPECT_EQ(r.exit_code, 0) << r.terminal;
    const std::string bytes = zebtest::read_file(kRowsFile);
    std::vector<cplx> v(bytes.size() / sizeof(cplx));
    std::memcpy(v.data(), bytes.data(), v.size() * sizeof(cplx));
    return v;
}

// The coupled system's node rows (matrix and radiation right-hand side) are those of the plain system, bit
// for bit, whatever the null-field rows below them and their normalisation.
TEST(CoupledSphere, HelmholtzRowsAreThoseOfThePlainSystem) {
    for (bool meridian : {false, true}) {
        const std::vector<cplx> plain = node_rows(false, meridian), coupled = node_rows(true, meridian);
        ASSERT_FALSE(plain.empty());
        ASSERT_EQ(plain.size(), coupled.size());
        std::size_t differ = 0;
        for (std::size_t i = 0; i < plain.size(); ++i) differ += plain[i] != coupled[i];
        EXPECT_EQ(differ, 0u) << (meridian ? "meridian" : "3-D");
    }
}

// The pressure as a Fourier series in the null-field rows (its coefficients replaced by their analysis
// integrals over the generating lines), at the irregular frequencies, on the meridian: measured (pulsating,
// rigid) 0.32 % and 0.04 % at ka = pi, 0.46 % and 0.15 % at 4.4934. (The series on a 3-D body:
// coupled_series_slow_test.)
TEST(CoupledSphere, FourierSeriesAtTheIrregularFrequencies) {
    for (double ka : {kKaJ0, kKaJ1}) {
        CoupledRun c{true, true, ka};
        c.fourier = "10 0";
        const Result r = run(c);
        EXPECT_LT(r.pulsating, 1e-2) << label(c);
        EXPECT_LT(r.wave, 1e-2) << label(c);
    }
}

// Several expansion origins on the axis, each with its own null-field rows over the whole surface, at the
// irregular frequencies. Measured (pulsating, rigid) at most 0.23 % and 0.16 % on the meridian, 0.14 % and
// 0.71 % on the 3-D mesh.
TEST(CoupledSphere, SeveralOriginsOnTheAxis) {
    const std::string origins[] = {
        "ORIGINS\nNUMBER 3\n0 0 0\n0 0 0.3\n0 0 -0.3\nCLOSENOD DESACTIV\n",
        "ORIGINS\nNUMBER 2\n0 0 0.4\n0 0 -0.4\nCLOSENOD DESACTIV\n",
    };
    for (bool meridian : {true, false}) {
        for (double ka : {kKaJ0, kKaJ1}) {
            for (const std::string& o : origins) {
                CoupledRun c{meridian, true, ka};
                c.origins = o;
                const Result r = run(c);
                EXPECT_LT(r.pulsating, 1e-2) << label(c) << '\n' << o;
                EXPECT_LT(r.wave, 1e-2) << label(c) << '\n' << o;
            }
        }
    }
}

// NORMALNF divides the null-field rows of the matrix and of every right-hand side, those of the incident
// waves included: the solution stays that of the plain coupled rows, within the change of balance between
// the Helmholtz and the null-field rows in the fit. Measured at ka = pi with NORMALNF 10 (pulsating, rigid):
// 0.46 % and 0.02 % on the meridian, 0.06 % and 0.21 % on the 3-D mesh.
TEST(CoupledSphere, NormalisedNullFieldRows) {
    for (bool meridian : {true, false}) {
        CoupledRun c{meridian, true, kKaJ0};
        const Result plain = run(c);
        c.origins = "NORMALNF\n10\n";
        const Result normalised = run(c);
        const double dp = zebtest::worst_relative(normalised.pulsating_pressure, plain.pulsating_pressure);
        const double dw = zebtest::worst_relative(normalised.wave_pressure, plain.wave_pressure);
        std::cout << "NORMALNF 10 against 1: pulsating " << dp << ", rigid sphere " << dw << '\n';
        EXPECT_LT(normalised.pulsating, 1e-2) << label(c);
        EXPECT_LT(normalised.wave, 1e-2) << label(c);
    }
}

}  // namespace
