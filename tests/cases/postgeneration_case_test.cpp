// Whole post-generation runs on a small sphere, the structural package played by the test: a pre-generation
// run and zebvorlink leave the inverse products, the test writes the displacements VECUX, VECUY, VECUZ as
// single-precision complex records, and the POST-VOR run must give the surface pressure of the direct run of
// the same case (by linearity, for a scattering case: the rigid-body pressure plus the pressure radiated by
// its displacements). POST-VOR TEST runs without the displacement files and gives scattering cases no
// structural term; inconsistent inputs stop with their message and exit 3.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "solver/state/run_blocks.h"
#include "tests/solver/control/message_text.h"
#include "tests/support/file_bytes.h"
#include "tests/support/listing.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_exact.h"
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
    // The size of the displacements: 1e-6 radiates about 1e3 Pa, a thousand times the incident wave.
    double scale = 1.0e-6;
    // Without it, the scattering case alone (load case 1).
    bool radiation = true;
    // The structure held still under the wave: a record of zeros for the scattering case.
    bool still_under_wave = false;
    int n() const { return static_cast<int>(mesh.nodes.size()); }
    int cases() const { return radiation ? 2 : 1; }
    // Displacement of node i (from 0), component c, as single precision values that the command file gives
    // exactly.
    std::complex<float> u(int i, int c) const {
        const auto& p = mesh.nodes[std::size_t(i)];
        const double re = scale * (p[c] + 0.5 * p[(c + 1) % 3]), im = 0.25 * scale * p[c] * p[2];
        return {static_cast<float>(re), static_cast<float>(im)};
    }
    // FIELDS: the field requests, placed before END.
    std::string commands(const std::string& generation, const std::string& fields = "") const {
        std::ostringstream s;
        s.precision(9);
        s << "* post-generation\nLANGUAGE ENGLISH\n" << zebtest::mesh_commands(mesh) << "EXTERNAL\n0 0 10\n";
        if (radiation) s << "PROPAGAT RADIATIO\nDISPLACE INCOMING\n";
        for (int part = 0; part < 2 && radiation; ++part)
            for (int i = 0; i < n(); ++i) {
                s << i + 1;
                for (int c = 0; c < 3; ++c) s << ' ' << (part == 0 ? u(i, c).real() : u(i, c).imag());
                s << '\n';
            }
        s << "PROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\n";
        std::string text = s.str() + zebtest::detail::run_commands(run);
        if (!generation.empty()) text.insert(text.rfind("END\n"), "GENERATI " + generation + "\n");
        text.insert(text.rfind("END\n"), fields);
        return text;
    }
    // VECUX, VECUY, VECUZ: one record of n single complex values for each load case.
    void write_displacements() const {
        const char* names[3] = {"case.vecux", "case.vecuy", "case.vecuz"};
        for (int c = 0; c < 3; ++c) {
            std::ofstream f(names[c], std::ios::binary);
            for (int l = 0; l < cases(); ++l) {
                const int32_t len = 8 * n();
                f.write(reinterpret_cast<const char*>(&len), 4);
                const bool still = still_under_wave && l == cases() - 1;
                for (int i = 0; i < n(); ++i) {
                    const std::complex<float> v = still ? std::complex<float>{} : u(i, c);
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
            zebtest::run_child(zebtest::built("bin/zebvorlink"), {"case"}, "", {"VORNE_LANGUAGE"});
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

// The self-scattering coefficient of the displacement case and the wave: the post-generation summation keeps
// the radiated pressure in B and the rigid body's in BVOR, and D integrates their sum, as the surface table
// prints it. For a structure held still under the wave (its record of zeros, or TEST without the files) D is
// the direct run's (before: refused, and with B alone D = 0).
TEST_F(PostGeneration, SelfScatteringOfAStructureHeldStillIsTheDirectRuns) {
    const std::string pair = "IMPEDANC RADIATIO\nREFERENC\nVELOCITY AVERAGE\nSELFDIFF\nPAIR\n1 2\n\n";
    zebtest::SolverRun r = zebtest::run_solver_in_child(c.commands("", pair), nullptr, "direct");
    ASSERT_EQ(r.exit_code, 0) << r.terminal;
    const std::vector<double> want = zebtest::numbers_after(zebtest::read_file("direct.lst"), "  D = ");
    ASSERT_EQ(want.size(), 3u);
    ASSERT_GT(want[2], 0.0);
    c.still_under_wave = true;
    for (const char* generation : {"POST-VOR", "POST-VOR TEST"}) {
        SCOPED_TRACE(generation);
        c.write_displacements();
        if (std::string(generation) == "POST-VOR TEST")
            for (const char* f : {"case.vecux", "case.vecuy", "case.vecuz"}) fs::remove(f);
        r = zebtest::run_solver_in_child(c.commands(generation, pair), nullptr, "case");
        ASSERT_EQ(r.exit_code, 0) << r.terminal;
        const std::vector<double> got = zebtest::numbers_after(zebtest::read_file("case.lst"), "  D = ");
        ASSERT_EQ(got.size(), 3u);
        const double error = std::abs(cplx(got[0], got[1]) - cplx(want[0], want[1])) / want[2];
        std::cout << generation << ": D = " << got[0] << ' ' << got[1] << ", direct " << want[0] << ' ' << want[1]
                  << ", relative difference " << error << '\n';
        // The same pressures to rounding, printed to five digits.
        EXPECT_LT(error, 1e-4);
    }
}

// The same two load cases on the meridian of a sphere (PROBLEM AXI, 9 nodes): the displacements have a
// radial and an axial component (x and y in the input frame of an axisymmetric body), VECUX holds the
// radial and VECUZ the axial ones, and VECUY is not read.
struct AxiCase {
    zebtest::Meridian m = zebtest::sphere_meridian(4, 1.0);
    zebtest::SphereRun run;
    AxiCase() {
        run.set_ka(1.0, 1.0);
        run.time_sign = 1;
    }
    double scale = 1.0e-6;  // the size of the displacements
    bool radiation = true;  // without it, the scattering case alone (load case 1)
    int n() const { return static_cast<int>(m.r.size()); }
    int cases() const { return radiation ? 2 : 1; }
    // Component c (0 radial, 1 axial) of the displacement of node i (from 0), single precision.
    std::complex<float> u(int i, int c) const {
        const double r = m.r[std::size_t(i)], z = m.z[std::size_t(i)];
        const double re = c == 0 ? scale * r * (1.0 + 0.5 * z) : scale * (z + 0.3 * r);
        const double im = c == 0 ? 0.25 * scale * r * z : -0.5 * scale * r;
        return {static_cast<float>(re), static_cast<float>(im)};
    }
    // FIELDS: the field requests, placed before END.
    std::string commands(const std::string& generation, const std::string& fields = "") const {
        std::ostringstream s;
        s.precision(9);
        s << "* post-generation, axisymmetric\nLANGUAGE ENGLISH\n" << zebtest::meridian_mesh_commands(m);
        if (radiation) s << "PROPAGAT RADIATIO\nDISPLACE INCOMING\n";
        for (int part = 0; part < 2 && radiation; ++part)
            for (int i = 0; i < n(); ++i) {
                s << i + 1;
                for (int c = 0; c < 2; ++c) s << ' ' << (part == 0 ? u(i, c).real() : u(i, c).imag());
                s << " 0\n";
            }
        s << "PROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\n";
        std::string text = s.str() + zebtest::detail::run_commands(run);
        if (!generation.empty()) text.insert(text.rfind("END\n"), "GENERATI " + generation + "\n");
        text.insert(text.rfind("END\n"), fields);
        return text;
    }
    // VECUX (radial) and VECUZ (axial), one record a load case.
    void write_displacements() const {
        const char* names[2] = {"case.vecux", "case.vecuz"};
        for (int c = 0; c < 2; ++c) {
            zebtest::Bytes file, record;
            for (int i = 0; i < n(); ++i) zebtest::put(record, u(i, c));
            for (int l = 0; l < cases(); ++l) zebtest::record(file, record);
            zebtest::write_bytes(names[c], file);
        }
    }
};

// POST-VOR on the meridian gives the direct run's pressure (the scattering case: the rigid body plus the
// radiation of the displacements); TEST without the displacement files gives the direct runs' pressures.
// A VECUY lying in the directory is never read: one of the wrong length would stop the run.
TEST(PostGenerationAxi, SumsGiveTheDirectRunsPressure) {
    zebtest::TempDir dir;
    const AxiCase c;
    zebtest::SolverRun r = zebtest::run_solver_in_child(c.commands(""), keep_pressure, "direct");
    ASSERT_EQ(r.exit_code, 0) << r.terminal;
    const std::vector<cplx> direct = read_pressure();
    ASSERT_EQ(direct.size(), 2u * c.n());
    fs::remove(kPressureFile);
    r = zebtest::run_solver_in_child(c.commands("PRE-VOR"), nullptr, "case");
    ASSERT_EQ(r.exit_code, 0) << r.terminal;
    const zebtest::ChildResult v =
        zebtest::run_child(zebtest::built("bin/zebvorlink"), {"case"}, "", {"VORNE_LANGUAGE"});
    ASSERT_EQ(v.exit_code, 0) << v.out << v.err;
    ASSERT_FALSE(fs::exists("case/case.matby"));

    const auto part = [&](const std::vector<cplx>& p, int l) {
        return std::vector<cplx>(p.begin() + (l - 1) * c.n(), p.begin() + l * c.n());
    };
    std::vector<cplx> both = part(direct, 2);
    for (int i = 0; i < c.n(); ++i) both[std::size_t(i)] += direct[std::size_t(i)];

    c.write_displacements();
    zebtest::write_file("case.vecuy", "not a displacement file");
    r = zebtest::run_solver_in_child(c.commands("POST-VOR"), keep_pressure, "case");
    ASSERT_EQ(r.exit_code, 0) << r.terminal;
    const std::vector<cplx> post = read_pressure();
    ASSERT_EQ(post.size(), direct.size());
    const double radiated = worst_relative(part(post, 1), part(direct, 1));
    const double scattered = worst_relative(part(post, 2), both);
    std::cout << "axisymmetric POST-VOR against the direct runs: radiation " << radiated
              << ", scattering plus radiation " << scattered << '\n';
    EXPECT_LT(radiated, 1e-8);
    EXPECT_LT(scattered, 1e-8);

    for (const char* f : {"case.vecux", "case.vecuz"}) fs::remove(f);
    fs::remove(kPressureFile);
    r = zebtest::run_solver_in_child(c.commands("POST-VOR TEST"), keep_pressure, "case");
    ASSERT_EQ(r.exit_code, 0) << r.terminal;
    const std::vector<cplx> test = read_pressure();
    ASSERT_EQ(test.size(), direct.size());
    EXPECT_LT(worst_relative(part(test, 1), part(direct, 1)), 1e-8);
    EXPECT_LT(worst_relative(part(test, 2), part(direct, 2)), 1e-8);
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
        zebtest::reseal_set("case");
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

// ---- The field requests of a post-generation run ----

constexpr char kMonostatic[] = "FARFIELD\nPATTERN MONOSTAT\nPHI 0\nSPAN THETA 0 180\nSTEP 90\n\n";
constexpr int kMonoDirections = 3;  // theta 0, 90 and 180 degrees
constexpr char kBistatic[] = "FARFIELD\nPATTERN BISTATIC\nPHI 0\nSPAN THETA 0 180\nSTEP 45\n\n";

// The columns of a direct-access file of the exchange (PRESM, UXMONO...): one header record, then one
// record of n double complex values a column (n is small enough for one record).
std::vector<std::vector<cplx>> read_columns(const fs::path& p, int n) {
    const Bytes b = zebtest::read_bytes(p);
    const std::size_t recl = 16 * std::size_t(n);
    std::vector<std::vector<cplx>> cols;
    for (std::size_t at = recl; at + recl <= b.size(); at += recl) {
        std::vector<cplx> c(static_cast<std::size_t>(n));
        std::memcpy(c.data(), b.data() + at, recl);
        cols.push_back(std::move(c));
    }
    return cols;
}

void write_columns(const fs::path& p, int n, const std::vector<std::vector<cplx>>& cols) {
    std::ofstream f(p, std::ios::binary);
    const std::vector<cplx> dummy(std::size_t(n), cplx{-7.0, 7.0});
    f.write(reinterpret_cast<const char*>(dummy.data()), std::streamsize(16 * n));
    for (const auto& c : cols) f.write(reinterpret_cast<const char*>(c.data()), std::streamsize(16 * n));
}

// Record L (from 1) of the displacement file NAME: its single-precision complex values, widened from the
// bytes. (Widening a single complex just rounded from doubles, as Case::u gives it, inside a loop was seen
// to keep the unrounded doubles under GCC 12's vectoriser; values taken from the bytes are the run's.)
std::vector<cplx> written_displacements(const char* name, int l) {
    const std::vector<Bytes> records = zebtest::sequential_records(name);
    std::vector<cplx> u;
    if (std::size_t(l) > records.size()) {
        ADD_FAILURE() << name << " holds no record " << l;
        return u;
    }
    const Bytes& r = records[std::size_t(l - 1)];
    for (std::size_t at = 0; at + 8 <= r.size(); at += 8) {
        std::complex<float> v;
        std::memcpy(&v, r.data() + at, 8);
        u.emplace_back(v);
    }
    return u;
}

// Replaces word W (1..3) of PRESM's header record {D, P, n}.
void rewrite_presm_header(const fs::path& p, int w, int32_t v) {
    Bytes b = zebtest::read_bytes(p);
    std::memcpy(b.data() + 4 * (w - 1), &v, 4);
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// The values of each pass of the listing LST: the real and imaginary parts of the rows of the field tables that
// follow the title "Pass N:".
std::vector<std::vector<cplx>> printed_passes(const std::string& lst) {
    std::vector<std::vector<cplx>> passes;
    std::string pass;
    for (const zebtest::FieldTable& t : zebtest::field_tables(lst)) {
        if (t.pass.empty()) continue;
        if (t.pass != pass) passes.emplace_back();
        pass = t.pass;
        for (const zebtest::FieldRow& r : t.rows) passes.back().push_back(r.p);
    }
    return passes;
}

class PostGenerationFields : public ::testing::Test {
protected:
    // The direct run with FIELDS (its surface pressures and bistatic fields kept), then the pre-generation
    // run and zebvorlink.
    void prepare(const std::string& fields) {
        zebtest::FieldKeeper keeper;
        zebtest::SolverRun r = zebtest::run_solver_in_child(c.commands("", fields), keep_pressure, "direct", &keeper);
        ASSERT_EQ(r.exit_code, 0) << r.terminal;
        direct = read_pressure();
        ASSERT_EQ(direct.size(), 2u * c.n());
        direct_fields = zebtest::read_fields();
        fs::remove(kPressureFile);
        fs::remove(zebtest::kFieldFile);
        r = zebtest::run_solver_in_child(c.commands("PRE-VOR", fields), nullptr, "case");
        ASSERT_EQ(r.exit_code, 0) << r.terminal;
        const zebtest::ChildResult v =
            zebtest::run_child(zebtest::built("bin/zebvorlink"), {"case"}, "", {"VORNE_LANGUAGE"});
        ASSERT_EQ(v.exit_code, 0) << v.out << v.err;
        c.write_displacements();
    }
    // The monostatic displacements of direction p (from 0), component k: the displacements of load case 1
    // times a factor of the direction, so that their pressure is that factor times the direct run's. The
    // displacements are the single-precision values of VECUX, VECUY and VECUZ as written (the values that
    // the direct run and the load case read), so the reference and the run start from the same numbers.
    cplx mono_factor(int p) const { return {1.0 + p, 0.5 - 0.25 * p}; }
    void write_monostatic_displacements() const {
        const char* vecu[3] = {"case.vecux", "case.vecuy", "case.vecuz"};
        const char* names[3] = {"case.uxmono", "case.uymono", "case.uzmono"};
        for (int k = 0; k < 3; ++k) {
            const std::vector<cplx> u = written_displacements(vecu[k], 1);
            ASSERT_EQ(u.size(), std::size_t(c.n()));
            std::vector<std::vector<cplx>> cols;
            for (int p = 0; p < kMonoDirections; ++p) {
                std::vector<cplx> col(u.size());
                for (std::size_t i = 0; i < u.size(); ++i) col[i] = mono_factor(p) * u[i];
                cols.push_back(col);
            }
            write_columns(names[k], c.n(), cols);
        }
    }

    zebtest::TempDir dir;
    Case c;
    std::vector<cplx> direct;
    zebtest::FieldValues direct_fields;
};

// PRESM leaves zebvorlink as inv(A) Pi, the rigid-body pressure of each monostatic incidence; the POST-VOR
// run takes away rho omega^2 sum_K inv(A) B_K U_K of the monostatic displacements, which by linearity is the
// direction's factor times the pressure that the direct run radiates from the displacements of case 1.
TEST_F(PostGenerationFields, MonostaticPressuresTakeTheStructuralTerm) {
    ASSERT_NO_FATAL_FAILURE(prepare(kMonostatic));
    const auto before = read_columns("case.presm", c.n());
    ASSERT_EQ(before.size(), std::size_t(kMonoDirections));
    // The observer at theta 180 degrees: the wave travels along +z, the scattering case of the direct run,
    // with the amplitude 1e-6 of the monostatic incident waves.
    std::vector<cplx> along_z(direct.begin() + c.n(), direct.end());
    for (cplx& v : along_z) v *= 1.0e-6;
    const double incidence = worst_relative(before[2], along_z);
    ASSERT_NO_FATAL_FAILURE(write_monostatic_displacements());
    const Bytes presm = zebtest::read_bytes("case.presm");

    const zebtest::SolverRun r = zebtest::run_solver_in_child(c.commands("POST-VOR", kMonostatic), nullptr, "case");
    ASSERT_EQ(r.exit_code, 0) << r.terminal;
    const auto after = read_columns("case.presm", c.n());
    ASSERT_EQ(after.size(), before.size());
    double worst = 0.0;
    for (int p = 0; p < kMonoDirections; ++p) {
        std::vector<cplx> want = before[std::size_t(p)];
        for (int i = 0; i < c.n(); ++i) want[std::size_t(i)] -= mono_factor(p) * direct[std::size_t(i)];
        worst = std::max(worst, worst_relative(after[std::size_t(p)], want));
    }
    std::cout << "PRESM before the run against the direct scattering case: " << incidence
              << "; after the run against inv(A) Pi - rho omega^2 sum inv(A) B_K U_K: " << worst << '\n';
    EXPECT_LT(incidence, 1e-8);
    // Measured 1.8e-15: the monostatic product and the direct solution round apart only in double precision.
    EXPECT_LT(worst, 1e-8);

    // A PRESM header that does not match the case stops the run. The run above rewrote the displacement files, which
    // beside the set's PRESM would be a mix of two runs (MADEBY 11): the structural package writes them again first.
    struct Row {
        const char* name;
        int word;
        int32_t value;
        int number;
    };
    const Row rows[] = {
        {"PRESM diagram count", 1, 2, 12},
        {"PRESM node count", 3, c.n() - 1, 13},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::ofstream("case.presm", std::ios::binary)
            .write(reinterpret_cast<const char*>(presm.data()), std::streamsize(presm.size()));
        rewrite_presm_header("case.presm", row.word, row.value);
        zebtest::reseal_set("case");
        ASSERT_NO_FATAL_FAILURE(write_monostatic_displacements());
        const zebtest::SolverRun bad =
            zebtest::run_solver_in_child(c.commands("POST-VOR", kMonostatic), nullptr, "case");
        EXPECT_EQ(bad.exit_code, 3) << bad.terminal;
        EXPECT_THAT(bad.terminal, ::testing::HasSubstr(zebtest::message_text("PREEF2", row.number, 1)));
    }
    // A missing monostatic displacement file in POST-VOR stops the run too.
    std::ofstream("case.presm", std::ios::binary)
        .write(reinterpret_cast<const char*>(presm.data()), std::streamsize(presm.size()));
    zebtest::reseal_set("case");
    ASSERT_NO_FATAL_FAILURE(write_monostatic_displacements());
    fs::remove("case.uymono");
    const zebtest::SolverRun bad = zebtest::run_solver_in_child(c.commands("POST-VOR", kMonostatic), nullptr, "case");
    EXPECT_EQ(bad.exit_code, 3) << bad.terminal;
    EXPECT_THAT(bad.terminal, ::testing::HasSubstr(zebtest::message_text("PREEF2", 33, 1)));
}

// A bistatic diagram of the scattering case: pass 1 (both surface solutions) is the far field of the direct
// runs of the rigid body and of the displacements added; pass 3 that of the rigid body; the radiation case
// keeps the direct run's far field.
TEST_F(PostGenerationFields, BistaticPassesOfTheScatteringCase) {
    ASSERT_NO_FATAL_FAILURE(prepare(kBistatic));
    ASSERT_TRUE(direct_fields.has(1));
    zebtest::FieldKeeper keeper;
    const zebtest::SolverRun r =
        zebtest::run_solver_in_child(c.commands("POST-VOR", kBistatic), nullptr, "case", &keeper);
    ASSERT_EQ(r.exit_code, 0) << r.terminal;
    const zebtest::FieldValues post = zebtest::read_fields();
    ASSERT_TRUE(post.has(1));
    const int np = direct_fields.diagram(1).points;
    ASSERT_EQ(post.diagram(1).points, np);
    std::vector<cplx> radiation, both, want_radiation, want_both;
    for (int d = 1; d <= np; ++d) {
        radiation.push_back(post.at(1, d, 1));
        want_radiation.push_back(direct_fields.at(1, d, 1));
        both.push_back(post.at(1, d, 2));
        want_both.push_back(direct_fields.at(1, d, 1) + direct_fields.at(1, d, 2));
    }
    const double e_rad = worst_relative(radiation, want_radiation), e_both = worst_relative(both, want_both);
    std::cout << "POST-VOR far field against the direct runs: radiation " << e_rad << ", pass 1 of scattering "
              << e_both << '\n';
    EXPECT_LT(e_rad, 1e-8);
    EXPECT_LT(e_both, 1e-8);

    // The passes as the listing prints them (four significant digits): pass 2 + pass 3 = pass 1, and pass 3
    // is the rigid body's far field of the direct run.
    const auto passes = printed_passes(zebtest::read_file("case.lst"));
    ASSERT_EQ(passes.size(), 3u);
    for (const auto& pass : passes) ASSERT_EQ(pass.size(), std::size_t(np));
    double sum_error = 0.0, rigid_error = 0.0, scale = 0.0, rigid_scale = 0.0;
    for (int d = 0; d < np; ++d) {
        const cplx p1 = passes[0][std::size_t(d)], p2 = passes[1][std::size_t(d)], p3 = passes[2][std::size_t(d)];
        scale = std::max({scale, std::abs(p1), std::abs(p2)});
        sum_error = std::max(sum_error, std::abs(p2 + p3 - p1));
        const cplx rigid = direct_fields.at(1, d + 1, 2);
        rigid_scale = std::max(rigid_scale, std::abs(rigid));
        rigid_error = std::max(rigid_error, std::abs(p3 - rigid));
    }
    std::cout << "printed passes: |pass 2 + pass 3 - pass 1| " << sum_error / scale
              << " of the largest value, pass 3 against the direct rigid body " << rigid_error / rigid_scale << '\n';
    // Four digits: each printed part is within 5e-4 of its value, so the three of a sum within 1.5e-3 of the
    // largest (measured 2.6e-4), pass 3 within 5e-4 of its own (measured 9.2e-5, bound doubled).
    EXPECT_LT(sum_error / scale, 1.5e-3);
    EXPECT_LT(rigid_error / rigid_scale, 1e-3);
}

// A near-field point of the scattering case: the field of both surface solutions (kept before the incident
// pressure is added for the listing) is the near field of the direct runs added.
TEST_F(PostGenerationFields, NearFieldOfBothSurfaceSolutions) {
    const std::string near = "NEARFIEL\nNODES NUMBER 2\n3 4 0\n0 0 2.5\n\n";
    ASSERT_NO_FATAL_FAILURE(prepare(near));
    constexpr int g = 81;  // near field 1
    ASSERT_TRUE(direct_fields.has(g));
    zebtest::FieldKeeper keeper;
    const zebtest::SolverRun r = zebtest::run_solver_in_child(c.commands("POST-VOR", near), nullptr, "case", &keeper);
    ASSERT_EQ(r.exit_code, 0) << r.terminal;
    const zebtest::FieldValues post = zebtest::read_fields();
    ASSERT_TRUE(post.has(g));
    ASSERT_EQ(post.diagram(g).points, 2);
    std::vector<cplx> got, want;
    for (int d = 1; d <= 2; ++d)
        for (int l = 1; l <= 2; ++l) {
            got.push_back(post.at(g, d, l));
            want.push_back(direct_fields.at(g, d, 1) + (l == 2 ? direct_fields.at(g, d, 2) : cplx{}));
        }
    const double e = worst_relative(got, want);
    std::cout << "POST-VOR near field against the direct runs: " << e << '\n';
    EXPECT_LT(e, 1e-8);
}

// Total pressure at distance R >= A from the centre of a rigid sphere of radius A in the plane wave of unit
// amplitude exp(ikz), at the angle whose cosine is COS_GAMMA from the wave's travel (partial-wave series):
//   p = sum_n i^n (2n + 1) [j_n(kr) - j_n'(ka) h_n(kr) / h_n'(ka)] P_n(cos gamma),
// conjugated under "+IWT".
cplx rigid_sphere_total_pressure(double k, double a, double r, double cos_gamma, int time_sign) {
    namespace d = zebtest::detail;
    cplx sum = 0.0, in = 1.0;  // i^n
    for (unsigned n = 0; n < d::series_terms(k * r); ++n) {
        const cplx hn(d::jn(n, k * r), d::yn(n, k * r));
        const cplx radial = d::jn(n, k * r) - d::sph_derivative(d::jn, n, k * a) * hn / d::hn_prime(n, k * a);
        sum += in * double(2 * n + 1) * radial * std::legendre(n, cos_gamma);
        in *= cplx(0.0, 1.0);
    }
    return time_sign == 1 ? std::conj(sum) : sum;
}

// The blocks of a pattern file: the line that leads each (a pass title) and the levels of its rows (the last
// number of a row of an angle and its level, or of a position and its level).
struct PatternBlock {
    std::string title;
    std::vector<double> levels;
};
std::vector<PatternBlock> pattern_blocks(const std::string& text, const std::string& lead) {
    static const std::regex kAngleRow(R"(^ *-?[0-9]+\.[0-9] +(-?[0-9]+\.[0-9]{2})$)");
    static const std::regex kPointRow(R"(^( +-?[0-9]\.[0-9]+E[+-][0-9]+){3} +(-?[0-9]+\.[0-9]{2})$)");
    std::vector<PatternBlock> blocks;
    std::istringstream in(text);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (line.rfind(lead, 0) == 0) {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            blocks.push_back({line, {}});
        } else if (!blocks.empty() && std::regex_match(line, m, kAngleRow)) {
            blocks.back().levels.push_back(std::stod(m[1]));
        } else if (!blocks.empty() && std::regex_match(line, m, kPointRow)) {
            blocks.back().levels.push_back(std::stod(m[2]));
        }
    }
    return blocks;
}

// The near field of the scattering case in its four passes, on a diagram of fixed phi at distance 3 and on
// a point list. The displacements are made small (1e-9) so that the structural part, the rigid-body part
// and the incident wave are of one size and each shows in the four printed digits. Every value printed
// with four significant digits in each part lies within kDigits of its modulus.
TEST_F(PostGenerationFields, NearFieldPassesOfTheScatteringCase) {
    constexpr double kDigits = 5.0e-4 * 1.4142135623730951;
    const std::string near =
        "NEARFIEL\nPATTERN BISTATIC PHI 0 DISTANCE 3 SPAN THETA 0 180 STEP 45\nNODES NUMBER 2\n3 4 0\n0 0 2.5\n\n";
    // The points of the two diagrams, in the order of their rows.
    std::vector<std::array<double, 3>> points;
    for (int d = 0; d <= 4; ++d) {
        const double theta = d * 3.141592653589793 / 4.0;
        points.push_back({3.0 * std::sin(theta), 0.0, 3.0 * std::cos(theta)});
    }
    points.push_back({3.0, 4.0, 0.0});
    points.push_back({0.0, 0.0, 2.5});
    const std::size_t diagram_points[2] = {5, 2};

    c.scale = 1.0e-9;
    ASSERT_NO_FATAL_FAILURE(prepare(near));
    const zebtest::SolverRun r = zebtest::run_solver_in_child(c.commands("POST-VOR", near), nullptr, "case");
    ASSERT_EQ(r.exit_code, 0) << r.terminal;
    const auto passes = printed_passes(zebtest::read_file("case.lst"));
    ASSERT_EQ(passes.size(), 8u);  // four passes of each diagram
    for (std::size_t p = 0; p < passes.size(); ++p) ASSERT_EQ(passes[p].size(), diagram_points[p / 4]) << p;

    const double k = c.run.k();
    double sum_error = 0.0, incident_error = 0.0, exact_error = 0.0, exact_scale = 0.0;
    std::size_t at = 0;
    for (int j = 0; j < 2; ++j)
        for (std::size_t d = 0; d < diagram_points[j]; ++d, ++at) {
            SCOPED_TRACE(testing::Message() << "diagram " << j + 1 << ", point " << d + 1);
            const auto& pass = [&](int p) { return passes[std::size_t(4 * j + p - 1)][d]; };
            const cplx p1 = pass(1), p2 = pass(2), p3 = pass(3), p4 = pass(4);
            // Both surface solutions are the structural part plus the rigid-body part.
            const double sum = std::abs(p2 + p3 - p1) / (std::abs(p1) + std::abs(p2) + std::abs(p3));
            EXPECT_LT(sum, kDigits);
            sum_error = std::max(sum_error, sum);
            // Pass 4 adds the incident wave exp(ikz) of unit amplitude, conjugated for exp(+iwt).
            const auto& x = points[at];
            const cplx incident = std::conj(std::exp(cplx(0.0, k * x[2])));
            const double added = std::abs(p4 - p1 - incident) / (std::abs(p4) + std::abs(p1));
            EXPECT_LT(added, kDigits);
            incident_error = std::max(incident_error, added);
            // Without the structural part it is the total pressure about the rigid sphere.
            const double dist = std::hypot(x[0], x[1], x[2]);
            const cplx exact = rigid_sphere_total_pressure(k, 1.0, dist, x[2] / dist, c.run.time_sign);
            exact_scale = std::max(exact_scale, std::abs(exact));
            exact_error = std::max(exact_error, std::abs(p4 - p2 - exact));
        }
    std::cout << "printed near-field passes: |pass 2 + pass 3 - pass 1| " << sum_error
              << " of the moduli, |pass 4 - pass 1 - incident| " << incident_error
              << "; pass 4 - pass 2 against the exact rigid sphere " << exact_error / exact_scale << '\n';
    EXPECT_LT(exact_error / exact_scale, 7e-3);  // measured 3.3e-3

    // PATFL: after the radiation case's two blocks, four blocks a diagram, each led by its pass title and
    // holding the levels of its pass.
    const auto blocks = pattern_blocks(zebtest::read_file("case/case.patfl"), " Pass ");
    ASSERT_EQ(blocks.size(), 8u);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        SCOPED_TRACE(testing::Message() << "block " << b + 1);
        EXPECT_EQ(blocks[b].title, zebtest::message_text("EDTDR", int(5 + b % 4), 1));
        ASSERT_EQ(blocks[b].levels.size(), passes[b].size());
        for (std::size_t d = 0; d < passes[b].size(); ++d)
            EXPECT_NEAR(blocks[b].levels[d], 20.0 * std::log10(std::abs(passes[b][d])) + 120.0, 0.02);
    }
}

// The fields of the meridian case: a far-field diagram of fixed phi and a near-field point list. Both
// surface solutions give the direct runs' fields added; each printed pass is, to print precision, the
// direct run's field of its part (pass 2 the displacements', pass 3 the rigid body's), and pass 4 adds
// the incident wave at the point in the frame whose axis is z (input y is the axis).
TEST(PostGenerationAxi, FieldPassesGiveTheDirectRunsFields) {
    constexpr double kDigits = 5.0e-4 * 1.4142135623730951;
    zebtest::TempDir dir;
    AxiCase c;
    c.scale = 1.0e-9;  // the structural part, the rigid body and the incident wave of one size
    const std::string fields =
        "FARFIELD\nPATTERN BISTATIC\nPHI 0\nSPAN THETA 0 180\nSTEP 45\n\n"
        "NEARFIEL\nNODES NUMBER 2\n3 4 0\n0 2.5 0\n\n";
    const double axial[2] = {4.0, 2.5};  // the axial coordinates of the near-field points
    zebtest::FieldValues direct;
    {
        zebtest::FieldKeeper keeper;
        const zebtest::SolverRun r = zebtest::run_solver_in_child(c.commands("", fields), nullptr, "direct", &keeper);
        ASSERT_EQ(r.exit_code, 0) << r.terminal;
        direct = zebtest::read_fields();
        fs::remove(zebtest::kFieldFile);
    }
    zebtest::SolverRun r = zebtest::run_solver_in_child(c.commands("PRE-VOR", fields), nullptr, "case");
    ASSERT_EQ(r.exit_code, 0) << r.terminal;
    const zebtest::ChildResult v =
        zebtest::run_child(zebtest::built("bin/zebvorlink"), {"case"}, "", {"VORNE_LANGUAGE"});
    ASSERT_EQ(v.exit_code, 0) << v.out << v.err;
    c.write_displacements();
    zebtest::FieldKeeper keeper;
    r = zebtest::run_solver_in_child(c.commands("POST-VOR", fields), nullptr, "case", &keeper);
    ASSERT_EQ(r.exit_code, 0) << r.terminal;
    const zebtest::FieldValues post = zebtest::read_fields();

    constexpr int kFar = 1, kNear = 81;
    for (int g : {kFar, kNear}) {
        SCOPED_TRACE(testing::Message() << "diagram " << g);
        ASSERT_TRUE(direct.has(g));
        ASSERT_TRUE(post.has(g));
        std::vector<cplx> got, want;
        for (int d = 1; d <= direct.diagram(g).points; ++d)
            for (int l = 1; l <= 2; ++l) {
                got.push_back(post.at(g, d, l));
                want.push_back(direct.at(g, d, 1) + (l == 2 ? direct.at(g, d, 2) : cplx{}));
            }
        const double e = worst_relative(got, want);
        std::cout << "axisymmetric POST-VOR fields of diagram " << g << " against the direct runs: " << e << '\n';
        EXPECT_LT(e, 1e-8);
    }

    // The listing: three passes of the far-field diagram, then four of the point list.
    const auto passes = printed_passes(zebtest::read_file("case.lst"));
    ASSERT_EQ(passes.size(), 7u);
    const int np[2] = {direct.diagram(kFar).points, direct.diagram(kNear).points};
    for (std::size_t p = 0; p < passes.size(); ++p) ASSERT_EQ(passes[p].size(), std::size_t(np[p < 3 ? 0 : 1]));
    double worst = 0.0;
    for (int j = 0; j < 2; ++j)
        for (int d = 1; d <= np[j]; ++d) {
            SCOPED_TRACE(testing::Message() << "diagram " << j + 1 << ", point " << d);
            const int g = j == 0 ? kFar : kNear;
            const std::size_t first = j == 0 ? 0 : 3;
            const auto pass = [&](int p) { return passes[first + std::size_t(p - 1)][std::size_t(d - 1)]; };
            const cplx parts[2] = {direct.at(g, d, 1), direct.at(g, d, 2)};
            for (int p = 2; p <= 3; ++p) {
                const double e = std::abs(pass(p) - parts[p - 2]) / std::abs(parts[p - 2]);
                EXPECT_LT(e, kDigits) << "pass " << p;
                worst = std::max(worst, e);
            }
            if (j == 1) {
                const cplx incident = std::conj(std::exp(cplx(0.0, c.run.k() * axial[d - 1])));
                const double e = std::abs(pass(4) - pass(1) - incident) / (std::abs(pass(4)) + std::abs(pass(1)));
                EXPECT_LT(e, kDigits) << "pass 4";
                worst = std::max(worst, e);
            }
        }
    std::cout << "axisymmetric printed passes against their parts: " << worst << " of the moduli\n";
}

// ---- The rigid baffle ----

// A square piston [-1, 1]^2 in the baffle z = 0 (2 x 2 8-node elements, 21 nodes, normals along +z) at
// ka = 1, two radiation cases with displacements that vary over the face and have components in the plane
// as well (only the normal one radiates). The structural package's part is played by the test: the matrix
// that a direct baffle run multiplies by rho omega^2 u.n (the single layer G of the pre-generation run,
// kept at its inversion stage) becomes the record of MATA, and VECU holds the normal displacements.
struct BaffleCase {
    static constexpr int kSteps = 4;  // half-cells a side
    std::vector<std::array<double, 3>> nodes;
    std::vector<std::array<int, 8>> elements;
    zebtest::SphereRun run;
    BaffleCase() {
        run.set_ka(1.0, 1.0);
        run.time_sign = 1;
        int number[kSteps + 1][kSteps + 1] = {};
        for (int j = 0; j <= kSteps; ++j)
            for (int i = 0; i <= kSteps; ++i) {
                if (i % 2 == 1 && j % 2 == 1) continue;  // cell centres are no nodes
                nodes.push_back({-1.0 + 2.0 * i / kSteps, -1.0 + 2.0 * j / kSteps, 0.0});
                number[i][j] = static_cast<int>(nodes.size());
            }
        // Corners 1 (i, j), 2 (i + 1, j), 3 (i, j + 1), 4 (i + 1, j + 1), mid-sides 5 on 1-2, 6 on 1-3, 7 on
        // 2-4, 8 on 3-4: (X2 - X1) x (X3 - X1) points along +z.
        for (int j = 0; j < kSteps; j += 2)
            for (int i = 0; i < kSteps; i += 2) {
                const int at[8][2] = {{i, j},     {i + 2, j}, {i, j + 2},     {i + 2, j + 2},
                                      {i + 1, j}, {i, j + 1}, {i + 2, j + 1}, {i + 1, j + 2}};
                std::array<int, 8> e{};
                for (int k = 0; k < 8; ++k) e[std::size_t(k)] = number[at[k][0]][at[k][1]];
                elements.push_back(e);
            }
    }
    int n() const { return static_cast<int>(nodes.size()); }
    // Component c of the displacement of node i (from 0) in load case l (from 0), single precision.
    std::complex<float> u(int l, int i, int c) const {
        const auto& p = nodes[std::size_t(i)];
        const double s = 1.0e-6 * (l == 0 ? 1.0 : -0.5);
        const double re = c == 2 ? s * (1.0 + 0.3 * p[0] - 0.2 * p[1] * p[1]) : s * (0.7 + p[c]);
        const double im = c == 2 ? s * (0.4 * p[1] + 0.1 * l) : -s * p[0] * p[1];
        return {static_cast<float>(re), static_cast<float>(im)};
    }
    std::string commands(const std::string& generation, const std::string& fields = "") const {
        std::ostringstream s;
        s.precision(9);
        s << "* post-generation, rigid baffle\nLANGUAGE ENGLISH\nNODES\n";
        for (const auto& p : nodes) s << p[0] << ' ' << p[1] << " 0\n";
        s << "\nELEMENTS\nINTEG8\n";
        for (const auto& e : elements)
            for (int k = 0; k < 8; ++k) s << e[std::size_t(k)] << (k < 7 ? ' ' : '\n');
        s << "\n\nEXTERNAL\n0 0 10\n";
        for (int l = 0; l < 2; ++l) {
            s << "PROPAGAT RADIATIO\nDISPLACE INCOMING\n";
            for (int part = 0; part < 2; ++part)
                for (int i = 0; i < n(); ++i) {
                    s << i + 1;
                    for (int c = 0; c < 3; ++c) s << ' ' << (part == 0 ? u(l, i, c).real() : u(l, i, c).imag());
                    s << '\n';
                }
        }
        std::string text = s.str() + zebtest::detail::run_commands(run);
        text.replace(text.find("SOLVING HELMHOLT"), 16, "SOLVING RIGIDBAF\nXOY");
        if (!generation.empty()) text.insert(text.rfind("END\n"), "GENERATI " + generation + "\n");
        text.insert(text.rfind("END\n"), fields);
        return text;
    }
    // VECU: one record of n double complex normal displacements a load case.
    void write_vecu() const {
        zebtest::Bytes file;
        for (int l = 0; l < 2; ++l) {
            zebtest::Bytes record;
            for (int i = 0; i < n(); ++i) zebtest::put(record, std::complex<double>(u(l, i, 2)));
            zebtest::record(file, record);
        }
        zebtest::write_bytes("case.vecu", file);
    }
};

constexpr char kMatrixFile[] = "baffle_matrix.bin";

// Stage observer of the pre-generation run: at the end of the assembly, the n x n matrix "A" that the
// baffle's element pass filled with the single-layer terms; the child ends there, the matrix being all
// that the test takes from it.
void keep_baffle_matrix(std::string_view stage, int32_t) {
    if (stage != "assend") return;
    const int64_t terms = int64_t{zeb::zebct3.rows} * zeb::zebct3.unknowns;
    {
        std::ofstream out(kMatrixFile, std::ios::binary);
        out.write(reinterpret_cast<const char*>(zeb::matri1.ptr), std::streamsize(sizeof(cplx) * terms));
    }
    std::_Exit(0);
}

// MATA as the summation reads it: one sequential record, the node count N then the matrix, column after
// column.
void write_mata(const fs::path& p, int32_t nodes, const Bytes& matrix) {
    Bytes record;
    zebtest::put(record, nodes);
    record.insert(record.end(), matrix.begin(), matrix.end());
    Bytes file;
    zebtest::record(file, record);
    zebtest::write_bytes(p, file);
}

class PostGenerationBaffle : public ::testing::Test {
protected:
    // The direct run with FIELDS (pressures and bistatic fields kept), then the pre-generation run whose
    // single-layer matrix becomes MATA, and VECU.
    void prepare(const std::string& fields = "") {
        zebtest::FieldKeeper keeper;
        zebtest::SolverRun r = zebtest::run_solver_in_child(c.commands("", fields), keep_pressure, "direct", &keeper);
        ASSERT_EQ(r.exit_code, 0) << r.terminal;
        direct = read_pressure();
        ASSERT_EQ(direct.size(), 2u * c.n());
        direct_fields = zebtest::read_fields();
        fs::remove(kPressureFile);
        fs::remove(zebtest::kFieldFile);
        r = zebtest::run_solver_in_child(c.commands("PRE-VOR", fields), keep_baffle_matrix, "case");
        ASSERT_EQ(r.exit_code, 0) << r.terminal;
        // The pre-generation was stopped after its assembly: its record of the case says a set cut short,
        // and the set here is the test's own (MATA from the matrix it kept).
        fs::remove("case/case.madeby");
        matrix = zebtest::read_bytes(kMatrixFile);
        ASSERT_EQ(matrix.size(), sizeof(cplx) * c.n() * c.n());
        write_mata("case/case.mata", c.n(), matrix);
        c.write_vecu();
    }

    zebtest::TempDir dir;
    BaffleCase c;
    std::vector<cplx> direct;
    zebtest::FieldValues direct_fields;
    Bytes matrix;
};

// A whole pre-generation run of the baffle ends normally: it has no right-hand sides to turn into the
// baffle's pressures, and no array "B" to write them into.
TEST(PostGenerationBaffleChain, PreGenerationRunEndsNormally) {
    zebtest::TempDir dir;
    BaffleCase c;
    const zebtest::SolverRun r = zebtest::run_solver_in_child(c.commands("PRE-VOR"), nullptr, "case");
    EXPECT_EQ(r.exit_code, 0) << r.terminal;
}

// The surface pressure -2 rho omega^2 G u.n of POST-VOR (u.n from VECU) and of TEST without VECU (u.n from
// the commands) is the direct run's; so is the far field of the baffle summed from it.
TEST_F(PostGenerationBaffle, SumsGiveTheDirectRunsPressureAndField) {
    ASSERT_NO_FATAL_FAILURE(prepare(kBistatic));
    ASSERT_TRUE(direct_fields.has(1));
    for (const char* generation : {"POST-VOR", "POST-VOR TEST"}) {
        SCOPED_TRACE(generation);
        if (std::string(generation) != "POST-VOR") fs::remove("case.vecu");
        write_mata("case/case.mata", c.n(), matrix);
        fs::remove(kPressureFile);
        fs::remove(zebtest::kFieldFile);
        zebtest::FieldKeeper keeper;
        const zebtest::SolverRun r =
            zebtest::run_solver_in_child(c.commands(generation, kBistatic), keep_pressure, "case", &keeper);
        ASSERT_EQ(r.exit_code, 0) << r.terminal;
        const std::vector<cplx> post = read_pressure();
        ASSERT_EQ(post.size(), direct.size());
        const zebtest::FieldValues fields = zebtest::read_fields();
        ASSERT_TRUE(fields.has(1));
        const int np = direct_fields.diagram(1).points;
        ASSERT_EQ(fields.diagram(1).points, np);
        std::vector<cplx> got, want;
        for (int l = 1; l <= 2; ++l)
            for (int d = 1; d <= np; ++d) {
                got.push_back(fields.at(1, d, l));
                want.push_back(direct_fields.at(1, d, l));
            }
        const double surface = worst_relative(post, direct), far = worst_relative(got, want);
        std::cout << generation << " on the rigid baffle against the direct run: surface pressure " << surface
                  << ", far field " << far << '\n';
        EXPECT_LT(surface, 1e-8);
        EXPECT_LT(far, 1e-8);
    }
}

// The inputs of the baffle's summation: MATA and VECU must be there (VECU only in POST-VOR), and the record
// of MATA must be made for the case's nodes.
TEST_F(PostGenerationBaffle, MissingOrMismatchedInputsStopWithTheirMessage) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    struct Row {
        const char* name;
        const char* generation;
        std::function<void()> spoil;
        std::string key;
        int number;  // 0: the run goes on
    };
    const int32_t n = c.n();
    const std::vector<Row> rows = {
        {"MATA missing in POST-VOR", "POST-VOR", [] { fs::remove("case/case.mata"); }, "PREEF2", 36},
        {"MATA missing in TEST", "POST-VOR TEST", [] { fs::remove("case/case.mata"); }, "PREEF2", 36},
        {"VECU missing in POST-VOR", "POST-VOR", [] { fs::remove("case.vecu"); }, "PREEF2", 31},
        {"VECU missing in TEST", "POST-VOR TEST", [] { fs::remove("case.vecu"); }, "", 0},
        {"MATA made for other nodes", "POST-VOR", [&] { write_mata("case/case.mata", n + 1, matrix); }, "SOMPR2", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        write_mata("case/case.mata", n, matrix);
        c.write_vecu();
        row.spoil();
        const zebtest::SolverRun r = zebtest::run_solver_in_child(c.commands(row.generation), nullptr, "case");
        if (row.number == 0) {
            EXPECT_EQ(r.exit_code, 0) << r.terminal;
            continue;
        }
        EXPECT_EQ(r.exit_code, 3) << r.terminal;
        EXPECT_THAT(r.terminal, ::testing::HasSubstr(zebtest::message_text(row.key, row.number, 1)));
        EXPECT_THAT(zebtest::read_file("case.lst"),
                    ::testing::HasSubstr(zebtest::message_text(row.key, row.number, 1)));
    }
}

// ---- The oblique-harmonic body ----

// The meridian case of AxiCase under PROBLEM OBLICAXI: one plane wave (the body takes no other load) and
// one Fourier harmonic of it. WAVE gives the wave's direction (polar and azimuth angles in degrees).
std::string oblique_commands(AxiCase c, const std::string& generation, int harmonic, const std::string& wave) {
    c.radiation = false;
    std::string text = c.commands(generation);
    text.replace(text.find("PROBLEM\nAXI\n"), 12, "PROBLEM\nOBLICAXI\nNHARMONI " + std::to_string(harmonic) + "\n");
    text.replace(text.find("PLANEWAV\n1\n1 0 0\n"), 17, "PLANEWAV\n1\n1 " + wave + "\n");
    return text;
}

// VECUX (radial) and VECUZ (axial) of a run of one load case: one record of U(i, c) for node i (from 0) and
// component c (0 radial, 1 axial), N nodes.
void write_case_displacements(int n, const std::function<std::complex<float>(int, int)>& u) {
    const char* names[2] = {"case.vecux", "case.vecuz"};
    for (int c = 0; c < 2; ++c) {
        zebtest::Bytes file, record;
        for (int i = 0; i < n; ++i) zebtest::put(record, u(i, c));
        zebtest::record(file, record);
        zebtest::write_bytes(names[c], file);
    }
}

// The pre-generation run of COMMANDS and zebvorlink after it.
void pregenerate(const std::string& commands) {
    const zebtest::SolverRun r = zebtest::run_solver_in_child(commands, nullptr, "case");
    ASSERT_EQ(r.exit_code, 0) << r.terminal;
    const zebtest::ChildResult v =
        zebtest::run_child(zebtest::built("bin/zebvorlink"), {"case"}, "", {"VORNE_LANGUAGE"});
    ASSERT_EQ(v.exit_code, 0) << v.out << v.err;
}

// The pressure that the surface printing of COMMANDS (run under the job name "case") shows.
std::vector<cplx> case_pressure_of(const std::string& commands) {
    fs::remove(kPressureFile);
    const zebtest::SolverRun r = zebtest::run_solver_in_child(commands, keep_pressure, "case");
    EXPECT_EQ(r.exit_code, 0) << r.terminal;
    return read_pressure();
}

// Harmonic 0 of a wave along the axis is the whole wave, and an oblique-harmonic body is integrated with the
// Gauss-Legendre ring kernels: POST-VOR then gives the pressure of the axisymmetric direct run under INTEGAXI
// GAUSSLEG (the rigid sphere plus the radiation of the same displacements), and TEST without the
// displacement files its rigid-body pressure. (The two kernels' single layers now agree: the Gauss-Legendre
// one was some 3 % away at these ring counts, its plain rule on the near-singular ring integrals of the
// collocation node's own elements.)
TEST(PostGenerationOblique, HarmonicZeroGivesTheAxisymmetricDirectRun) {
    zebtest::TempDir dir;
    const AxiCase c;
    const int n = c.n();
    std::string axi = c.commands("");
    axi.insert(axi.rfind("END\n"), "INTEGAXI\nGAUSSLEG\n");
    const zebtest::SolverRun r = zebtest::run_solver_in_child(axi, keep_pressure, "direct");
    ASSERT_EQ(r.exit_code, 0) << r.terminal;
    const std::vector<cplx> direct = read_pressure();
    ASSERT_EQ(direct.size(), 2u * n);
    const std::vector<cplx> radiated(direct.begin(), direct.begin() + n), rigid(direct.begin() + n, direct.end());
    std::vector<cplx> both = rigid;
    for (int i = 0; i < n; ++i) both[std::size_t(i)] += radiated[std::size_t(i)];

    pregenerate(oblique_commands(c, "PRE-VOR", 0, "0 0"));
    write_case_displacements(n, [&](int i, int k) { return c.u(i, k); });
    const std::vector<cplx> post = case_pressure_of(oblique_commands(c, "POST-VOR", 0, "0 0"));
    ASSERT_EQ(post.size(), std::size_t(n));
    const double scattered = worst_relative(post, both);
    std::cout << "oblique POST-VOR at harmonic 0 against the axisymmetric direct run: " << scattered << '\n';
    EXPECT_LT(scattered, 1e-8);

    for (const char* f : {"case.vecux", "case.vecuz"}) fs::remove(f);
    const std::vector<cplx> test = case_pressure_of(oblique_commands(c, "POST-VOR TEST", 0, "0 0"));
    ASSERT_EQ(test.size(), std::size_t(n));
    EXPECT_LT(worst_relative(test, rigid), 1e-8);
}

// The displacement of harmonic M whose normal component is U sin^M(theta) cos(M phi) on the unit sphere
// (radial U r^(M-1), axial 0; for M = 0 the pulsating sphere, U (r, z)) is proportional to the spherical
// harmonic of degree and order M, so the sphere radiates U rho omega^2 h_M(kr)/(k h_M'(ka)) of it. The
// structural term of POST-VOR (its pressure less that of TEST, the rigid body) must give it on the surface
// for every harmonic, and at the near-field points (in the plane of azimuth 0, where cos(M phi) is 1), on 8
// elements with the run's 4 ring points a wavelength and with 32. The tolerances are twice the errors
// measured. Before the Gauss-Legendre single layer took its static ring in closed form and the ring counts
// the harmonic's waves, 4 ring points left 4.6 % (harmonic 0, the pulsating sphere) to 25 % (harmonic 3), and
// 32 still 0.36 to 0.72 %.
TEST(PostGenerationOblique, StructuralTermOfEachHarmonicMatchesTheExactSphere) {
    zebtest::TempDir dir;
    struct Row {
        int harmonic, ring_points;
        double tol, near_tol;
    };
    // Measured (surface, near field): 32 ring points 2.2e-5 and 3.5e-5, 8.4e-5 and 1.0e-4, 2.8e-4 and 3.0e-4,
    // 6.4e-4 and 4.1e-4; 4 ring points 2.3e-4 and 6.1e-5, 7.1e-5 and 9.9e-5, 2.7e-4 and 2.9e-4, 6.4e-4 and
    // 4.0e-4.
    const Row rows[] = {{0, 32, 5e-5, 7e-5},  {1, 32, 1.7e-4, 2.1e-4}, {2, 32, 6e-4, 6e-4},  {3, 32, 1.3e-3, 8e-4},
                        {0, 4, 5e-4, 1.3e-4}, {1, 4, 1.5e-4, 2e-4},    {2, 4, 5.5e-4, 6e-4}, {3, 4, 1.3e-3, 8e-4}};
    // Near-field points (radius, axial coordinate; input x and y).
    const double points[2][2] = {{3.0, 4.0}, {2.0, -1.5}};
    const std::string near = "NEARFIEL\nNODES NUMBER 2\n3 4 0\n2 -1.5 0\n\n";
    // The pressure and the near field of COMMANDS run under the job name "case".
    const auto run = [&](std::string commands, zebtest::FieldValues& fields) {
        commands.insert(commands.rfind("END\n"), near);
        fs::remove(zebtest::kFieldFile);
        zebtest::FieldKeeper keeper;
        fs::remove(kPressureFile);
        const zebtest::SolverRun r = zebtest::run_solver_in_child(commands, keep_pressure, "case", &keeper);
        EXPECT_EQ(r.exit_code, 0) << r.terminal;
        fields = zebtest::read_fields();
        return read_pressure();
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "harmonic " << row.harmonic << ", " << row.ring_points << " ring points");
        AxiCase c;
        c.m = zebtest::sphere_meridian(8, 1.0);
        c.run.ng2 = row.ring_points;
        const int n = c.n(), m = row.harmonic;
        const double u = 1.0e-6;
        const std::string wave = "60 0";
        pregenerate(oblique_commands(c, "PRE-VOR", m, wave));
        write_case_displacements(n, [&](int i, int k) {
            const double r = c.m.r[std::size_t(i)], z = c.m.z[std::size_t(i)];
            const double v = m == 0 ? u * (k == 0 ? r : z) : k == 0 ? u * std::pow(r, m - 1) : 0.0;
            return std::complex<float>(static_cast<float>(v), 0.0f);
        });
        zebtest::FieldValues post_field, test_field;
        const std::vector<cplx> post = run(oblique_commands(c, "POST-VOR", m, wave), post_field);
        for (const char* f : {"case.vecux", "case.vecuz"}) fs::remove(f);
        const std::vector<cplx> test = run(oblique_commands(c, "POST-VOR TEST", m, wave), test_field);
        ASSERT_EQ(post.size(), std::size_t(n));
        ASSERT_EQ(test.size(), std::size_t(n));
        ASSERT_TRUE(post_field.has(81));
        ASSERT_TRUE(test_field.has(81));

        // Outgoing waves under "+IWT": the conjugate of h_M = j_M + i y_M.
        const double k = c.run.k(), g = c.run.density * c.run.omega() * c.run.omega();
        const cplx h = std::conj(cplx(zebtest::detail::jn(m, k), zebtest::detail::yn(m, k)));
        const cplx surface = g * u * h / (k * std::conj(zebtest::detail::hn_prime(m, k)));
        std::vector<cplx> structural, exact;
        for (int i = 0; i < n; ++i) {
            structural.push_back(post[std::size_t(i)] - test[std::size_t(i)]);
            exact.push_back(surface * std::pow(double(c.m.r[std::size_t(i)]), m));
        }
        const double error = worst_relative(structural, exact);
        std::vector<cplx> field, field_exact;
        for (int d = 1; d <= 2; ++d) {
            const double rho = points[d - 1][0], z = points[d - 1][1], dist = std::hypot(rho, z);
            field.push_back(post_field.at(81, d, 1) - test_field.at(81, d, 1));
            const cplx hr = std::conj(cplx(zebtest::detail::jn(m, k * dist), zebtest::detail::yn(m, k * dist)));
            field_exact.push_back(surface / h * hr * std::pow(rho / dist, m));
        }
        const double near_error = worst_relative(field, field_exact);
        std::cout << "oblique structural term of harmonic " << m << ", " << row.ring_points
                  << " ring points, against the exact sphere: surface " << error << ", near field " << near_error
                  << '\n';
        EXPECT_LT(error, row.tol);
        EXPECT_LT(near_error, row.near_tol);
    }
}

// ---- Runs of a scattering case alone ----

// In a post-generation run the structural displacements give a scattering case the normal velocity of
// rho omega^2 u.n, so its field takes the single-layer term of it even when no radiation case is there.
// The scattering case of C alone (load case 1), played with the displacements of C's radiation case: its
// surface pressure and its fields of both surface solutions are the direct run's two cases added, and the
// printed passes are its parts: pass 2 the radiation case's field, pass 3 the rigid body's, pass 4 of a
// near-field point pass 1 plus the incident wave. FIELDS is a far-field diagram then a near-field point list
// whose points lie at the axial coordinates AXIAL (the frame's z).
template <class C>
void check_scattering_case_alone(C c, const std::string& fields, const std::vector<double>& axial) {
    constexpr double kDigits = 5.0e-4 * 1.4142135623730951;  // four printed digits of each part
    constexpr int kFar = 1, kNear = 81;
    c.scale = 1.0e-9;  // the structural part, the rigid body and the incident wave of one size
    const int n = c.n();
    zebtest::FieldValues direct;
    std::vector<cplx> direct_pressure;
    {
        zebtest::FieldKeeper keeper;
        const zebtest::SolverRun r =
            zebtest::run_solver_in_child(c.commands("", fields), keep_pressure, "direct", &keeper);
        ASSERT_EQ(r.exit_code, 0) << r.terminal;
        direct = zebtest::read_fields();
        direct_pressure = read_pressure();
        fs::remove(zebtest::kFieldFile);
        fs::remove(kPressureFile);
    }
    ASSERT_EQ(direct_pressure.size(), 2u * n);
    c.radiation = false;
    ASSERT_NO_FATAL_FAILURE(pregenerate(c.commands("PRE-VOR", fields)));
    c.write_displacements();
    zebtest::FieldKeeper keeper;
    const zebtest::SolverRun r =
        zebtest::run_solver_in_child(c.commands("POST-VOR", fields), keep_pressure, "case", &keeper);
    ASSERT_EQ(r.exit_code, 0) << r.terminal;
    const zebtest::FieldValues post = zebtest::read_fields();
    const std::vector<cplx> pressure = read_pressure();
    ASSERT_EQ(pressure.size(), std::size_t(n));

    std::vector<cplx> both(direct_pressure.begin() + n, direct_pressure.end());
    for (int i = 0; i < n; ++i) both[std::size_t(i)] += direct_pressure[std::size_t(i)];
    const double surface = worst_relative(pressure, both);
    EXPECT_LT(surface, 1e-8);
    double field[2] = {};
    for (int g : {kFar, kNear}) {
        SCOPED_TRACE(testing::Message() << "diagram " << g);
        ASSERT_TRUE(direct.has(g));
        ASSERT_TRUE(post.has(g));
        ASSERT_EQ(post.diagram(g).points, direct.diagram(g).points);
        ASSERT_EQ(post.diagram(g).cases, 1);
        std::vector<cplx> got, want;
        for (int d = 1; d <= direct.diagram(g).points; ++d) {
            got.push_back(post.at(g, d, 1));
            want.push_back(direct.at(g, d, 1) + direct.at(g, d, 2));
        }
        field[g == kFar ? 0 : 1] = worst_relative(got, want);
        EXPECT_LT(field[g == kFar ? 0 : 1], 1e-8);
    }

    // The listing: three passes of the far-field diagram, then four of the point list.
    const auto passes = printed_passes(zebtest::read_file("case.lst"));
    ASSERT_EQ(passes.size(), 7u);
    const int np[2] = {direct.diagram(kFar).points, direct.diagram(kNear).points};
    ASSERT_EQ(std::size_t(np[1]), axial.size());
    for (std::size_t p = 0; p < passes.size(); ++p) ASSERT_EQ(passes[p].size(), std::size_t(np[p < 3 ? 0 : 1]));
    double worst = 0.0;
    for (int j = 0; j < 2; ++j)
        for (int d = 1; d <= np[j]; ++d) {
            SCOPED_TRACE(testing::Message() << "diagram " << j + 1 << ", point " << d);
            const int g = j == 0 ? kFar : kNear;
            const std::size_t first = j == 0 ? 0 : 3;
            const auto pass = [&](int p) { return passes[first + std::size_t(p - 1)][std::size_t(d - 1)]; };
            const cplx parts[2] = {direct.at(g, d, 1), direct.at(g, d, 2)};
            for (int p = 2; p <= 3; ++p) {
                const double e = std::abs(pass(p) - parts[p - 2]) / std::abs(parts[p - 2]);
                EXPECT_LT(e, kDigits) << "pass " << p;
                worst = std::max(worst, e);
            }
            if (j == 1) {
                const cplx incident = std::conj(std::exp(cplx(0.0, c.run.k() * axial[std::size_t(d - 1)])));
                const double e = std::abs(pass(4) - pass(1) - incident) / (std::abs(pass(4)) + std::abs(pass(1)));
                EXPECT_LT(e, kDigits) << "pass 4";
                worst = std::max(worst, e);
            }
        }
    std::cout << "scattering case alone against the direct runs: surface " << surface << ", far field " << field[0]
              << ", near field " << field[1] << "; printed passes against their parts " << worst << " of the moduli\n";
}

TEST(PostGenerationScatteringAlone, SphereFieldsTakeTheStructuralTerm) {
    zebtest::TempDir dir;
    check_scattering_case_alone(Case(), std::string(kBistatic) + "NEARFIEL\nNODES NUMBER 2\n3 4 0\n0 0 2.5\n\n",
                                {0.0, 2.5});
}

// On the meridian the input y is the axis.
TEST(PostGenerationScatteringAlone, MeridianFieldsTakeTheStructuralTerm) {
    zebtest::TempDir dir;
    check_scattering_case_alone(AxiCase(), std::string(kBistatic) + "NEARFIEL\nNODES NUMBER 2\n3 4 0\n0 2.5 0\n\n",
                                {4.0, 2.5});
}

// The meridian case under PROBLEM OBLICAXI at harmonic 0, the wave along the axis (the whole wave), whose
// direct run with the radiation case is the axisymmetric one under INTEGAXI GAUSSLEG, the ring rule of the
// oblique body.
struct ObliqueCase : AxiCase {
    std::string commands(const std::string& generation, const std::string& fields = "") const {
        std::string text;
        if (radiation) {
            text = AxiCase::commands(generation, fields);
            text.insert(text.rfind("END\n"), "INTEGAXI\nGAUSSLEG\n");
        } else {
            text = oblique_commands(*this, generation, 0, "0 0");
            text.insert(text.rfind("END\n"), fields);
        }
        return text;
    }
};

// The fields of an oblique-harmonic body: POST-VOR gives the far and near fields of the direct runs added
// and prints the passes of its scattering case; TEST, which gives scattering cases no structural term,
// gives the rigid body's.
TEST(PostGenerationOblique, FieldsOfPostVorAreTheDirectRunsAndThoseOfTestTheRigidBodys) {
    zebtest::TempDir dir;
    const std::string fields = std::string(kBistatic) + "NEARFIEL\nNODES NUMBER 1\n3 4 0\n\n";
    ASSERT_NO_FATAL_FAILURE(check_scattering_case_alone(ObliqueCase(), fields, {4.0}));

    ObliqueCase c;
    zebtest::FieldValues direct;
    {
        zebtest::FieldKeeper keeper;
        const zebtest::SolverRun r = zebtest::run_solver_in_child(c.commands("", fields), nullptr, "direct", &keeper);
        ASSERT_EQ(r.exit_code, 0) << r.terminal;
        direct = zebtest::read_fields();
        fs::remove(zebtest::kFieldFile);
    }
    for (const char* f : {"case.vecux", "case.vecuz"}) fs::remove(f);
    c.radiation = false;
    zebtest::FieldKeeper keeper;
    const zebtest::SolverRun r =
        zebtest::run_solver_in_child(c.commands("POST-VOR TEST", fields), nullptr, "case", &keeper);
    ASSERT_EQ(r.exit_code, 0) << r.terminal;
    const zebtest::FieldValues test = zebtest::read_fields();
    for (int g : {1, 81}) {
        SCOPED_TRACE(testing::Message() << "diagram " << g);
        ASSERT_TRUE(direct.has(g));
        ASSERT_TRUE(test.has(g));
        std::vector<cplx> got, want;
        for (int d = 1; d <= direct.diagram(g).points; ++d) {
            got.push_back(test.at(g, d, 1));
            want.push_back(direct.at(g, d, 2));  // the direct run's scattering case
        }
        EXPECT_LT(worst_relative(got, want), 1e-8);
    }
}

}  // namespace
