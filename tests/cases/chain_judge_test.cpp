// The coupled formulation through the coupling chain is judged as the direct run of the same loads: the
// post-generation run weighs the pressures it summed (the part the structural displacements radiate plus the
// rigid body's) with the displacements as normal velocities and the incident wave, before any result. A
// Fourier series prints the direct run's figures (field inside the body SOLCN 19, residual of the surface
// equation SOLCN 21, fields CHKFLD 1) and stops where it stops. Nodal pressures lose the least squares' own
// residual (SOLCN 10), which needs each load case's rows: the residual of the surface equation judges them
// instead, with its own bound. The structural package is played by the test: case 1 pulsating (radiation),
// case 2 the wave with the structure held still or moving as case 1.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/cases/option_matrix.h"
#include "tests/cases/option_matrix_exact.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace {

using zebtest::cplx;
constexpr double kPi = 3.141592653589793;
constexpr double kDisplacement = 1e-6;

enum class Body { kSphere, kConeTip, kProlate3, kSphere3D };

struct Row {
    const char* name;
    Body body;
    double ka;
    std::string solving;        // replaces "SOLVING HELMHOLT" and its INTEGRAT line
    bool series;                // a Fourier series: the chain prints the direct run's figures
    bool moving = false;        // case 2's structure moves as case 1's
    const char* key = nullptr;  // the chain's refusal (nullptr: accepted)
    int number = 0;
    const char* direct_key = nullptr;  // the direct run's, where it differs (nodal pressures)
    int direct_number = 0;
    int harmonic = -1;  // PROBLEM OBLICAXI of this harmonic, the wave alone at 50 degrees (-1: PROBLEM AXI)
};

std::string coupled(const std::string& integrat, const std::string& pressure) {
    return "SOLVING COUPLING\nINTEGRAT\n" + integrat + "\nMAXDEGRE\n" + (pressure == "QUADRATI" ? "8" : "10") +
           "\nPRESSURE\n" + pressure + "\n";
}

const std::vector<Row>& rows() {
    static const std::vector<Row> r = {
        // Right in both, radiation and scattering, at the sphere's first irregular frequency.
        {"sphere meridian, FOURIER 10 0, ka pi", Body::kSphere, kPi, coupled("16 4 16 16", "FOURIER\nFOURIER\n10 0"),
         true},
        // The series 1.3 % off at the cone tips: the direct run stops on its residual, and now the chain too
        // (it ended 0 with the same pressures).
        {"cone-tipped cylinder, FOURIER 8 0, k 2.5", Body::kConeTip, 2.5,
         coupled("16 4 16 16", "FOURIER\nFOURIER\n8 0"), true, false, "SOLCN", 22},
        // The scattering case with the structure moving: the judges take its displacements as the normal
        // velocity (left out, the residual is 1.2 and the run is refused).
        {"sphere meridian moving in the wave, FOURIER 10 0, ka pi", Body::kSphere, kPi,
         coupled("16 4 16 16", "FOURIER\nFOURIER\n10 0"), true, true},
        // Nodal pressures: right in both; the chain prints its residual.
        {"sphere meridian, QUADRATI, ka pi", Body::kSphere, kPi, coupled("16 4 16 16", "QUADRATI"), false},
        // The null-field rows integrated on 2 points of a 3:1 spheroid's 16 lines: 29 % off. The direct run
        // stops on the least squares' residual (SOLCN 10), the chain on the surface equation's (SOLCN 22).
        {"3:1 spheroid meridian, QUADRATI, null field on 2 points", Body::kProlate3, 1.0,
         coupled("16 4 2 2", "QUADRATI"), false, false, "SOLCN", 22, "SOLCN", 10},
        // An OBLICAXI harmonic, whose residual the direct run reads from its least squares' rows on INTEGRAT's
        // ring count (4 a wavelength, at least the harmonic's 10): the chain forms those rows alike, not on the
        // finer count that HELMHOLT's rows take.
        {"sphere meridian, OBLICAXI harmonic 2, FOURIER 8 0, ka 1", Body::kSphere, 1.0,
         coupled("16 4 16 16", "FOURIER\nFOURIER\n8 0"), true, false, nullptr, 0, nullptr, 0, 2},
        // A three-dimensional body's chain takes the centre alone: no residual judges its nodal pressures (the
        // surface equation's holds the mesh's own error there), its fields are judged where they are small.
        {"sphere of 74 nodes, QUADRATI from the centre, ka 1", Body::kSphere3D, 1.0,
         "SOLVING COUPLING\nINTEGRAT\n4 4 4 4\nMAXDEGRE\n4\nPRESSURE\nQUADRATI\n", false},
    };
    return r;
}

struct Case {
    std::string commands;                     // without GENERATI
    std::vector<std::array<double, 3>> node;  // positions, z along the axis
    std::vector<std::array<double, 3>> u;     // case 1's displacement at each node (x, y, z)
    bool meridian = true;
    std::size_t cases = 2;
};

Case make_case(const Row& row) {
    Case c;
    zebtest::SphereRun run;
    run.set_ka(row.ka, 1.0);
    run.time_sign = 1;
    run.ng1 = 16;
    zebtest::SphereLoad pulsating;
    pulsating.u = kDisplacement;
    zebtest::SphereLoad wave;
    wave.kind = zebtest::SphereLoad::kPlaneWave;
    std::vector<zebtest::SphereLoad> loads = {pulsating, wave};
    if (row.harmonic >= 0) {
        // An oblique harmonic takes plane waves only.
        wave.theta_deg = 50.0;
        loads = {wave};
        c.cases = 1;
    }
    if (row.body == Body::kSphere3D) {
        run.ng1 = 4;
        c.meridian = false;
        const zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(2, 1.0);
        c.commands = zebtest::sphere_command_file("chain", mesh, 1.0, {pulsating, wave}, run);
        c.node = mesh.nodes;
        for (const auto& p : mesh.nodes) {
            const double h = std::hypot(p[0], p[1], p[2]);
            c.u.push_back({p[0] / h, p[1] / h, p[2] / h});
        }
    } else {
        zebtest::Meridian m = row.body == Body::kConeTip ? matrix::conetip_meridian() : zebtest::sphere_meridian(8);
        if (row.body == Body::kProlate3) {
            m = zebtest::sphere_meridian(16);
            for (float& r : m.r) r /= 3.0f;
        }
        // The displacement that meridian_command_file gives: (r, z) of the node.
        c.commands = zebtest::meridian_command_file("chain", m, 1.0, loads, run);
        if (row.harmonic >= 0) {
            const std::string axi = "PROBLEM\nAXI\n";
            c.commands.replace(c.commands.find(axi), axi.size(),
                               "PROBLEM\nOBLICAXI\nNHARMONI " + std::to_string(row.harmonic) + "\n");
        }
        for (std::size_t i = 0; i < m.r.size(); ++i) {
            c.node.push_back({m.r[i], 0.0, m.z[i]});
            c.u.push_back({m.r[i], 0.0, m.z[i]});
        }
    }
    const std::string helmholtz = "SOLVING HELMHOLT\nINTEGRAT\n" + std::to_string(run.ng1) + " 4\n";
    c.commands.replace(c.commands.find(helmholtz), helmholtz.size(),
                       row.solving + "FARFIELD\nPATTERN BISTATIC\nPHI 0\nSPAN THETA 0 180\nSTEP 30\n\n");
    return c;
}

std::string with_generation(std::string commands, const std::string& generation) {
    return commands.insert(commands.rfind("END\n"), "GENERATI " + generation + "\n");
}

// The structural package's answer: case 1's displacements, and case 2's (zeros, or case 1's when it moves).
void write_displacements(const Case& c, bool moving) {
    const char* names[3] = {"case.vecux", "case.vecuy", "case.vecuz"};
    for (std::size_t d = 0; d < 3; ++d) {
        if (c.meridian && d == 1) continue;
        std::ofstream f(names[d], std::ios::binary);
        std::vector<std::complex<float>> u(c.node.size()), second(c.node.size());
        for (std::size_t i = 0; i < c.node.size(); ++i) u[i] = std::complex<float>(float(kDisplacement * c.u[i][d]));
        if (moving) second = u;
        if (c.cases == 1) {
            matrix::put_record(f, second);
            continue;
        }
        matrix::put_record(f, u);
        matrix::put_record(f, second);
    }
}

// What the judges printed on the terminal: each figure by load case and judge, and the refusal.
struct Judged {
    int exit_code = -1;
    std::map<std::string, double> figures;
    std::string refusal;  // "KEY N", empty when none
    std::vector<cplx> surface;
};

Judged judged(const std::string& commands) {
    std::remove(matrix::kSurfaceFile);
    const zebtest::SolverRun r = zebtest::run_solver_in_child(commands, matrix::keep_surface, "case");
    Judged j;
    j.exit_code = r.exit_code;
    static const std::regex figure(
        R"(Load case +(\d+) *(: field inside the body|: residual of the surface equation|, diagram +\d+ +of \w+ :))"
        R"([^0-9]*relative to (the|its) largest (pressure|value) +(\S+))");
    for (std::sregex_iterator it(r.terminal.begin(), r.terminal.end(), figure), end; it != end; ++it)
        j.figures[(*it)[1].str() + (*it)[2].str()] = std::stod((*it)[5].str());
    static const std::regex message(R"(Message: (\w+) +(\d+))");
    std::smatch m;
    if (std::regex_search(r.terminal, m, message)) j.refusal = m[1].str() + " " + m[2].str();
    if (r.exit_code == 0) {
        matrix::Outcome out;
        matrix::read_kept(out);
        j.surface = out.surface;
    }
    std::cout << "  exit " << r.exit_code << (j.refusal.empty() ? "" : ", " + j.refusal) << '\n';
    for (const auto& [what, value] : j.figures) std::cout << "    " << what << ": " << value << '\n';
    return j;
}

class ChainJudge : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ChainJudge, JudgedAsTheDirectRun) {
    const Row& row = rows()[GetParam()];
    SCOPED_TRACE(row.name);
    std::cout << row.name << '\n';
    zebtest::TempDir dir;
    const Case c = make_case(row);
    std::cout << " direct run\n";
    const Judged direct = judged(c.commands);

    const zebtest::SolverRun pre =
        zebtest::run_solver_in_child(with_generation(c.commands, "PRE-VOR"), nullptr, "case");
    ASSERT_EQ(pre.exit_code, 0) << pre.terminal;
    const zebtest::ChildResult v =
        zebtest::run_child(zebtest::built("bin/zebvorlink"), {"case", "zeb"}, "", {"VORNE_LANGUAGE"});
    ASSERT_EQ(v.exit_code, 0) << v.out << v.err;
    write_displacements(c, row.moving);
    std::cout << " chain\n";
    const Judged chain = judged(with_generation(c.commands, "POST-VOR"));

    const std::string refused = row.key != nullptr ? std::string(row.key) + " " + std::to_string(row.number) : "";
    EXPECT_EQ(chain.exit_code, row.key != nullptr ? 3 : 0);
    EXPECT_EQ(chain.refusal, refused);
    const std::string direct_refused =
        row.direct_key != nullptr ? std::string(row.direct_key) + " " + std::to_string(row.direct_number) : refused;
    EXPECT_EQ(direct.exit_code, direct_refused.empty() ? 0 : 3);
    EXPECT_EQ(direct.refusal, direct_refused);
    if (row.series && !row.moving) {
        // The same judges on the same pressures. The figures are relative to the largest pressure, which the
        // chain has to the single precision of the displacement files.
        ASSERT_EQ(chain.figures.size(), direct.figures.size());
        for (const auto& [what, value] : direct.figures) {
            ASSERT_TRUE(chain.figures.count(what)) << what;
            EXPECT_NEAR(chain.figures.at(what), value, 1e-5 * value + 1e-8) << what;
        }
    } else if (!row.series) {
        // A meridian's residual judges every case the chain accepts; a three-dimensional body's none.
        for (const char* l : {"1", "2"}) {
            if (chain.exit_code != 0) break;
            EXPECT_EQ(chain.figures.count(std::string(l) + ": residual of the surface equation"), c.meridian ? 1u : 0u)
                << l;
        }
    }
    if (row.moving) {
        // Case 2 holds the pulsation's pressure P1 and the wave's P2, whose figures f1 and f2 the direct run
        // gave: the field inside and the residual of their sum lie between (f1 |P1| -+ f2 |P2|) / |P1 + P2|
        // (largest values over the nodes). Left out, the displacements of case 2 leave a residual of 1.2.
        const std::size_t n = c.node.size();
        ASSERT_EQ(direct.surface.size(), 2 * n);
        ASSERT_EQ(chain.surface.size(), 2 * n);
        double p1 = 0.0, p2 = 0.0, sum = 0.0, worst = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const cplx want = direct.surface[i] + direct.surface[n + i];
            p1 = std::max(p1, std::abs(direct.surface[i]));
            p2 = std::max(p2, std::abs(direct.surface[n + i]));
            sum = std::max(sum, std::abs(want));
            worst = std::max(worst, std::abs(chain.surface[n + i] - want));
        }
        EXPECT_LT(worst, 1e-6 * sum);
        for (const char* judge : {": field inside the body", ": residual of the surface equation"}) {
            const std::string one = std::string("1") + judge, two = std::string("2") + judge;
            ASSERT_TRUE(chain.figures.count(two)) << two;
            const double f1 = direct.figures.at(one) * p1, f2 = direct.figures.at(two) * p2;
            EXPECT_LE(chain.figures.at(two), (f1 + f2) / sum * (1.0 + 1e-5) + 1e-8) << two;
            EXPECT_GE(chain.figures.at(two), (f1 - f2) / sum * (1.0 - 1e-5) - 1e-8) << two;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CoupledChain, ChainJudge, ::testing::Range<std::size_t>(0, rows().size()));

}  // namespace
