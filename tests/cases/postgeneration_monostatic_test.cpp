// Monostatic far fields of post-generation runs on a small sphere and its meridian, the structural package played by
// the test after the pre-generation run and zebvorlink. Each monostatic direction's surface pressure is the rigid
// body's less the pressure radiated by the direction's structural displacements (UXMONO, UYMONO, UZMONO), so
// its far field is the direct run's rigid monostatic field less the far field that the direct run radiates
// from the same displacements: the velocity term of the displacements included. POST-VOR TEST (no structural
// term) gives the rigid monostatic field, whether GENERATI comes before or after the load cases.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_exact.h"
#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using cplx = std::complex<double>;

// Three monostatic directions (theta 0, 90 and 180 at phi 0) and, for the radiation of the displacements,
// the bistatic diagram of the same directions.
constexpr int kDirections = 3;
const std::string kMonostatic = "FARFIELD\nPATTERN MONOSTAT\nPHI 0\nSPAN THETA 0 180\nSTEP 90\n\n";
const std::string kBistatic = "FARFIELD\nPATTERN BISTATIC\nPHI 0\nSPAN THETA 0 180\nSTEP 90\n\n";

// The sphere at ka = 1 under "+IWT" in a plane wave along z: 56 nodes, or the meridian of 9 nodes (PROBLEM
// AXI); its displacements U of the structural package (neither uniform nor radial), as single-precision
// values that the command file gives exactly. On the meridian U has a radial component (x, and VECUX,
// UXMONO) and an axial one (y in the input frame of an axisymmetric body, the solver's z, and VECUZ, UZMONO).
struct Case {
    zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(2, 1.0);
    zebtest::Meridian meridian = zebtest::sphere_meridian(4, 1.0);
    bool axisymmetric = false;
    zebtest::SphereRun run;
    Case() {
        run.set_ka(1.0, 1.0);
        run.time_sign = 1;
    }
    // SYMMETRY command of geometry-only planes (the whole mesh given), or nothing.
    std::string symmetry;
    int n() const { return static_cast<int>(axisymmetric ? meridian.r.size() : mesh.nodes.size()); }
    // The components the solver has: x, y, z, or on the meridian x and z.
    std::vector<int> components() const { return axisymmetric ? std::vector<int>{0, 2} : std::vector<int>{0, 1, 2}; }
    std::complex<float> u(int i, int c) const {
        if (axisymmetric) {
            const double r = meridian.r[std::size_t(i)], z = meridian.z[std::size_t(i)];
            const double re = c == 0 ? 1.0e-6 * r * (1.0 + 0.5 * z) : c == 2 ? 1.0e-6 * (z + 0.3 * r) : 0.0;
            const double im = c == 0 ? 0.25e-6 * r * z : c == 2 ? -0.5e-6 * r : 0.0;
            return {static_cast<float>(re), static_cast<float>(im)};
        }
        const auto& p = mesh.nodes[std::size_t(i)];
        const double re = 1.0e-6 * (p[c] + 0.5 * p[(c + 1) % 3]), im = 0.25e-6 * p[c] * p[2];
        return {static_cast<float>(re), static_cast<float>(im)};
    }
    std::string head() const {
        const std::string nodes =
            axisymmetric ? zebtest::meridian_mesh_commands(meridian) : zebtest::mesh_commands(mesh);
        return "* monostatic post-generation\nLANGUAGE ENGLISH\n" + nodes + symmetry +
               (axisymmetric ? "" : "EXTERNAL\n0 0 10\n");
    }
    std::string scattering() const { return "PROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\n"; }
    std::string radiation() const {
        std::ostringstream s;
        s.precision(9);
        s << "PROPAGAT RADIATIO\nDISPLACE INCOMING\n";
        for (int part = 0; part < 2; ++part)
            for (int i = 0; i < n(); ++i) {
                // A node of the meridian takes its radial and axial components as x and y.
                const int order[3] = {0, axisymmetric ? 2 : 1, axisymmetric ? 1 : 2};
                s << i + 1;
                for (int c : order) s << ' ' << (part == 0 ? u(i, c).real() : u(i, c).imag());
                s << '\n';
            }
        return s.str();
    }
    // The scattering case with GENERATI (when given) before or after it, and the field request; on the
    // meridian the harmonic 0 of an oblique-harmonic body, an AXI problem taking bistatic diagrams only.
    std::string commands(const std::string& generation, bool generation_first, const std::string& fields) const {
        std::string g = generation.empty() ? "" : "GENERATI " + generation + "\n";
        std::string text = head() + (generation_first ? g + scattering() : scattering() + g) + fields;
        if (axisymmetric) text.replace(text.find("PROBLEM\nAXI\n"), 12, "PROBLEM\nOBLICAXI\nNHARMONI 0\n");
        return text + zebtest::detail::run_commands(run);
    }
    // The radiation of U alone, with the bistatic diagram.
    std::string radiation_commands() const {
        std::string text = head() + radiation() + kBistatic + zebtest::detail::run_commands(run);
        // The ring kernels of the oblique-harmonic body.
        if (axisymmetric) text.insert(text.rfind("END\n"), "INTEGAXI\nGAUSSLEG\n");
        return text;
    }

    // The displacements of direction p (from 0): U times a factor of the direction and a scale that brings
    // their far field near the rigid body's back-scattered field of the incident waves of 1e-6 Pa.
    static constexpr double kScale = 1.0e-10;
    cplx factor(int p) const { return kScale * cplx(1.0 + p, 0.5 - 0.25 * p); }
    // VECUX, VECUY, VECUZ: one record for the scattering case; UXMONO, UYMONO, UZMONO: a header record of n
    // values, then one column of n double complex values a direction, the factor of the direction times U as
    // VECU holds it (widened from the bytes written: a single complex just rounded from doubles was seen to
    // keep its unrounded value under the vectoriser).
    void write_displacements() const {
        const char* vecu[3] = {"case.vecux", "case.vecuy", "case.vecuz"};
        const char* mono[3] = {"case.uxmono", "case.uymono", "case.uzmono"};
        for (int c : components()) {
            {
                std::ofstream f(vecu[c], std::ios::binary);
                const int32_t len = 8 * n();
                f.write(reinterpret_cast<const char*>(&len), 4);
                for (int i = 0; i < n(); ++i) {
                    const std::complex<float> v = u(i, c);
                    f.write(reinterpret_cast<const char*>(&v), 8);
                }
                f.write(reinterpret_cast<const char*>(&len), 4);
            }
            const std::vector<zebtest::Bytes> records = zebtest::sequential_records(vecu[c]);
            ASSERT_EQ(records.size(), 1u);
            ASSERT_EQ(records[0].size(), std::size_t(8 * n()));
            std::ofstream m(mono[c], std::ios::binary);
            const std::vector<cplx> header(std::size_t(n()), cplx{-7.0, 7.0});
            m.write(reinterpret_cast<const char*>(header.data()), std::streamsize(16 * n()));
            for (int p = 0; p < kDirections; ++p)
                for (int i = 0; i < n(); ++i) {
                    std::complex<float> w;
                    std::memcpy(&w, records[0].data() + 8 * i, 8);
                    const cplx v = factor(p) * cplx(w);
                    m.write(reinterpret_cast<const char*>(&v), 16);
                }
        }
    }
};

double worst_relative(const std::vector<cplx>& got, const std::vector<cplx>& want) {
    return zebtest::worst_relative(got, want);
}

// The geometries of the runs: the whole sphere, and the whole sphere with two planes of its geometry (the
// matrix and the fields completed over the images). A meridian takes no monostatic diagram: AXI refuses it,
// and so does an oblique-harmonic body, whose monostatic field is wrong off the axis.
struct Geometry {
    const char* name;
    const char* symmetry;
    bool axisymmetric;
};
const Geometry kGeometries[] = {
    {"no symmetry plane", "", false},
    {"geometry planes XOZ and YOZ", "SYMMETRY\nGEOMETRY SYMMETRI\nPLANE XOZ\nPLANE YOZ\n\n", false},
};

// The direct runs of case C (the rigid monostatic field of the scattering case, the bistatic far field that
// U radiates), then its pre-generation run and zebvorlink.
void prepare(const Case& c, std::vector<cplx>& rigid, std::vector<cplx>& radiated) {
    zebtest::DiagramKeeper keeper;
    zebtest::SolverRun r = zebtest::run_solver_in_child(c.commands("", false, kMonostatic), nullptr, "direct", &keeper);
    ASSERT_EQ(r.exit_code, 0) << r.terminal;
    rigid = zebtest::read_diagrams()[1];
    ASSERT_EQ(rigid.size(), std::size_t(kDirections));
    r = zebtest::run_solver_in_child(c.radiation_commands(), nullptr, "radiated", &keeper);
    ASSERT_EQ(r.exit_code, 0) << r.terminal;
    radiated = zebtest::read_diagrams()[1];
    ASSERT_EQ(radiated.size(), std::size_t(kDirections));
    r = zebtest::run_solver_in_child(c.commands("PRE-VOR", false, kMonostatic), nullptr, "case");
    ASSERT_EQ(r.exit_code, 0) << r.terminal;
    const zebtest::ChildResult v =
        zebtest::run_child(zebtest::built("bin/zebvorlink"), {"case"}, "", {"VORNE_LANGUAGE"});
    ASSERT_EQ(v.exit_code, 0) << v.out << v.err;
}

// The monostatic field of a post-generation run of C's commands, empty when it fails.
std::vector<cplx> monostatic(const Case& c, const std::string& generation, bool generation_first) {
    zebtest::DiagramKeeper keeper;
    const zebtest::SolverRun r =
        zebtest::run_solver_in_child(c.commands(generation, generation_first, kMonostatic), nullptr, "case", &keeper);
    EXPECT_EQ(r.exit_code, 0) << r.terminal;
    return zebtest::read_diagrams()[1];
}

TEST(PostGenerationMonostatic, FieldIsTheRigidBodysLessTheRadiationOfTheDisplacements) {
    for (const Geometry& geometry : kGeometries) {
        SCOPED_TRACE(geometry.name);
        zebtest::TempDir dir;
        Case c;
        c.symmetry = geometry.symmetry;
        c.axisymmetric = geometry.axisymmetric;
        std::vector<cplx> rigid, radiated;
        ASSERT_NO_FATAL_FAILURE(prepare(c, rigid, radiated));
        ASSERT_NO_FATAL_FAILURE(c.write_displacements());
        const std::vector<cplx> got = monostatic(c, "POST-VOR", false);
        std::vector<cplx> want(kDirections);
        double structural = 0.0, back_scattered = 0.0;
        for (int p = 0; p < kDirections; ++p) {
            want[std::size_t(p)] = rigid[std::size_t(p)] - c.factor(p) * radiated[std::size_t(p)];
            structural = std::max(structural, std::abs(c.factor(p) * radiated[std::size_t(p)]));
            back_scattered = std::max(back_scattered, std::abs(rigid[std::size_t(p)]));
        }
        const double error = worst_relative(got, want);
        std::cout << geometry.name << ": structural term " << structural << " against the back-scattered field "
                  << back_scattered << "; POST-VOR against the direct runs: " << error << '\n';
        // The two terms are of one size, so that neither hides the other's error.
        EXPECT_GT(structural, 0.2 * back_scattered);
        EXPECT_LT(structural, 5.0 * back_scattered);
        // Measured 2.5e-15, the same integrals summed in another order (without the velocity term of the
        // displacements: 55 % off).
        EXPECT_LT(error, 1e-12);
    }
}

// GENERATI read before or after the load cases, the same run: the rigid monostatic field of the direct run.
TEST(PostGenerationMonostatic, GenerationBeforeOrAfterTheLoadsGivesTheSameRun) {
    zebtest::TempDir dir;
    Case c;
    std::vector<cplx> rigid, radiated;
    ASSERT_NO_FATAL_FAILURE(prepare(c, rigid, radiated));
    for (bool first : {true, false}) {
        SCOPED_TRACE(first ? "GENERATI before PROPAGAT" : "GENERATI after PROPAGAT");
        const std::vector<cplx> got = monostatic(c, "POST-VOR TEST", first);
        const double error = worst_relative(got, rigid);
        std::cout << (first ? "before" : "after") << ": POST-VOR TEST against the direct rigid run: " << error << '\n';
        // Measured 2.6e-16 both ways (GENERATI first ended the run with exit 3, as if it had radiation cases
        // only).
        EXPECT_LT(error, 1e-12);
    }
}

}  // namespace

// What UXMONO, UYMONO and UZMONO must hold. The bistatic pass adds the radiation of VECUX, VECUY, VECUZ to
// the rigid body's pressure, the monostatic pass takes that of the monostatic columns off it: the same motion
// written to both gives rigid + radiated at THETA 180 (the back-scattering of the wave along +z) and rigid -
// radiated in the monostatic direction THETA 180 (the same wave, of 1e-6 Pa). So a structure that moves by V
// under the wave of 1 Pa (VECUZ) must write -1e-6 V to the monostatic column: the monostatic field is then
// 1e-6 times the bistatic back-scattering, as the physics has it.
TEST(PostGenerationMonostatic, MonostaticColumnsHoldMinusTheMotionUnderTheirWave) {
    zebtest::TempDir dir;
    Case c;
    std::vector<cplx> rigid, radiated;
    ASSERT_NO_FATAL_FAILURE(prepare(c, rigid, radiated));
    zebtest::DiagramKeeper keeper;
    zebtest::SolverRun r = zebtest::run_solver_in_child(c.commands("", false, kBistatic), nullptr, "direct", &keeper);
    ASSERT_EQ(r.exit_code, 0) << r.terminal;
    const std::vector<cplx> rigid_bistatic = zebtest::read_diagrams()[1];
    ASSERT_EQ(rigid_bistatic.size(), std::size_t(kDirections));
    // V = s U, s a power of 2 (exact in single precision) that brings the radiation of V near the rigid
    // body's back-scattering, so that neither term hides the other's sign.
    const int back = kDirections - 1;  // THETA 180
    const double s = std::exp2(std::round(std::log2(std::abs(rigid_bistatic[back]) / std::abs(radiated[back]))));
    const char* vecu[3] = {"case.vecux", "case.vecuy", "case.vecuz"};
    const char* mono[3] = {"case.uxmono", "case.uymono", "case.uzmono"};
    for (int k : c.components()) {
        std::vector<std::complex<float>> v(std::size_t(c.n()));
        for (int i = 0; i < c.n(); ++i) v[std::size_t(i)] = static_cast<float>(s) * c.u(i, k);
        std::ofstream f(vecu[k], std::ios::binary);
        const int32_t len = 8 * c.n();
        f.write(reinterpret_cast<const char*>(&len), 4);
        f.write(reinterpret_cast<const char*>(v.data()), std::streamsize(8 * c.n()));
        f.write(reinterpret_cast<const char*>(&len), 4);
        std::ofstream m(mono[k], std::ios::binary);
        const std::vector<cplx> header(std::size_t(c.n()));
        m.write(reinterpret_cast<const char*>(header.data()), std::streamsize(16 * c.n()));
        for (int p = 0; p < kDirections; ++p)
            for (int i = 0; i < c.n(); ++i) {
                const cplx w = -1.0e-6 * cplx(v[std::size_t(i)]);
                m.write(reinterpret_cast<const char*>(&w), 16);
            }
    }
    // One FARFIELD command, the monostatic diagram 1 and the bistatic diagram 2.
    const std::string both = kMonostatic.substr(0, kMonostatic.size() - 1) + kBistatic.substr(9);
    r = zebtest::run_solver_in_child(c.commands("POST-VOR", false, both), nullptr, "case", &keeper);
    ASSERT_EQ(r.exit_code, 0) << r.terminal;
    const auto d = zebtest::read_diagrams();
    const std::vector<cplx> monostatic = d.at(1), bistatic = d.at(2);
    ASSERT_EQ(monostatic.size(), std::size_t(kDirections));
    ASSERT_EQ(bistatic.size(), std::size_t(kDirections));
    const cplx rad = s * radiated[back];
    std::cout << "THETA 180: rigid " << rigid_bistatic[back] << ", radiated by V " << rad << "; bistatic pass "
              << bistatic[back] << ", monostatic pass x 1e6 " << 1.0e6 * monostatic[back] << '\n';
    EXPECT_GT(std::abs(rad), 0.4 * std::abs(rigid_bistatic[back]));
    EXPECT_LT(std::abs(rad), 2.5 * std::abs(rigid_bistatic[back]));
    // The bistatic pass: rigid + radiated; the monostatic pass with -1e-6 V: 1e-6 (rigid + radiated), the
    // bistatic back-scattering of a wave of 1e-6 Pa; and the rigid parts of the two passes (the direct runs).
    const double plus = worst_relative({bistatic[back]}, {rigid_bistatic[back] + rad});
    const double same = worst_relative({1.0e6 * monostatic[back]}, {bistatic[back]});
    const double rigid_parts = worst_relative({1.0e6 * rigid[back]}, {rigid_bistatic[back]});
    std::cout << "bistatic against rigid + radiated: " << plus << ", monostatic x 1e6 against bistatic: " << same
              << ", rigid parts: " << rigid_parts << '\n';
    // Measured 0 to 1e-15, the same integrals summed in another order; with +1e-6 V in the monostatic
    // columns the monostatic pass is 1e-6 (rigid - radiated), 98 % off the bistatic one here.
    EXPECT_LT(plus, 1e-12);
    EXPECT_LT(same, 1e-12);
    EXPECT_LT(rigid_parts, 1e-12);
}
