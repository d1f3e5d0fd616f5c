// Whole storage runs of the two-frequency interpolation, at f1 and at f2, of the sphere (three dimensions)
// and of its meridian (axisymmetric). The files are taken apart here with a reader of our own, and the
// matrices they hold are checked against the pulsating sphere: the stored matrix with the free terms of
// VECALP on its diagonal, applied to the single-layer terms of MATB, gives the exact pressure at each
// bound. The terms are stored with their phase measured from a reference point, so that they vary
// slowly with the frequency: in three dimensions the column's node, on a meridian reference point M of
// the column node's ring for the matrix of ring index M. The reader puts the phase back, as the
// frequency phase does, the ring points at angles pi (M - 1)/(c - 1) over half a turn.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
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
using zebtest::Bytes;
using zebtest::complex_at;
using zebtest::int_at;
using zebtest::real_at;

constexpr double kRadius = 1.0, kU = 1.0e-6, kPi = 3.141592653589793;
constexpr double kKa1 = 1.0, kKa2 = 1.25, kKaMax = 1.4;

// The records of an unformatted sequential file.
std::vector<Bytes> records(const fs::path& p) { return zebtest::sequential_records(p); }

// Gaussian elimination with partial pivoting of the n x n column-major A (destroyed) against b.
std::vector<cplx> solve(std::vector<cplx> a, std::vector<cplx> b) {
    const std::size_t n = b.size();
    auto at = [&](std::size_t i, std::size_t j) -> cplx& { return a[j * n + i]; };
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t p = k;
        for (std::size_t i = k + 1; i < n; ++i)
            if (std::abs(at(i, k)) > std::abs(at(p, k))) p = i;
        for (std::size_t j = 0; j < n; ++j) std::swap(at(k, j), at(p, j));
        std::swap(b[k], b[p]);
        for (std::size_t i = k + 1; i < n; ++i) {
            const cplx f = at(i, k) / at(k, k);
            for (std::size_t j = k; j < n; ++j) at(i, j) -= f * at(k, j);
            b[i] -= f * b[k];
        }
    }
    for (std::size_t k = n; k-- > 0;) {
        for (std::size_t j = k + 1; j < n; ++j) b[k] -= at(k, j) * b[j];
        b[k] /= at(k, k);
    }
    return b;
}

// The phase factor taken out of a term whose reference point lies at distance D from the collocation
// node, for "+IWT" (the terms are stored conjugated).
cplx phase_back(double k, double d) { return std::polar(1.0, -k * d); }

double distance(const std::array<double, 3>& p, const std::array<double, 3>& q) {
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

zebtest::SphereRun run_at(double ka) {
    zebtest::SphereRun run;
    run.set_ka(ka, kRadius);
    run.time_sign = 1;  // "+IWT", as the coupling with the structure takes it
    return run;
}

// The frequencies as the command files give them (10 digits), so that the run's frequency and its
// bound are the same 32-bit value.
std::string text_of(double v) {
    std::ostringstream s;
    s.precision(10);
    s << v;
    return s.str();
}

std::string storage_options(double f1, double f2, double fmax) {
    return "INTERPOL STORAGE\nBOUNDS " + text_of(f1) + ' ' + text_of(f2) + "\nMAXFREQ " + text_of(fmax) + '\n';
}

std::string with_options(std::string commands, const std::string& extra) {
    return commands.insert(commands.rfind("END\n"), extra);
}

zebtest::ChildResult run_solver() {
    return zebtest::run_child(zebtest::built("bin/zebsolve"), {"case", "zeb"}, "", {"VORNE_LANGUAGE"});
}

const double kF1 = run_at(kKa1).frequency, kF2 = run_at(kKa2).frequency, kFmax = run_at(kKaMax).frequency;

// MATA of a storage run: NMAT matrices of n columns in records of at most 4 columns.
std::vector<std::vector<cplx>> stored_matrices(const fs::path& p, std::size_t n, std::size_t nmat) {
    const auto recs = records(p);
    const std::size_t per = (n + 3) / 4;
    EXPECT_EQ(recs.size(), nmat * per);
    std::vector<std::vector<cplx>> out(nmat);
    for (std::size_t m = 0; m < nmat && recs.size() == nmat * per; ++m)
        for (std::size_t g = 0; g < per; ++g) {
            const Bytes& r = recs[m * per + g];
            const std::size_t cols = std::min<std::size_t>(4, n - 4 * g);
            EXPECT_EQ(r.size(), cols * n * 16) << "record " << g + 1 << " of matrix " << m + 1;
            for (std::size_t v = 0; v < r.size() / 16; ++v) out[m].push_back(complex_at(r, 16 * v));
        }
    return out;
}

// VECALP: n pairs {n, alpha}.
std::vector<double> free_terms(const fs::path& p, std::size_t n) {
    const auto recs = records(p);
    EXPECT_EQ(recs.size(), 1u);
    std::vector<double> alpha;
    if (recs.size() != 1 || recs[0].size() != 12 * n) {
        ADD_FAILURE() << "VECALP of " << (recs.empty() ? 0 : recs[0].size()) << " bytes";
        return alpha;
    }
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(int_at(recs[0], 12 * i), static_cast<int32_t>(n));
        alpha.push_back(real_at(recs[0], 12 * i + 4));
    }
    return alpha;
}

double pulsating_error(std::vector<cplx> a, const std::vector<double>& alpha, const std::vector<cplx>& b, double ka) {
    const std::size_t n = b.size();
    for (std::size_t i = 0; i < n; ++i) a[i * n + i] -= alpha[i];
    const std::vector<cplx> p = solve(a, b);
    const zebtest::SphereRun run = run_at(ka);
    const cplx exact = zebtest::pulsating_sphere_pressure(run.density, run.omega(), run.k(), kRadius, kU, kRadius, 1);
    return zebtest::worst_relative(p, std::vector<cplx>(n, exact));
}

}  // namespace

// The sphere of 24 8-node elements: the run at f1 writes MATA and MATB and removes the VECALP an earlier
// run left; the run at f2 writes all three. Each matrix, with the free terms of f2 (they depend on the
// geometry only), gives the pulsating sphere at its own frequency.
TEST(InterpolationStorage, ThreeDimensionalRunsAtBothBounds) {
    zebtest::TempDir dir;
    const zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(2, kRadius);
    const std::size_t n = mesh.nodes.size(), nel = mesh.elements.size();
    fs::create_directory("case");
    zebtest::write_file("case/case.vecalp", "stale");
    std::vector<std::vector<cplx>> a(2);
    std::vector<std::vector<cplx>> b(2, std::vector<cplx>(n));
    std::vector<double> alpha;
    for (int bound = 0; bound < 2; ++bound) {
        SCOPED_TRACE(bound == 0 ? "f1" : "f2");
        const double ka = bound == 0 ? kKa1 : kKa2;
        zebtest::SphereLoad pulsating;
        zebtest::write_file(
            "case.zeb", with_options(zebtest::sphere_command_file("storage", mesh, kRadius, {pulsating}, run_at(ka)),
                                     storage_options(kF1, kF2, kFmax)));
        const zebtest::ChildResult r = run_solver();
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_THAT(zebtest::read_file("case.lst"), ::testing::HasSubstr(zebtest::message_text("ENDSI", 1, 1)));
        const zebtest::SphereRun run = run_at(ka);
        const double k = run.k();
        // The mesh's nodes as the solver holds them, in 32-bit reals.
        std::vector<std::array<double, 3>> x;
        for (const auto& p : mesh.nodes) x.push_back({double(float(p[0])), double(float(p[1])), double(float(p[2]))});
        a[bound] = stored_matrices("case/case.mata", n, 1).at(0);
        for (std::size_t j = 0; j < n && a[bound].size() == n * n; ++j)
            for (std::size_t i = 0; i < n; ++i) a[bound][j * n + i] *= phase_back(k, distance(x[i], x[j]));
        EXPECT_EQ(fs::exists("case/case.vecalp"), bound == 1);
        if (bound == 1) alpha = free_terms("case/case.vecalp", n);

        // MATB: the 4-integer header, then per element its record and n single-layer records.
        const auto matb = records("case/case.matb");
        ASSERT_EQ(matb.size(), 1 + nel * (1 + n)) << zebtest::read_file("case.lst");
        ASSERT_EQ(matb[0].size(), 16u);
        const int32_t header[4] = {int32_t(n), int32_t(nel), 1, int32_t(n)};
        for (int w = 0; w < 4; ++w) EXPECT_EQ(int_at(matb[0], 4 * w), header[w]);
        const double rho_omega2 = double(float(run.density)) * run.omega() * run.omega();
        for (std::size_t e = 0; e < nel; ++e) {
            ASSERT_EQ(matb[1 + e * (1 + n)].size(), 4u + 8u * 4u + 8u * 24u);
            for (std::size_t i = 0; i < n; ++i) {
                const Bytes& g = matb[2 + e * (1 + n) + i];
                ASSERT_EQ(g.size(), 8u * 16u);
                for (int m = 0; m < 8; ++m) {
                    const auto node = static_cast<std::size_t>(mesh.elements[e][m] - 1);
                    b[bound][i] += complex_at(g, 16 * m) * phase_back(k, distance(x[i], x[node])) * rho_omega2 * kU;
                }
            }
        }
    }
    ASSERT_EQ(alpha.size(), n);
    for (int bound = 0; bound < 2; ++bound) {
        const double err = pulsating_error(a[bound], alpha, b[bound], bound == 0 ? kKa1 : kKa2);
        std::cout << "pulsating sphere from the stored matrix at f" << bound + 1 << ": worst relative error " << err
                  << '\n';
        EXPECT_LT(err, 0.012);  // measured 0.0060 at f1, 0.0062 at f2
    }
}

namespace {

std::string meridian_case(const zebtest::Meridian& m, double ka, double f1, double f2, double fmax) {
    zebtest::SphereLoad pulsating;
    return with_options(zebtest::meridian_command_file("meridian storage", m, kRadius, {pulsating}, run_at(ka)),
                        storage_options(f1, f2, fmax));
}

void write_meqap(const std::vector<int32_t>& words) {
    const auto bytes = static_cast<int32_t>(4 * words.size());
    std::string s(reinterpret_cast<const char*>(&bytes), 4);
    s.append(reinterpret_cast<const char*>(words.data()), 4 * words.size());
    s.append(reinterpret_cast<const char*>(&bytes), 4);
    zebtest::write_file("case/case.meqap", s);
}

}  // namespace

// The meridian of 4 generating lines (9 nodes, the poles on the axis). The run at f1 writes MEQAP with the
// smallest count not below 2.8 r of each node (half a ring in quarter wavelengths of the highest
// frequency), at least 1; both runs store one matrix per ring index, each MATB set repeating the element
// records per ring index. Put back in phase and summed over the ring indices, the matrices give the
// pulsating sphere at f1 and at f2.
TEST(InterpolationStorage, MeridianRunsAtBothBounds) {
    zebtest::TempDir dir;
    const zebtest::Meridian m = zebtest::sphere_meridian(4, kRadius);
    const std::size_t n = m.r.size(), nel = 4;
    std::vector<int32_t> counts(n);
    int32_t nbmax = 0;
    for (std::size_t i = 0; i < n; ++i) {
        counts[i] = std::max(1, static_cast<int32_t>(std::ceil(2.8 * m.r[i] - 1e-9)));
        nbmax = std::max(nbmax, counts[i]);
    }
    ASSERT_EQ(nbmax, 3);
    std::vector<double> alpha;
    for (int bound = 1; bound >= 0; --bound) {  // f2 first: its free terms serve both checks
        if (bound == 1) {
            // The run at f2 reads the counts of f1: run f1 once before it.
            zebtest::write_file("case.zeb", meridian_case(m, kKa1, kF1, kF2, kFmax));
            const zebtest::ChildResult r = run_solver();
            ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        }
        SCOPED_TRACE(bound == 0 ? "f1" : "f2");
        const double ka = bound == 0 ? kKa1 : kKa2;
        zebtest::write_file("case.zeb", meridian_case(m, ka, kF1, kF2, kFmax));
        const zebtest::ChildResult r = run_solver();
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        const auto meqap = records("case/case.meqap");
        ASSERT_EQ(meqap.size(), 1u);
        ASSERT_EQ(meqap[0].size(), 4 * (n + 1));
        EXPECT_EQ(int_at(meqap[0], 0), nbmax);
        for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(int_at(meqap[0], 4 * (i + 1)), counts[i]) << "node " << i + 1;
        EXPECT_EQ(fs::exists("case/case.vecalp"), bound == 1);
        if (bound == 1) alpha = free_terms("case/case.vecalp", n);

        const double k = run_at(ka).k();
        auto ring_phase = [&](std::size_t i, std::size_t j, int32_t mm) {
            const double th = counts[j] == 1 ? 0.0 : kPi * (mm - 1) / (counts[j] - 1);
            const std::array<double, 3> xi{m.r[i], 0.0, m.z[i]},
                p{m.r[j] * std::cos(th), m.r[j] * std::sin(th), m.z[j]};
            return mm <= counts[j] ? phase_back(k, distance(xi, p)) : cplx{};
        };
        const auto mats = stored_matrices("case/case.mata", n, static_cast<std::size_t>(nbmax));
        std::vector<cplx> a(n * n);
        for (int32_t mm = 1; mm <= nbmax && mats.size() == std::size_t(nbmax); ++mm)
            for (std::size_t j = 0; j < n; ++j)
                for (std::size_t i = 0; i < n; ++i) a[j * n + i] += mats[mm - 1].at(j * n + i) * ring_phase(i, j, mm);

        const auto matb = records("case/case.matb");
        ASSERT_EQ(matb.size(), 1 + std::size_t(nbmax) * nel * (1 + n));
        ASSERT_EQ(matb[0].size(), 16u);
        EXPECT_EQ(int_at(matb[0], 8), 2);
        const zebtest::SphereRun run = run_at(ka);
        const double rho_omega2 = double(float(run.density)) * run.omega() * run.omega();
        std::vector<cplx> b(n);
        std::size_t at = 1;
        for (int32_t mm = 1; mm <= nbmax; ++mm)
            for (std::size_t e = 1; e <= nel; ++e) {
                const Bytes& rec = matb[at++];
                ASSERT_EQ(rec.size(), 64u);
                for (std::size_t i = 0; i < n; ++i) {
                    const Bytes& g = matb[at++];
                    ASSERT_EQ(g.size(), 48u);
                    for (int s = 0; s < 3; ++s) {
                        const auto node = static_cast<std::size_t>(int_at(rec, 4 + 4 * s) - 1);
                        b[i] += complex_at(g, 16 * s) * ring_phase(i, node, mm) * rho_omega2 * kU;
                    }
                }
            }
        ASSERT_EQ(alpha.size(), n);
        const double err = pulsating_error(a, alpha, b, ka);
        std::cout << "pulsating sphere from the meridian's ring matrices at f" << bound + 1 << ": worst relative error "
                  << err << '\n';
        EXPECT_LT(err, 0.09);  // measured 0.043 at f1, 0.032 at f2
    }
}

// Storage runs that cannot store what the interpolation needs stop before the assembly, exit 3.
TEST(InterpolationStorage, RefusedStorageRuns) {
    const zebtest::Meridian m = zebtest::sphere_meridian(4, kRadius);
    const int32_t n = static_cast<int32_t>(m.r.size());
    struct Case {
        const char* name;
        std::string commands;
        std::vector<int32_t> meqap;  // written first when not empty
        const char* key;
        int num;
    };
    std::vector<int32_t> short_record(static_cast<std::size_t>(n), 1), zero_count(static_cast<std::size_t>(n) + 1, 1),
        wrong_largest(static_cast<std::size_t>(n) + 1, 1);
    zero_count[3] = 0;
    wrong_largest[0] = 2;
    const Case cases[] = {
        {"a frequency that is neither bound", meridian_case(m, kKa1, kF1 * 0.9, kF2, kFmax), {}, "PREPIF", 14},
        {"a ring longer than the table", meridian_case(m, kKa1, kF1, kF2, kFmax * 2000.0), {}, "ASINTX", 3},
        {"f2 without MEQAP", meridian_case(m, kKa2, kF1, kF2, kFmax), {}, "ASINTX", 4},
        {"MEQAP of n integers", meridian_case(m, kKa2, kF1, kF2, kFmax), short_record, "ASINTX", 5},
        {"MEQAP with a count 0", meridian_case(m, kKa2, kF1, kF2, kFmax), zero_count, "ASINTX", 6},
        {"MEQAP whose first word is not the largest count", meridian_case(m, kKa2, kF1, kF2, kFmax), wrong_largest,
         "ASINTX", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zebtest::TempDir dir;
        fs::create_directory("case");
        if (!c.meqap.empty()) write_meqap(c.meqap);
        zebtest::write_file("case.zeb", c.commands);
        const zebtest::ChildResult r = run_solver();
        EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
        const std::string text = zebtest::message_text(c.key, c.num, 1);
        EXPECT_THAT(zebtest::read_file("case.lst"), ::testing::HasSubstr(text));
        EXPECT_THAT(r.out, ::testing::HasSubstr(text));
    }
}
