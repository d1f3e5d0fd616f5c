// Whole runs of the built zebap. Small storage-phase files made here byte by byte, with values whose
// sums are exact in binary, give coupling matrices compared term by term with the ones assembled by
// hand, h blocks of them for an axisymmetric body; the storage runs of zebsolve, at f1 of the sphere and
// of its meridian, give through zebap the same matrices as zebvorlink's assembly of the same element
// records (run with the identity for inverse); the memory sizes are reported in kilobytes or megabytes;
// and every file or kind zebap refuses ends with its message and a non-zero exit code.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/solver/control/message_text.h"
#include "tests/support/file_bytes.h"
#include "tests/support/listing.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using cplx = std::complex<double>;
using zebtest::Bytes;

using zebtest::complex_at;
using zebtest::int_at;
using zebtest::put;
using zebtest::record;
using zebtest::write_bytes;

std::vector<cplx> values_of(const Bytes& b) {
    std::vector<cplx> out;
    for (std::size_t at = 0; at + 16 <= b.size(); at += 16) out.push_back(complex_at(b, at));
    return out;
}

// The records of an unformatted sequential file.
std::vector<Bytes> records(const Bytes& b) { return zebtest::sequential_records(b); }
Bytes framed(const std::vector<Bytes>& recs) {
    Bytes out;
    for (const Bytes& r : recs) record(out, r);
    return out;
}

zebtest::ChildResult run_zebap(const std::vector<std::string>& args = {"case"}) {
    return zebtest::run_child(zebtest::built("bin/zebap"), args, "", {"VORNE_LANGUAGE"});
}

// ---- A small storage-phase case: n = 3 nodes, two elements sharing nodes 2 and 3 ----

struct StorageCase {
    int32_t kind = 1;  // 1 three-dimensional (normals x, y, z), 2 meridian (x, z)
    int32_t n = 3, rows = 3, h = 1;
    struct Element {
        std::vector<int32_t> nodes;
        std::vector<std::array<double, 3>> normal;
    };
    std::vector<Element> elements{{{3, 1, 2}, {{{0.5, 0.25, -0.75}, {1.0, -1.0, 0.0}, {0.0, 2.0, -1.0}}}},
                                  {{2, 3}, {{{-0.5, 1.5, 0.25}, {2.0, 0.0, 0.5}}}}};
    int32_t nn_written = 0;      // when not 0, the node count written for element 1
    std::vector<int32_t> meqap;  // the record of MEQAP; empty: one written from h
    bool write_meqap = true;

    // Coefficient of row u, element e, node k, in set irep.
    static cplx coef(int32_t irep, int32_t e, int32_t u, int32_t k) {
        return {double(u + k + 4 * irep), double(u - 2 * k + e - irep)};
    }
    int32_t components() const { return kind == 1 ? 3 : 2; }
    double comp(const Element& el, int32_t dir, std::size_t k) const {
        return kind == 1 || dir != 2 ? el.normal[k][std::size_t(dir - 1)] : 0.0;
    }
    // Block IREP of B of direction DIR (n x n, column after column) as zebap must assemble it.
    std::vector<cplx> coupling(int32_t dir, int32_t irep) const {
        std::vector<cplx> b(std::size_t(n * n));
        for (std::size_t e = 0; e < elements.size(); ++e)
            for (std::size_t k = 0; k < elements[e].nodes.size(); ++k)
                for (int32_t u = 1; u <= n; ++u)
                    b[std::size_t((elements[e].nodes[k] - 1) * n + (u - 1))] +=
                        coef(irep, int32_t(e) + 1, u, int32_t(k) + 1) * comp(elements[e], dir, k);
        return b;
    }
    void write() const {
        fs::create_directories("case");
        Bytes matb, r;
        for (int32_t w : {n, int32_t(elements.size()), kind, rows}) put(r, w);
        record(matb, r);
        for (int32_t irep = 1; irep <= h; ++irep)
            for (std::size_t e = 0; e < elements.size(); ++e) {
                const Element& el = elements[e];
                r.clear();
                put(r, e == 0 && nn_written != 0 ? nn_written : int32_t(el.nodes.size()));
                for (int32_t node : el.nodes) put(r, node);
                for (const auto& nv : el.normal)
                    for (int32_t d : kind == 1 ? std::vector<int32_t>{1, 2, 3} : std::vector<int32_t>{1, 3})
                        put(r, nv[std::size_t(d - 1)]);
                record(matb, r);
                for (int32_t u = 1; u <= n; ++u) {
                    r.clear();
                    for (std::size_t k = 0; k < el.nodes.size(); ++k)
                        put(r, coef(irep, int32_t(e) + 1, u, int32_t(k) + 1));
                    record(matb, r);
                }
            }
        write_bytes("case/case.matb", matb);
        if (kind == 2 && write_meqap) {
            std::vector<int32_t> words = meqap;
            if (words.empty()) words = {h, h, 1, h};
            r.clear();
            for (int32_t w : words) put(r, w);
            Bytes f;
            record(f, r);
            write_bytes("case/case.meqap", f);
        }
    }
};

const char* const kFiles[3] = {"case/case.matbx", "case/case.matby", "case/case.matbz"};

TEST(Zebap, SmallStorageFilesGiveTheMatricesAssembledByHand) {
    struct Case {
        int32_t kind, h;
    };
    for (const Case& t : {Case{1, 1}, Case{2, 1}, Case{2, 3}}) {
        SCOPED_TRACE("kind " + std::to_string(t.kind) + ", h = " + std::to_string(t.h));
        zebtest::TempDir dir;
        StorageCase c;
        c.kind = t.kind;
        c.h = t.h;
        c.write();
        const Bytes meqap = zebtest::read_bytes("case/case.meqap");
        const zebtest::ChildResult r = run_zebap();
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        for (int32_t dir = 1; dir <= 3; ++dir) {
            SCOPED_TRACE(kFiles[dir - 1]);
            if (t.kind == 2 && dir == 2) {
                EXPECT_FALSE(fs::exists(kFiles[dir - 1]));
                continue;
            }
            const std::vector<cplx> got = values_of(zebtest::read_bytes(kFiles[dir - 1]));
            ASSERT_EQ(got.size(), std::size_t(t.h * c.n * c.n));
            for (int32_t irep = 1; irep <= t.h; ++irep) {
                const std::vector<cplx> want = c.coupling(dir, irep);
                const std::vector<cplx> block(got.begin() + (irep - 1) * c.n * c.n, got.begin() + irep * c.n * c.n);
                EXPECT_EQ(block, want) << "block " << irep;
            }
        }
        EXPECT_FALSE(fs::exists("case/case.matb"));
        EXPECT_EQ(zebtest::read_bytes("case/case.meqap"), meqap);  // kept as it was
        const std::string listing = zebtest::read_file("case.lstap");
        EXPECT_THAT(listing, ::testing::HasSubstr(zebtest::message_text("ZEBAP", t.kind == 1 ? 2 : 3)));
        EXPECT_THAT(listing, ::testing::HasSubstr(zebtest::message_text(t.kind == 1 ? "ZEBAP3" : "ZEBAPX", 1)));
    }
}

// FICADD reports the n x n complex values of "A" in kilobytes below 1000 of them, else in megabytes.
TEST(Zebap, MemoryOfTheMatrixInKilobytesOrMegabytes) {
    struct Case {
        int32_t n;
        int num;
        double size;
    };
    for (const Case& t : {Case{250, 1, 976.5625}, Case{256, 2, 1.0}}) {
        SCOPED_TRACE(t.n);
        zebtest::TempDir dir;
        StorageCase c;
        c.n = c.rows = t.n;
        c.elements.clear();
        c.write();
        const zebtest::ChildResult r = run_zebap();
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        const std::string listing = zebtest::read_file("case.lstap");
        const std::string text = zebtest::message_text("FICADD", t.num);
        const double printed = zebtest::number_after(listing, text);
        EXPECT_NEAR(printed, t.size, 1e-3) << listing;  // printed to 6 significant digits
        // Zero matrices of n columns of n terms each, one record a column.
        EXPECT_EQ(fs::file_size("case/case.matbz"), std::uintmax_t(t.n) * t.n * 16);
    }
}

// Each refused file ends with its message and a non-zero code, before any matrix file is written
// when the header, the kind or MEQAP is at fault.
TEST(Zebap, RefusedFilesEndWithTheirMessage) {
    struct Case {
        const char* what;
        void (*spoil)(StorageCase&);
        void (*after)();
        int exit_code;
        std::string key;
        int num;
    };
    const std::vector<Case> cases = {
        {"oblique kind 3", [](StorageCase& c) { c.kind = 3; }, [] {}, 3, "ZEBAP", 4},
        {"kind 0", [](StorageCase& c) { c.kind = 0; }, [] {}, 3, "ZEBAP", 4},
        {"pre-generation header of 7 words", [](StorageCase&) {},
         [] {
             Bytes b = zebtest::read_bytes("case/case.matb");
             auto recs = records(b);
             Bytes h;
             for (int32_t w : {3, 2, 1, 3, 3, 0, 0}) put(h, w);
             recs[0] = h;
             write_bytes("case/case.matb", framed(recs));
         },
         3, "ZEBAP", 5},
        {"N other than n", [](StorageCase& c) { c.rows = 4; }, [] {}, 3, "ZEBAP", 6},
        {"n = 0",
         [](StorageCase& c) {
             c.n = c.rows = 0;
             c.elements.clear();
         },
         [] {}, 3, "ZEBAP", 6},
        {"n above 80000",
         [](StorageCase& c) {
             c.n = c.rows = 80001;
             c.elements.clear();
         },
         [] {}, 3, "ZEBAP", 6},
        {"missing MEQAP",
         [](StorageCase& c) {
             c.kind = 2;
             c.write_meqap = false;
         },
         [] {}, 3, "ZEBAPX", 7},
        {"MEQAP of n integers",
         [](StorageCase& c) {
             c.kind = 2;
             c.meqap = {1, 1, 1};
         },
         [] {}, 3, "ZEBAPX", 8},
        {"MEQAP count 0",
         [](StorageCase& c) {
             c.kind = 2;
             c.meqap = {1, 1, 0, 1};
         },
         [] {}, 3, "ZEBAPX", 9},
        {"MEQAP count above 3072",
         [](StorageCase& c) {
             c.kind = 2;
             c.meqap = {3073, 3073, 1, 1};
         },
         [] {}, 3, "ZEBAPX", 9},
        {"MEQAP first word not the largest",
         [](StorageCase& c) {
             c.kind = 2;
             c.meqap = {1, 2, 1, 1};
         },
         [] {}, 3, "ZEBAPX", 9},
        {"node count 9", [](StorageCase& c) { c.nn_written = 9; }, [] {}, 3, "RELTB", 1},
        {"node number above n", [](StorageCase& c) { c.elements[1].nodes[0] = 4; }, [] {}, 3, "RELTB", 2},
        {"missing MATB, answers on the command line", [](StorageCase&) {}, [] { fs::remove("case/case.matb"); }, 1,
         "INIAP", 5},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        zebtest::TempDir dir;
        StorageCase c;
        t.spoil(c);
        c.write();
        t.after();
        const zebtest::ChildResult r = run_zebap();
        EXPECT_EQ(r.exit_code, t.exit_code) << r.out << r.err;
        EXPECT_THAT(r.out, ::testing::HasSubstr(zebtest::message_text(t.key, t.num))) << r.out;
        if (t.key == "ZEBAP" && t.num == 4) {
            EXPECT_THAT(r.out, ::testing::HasSubstr("MATB")) << "the problem type comes from MATB's header";
        }
        if (t.key != "RELTB") {
            EXPECT_FALSE(fs::exists("case/case.matbx"));
        }
    }
}

// A MATB shorter than its h sets ends with the message that names it (exit 3), not with a signal.
TEST(Zebap, MatbShorterThanItsSetsEndsCleanly) {
    zebtest::TempDir dir;
    StorageCase c;
    c.kind = 2;
    c.h = 2;
    c.write();
    c.meqap = {3, 3, 1, 3};  // three sets announced, two written
    c.h = 2;
    {
        Bytes r, f;
        for (int32_t w : c.meqap) put(r, w);
        record(f, r);
        write_bytes("case/case.meqap", f);
    }
    const zebtest::ChildResult r = run_zebap();
    EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
    EXPECT_THAT(r.out, ::testing::HasSubstr(zebtest::message_text("INPERR", 5)));
    EXPECT_THAT(r.out, ::testing::HasSubstr("case.matb"));
    EXPECT_FALSE(fs::exists("case/case.matbx")) << "checked before any matrix is written";
}

// ---- Storage runs of zebsolve, then zebap against zebvorlink's assembly ----

constexpr double kRadius = 1.0;

zebtest::SphereRun run_at(double ka) {
    zebtest::SphereRun run;
    run.set_ka(ka, kRadius);
    run.time_sign = 1;
    return run;
}
std::string text_of(double v) {
    std::ostringstream s;
    s.precision(10);
    s << v;
    return s.str();
}
std::string with_storage(std::string commands) {
    const std::string extra = "INTERPOL STORAGE\nBOUNDS " + text_of(run_at(1.0).frequency) + ' ' +
                              text_of(run_at(1.25).frequency) + "\nMAXFREQ " + text_of(run_at(1.4).frequency) + '\n';
    return commands.insert(commands.rfind("END\n"), extra);
}

// zebvorlink's matrices for set SET of the storage MATB (records RECS): the set's element records behind
// a pre-generation header with M = N = n and no supplementary records, and the identity for inverse, so
// that MATBX, MATBY, MATBZ hold B itself. Returns the three files' values (MATBY empty for a meridian).
std::array<std::vector<cplx>, 3> vorlink_matrices(const std::vector<Bytes>& recs, int32_t set) {
    const int32_t n = int_at(recs[0], 0), nel = int_at(recs[0], 4), kind = int_at(recs[0], 8);
    const std::size_t per_set = std::size_t(nel) * std::size_t(1 + n);
    const fs::path work = fs::path("vorlink") / std::to_string(set);
    fs::create_directories(work / "case");
    std::vector<Bytes> out;
    Bytes h;
    for (int32_t w : {n, nel, kind, n, n, 0, 0}) put(h, w);
    out.push_back(h);
    out.insert(out.end(), recs.begin() + std::ptrdiff_t(1 + (set - 1) * per_set),
               recs.begin() + std::ptrdiff_t(1 + set * per_set));
    write_bytes(work / "case/case.matb", framed(out));
    Bytes mata;
    for (int32_t j = 1; j <= n; ++j)
        for (int32_t i = 1; i <= n; ++i) put(mata, cplx{i == j ? 1.0 : 0.0, 0.0});
    write_bytes(work / "case/case.mata", mata);
    const fs::path here = fs::current_path();
    fs::current_path(work);
    const zebtest::ChildResult r =
        zebtest::run_child(zebtest::built("bin/zebvorlink"), {"case"}, "", {"VORNE_LANGUAGE"});
    std::array<std::vector<cplx>, 3> m;
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    for (int d = 0; d < 3; ++d)
        if (fs::exists(kFiles[d])) m[std::size_t(d)] = values_of(zebtest::read_bytes(kFiles[d]));
    fs::current_path(here);
    return m;
}

TEST(Zebap, StorageRunsGiveZebvorlinksMatrices) {
    struct Case {
        const char* what;
        bool meridian;
    };
    for (const Case& t : {Case{"sphere", false}, Case{"meridian", true}}) {
        SCOPED_TRACE(t.what);
        zebtest::TempDir dir;
        zebtest::SphereLoad pulsating;
        std::string commands;
        if (t.meridian) {
            const zebtest::Meridian m = zebtest::sphere_meridian(4, kRadius);
            commands = zebtest::meridian_command_file("meridian storage", m, kRadius, {pulsating}, run_at(1.0));
        } else {
            const zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(2, kRadius);
            commands = zebtest::sphere_command_file("storage", mesh, kRadius, {pulsating}, run_at(1.0));
        }
        zebtest::write_file("case.zeb", with_storage(commands));
        zebtest::ChildResult r =
            zebtest::run_child(zebtest::built("bin/zebsolve"), {"case", "zeb"}, "", {"VORNE_LANGUAGE"});
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        const std::vector<Bytes> recs = records(zebtest::read_bytes("case/case.matb"));
        ASSERT_FALSE(recs.empty());
        ASSERT_EQ(recs[0].size(), 16u);  // the storage run's 4-integer header
        const int32_t n = int_at(recs[0], 0);
        const int32_t h = t.meridian ? int_at(records(zebtest::read_bytes("case/case.meqap")).at(0), 0) : 1;
        if (t.meridian) {
            EXPECT_EQ(h, 3);  // the meridian of 4 lines at the highest frequency
        }
        r = run_zebap();
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        std::array<std::vector<cplx>, 3> got;
        for (int d = 0; d < 3; ++d)
            if (fs::exists(kFiles[d])) got[std::size_t(d)] = values_of(zebtest::read_bytes(kFiles[d]));
        EXPECT_EQ(got[1].empty(), t.meridian);
        for (int32_t set = 1; set <= h; ++set) {
            SCOPED_TRACE("set " + std::to_string(set));
            const auto want = vorlink_matrices(recs, set);
            for (int d = 0; d < 3; ++d) {
                const std::size_t size = std::size_t(n) * std::size_t(n);
                ASSERT_EQ(want[std::size_t(d)].size(), got[std::size_t(d)].empty() ? 0 : size) << "direction " << d + 1;
                if (want[std::size_t(d)].empty()) continue;
                ASSERT_EQ(got[std::size_t(d)].size(), size * std::size_t(h));
                const std::vector<cplx> block(got[std::size_t(d)].begin() + std::ptrdiff_t((set - 1) * size),
                                              got[std::size_t(d)].begin() + std::ptrdiff_t(set * size));
                EXPECT_EQ(block, want[std::size_t(d)]) << "direction " << d + 1;
            }
        }
    }
}

}  // namespace
