// Whole pre-generation runs of the built zebsolve. The exchange files are taken apart here byte by byte,
// with a reader of our own (framed records, direct records), so that a layout error of the writers shows
// even where the solver's own readers would agree with it. The numbers are checked against the exact
// solutions of the sphere: the inverse on MATA applied to the single-layer terms on MATB gives the
// pressure of the pulsating sphere, and applied to the incident pressures on PRESB that of the rigid
// sphere in a plane wave.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tests/solver/control/message_text.h"
#include "tests/support/file_bytes.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_exact.h"
#include "tests/support/test_support.h"

namespace {

using zebtest::cplx;
namespace fs = std::filesystem;

constexpr double kRadius = 1.0, kKa = 1.0, kU = 1.0e-6;

// ---- An independent reader of the files ----

using zebtest::complex_at;
using zebtest::int_at;
using zebtest::real_at;
using zebtest::sequential_records;

std::vector<cplx> complex_values(const std::vector<unsigned char>& r) {
    std::vector<cplx> v(r.size() / 16);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = complex_at(r, 16 * i);
    return v;
}

// ---- The runs ----

zebtest::SphereRun run_options(int time_sign) {
    zebtest::SphereRun run;
    run.set_ka(kKa, kRadius);
    run.time_sign = time_sign;
    return run;
}

// "GENERATI PRE-VOR" and the far-field request go before END.
std::string with_pregeneration(std::string commands, const std::string& extra) {
    const std::size_t end = commands.rfind("END\n");
    return commands.insert(end, "GENERATI PRE-VOR\n" + extra);
}

const std::string kMonostatic = "FARFIELD\nPATTERN MONOSTAT\nPHI 0\nSPAN THETA 0 180\nSTEP 90\n\n";
constexpr int32_t kMonostaticDirections = 3;

zebtest::ChildResult run_solver(const std::string& fault = {}) {
    std::vector<std::string> env = {"VORNE_LANGUAGE"};
    if (!fault.empty()) {
        env.push_back("LD_PRELOAD=" + zebtest::built("tests/write_fault/libwrite_fault.so"));
        env.push_back("ZEBTEST_WRITE_FAULT=" + fault);
    }
    return zebtest::run_child(zebtest::built("bin/zebsolve"), {"case", "zeb"}, "", env);
}

// Every regular file under the current folder but the command file, the listings and the pattern file (written in
// place), with a hash of its bytes.
std::map<std::string, std::size_t> job_files() {
    std::map<std::string, std::size_t> files;
    for (const auto& e : fs::recursive_directory_iterator("."))
        if (const std::string name = e.path().string(); e.is_regular_file() && name != "./case.zeb" &&
                                                        name.find(".lst") == std::string::npos &&
                                                        !name.ends_with(".pat"))
            files[name] = std::hash<std::string>{}(zebtest::read_file(e.path()));
    return files;
}

}  // namespace

// The sphere of 24 8-node elements (74 nodes), pulsating in load case 1 and struck by a plane wave along z
// in load case 2, with one monostatic diagram of three directions.
TEST(PreGeneration, ExchangeFilesOfASphereHoldItsInverseAndItsCouplingTerms) {
    zebtest::TempDir dir;
    const zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(2, kRadius);
    const int32_t n = static_cast<int32_t>(mesh.nodes.size()), nel = static_cast<int32_t>(mesh.elements.size());
    zebtest::SphereLoad pulsating, wave;
    wave.kind = zebtest::SphereLoad::kPlaneWave;
    const zebtest::SphereRun run = run_options(1);
    zebtest::write_file("case.zeb", with_pregeneration(zebtest::sphere_command_file("pre-generation", mesh, kRadius,
                                                                                    {pulsating, wave}, run),
                                                       kMonostatic));
    const zebtest::ChildResult r = run_solver();
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::string lst = zebtest::read_file("case.lst");
    EXPECT_THAT(lst, ::testing::HasSubstr(zebtest::message_text("ENDEF", 1, 1)));
    // No result of a solution is printed.
    EXPECT_THAT(lst, ::testing::Not(::testing::HasSubstr("Results of load case")));

    // MATB: the 7-integer header, then per element its record and n single-layer records, nothing after.
    const auto matb = sequential_records("case/case.matb");
    ASSERT_EQ(matb.size(), 1u + static_cast<std::size_t>(nel) * (1 + n));
    ASSERT_EQ(matb[0].size(), 28u);
    // One expansion origin is the default; no null-field terms, so no null-field records follow.
    const int32_t header[7] = {n, nel, 1, n, n, 1, 0};
    for (int w = 0; w < 7; ++w) EXPECT_EQ(int_at(matb[0], 4 * w), header[w]) << "header word " << w + 1;
    std::vector<cplx> b(static_cast<std::size_t>(n));  // the right-hand side of the pulsating sphere
    const zebtest::SphereRun opts = run_options(1);
    const double rho_omega2 = double(float(opts.density)) * opts.omega() * opts.omega();
    for (int32_t e = 0; e < nel; ++e) {
        const auto& rec = matb[1 + static_cast<std::size_t>(e) * (1 + n)];
        ASSERT_EQ(rec.size(), 228u) << "element " << e + 1;
        ASSERT_EQ(int_at(rec, 0), 8);
        for (int k = 0; k < 8; ++k) {
            const int32_t node = int_at(rec, 4 + 4 * k);
            EXPECT_EQ(node, mesh.elements[e][k]);
            const auto& p = mesh.nodes[static_cast<std::size_t>(node - 1)];
            const double nx = real_at(rec, 36 + 24 * k), ny = real_at(rec, 44 + 24 * k), nz = real_at(rec, 52 + 24 * k);
            EXPECT_NEAR(nx * nx + ny * ny + nz * nz, 1.0, 1e-9);
            EXPECT_GT(nx * p[0] + ny * p[1] + nz * p[2], 0.9) << "outward normal at node " << node;
        }
        for (int32_t i = 0; i < n; ++i) {
            const auto& g = matb[2 + static_cast<std::size_t>(e) * (1 + n) + i];
            ASSERT_EQ(g.size(), 8u * 16u);
            for (int k = 0; k < 8; ++k) b[i] += complex_at(g, 16 * k) * rho_omega2 * kU;
        }
    }

    // MATA: N records of M values, column j of the inverse in record j.
    ASSERT_EQ(fs::file_size("case/case.mata"), static_cast<std::uintmax_t>(n) * n * 16);
    const std::vector<unsigned char> mata = zebtest::read_bytes("case/case.mata");
    auto inverse_times = [&](const std::vector<cplx>& v) {
        std::vector<cplx> p(static_cast<std::size_t>(n));
        for (int32_t j = 0; j < n; ++j)
            for (int32_t i = 0; i < n; ++i) p[i] += complex_at(mata, 16 * (std::size_t(j) * n + i)) * v[j];
        return p;
    };
    const std::vector<cplx> p = inverse_times(b);
    const cplx exact =
        zebtest::pulsating_sphere_pressure(opts.density, opts.omega(), opts.k(), kRadius, kU, kRadius, 1);
    const double err_pulsating = zebtest::worst_relative(p, std::vector<cplx>(p.size(), exact));
    std::cout << "pulsating sphere through MATA and MATB: worst relative error " << err_pulsating << '\n';
    EXPECT_LT(err_pulsating, 0.012);  // measured 0.0060

    // PRESB: one vector, for the one load case with a wave, the right-hand side whose product with the
    // inverse is the total pressure on the rigid sphere.
    const auto presb = sequential_records("case/case.presb");
    ASSERT_EQ(presb.size(), 2u);
    ASSERT_EQ(presb[0].size(), 4u);
    EXPECT_EQ(int_at(presb[0], 0), 1);
    ASSERT_EQ(presb[1].size(), static_cast<std::size_t>(n) * 16);
    const std::vector<cplx> q = inverse_times(complex_values(presb[1]));
    std::vector<cplx> total(q.size()), want(q.size());
    for (int32_t i = 0; i < n; ++i) {
        const auto& x = mesh.nodes[static_cast<std::size_t>(i)];
        total[i] = q[i];
        want[i] =
            zebtest::rigid_sphere_surface_pressure(kKa, x[2] / std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]), 1);
    }
    const double err_wave = zebtest::worst_relative(total, want);
    std::cout << "rigid sphere through MATA and PRESB: worst relative error " << err_wave << '\n';
    EXPECT_LT(err_wave, 0.028);  // measured 0.0137

    // PRESM in the current directory: the header {D, P, n}, then P columns of n values, one record each.
    const std::uintmax_t recl = 16u * static_cast<std::uintmax_t>(n);
    ASSERT_EQ(fs::file_size("case.presm"), recl * (1 + kMonostaticDirections));
    const std::vector<unsigned char> presm = zebtest::read_bytes("case.presm");
    EXPECT_EQ(int_at(presm, 0), 1);
    EXPECT_EQ(int_at(presm, 4), kMonostaticDirections);
    EXPECT_EQ(int_at(presm, 8), n);
    // Each column is a plane wave of amplitude 1e-6 at the nodes, conjugated for "+IWT".
    for (int32_t d = 1; d <= kMonostaticDirections; ++d)
        EXPECT_NEAR(std::abs(complex_at(presm, recl * d)), 1.0e-6, 1e-12) << "direction " << d;
    EXPECT_FALSE(fs::exists("case.vecs"));
}

// A meridian of 3-node generating lines: element records of 64 data bytes (x and z of each normal).
TEST(PreGeneration, ElementRecordsOfAMeridian) {
    zebtest::TempDir dir;
    const zebtest::Meridian m = zebtest::sphere_meridian(4, kRadius);
    zebtest::SphereLoad pulsating;
    zebtest::write_file(
        "case.zeb",
        with_pregeneration(zebtest::meridian_command_file("meridian", m, kRadius, {pulsating}, run_options(1)), ""));
    const zebtest::ChildResult r = run_solver();
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const int32_t n = static_cast<int32_t>(m.r.size());
    const auto matb = sequential_records("case/case.matb");
    ASSERT_EQ(matb.size(), 1u + 4u * (1 + n));
    EXPECT_EQ(int_at(matb[0], 8), 2);  // geometry AXI
    for (int e = 0; e < 4; ++e) {
        const auto& rec = matb[1 + static_cast<std::size_t>(e) * (1 + n)];
        ASSERT_EQ(rec.size(), 64u);
        EXPECT_EQ(int_at(rec, 0), 3);
        for (int k = 0; k < 3; ++k) {
            const double nx = real_at(rec, 16 + 16 * k), nz = real_at(rec, 24 + 16 * k);
            EXPECT_NEAR(nx * nx + nz * nz, 1.0, 1e-9);
        }
        for (int32_t i = 0; i < n; ++i) EXPECT_EQ(matb[2 + static_cast<std::size_t>(e) * (1 + n) + i].size(), 48u);
    }
    EXPECT_EQ(fs::file_size("case/case.mata"), static_cast<std::uintmax_t>(n) * n * 16);
    EXPECT_FALSE(fs::exists("case/case.presb"));
    EXPECT_FALSE(fs::exists("case.presm"));
}

// The time convention is checked before any file is touched: without TIMEDEP, or with "-IWT", the run
// stops with PREEF1 1 and exit 3, the files of an earlier run as they were. A run that writes no PRESB or
// PRESM removes those an earlier run left, so that the coupling program cannot multiply them.
TEST(PreGeneration, TimeConventionAndStaleVectors) {
    zebtest::TempDir dir;
    const zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(2, kRadius);
    zebtest::SphereLoad pulsating;
    fs::create_directory("case");
    const std::vector<std::string> stale = {"case/case.presb", "case.presm", "case/case.mata", "case/case.matb"};
    for (const std::string& f : stale) zebtest::write_file(f, "stale " + f);
    for (int sign : {0, -1}) {
        SCOPED_TRACE(sign);
        zebtest::write_file("case.zeb", with_pregeneration(zebtest::sphere_command_file("convention", mesh, kRadius,
                                                                                        {pulsating}, run_options(sign)),
                                                           ""));
        const zebtest::ChildResult r = run_solver();
        EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
        const std::string message = zebtest::message_text("PREEF1", 1, 1);
        EXPECT_THAT(zebtest::read_file("case.lst"), ::testing::HasSubstr(message));
        EXPECT_THAT(r.out, ::testing::HasSubstr(message));
        for (const std::string& f : stale) EXPECT_EQ(zebtest::read_file(f), "stale " + f);
    }
    zebtest::write_file(
        "case.zeb",
        with_pregeneration(zebtest::sphere_command_file("no vectors", mesh, kRadius, {pulsating}, run_options(1)), ""));
    const zebtest::ChildResult r = run_solver();
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_FALSE(fs::exists("case/case.presb"));
    EXPECT_FALSE(fs::exists("case.presm"));
    EXPECT_EQ(fs::file_size("case/case.mata"), 74u * 74u * 16u);
}

// The null-field formulation computes no single-layer records for the coupling program: refused.
TEST(PreGeneration, NullFieldFormulationIsRefused) {
    zebtest::TempDir dir;
    const zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(1, kRadius);
    zebtest::SphereLoad pulsating;
    std::string commands =
        with_pregeneration(zebtest::sphere_command_file("null field", mesh, kRadius, {pulsating}, run_options(1)), "");
    commands.replace(commands.find("SOLVING HELMHOLT"), 16, "SOLVING NULLFIEL\nPRESSURE\nQUADRATI");
    zebtest::write_file("case.zeb", commands);
    const zebtest::ChildResult r = run_solver();
    EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
    EXPECT_THAT(zebtest::read_file("case.lst"), ::testing::HasSubstr("cannot be used with SOLVING NULLFIEL"));
    EXPECT_FALSE(fs::exists("case/case.mata"));
}

namespace {

// The sphere pulsating and struck by a plane wave, with a monostatic diagram: a set of MATA, MATB, PRESB, PRESM
// and the record, at ka KA.
std::string scattering_case(double ka) {
    zebtest::SphereLoad pulsating, wave;
    wave.kind = zebtest::SphereLoad::kPlaneWave;
    zebtest::SphereRun run = run_options(1);
    run.set_ka(ka, kRadius);
    return with_pregeneration(zebtest::sphere_command_file("commit", zebtest::sphere_of_quadrilaterals(2, kRadius),
                                                           kRadius, {pulsating, wave}, run),
                              kMonostatic);
}

}  // namespace

// The pre-generation puts its set in place as one group at its successful end, the sealed record last. An
// interruption before that end (SIGINT while the INCOMPLETE record, MATA or the sealed record is written) ends
// the run with 130 and "run interrupted", and leaves no file of the set and no record, whether the folder held
// none or an earlier set (which the run deletes when it starts); one that comes once the files take their names
// is let go: the run ends with 0 and zebvorlink takes the new set. A full disk at the sync of the end's commit
// puts every file back (OUTERR 6, exit 1: no set, no record); a full disk as the earlier record is copied to be
// rewritten is a write that found no room (OUTERR 1, not OUTERR 2), the earlier set left as it was.
TEST(PreGeneration, ItsSetIsPutInPlaceWholeAtItsSuccessfulEndOrNotAtAll) {
    if (zebtest::kSanitized) GTEST_SKIP() << "the write fault is preloaded before the sanitizers' runtime";
    zebtest::TempDir dir;
    zebtest::write_file("case.zeb", scattering_case(1.2));
    ASSERT_EQ(run_solver().exit_code, 0);
    const std::map<std::string, std::size_t> earlier = job_files();
    std::map<std::string, std::string> earlier_bytes;
    for (const auto& [name, hash] : earlier) earlier_bytes[name] = zebtest::read_file(name);
    ASSERT_TRUE(earlier.contains("./case/case.madeby") && earlier.contains("./case.presm"));
    zebtest::write_file("case.zeb", scattering_case(kKa));
    ASSERT_EQ(run_solver().exit_code, 0);
    const std::map<std::string, std::size_t> undisturbed = job_files();
    ASSERT_NE(undisturbed, earlier);

    enum Folder { kEmpty, kEarlierSet };
    enum Leaves { kNothing, kNewSet, kEarlier };
    struct Row {
        Folder folder;
        std::string fault;  // ZEBTEST_WRITE_FAULT (tests/support/write_fault.cpp)
        int code;
        Leaves leaves;
        std::string said;  // on the terminal
    };
    const std::string interrupted = "run interrupted";
    const Row rows[] = {
        {kEmpty, "case.madeby:1:int", 130, kNothing, interrupted},  // the INCOMPLETE record
        {kEmpty, "case.mata:1:int", 130, kNothing, interrupted},
        // The sealed record, after the inversion (over an earlier set, the first record holding FILE lines is the
        // copy of the earlier one that the INCOMPLETE record is written on).
        {kEmpty, "case.madeby:1:int:FILE", 130, kNothing, interrupted},
        {kEarlierSet, "case.madeby:2:int:FILE", 130, kNothing, interrupted},
        {kEmpty, "case.mata:1:int-at-rename", 0, kNewSet, ""},
        {kEarlierSet, "case.madeby:2:int-at-rename", 0, kNewSet, ""},
        {kEmpty, "case.presm:1:fdatasync-enospc", 1, kNothing, zebtest::message_text("OUTERR", 6, 1)},
        {kEarlierSet, "case.madeby:1:enospc", 1, kEarlier, zebtest::message_text("OUTERR", 1, 1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault + (row.folder == kEmpty ? " in an empty folder" : " over an earlier set"));
        fs::remove_all("case");
        fs::remove("case.presm");
        if (row.folder == kEarlierSet)
            for (const auto& [name, bytes] : earlier_bytes) {
                fs::create_directories(fs::path(name).parent_path());
                zebtest::write_file(name, bytes);
            }
        const zebtest::ChildResult r = run_solver(row.fault);
        EXPECT_EQ(r.exit_code, row.code) << r.out << r.err;
        if (!row.said.empty()) {
            EXPECT_THAT(r.out, ::testing::HasSubstr(row.said));
        }
        EXPECT_EQ(r.out.find(interrupted) != std::string::npos, row.code == 130);
        const std::map<std::string, std::size_t> left = job_files();
        switch (row.leaves) {
            case kNothing:
                EXPECT_EQ(left, (std::map<std::string, std::size_t>{})) << "no file of a set, no record";
                break;
            case kNewSet:
                EXPECT_EQ(left, undisturbed);
                EXPECT_EQ(
                    zebtest::run_child(zebtest::built("bin/zebvorlink"), {"case"}, "", {"VORNE_LANGUAGE"}).exit_code,
                    0);
                break;
            case kEarlier:
                EXPECT_EQ(left, earlier);
                break;
        }
        EXPECT_FALSE(fs::exists("case.lock"));
    }
}
