// The null-field and coupled formulations on an axisymmetric body under a wave off its axis (PROBLEM
// OBLICAXI, one Fourier harmonic of the load a run): the rigid sphere meridian in a plane wave at 60 degrees
// and along the axis, each harmonic of the surface pressure against the same harmonic of the partial-wave
// series, for SOLVING NULLFIEL with the pressure as nodal values and as a polar Fourier series, and for
// SOLVING COUPLING; and the coupled rows at the irregular frequency ka = pi of the sphere, where the
// Helmholtz equation alone fails in harmonic 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "solver/results/nullfield_results.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_exact.h"
#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace {

using zebtest::cplx;
using zebtest::harmonic_of;
using zebtest::SphereLoad;
constexpr double kPi = 3.141592653589793;
constexpr double kRadius = 1.0;

// Harmonic M of the exact surface pressure of the rigid sphere at reduced wave number KA, at the polar angle
// THETA, in the unit wave travelling at INCIDENCE (radians) from the axis in the plane phi = 0.
cplx exact_harmonic(int m, double ka, double incidence, double theta, int time_sign) {
    return harmonic_of(m, [&](double phi) {
        const double c = std::sin(incidence) * std::sin(theta) * std::cos(phi) + std::cos(incidence) * std::cos(theta);
        return zebtest::rigid_sphere_surface_pressure(ka, c, time_sign);
    });
}

// How the system is formed: its SOLVING, INTEGRAT and null-field commands; FOURIER_P >= 0 for a pressure
// given as the polar Fourier series of that many terms plus one.
struct Formulation {
    const char* name;
    std::string commands;
    int fourier_p = -1;
};

// Line points 16 for the null-field integrals of each generating line, degrees up to 20 about the centre.
const Formulation kNullQuadratic{"NULLFIEL QUADRATI",
                                 "SOLVING NULLFIEL\nINTEGRAT\n16 4 16 16\nMAXDEGRE\n20\nPRESSURE\nQUADRATI\n"};
const Formulation kNullFourier{
    "NULLFIEL FOURIER", "SOLVING NULLFIEL\nINTEGRAT\n16 4 16 16\nMAXDEGRE\n20\nPRESSURE\nFOURIER\nFOURIER\n16 0\n", 16};
const Formulation kCoupled{"COUPLING", "SOLVING COUPLING\nINTEGRAT\n16 4 16 16\nMAXDEGRE\n12\nPRESSURE\nQUADRATI\n"};
const Formulation kCoupledFourier{
    "COUPLING FOURIER", "SOLVING COUPLING\nINTEGRAT\n16 4 16 16\nMAXDEGRE\n12\nPRESSURE\nFOURIER\nFOURIER\n12 0\n"};
const Formulation kHelmholtz{"HELMHOLT", "SOLVING HELMHOLT\nINTEGRAT\n16 4\n"};

struct Case {
    const Formulation* formulation;
    int harmonic;
    double ka, incidence_deg;
    int time_sign = 0;
};

// Stage observer: when the solved unknowns stand in "B", keeps the M unknowns of each load case (nodal pressures
// or Fourier coefficients) padded with zeros to the node count, in the layout of keep_solution.
void keep_unknowns(std::string_view stage, int32_t) {
    if (!zebtest::unknowns_stage(stage)) return;
    const int32_t n = zeb::zebct3.n, cases = zeb::zebct3.load_cases, m = zeb::zebct3.unknowns;
    std::ofstream out(zebtest::kSolutionFile, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&n), sizeof n);
    out.write(reinterpret_cast<const char*>(&cases), sizeof cases);
    for (int32_t l = 1; l <= cases; ++l) {
        std::vector<cplx> v(static_cast<std::size_t>(n), 0.0);
        for (int32_t i = 1; i <= m && i <= n; ++i)
            v[static_cast<std::size_t>(i - 1)] = zeb::matri9.b(int64_t{l - 1} * zeb::matri9.ld + i);
        out.write(reinterpret_cast<const char*>(v.data()), std::streamsize(sizeof(cplx)) * n);
    }
}

// The run of case C on the sphere meridian of NE generating lines: the largest difference of the surface
// pressure from the exact harmonic over the largest exact value (1e9 when the run fails). A run REFUSED is
// expected to stop by the conditioning of its rows (SOLCN 24, exit 3): 0.
double surface_error(const Case& c, int ne, bool refused = false) {
    const zebtest::Meridian m = zebtest::sphere_meridian(ne, kRadius);
    zebtest::SphereRun run;
    run.set_ka(c.ka, kRadius);
    run.time_sign = c.time_sign;
    run.ng1 = 16;
    SphereLoad wave;
    wave.kind = SphereLoad::kPlaneWave;
    wave.theta_deg = c.incidence_deg;
    std::string s = zebtest::meridian_command_file("rigid sphere meridian", m, kRadius, {wave}, run);
    const std::string helmholtz = "SOLVING HELMHOLT\nINTEGRAT\n16 4\n";
    s.replace(s.find(helmholtz), helmholtz.size(), c.formulation->commands);
    s.replace(s.find("PROBLEM\nAXI\n"), 12, "PROBLEM\nOBLICAXI\nNHARMONI " + std::to_string(c.harmonic) + "\n");
    zebtest::TempDir dir;
    const zebtest::SolverRun r = zebtest::run_solver_in_child(s, keep_unknowns);
    if (refused) {
        EXPECT_EQ(r.exit_code, 3);
        EXPECT_NE(r.terminal.find("Message: SOLCN 24"), std::string::npos) << r.terminal;
        return 0.0;
    }
    const zebtest::SurfacePressures p = zebtest::read_solution();
    if (r.exit_code != 0 || p.n != static_cast<int>(m.r.size())) {
        ADD_FAILURE() << r.terminal;
        return 1e9;
    }
    std::vector<cplx> got, want;
    const double incidence = c.incidence_deg * kPi / 180.0;
    const int fp = c.formulation->fourier_p;
    for (int i = 1; i <= p.n; ++i) {
        const double rr = m.r[i - 1], z = m.z[i - 1];
        got.push_back(fp < 0 ? p.at(i, 1) : zeb::fourier_pressure(&p.p[0], fp, 0, rr, 0.0, z));
        want.push_back(exact_harmonic(c.harmonic, c.ka, incidence, std::atan2(rr, z), c.time_sign));
    }
    // The harmonic's record of CHAMP2 (record h + 1 of one load case) holds the pressures at the nodes, those
    // of a Fourier series too (its coefficients were written there).
    const std::string champ2 = zebtest::read_file("sphere.champ2");
    const std::size_t bytes = sizeof(cplx) * got.size();
    std::vector<cplx> stored(got.size());
    if (champ2.size() >= (c.harmonic + 1) * bytes)
        std::memcpy(stored.data(), champ2.data() + c.harmonic * bytes, bytes);
    EXPECT_LT(zebtest::worst_relative(stored, got), 1e-12);
    return zebtest::worst_relative(got, want);
}

// Each harmonic of each formulation against the exact harmonic: harmonics 0 to 3 of the wave at 60 degrees,
// whose incident rows of degree n and order m are not those of m <= n <= m + 1 alone, and harmonic 0 of the
// wave along the axis. (Harmonic 1 with the Fourier series is refused.) The incident rows are the wave's own
// expansion, not forms in (cos Theta)^(n-m) (sin Theta)^m, and the nodes on the axis are held to the same
// tolerance under harmonics 2 and 3.
TEST(ObliqueNullField, EachHarmonicMatchesThePartialWaveSeries) {
    struct Row {
        Case c;
        double tolerance;
        bool refused = false;  // stopped by the conditioning of the rows (SOLCN 24)
    };
    // Tolerances about twice the errors measured. The nodal null field of harmonic 0 at ka 2 along the axis
    // (0.35 % off) is refused by the conditioning of its rows: the figure 4.7 above 4.5, where the same mesh at
    // MAXDEGRE 16 was 1.1 % off at 4.9.
    // clang-format off
    const Row rows[] = {
        {{&kNullQuadratic, 0, 1.0, 60.0}, 1.2e-3},
        {{&kNullQuadratic, 1, 1.0, 60.0}, 7e-4},
        {{&kNullQuadratic, 2, 1.0, 60.0}, 2e-3},
        {{&kNullQuadratic, 3, 1.0, 60.0}, 5e-3},
        {{&kNullQuadratic, 1, 2.0, 60.0, 1}, 3e-3},
        {{&kNullQuadratic, 0, 2.0, 0.0}, 0.0, true},
        {{&kNullFourier, 0, 1.0, 60.0}, 5e-5},
        {{&kNullFourier, 2, 1.0, 60.0}, 1.6e-4},
        {{&kNullFourier, 3, 1.0, 60.0}, 4e-3},
        {{&kNullFourier, 0, 2.0, 0.0}, 1.2e-4},
        {{&kCoupled, 0, 1.0, 60.0}, 5e-4},
        {{&kCoupled, 1, 1.0, 60.0}, 1e-3},
        {{&kCoupled, 2, 1.0, 60.0}, 1.6e-3},
        {{&kCoupled, 2, 2.0, 60.0, 1}, 3.1e-3},
        {{&kCoupled, 0, 2.0, 0.0}, 8.5e-3},
        {{&kCoupledFourier, 0, 1.0, 60.0}, 2e-4},
        {{&kCoupledFourier, 2, 1.0, 60.0}, 6.7e-4},
    };
    // clang-format on
    for (const Row& row : rows) {
        const Case& c = row.c;
        SCOPED_TRACE(testing::Message() << c.formulation->name << " harmonic " << c.harmonic << " ka " << c.ka
                                        << " incidence " << c.incidence_deg << " time sign " << c.time_sign);
        const double error = surface_error(c, 8, row.refused);
        if (row.refused) continue;
        std::cout << c.formulation->name << ", harmonic " << c.harmonic << ", ka " << c.ka << ", incidence "
                  << c.incidence_deg << ", time sign " << c.time_sign << ": surface error " << error << '\n';
        EXPECT_LT(error, row.tolerance);
    }
}

// At the irregular frequencies of the sphere, where the Helmholtz equation alone has a spurious interior
// solution (j_n(ka) = 0: ka = pi for degree 0, which harmonic 0 holds; ka = 4.4934 for degree 1, which
// harmonic 1 holds), the null-field rows of the coupled formulation keep the pressure right. Measured on 16
// generating lines: coupled 7.6e-5 and 4.5e-4, the Helmholtz equation alone 21 % and 690 % off.
TEST(ObliqueNullField, CoupledRowsHoldAtIrregularFrequencies) {
    const struct {
        int harmonic;
        double ka, tolerance;
    } rows[] = {{0, kPi, 1.6e-4}, {1, 4.493409457909064, 1e-3}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "harmonic " << r.harmonic << " ka " << r.ka);
        const double coupled = surface_error({&kCoupled, r.harmonic, r.ka, 60.0}, 16);
        const double helmholtz = surface_error({&kHelmholtz, r.harmonic, r.ka, 60.0}, 16);
        std::cout << "harmonic " << r.harmonic << ", ka " << r.ka << ": COUPLING " << coupled << ", HELMHOLT "
                  << helmholtz << '\n';
        EXPECT_LT(coupled, r.tolerance);
        EXPECT_GT(helmholtz, 0.1);  // the frequency is irregular indeed
    }
}

}  // namespace
