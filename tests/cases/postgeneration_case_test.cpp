// Whole post-generation runs on a small sphere, the structural package played by the test: a pre-generation
// run and zebvorlink leave the inverse products, the test writes the displacements VECUX, VECUY, VECUZ as
// single-precision complex records, and the POST-VOR run must give the surface pressure of the direct run of
// the same case (by linearity, for a scattering case: the rigid-body pressure plus the pressure radiated by
// its displacements). POST-VOR TEST runs without the displacement files and gives scattering cases no
// structural term; inconsistent inputs stop with their message and exit 3.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "solver/state/run_blocks.h"
#include "tests/solver/control/message_text.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using cplx = std::complex<double>;
using Bytes = std::vector<unsigned char>;

constexpr char kPressureFile[] = "pressure.bin";

// Stage observer: at the surface printing, the pressure of every load case, B + BVOR in the post-generation
// modes (BVOR is not allocated otherwise), n values a case.
void keep_pressure(std::string_view stage, int32_t) {
    if (stage != "edtprs") return;
    const int32_t n = zeb::zebct3.n;
    std::ofstream out(kPressureFile, std::ios::binary);
    for (int32_t l = 1; l <= zeb::zebct3.load_cases; ++l)
        for (int32_t i = 1; i <= n; ++i) {
            const int64_t at = int64_t{l - 1} * zeb::matri9.ld + i;
            cplx p = zeb::matri9.b(at);
            if (zeb::matr10.allocated()) p += zeb::matr10(at);
            out.write(reinterpret_cast<const char*>(&p), sizeof p);
        }
}

std::vector<cplx> read_pressure() {
    const Bytes b = zebtest::read_bytes(kPressureFile);
    std::vector<cplx> p(b.size() / sizeof(cplx));
    if (!p.empty()) std::memcpy(p.data(), b.data(), b.size());
    return p;
}

// The case: the sphere of 56 nodes at ka = 1, time convention +iwt; load case 1 a prescribed displacement
// that is neither uniform nor radial, load case 2 a plane wave along z.
struct Case {
    zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(2, 1.0);
    zebtest::SphereRun run;
    Case() {
        run.set_ka(1.0, 1.0);
        run.time_sign = 1;
    }
    int n() const { return static_cast<int>(mesh.nodes.size()); }
    // Displacement of node i (from 0), component c, as single precision values that the command file gives
    // exactly.
    std::complex<float> u(int i, int c) const {
        const auto& p = mesh.nodes[std::size_t(i)];
        const double re = 1.0e-6 * (p[c] + 0.5 * p[(c + 1) % 3]), im = 0.25e-6 * p[c] * p[2];
        return {static_cast<float>(re), static_cast<float>(im)};
    }
    std::string commands(const std::string& generation) const {
        std::ostringstream s;
        s.precision(9);
        s << "* post-generation\nLANGUAGE ENGLISH\n" << zebtest::mesh_commands(mesh) << "EXTERNAL\n0 0 10\n";
        s << "PROPAGAT RADIATIO\nDISPLACE INCOMING\n";
        for (int part = 0; part < 2; ++part)
            for (int i = 0; i < n(); ++i) {
                s << i + 1;
                for (int c = 0; c < 3; ++c) s << ' ' << (part == 0 ? u(i, c).real() : u(i, c).imag());
                s << '\n';
            }
        s << "PROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\n";
        std::string text = s.str() + zebtest::detail::run_commands(run);
        if (!generation.empty()) text.insert(text.rfind("END\n"), "GENERATI " + generation + "\n");
        return text;
    }
    // VECUX, VECUY, VECUZ: one record of n single complex values for each of the two load cases.
    void write_displacements() const {
        const char* names[3] = {"case.vecux", "case.vecuy", "case.vecuz"};
        for (int c = 0; c < 3; ++c) {
            std::ofstream f(names[c], std::ios::binary);
            for (int l = 0; l < 2; ++l) {
                const int32_t len = 8 * n();
                f.write(reinterpret_cast<const char*>(&len), 4);
                for (int i = 0; i < n(); ++i) {
                    const std::complex<float> v = u(i, c);
                    f.write(reinterpret_cast<const char*>(&v), 8);
                }
                f.write(reinterpret_cast<const char*>(&len), 4);
            }
        }
    }
};

double worst_relative(const std::vector<cplx>& got, const std::vector<cplx>& want) {
    double scale = 0.0, diff = 0.0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        scale = std::max(scale, std::abs(want[i]));
        diff = std::max(diff, std::abs(got[i] - want[i]));
    }
    return diff / scale;
}

class PostGeneration : public ::testing::Test {
protected:
    void SetUp() override {
        // The direct run: the pressure radiated by the displacements (case 1), the rigid sphere (case 2).
        zebtest::SolverRun r = zebtest::run_solver_in_child(c.commands(""), keep_pressure, "direct");
        ASSERT_EQ(r.exit_code, 0) << r.terminal;
        direct = read_pressure();
        ASSERT_EQ(direct.size(), 2u * c.n());
        fs::remove(kPressureFile);
        r = zebtest::run_solver_in_child(c.commands("PRE-VOR"), nullptr, "case");
        ASSERT_EQ(r.exit_code, 0) << r.terminal;
        const zebtest::ChildResult v =
            zebtest::run_child(zebtest::built("coupling/zebvorlink"), {"case"}, "", {"VORNE_LANGUAGE"});
        ASSERT_EQ(v.exit_code, 0) << v.out << v.err;
    }
    std::vector<cplx> case_pressure(const std::vector<cplx>& p, int l) const {
        return {p.begin() + (l - 1) * c.n(), p.begin() + l * c.n()};
    }

    zebtest::TempDir dir;
    Case c;
    std::vector<cplx> direct;
};

TEST_F(PostGeneration, SumsGiveTheDirectRunsPressure) {
    c.write_displacements();
    zebtest::SolverRun r = zebtest::run_solver_in_child(c.commands("POST-VOR"), keep_pressure, "case");
    ASSERT_EQ(r.exit_code, 0) << r.terminal;
    const std::vector<cplx> post = read_pressure();
    ASSERT_EQ(post.size(), direct.size());
    const double radiated = worst_relative(case_pressure(post, 1), case_pressure(direct, 1));
    std::vector<cplx> both = case_pressure(direct, 2);
    for (int i = 0; i < c.n(); ++i) both[std::size_t(i)] += direct[std::size_t(i)];
    const double scattered = worst_relative(case_pressure(post, 2), both);
    std::cout << "POST-VOR against the direct runs: radiation " << radiated << ", scattering plus radiation "
              << scattered << '\n';
    EXPECT_LT(radiated, 1e-8);
    EXPECT_LT(scattered, 1e-8);

    // TEST mode without the displacement files: the prescribed displacements of the commands for case 1,
    // the rigid body alone for the scattering case.
    for (const char* f : {"case.vecux", "case.vecuy", "case.vecuz"}) fs::remove(f);
    fs::remove(kPressureFile);
    r = zebtest::run_solver_in_child(c.commands("POST-VOR TEST"), keep_pressure, "case");
    ASSERT_EQ(r.exit_code, 0) << r.terminal;
    const std::vector<cplx> test = read_pressure();
    ASSERT_EQ(test.size(), direct.size());
    EXPECT_LT(worst_relative(case_pressure(test, 1), case_pressure(direct, 1)), 1e-8);
    EXPECT_LT(worst_relative(case_pressure(test, 2), case_pressure(direct, 2)), 1e-8);
}

// Replaces the first record of the sequential file P (PRESB) by three integers.
void rewrite_presb_header(const fs::path& p, int32_t nb, int32_t m, int32_t rows) {
    Bytes b = zebtest::read_bytes(p);
    const int32_t head[3] = {nb, m, rows};
    std::memcpy(b.data() + 4, head, sizeof head);
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

TEST_F(PostGeneration, InconsistentInputsStopWithTheirMessage) {
    const int32_t n = c.n();
    struct Row {
        const char* name;
        const char* generation;
        std::function<void()> spoil;
        std::string key;
        int number;  // 0: the run goes on
    };
    const std::vector<Row> rows = {
        {"PRESB wave count", "POST-VOR", [&] { rewrite_presb_header("case/case.presb", 2, n, n); }, "PIAPIB", 1},
        {"PRESB node count", "POST-VOR", [&] { rewrite_presb_header("case/case.presb", 1, n - 1, n); }, "PIAPIB", 2},
        {"PRESB row count", "POST-VOR", [&] { rewrite_presb_header("case/case.presb", 1, n, n + 1); }, "PIAPIB", 3},
        {"MATBX missing", "POST-VOR", [] { fs::remove("case/case.matbx"); }, "PREEF2", 4},
        {"VECUY missing in POST-VOR", "POST-VOR", [] { fs::remove("case.vecuy"); }, "PREEF2", 25},
        {"VECUY missing in TEST", "POST-VOR TEST", [] { fs::remove("case.vecuy"); }, "", 0},
        {"PRESM without a monostatic diagram", "POST-VOR", [] { zebtest::write_file("case.presm", "x"); }, "PREEF2",
         10},
    };
    const Bytes presb = zebtest::read_bytes("case/case.presb"), matbx = zebtest::read_bytes("case/case.matbx");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        c.write_displacements();
        row.spoil();
        const zebtest::SolverRun r = zebtest::run_solver_in_child(c.commands(row.generation), nullptr, "case");
        if (row.number == 0) {
            EXPECT_EQ(r.exit_code, 0) << r.terminal;
        } else {
            EXPECT_EQ(r.exit_code, 3) << r.terminal;
            EXPECT_THAT(r.terminal, ::testing::HasSubstr(zebtest::message_text(row.key, row.number, 1)));
        }
        std::ofstream("case/case.presb", std::ios::binary)
            .write(reinterpret_cast<const char*>(presb.data()), std::streamsize(presb.size()));
        std::ofstream("case/case.matbx", std::ios::binary)
            .write(reinterpret_cast<const char*>(matbx.data()), std::streamsize(matbx.size()));
        fs::remove("case.presm");
    }
}

}  // namespace
