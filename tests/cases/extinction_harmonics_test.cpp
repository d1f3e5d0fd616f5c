// Oblique harmonics m >= 2 solved with PRESSURE FOURIER, judged by the field that their surface values leave
// inside the body beside the surface (harmonic m vanishes on the axis): series that converge off on
// elongated spheroids are refused (SOLCN 20) where the series one lower differs little, and right runs on the
// sphere pass within their error against the exact harmonic of the rigid sphere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "solver/state/run_blocks.h"
#include "tests/support/sphere_exact.h"
#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr char kPressures[] = "pressures.bin";

// The nodal pressures of the first load case when the surface results start (a series has given way to them).
void keep_pressures(std::string_view stage, int32_t) {
    if (stage != "edtprs") return;
    std::ofstream out(kPressures, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&zeb::matri9.b(1)),
              std::streamsize(sizeof(std::complex<double>)) * zeb::zebct3.n);
}

std::vector<std::complex<double>> read_pressures(int n) {
    std::vector<std::complex<double>> p(static_cast<std::size_t>(n));
    std::ifstream in(kPressures, std::ios::binary);
    in.read(reinterpret_cast<char*>(p.data()), std::streamsize(sizeof(std::complex<double>) * p.size()));
    return in ? p : std::vector<std::complex<double>>{};
}

struct Case {
    const char* what;
    double a, c;   // radial and axial semi-axes of the spheroid
    int lines;     // generating lines of its meridian, at equal steps of the polar parameter
    int harmonic;  // NHARMONI
    double k;      // wave number
    double theta;  // the plane wave's travel from the axis, degrees
    const char* solving;
    int terms, degree;  // FOURIER terms 0, MAXDEGRE
    int refused;        // the SOLCN number that stops the run, or 0: right within TOLERANCE of the exact harmonic
    double tolerance;
};

// Node i of the meridian at the polar parameter t = (i - 1) pi / (2 lines).
double node_angle(const Case& c, int i) { return (i - 1) * kPi / (2 * c.lines); }

std::string commands(const Case& c) {
    std::ostringstream s;
    s.precision(12);
    s << "* " << c.what << "\nLANGUAGE ENGLISH\nPROBLEM\nOBLICAXI\nNHARMONI " << c.harmonic << "\nNODES\n";
    for (int i = 1; i <= 2 * c.lines + 1; ++i) {
        const double t = node_angle(c, i);
        s << (i == 1 || i == 2 * c.lines + 1 ? 0.0 : c.a * std::sin(t)) << ' ' << c.c * std::cos(t) << " 0\n";
    }
    s << "\nELEMENTS\nINTEG3\n";
    for (int e = 0; e < c.lines; ++e) s << 2 * e + 1 << ' ' << 2 * e + 2 << ' ' << 2 * e + 3 << '\n';
    s << "\n\nEXTERNAL\n0 0 10\nPROPAGAT SCATTERI\nPLANEWAV\n1\n1 " << c.theta << " 0\nMATERIAL\nWATER\n"
      << "2250000000 1000\nFREQUENC\n"
      << c.k * 1500.0 / (2.0 * kPi) << "\nALGORITH MEMORY\nSOLVING " << c.solving
      << "\nINTEGRAT\n16 8 16 16\nPRESSURE\nFOURIER\nFOURIER\n"
      << c.terms << " 0\nMAXDEGRE\n"
      << c.degree << "\nEND\n";
    return s.str();
}

// Harmonic m of the exact total pressure on the rigid sphere at node I: the coefficient of cos(m phi) of the
// partial-wave series round the ring, by the trapezoidal rule (exact for the ring's few wavelengths).
std::complex<double> exact_harmonic(const Case& c, int i) {
    constexpr int kRing = 256;
    const double th = node_angle(c, i), th0 = c.theta * kPi / 180.0;
    std::complex<double> sum;
    for (int j = 0; j < kRing; ++j) {
        const double phi = 2.0 * kPi * j / kRing;
        const double cg = std::sin(th) * std::sin(th0) * std::cos(phi) + std::cos(th) * std::cos(th0);
        sum += zebtest::rigid_sphere_surface_pressure(c.k * c.a, cg) * std::cos(c.harmonic * phi);
    }
    return sum * (c.harmonic == 0 ? 1.0 : 2.0) / double(kRing);
}

// Wave number 2.5 in all; the spheroids' errors were measured against SOLVING HELMHOLT on the same meridian,
// the sphere's against its exact harmonic.
const Case kCases[] = {
    // 2:1: 24 % off (difference from FOURIER 7 0: 0.8 %), field 5.3 %.
    {"2:1 spheroid, harmonic 2, NULLFIEL FOURIER 8 0", 0.5, 1.0, 40, 2, 2.5, 50.0, "NULLFIEL", 8, 10, 20, 0.0},
    // 3:1: FOURIER 16 0 as far off, field 4.0 %; FOURIER 16 0 of harmonic 3 has not converged on these lines.
    {"3:1 spheroid, harmonic 2, NULLFIEL FOURIER 16 0", 1.0 / 3, 1.0, 60, 2, 2.5, 50.0, "NULLFIEL", 16, 20, 20, 0.0},
    {"3:1 spheroid, harmonic 3, NULLFIEL FOURIER 16 0", 1.0 / 3, 1.0, 60, 3, 2.5, 50.0, "NULLFIEL", 16, 20, 12, 0.0},
    // The coupled series: 2.3 % off on the 3:1 spheroid (field 0.48 %), 1.0 % on the 2:1 (field 0.27 %).
    {"3:1 spheroid, harmonic 2, COUPLING FOURIER 8 0", 1.0 / 3, 1.0, 60, 2, 2.5, 50.0, "COUPLING", 8, 20, 20, 0.0},
    {"2:1 spheroid, harmonic 2, COUPLING FOURIER 8 0", 0.5, 1.0, 40, 2, 2.5, 50.0, "COUPLING", 8, 20, 20, 0.0},
    // Sphere of radius 0.8 (ka 2), wave at 40 degrees. Harmonic 3 changes sign across the axis, which the
    // polar series follows slowly: FOURIER 8 0 is 0.66 % off, its field 0.056 %, above the odd harmonics'
    // 0.05 %; the coupled series 0.38 % off leaves the same field and is refused with it.
    {"sphere, harmonic 3, NULLFIEL FOURIER 8 0", 0.8, 0.8, 24, 3, 2.5, 40.0, "NULLFIEL", 8, 20, 20, 0.0},
    {"sphere, harmonic 3, COUPLING FOURIER 8 0", 0.8, 0.8, 24, 3, 2.5, 40.0, "COUPLING", 8, 20, 20, 0.0},
    // Right runs: harmonic 2 within 1.6e-5 (NULLFIEL) and 3.7e-5 (COUPLING) of the exact harmonic (field
    // 1e-5), harmonic 3 with FOURIER 16 0 within 0.15 % (field 6e-5).
    {"sphere, harmonic 2, NULLFIEL FOURIER 8 0", 0.8, 0.8, 24, 2, 2.5, 40.0, "NULLFIEL", 8, 20, 0, 3.5e-5},
    {"sphere, harmonic 2, COUPLING FOURIER 8 0", 0.8, 0.8, 24, 2, 2.5, 40.0, "COUPLING", 8, 20, 0, 8.0e-5},
    {"sphere, harmonic 3, NULLFIEL FOURIER 16 0", 0.8, 0.8, 24, 3, 2.5, 40.0, "NULLFIEL", 16, 24, 0, 3.0e-3},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

class ExtinctionHarmonics : public ::testing::TestWithParam<Case> {};

TEST_P(ExtinctionHarmonics, OffSeriesRefusedRightSeriesPass) {
    const Case& c = GetParam();
    zebtest::TempDir dir;
    const zebtest::SolverRun r = zebtest::run_solver_in_child(commands(c), keep_pressures, "harm");
    if (c.refused != 0) {
        EXPECT_EQ(r.exit_code, 3) << r.terminal;
        EXPECT_NE(r.terminal.find("SOLCN " + std::to_string(c.refused)), std::string::npos) << r.terminal;
        return;
    }
    ASSERT_EQ(r.exit_code, 0) << r.terminal;
    const std::vector<std::complex<double>> p = read_pressures(2 * c.lines + 1);
    ASSERT_FALSE(p.empty());
    double worst = 0.0, largest = 0.0;
    for (int i = 1; i <= 2 * c.lines + 1; ++i) {
        const std::complex<double> want = exact_harmonic(c, i);
        worst = std::max(worst, std::abs(p[static_cast<std::size_t>(i - 1)] - want));
        largest = std::max(largest, std::abs(want));
    }
    EXPECT_LT(worst / largest, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtinctionHarmonics, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::to_string(info.index); });

}  // namespace
