// Whole solver runs of a sphere meridian with the system matrix in each storage: in memory, in tiles of 128
// swapped to disk (BLOCKS SWAPPING), in blocks of 256 on disk (BLOCKS DISKSTOR) and in column pages
// (SKYLINE); as an axisymmetric body (PROBLEM AXI) and one Fourier harmonic of an oblique load (PROBLEM
// OBLICAXI). The runs keep their surface pressures, which the tests hold against the exact sphere solutions
// and against the run in memory.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <iostream>
#include <map>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_exact.h"
#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace zebtest {

struct Storage {
    const char* name;
    const char* commands;  // replaces "ALGORITH MEMORY\n"
};
inline const Storage kMemoryStorage{"MEMORY", "ALGORITH MEMORY\n"};
inline const std::vector<Storage> kOutOfCoreStorages = {
    {"BLOCKS SWAPPING", "ALGORITH BLOCKS\nPRIORITY SWAPPING\n"},
    {"BLOCKS DISKSTOR", "ALGORITH BLOCKS\nPRIORITY DISKSTOR\n"},
    {"SKYLINE", "ALGORITH SKYLINE\n"},
};

// PROBLEM AXI when HARMONIC < 0, else PROBLEM OBLICAXI of that harmonic.
struct MeridianGeometry {
    const char* name;
    int harmonic;
};
inline const std::vector<MeridianGeometry> kMeridianGeometries = {
    {"AXI", -1},
    {"OBLICAXI m = 0", 0},
    {"OBLICAXI m = 1", 1},
    {"OBLICAXI m = 2", 2},
};

constexpr double kMeridianKa = 1.0;
constexpr double kPulsatingU = 1.0e-6;  // uniform outward displacement of the pulsating sphere (m)
// The travel of the plane waves, in degrees from the axis in the plane PHI 0: along the axis for PROBLEM AXI;
// two oblique waves for an oblique harmonic, every harmonic of which is nonzero.
constexpr double kAxialWave = 0.0;
inline const std::vector<double> kObliqueWaves = {60.0, 120.0};

// The run options of every case: water at ka = 1 on the unit sphere, NG1 line points an element.
inline SphereRun meridian_run(int ng1 = 16) {
    SphereRun run;
    run.set_ka(kMeridianKa, 1.0);
    run.ng1 = ng1;
    return run;
}

inline SphereLoad plane_wave(double theta_deg) {
    SphereLoad w;
    w.kind = SphereLoad::kPlaneWave;
    w.theta_deg = theta_deg;
    return w;
}

inline SphereLoad pulsating_load() {
    SphereLoad p;
    p.u = kPulsatingU;
    return p;
}

// The load cases of a geometry: the pulsating sphere and the wave along the axis for PROBLEM AXI, the two
// oblique waves for an oblique harmonic.
inline std::vector<SphereLoad> meridian_loads(const MeridianGeometry& g) {
    if (g.harmonic < 0) return {pulsating_load(), plane_wave(kAxialWave)};
    std::vector<SphereLoad> loads;
    for (double t : kObliqueWaves) loads.push_back(plane_wave(t));
    return loads;
}

// The command file of meridian M in geometry G and storage S under LOADS, NG1 line points an element.
inline std::string meridian_storage_commands(const Meridian& m, const MeridianGeometry& g, const Storage& s,
                                             const std::vector<SphereLoad>& loads, int ng1 = 16) {
    std::string text = meridian_command_file("sphere meridian", m, 1.0, loads, meridian_run(ng1));
    const std::string memory = kMemoryStorage.commands;
    text.replace(text.find(memory), memory.size(), s.commands);
    if (g.harmonic >= 0)
        text.replace(text.find("PROBLEM\nAXI\n"), 12,
                     "PROBLEM\nOBLICAXI\nNHARMONI " + std::to_string(g.harmonic) + "\n");
    return text;
}

struct MeridianRun {
    SolverRun run;
    SurfacePressures surface;
    std::string listing;
};

inline MeridianRun run_meridian(const std::string& commands) {
    TempDir dir;
    MeridianRun r;
    r.run = run_solver_in_child(commands, keep_solution, "sphere");
    r.surface = read_solution();
    r.listing = read_file("sphere.lst");
    return r;
}

// Harmonic M (the factor of cos(M phi)) of the total surface pressure of the unit-amplitude plane wave on a
// rigid sphere, at the polar angle THETA, the wave travelling at the polar angle THETA_I in the plane PHI 0:
// the partial-wave series with P_n(cos gamma) split by the addition theorem,
//   P_n(cos gamma) = sum_m eps_m (n - m)! / (n + m)! P_n^m(cos theta) P_n^m(cos theta_i) cos(m phi),
// eps_0 = 1, eps_m = 2 (the phase convention of P_n^m cancels in the product).
inline cplx rigid_sphere_surface_harmonic(double ka, int m, double theta, double theta_i) {
    const unsigned terms = detail::series_terms(ka);
    cplx sum = 0.0, in = cplx(0.0, 1.0);  // i^(n+1)
    for (unsigned n = 0; n < terms; ++n) {
        if (static_cast<int>(n) >= m) {
            double ratio = m == 0 ? 1.0 : 2.0;
            for (unsigned k = n - m + 1; k <= n + m; ++k) ratio /= k;
            sum += in * double(2 * n + 1) * ratio * std::assoc_legendre(n, m, std::cos(theta)) *
                   std::assoc_legendre(n, m, std::cos(theta_i)) / (ka * ka * detail::hn_prime(n, ka));
        }
        in *= cplx(0.0, 1.0);
    }
    return sum;
}

// The exact surface pressures of load case L of geometry G at the nodes of meridian M.
inline std::vector<cplx> exact_meridian_pressures(const Meridian& m, const MeridianGeometry& g, int l) {
    const SphereRun run = meridian_run();
    const SphereLoad load = meridian_loads(g)[static_cast<std::size_t>(l - 1)];
    const double ka = run.k();  // unit radius
    std::vector<cplx> p;
    for (std::size_t i = 0; i < m.r.size(); ++i) {
        const double theta = std::atan2(double(m.r[i]), double(m.z[i]));
        if (load.kind == SphereLoad::kPulsating) {
            p.push_back(pulsating_sphere_pressure(run.density, run.omega(), run.k(), 1.0, load.u, 1.0));
        } else if (g.harmonic < 0) {
            p.push_back(rigid_sphere_surface_pressure(ka, std::cos(theta)));
        } else {
            p.push_back(
                rigid_sphere_surface_harmonic(ka, g.harmonic, theta, load.theta_deg * std::numbers::pi / 180.0));
        }
    }
    return p;
}

// The pressures of load case L of a run.
inline std::vector<cplx> load_case_pressures(const SurfacePressures& s, int l) {
    std::vector<cplx> p;
    if (l > s.cases) return p;
    for (int i = 1; i <= s.n; ++i) p.push_back(s.at(i, l));
    return p;
}

// The errors allowed to one geometry's load cases against the exact solution: load case L at [L - 1].
struct GeometryTolerance {
    MeridianGeometry geometry;
    std::vector<double> tolerance;
};

// Meridian M (NG1 line points an element) in each geometry of TABLE: the run in memory and the run in each
// out-of-core storage against the exact solution within the tolerances, and each out-of-core run against the
// one in memory to rounding. The listing of a storage named in PARTITION shows the line given there.
inline void check_meridian_storages(const Meridian& m, const std::vector<GeometryTolerance>& table, int ng1 = 16,
                                    const std::map<std::string, std::string>& partition = {}) {
    std::vector<Storage> storages = {kMemoryStorage};
    storages.insert(storages.end(), kOutOfCoreStorages.begin(), kOutOfCoreStorages.end());
    for (const GeometryTolerance& row : table) {
        const MeridianGeometry& g = row.geometry;
        SCOPED_TRACE(testing::Message() << g.name << ", " << m.r.size() << " nodes");
        const std::vector<SphereLoad> loads = meridian_loads(g);
        ASSERT_EQ(row.tolerance.size(), loads.size());
        SurfacePressures memory;
        for (const Storage& s : storages) {
            SCOPED_TRACE(s.name);
            const MeridianRun r = run_meridian(meridian_storage_commands(m, g, s, loads, ng1));
            ASSERT_EQ(r.run.exit_code, 0) << r.run.terminal;
            ASSERT_EQ(r.surface.n, static_cast<int>(m.r.size()));
            if (std::string_view(s.name) == kMemoryStorage.name) memory = r.surface;
            if (const auto line = partition.find(s.name); line != partition.end()) {
                EXPECT_NE(r.listing.find(line->second), std::string::npos) << line->second;
            }
            for (int l = 1; l <= static_cast<int>(loads.size()); ++l) {
                const std::vector<cplx> got = load_case_pressures(r.surface, l);
                const double exact_error = worst_relative(got, exact_meridian_pressures(m, g, l));
                const double memory_error = worst_relative(got, load_case_pressures(memory, l));
                std::cout << g.name << ", " << s.name << ", " << m.r.size() << " nodes, load case " << l << ": error "
                          << exact_error << ", against MEMORY " << memory_error << '\n';
                EXPECT_LT(exact_error, row.tolerance[static_cast<std::size_t>(l - 1)]) << "load case " << l;
                EXPECT_LT(memory_error, 1e-10) << "load case " << l;
            }
        }
    }
}

}  // namespace zebtest
