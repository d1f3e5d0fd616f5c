// Whole runs of the built zebvorlink. Small exchange files are made here byte by byte, with values whose
// products are exact in binary, so that the coupling matrices and the rewritten vectors can be compared
// byte for byte with the ones computed by hand; malformed files must end with their message and a
// non-zero exit; and a pre-generation run of zebsolve followed by zebvorlink gives the pulsating
// sphere's pressure through the products it leaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/solver/control/message_text.h"
#include "tests/support/file_bytes.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_exact.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using cplx = std::complex<double>;
using zebtest::Bytes;

using zebtest::complex_at;
using zebtest::int_at;
using zebtest::put;
using zebtest::record;
using zebtest::sequential_records;
using zebtest::write_bytes;

// ---- A small case: n = M = 3 nodes, one 3-node element, N = 4 rows (one supplementary row) ----

struct SmallCase {
    int32_t geometry = 2;  // 1 three-dimensional (normals x, y, z), 2 meridian (x, z)
    int32_t n = 3, m = 3, rows = 4, origins = 1, terms = 1;
    std::array<int32_t, 3> nodes{3, 1, 2};
    // Normals of the element's nodes (x, y, z), dyadic so that every product is exact.
    std::array<std::array<double, 3>, 3> normal{{{0.5, 0.25, -0.75}, {1.0, -1.0, 0.0}, {0.0, 2.0, -1.0}}};
    cplx coef(int32_t u, int32_t k) const { return {double(u + k), double(u - 2 * k)}; }  // row u, node k
    cplx supplementary(int32_t k) const { return {10.0 * k, 1.0}; }
    cplx inverse(int32_t i, int32_t j) const { return {double(i + 2 * j), double(i - j)}; }  // M x N
    cplx incident(int32_t v, int32_t k) const { return {double(v * k), -1.0}; }              // PRESB vector v
    cplx monostatic(int32_t p, int32_t k) const { return {double(p - k), 0.5 * k}; }         // PRESM column p

    int32_t nn = 3;  // node count written in the element record
    int32_t components() const { return geometry == 1 ? 3 : 2; }
    double comp(int32_t dir, int32_t k) const { return geometry == 1 || dir != 2 ? normal[k - 1][dir - 1] : 0.0; }

    // B of direction DIR (N x M) as the program must assemble it.
    std::vector<cplx> coupling(int32_t dir) const {
        std::vector<cplx> b(static_cast<std::size_t>(rows * m));
        for (int32_t k = 1; k <= 3; ++k) {
            const int32_t col = nodes[k - 1];
            for (int32_t u = 1; u <= n; ++u) b[(col - 1) * rows + (u - 1)] += coef(u, k) * comp(dir, k);
            b[(col - 1) * rows + m] += supplementary(k) * comp(dir, k);
        }
        return b;
    }
    // inv(A) x for X of N terms (only the first LEN given, the rest zero).
    std::vector<cplx> product(const std::vector<cplx>& x) const {
        std::vector<cplx> y(static_cast<std::size_t>(m));
        for (int32_t i = 1; i <= m; ++i)
            for (std::size_t j = 1; j <= x.size(); ++j) y[i - 1] += inverse(i, int32_t(j)) * x[j - 1];
        return y;
    }

    void write() const {
        fs::create_directories("case");
        Bytes matb, r;
        for (int32_t w : {n, 1, geometry, rows, m, origins, terms}) put(r, w);
        record(matb, r);
        r.clear();
        put(r, nn);
        for (int32_t k = 1; k <= 3; ++k) put(r, nodes[k - 1]);
        for (int32_t k = 1; k <= 3; ++k)
            for (int32_t d : geometry == 1 ? std::vector<int32_t>{1, 2, 3} : std::vector<int32_t>{1, 3})
                put(r, normal[k - 1][d - 1]);
        record(matb, r);
        for (int32_t u = 1; u <= n; ++u) {
            r.clear();
            for (int32_t k = 1; k <= 3; ++k) put(r, coef(u, k));
            record(matb, r);
        }
        r.clear();
        for (int32_t k = 1; k <= 3; ++k) put(r, supplementary(k));
        record(matb, r);
        write_bytes("case/case.matb", matb);

        Bytes mata;  // N records of M values: column j of the inverse
        for (int32_t j = 1; j <= rows; ++j)
            for (int32_t i = 1; i <= m; ++i) put(mata, inverse(i, j));
        write_bytes("case/case.mata", mata);

        Bytes presb;
        r.clear();
        put(r, int32_t{2});
        record(presb, r);
        for (int32_t v = 1; v <= 2; ++v) {
            r.clear();
            for (int32_t k = 1; k <= rows; ++k) put(r, incident(v, k));
            record(presb, r);
        }
        write_bytes("case/case.presb", presb);

        Bytes presm(48, 0);  // record 1 {D, P, n}, records of n values
        const int32_t head[3] = {1, 2, n};
        std::memcpy(presm.data(), head, sizeof head);
        for (int32_t p = 1; p <= 2; ++p)
            for (int32_t k = 1; k <= n; ++k) put(presm, monostatic(p, k));
        write_bytes("case.presm", presm);
    }
};

zebtest::ChildResult run_vorlink(const std::vector<std::string>& args = {"case"}) {
    return zebtest::run_child(zebtest::built("bin/zebvorlink"), args, "", {"VORNE_LANGUAGE"});
}

// The columns a coupling-matrix file must hold: inv(A) b, then N - M zeros.
Bytes expected_coupling_file(const SmallCase& c, int32_t dir) {
    const std::vector<cplx> b = c.coupling(dir);
    Bytes out;
    for (int32_t j = 1; j <= c.m; ++j) {
        const std::vector<cplx> col(b.begin() + (j - 1) * c.rows, b.begin() + j * c.rows);
        for (const cplx& v : c.product(col)) put(out, v);
        for (int32_t z = c.m; z < c.rows; ++z) put(out, cplx{});
    }
    return out;
}

TEST(Vorlink, SmallCasesGiveTheProductsComputedByHand) {
    for (int32_t geometry : {2, 1}) {
        SCOPED_TRACE(geometry);
        zebtest::TempDir dir;
        SmallCase c;
        c.geometry = geometry;
        c.write();
        const zebtest::ChildResult r = run_vorlink();
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_EQ(zebtest::read_bytes("case/case.matbx"), expected_coupling_file(c, 1));
        EXPECT_EQ(zebtest::read_bytes("case/case.matbz"), expected_coupling_file(c, 3));
        if (geometry == 1)
            EXPECT_EQ(zebtest::read_bytes("case/case.matby"), expected_coupling_file(c, 2));
        else
            EXPECT_FALSE(fs::exists("case/case.matby"));
        EXPECT_FALSE(fs::exists("case/case.mata"));
        EXPECT_FALSE(fs::exists("case/case.matb"));

        // PRESB: {NB, M, N}, then the NB products of M values.
        Bytes presb, rec;
        for (int32_t w : {2, c.m, c.rows}) put(rec, w);
        record(presb, rec);
        for (int32_t v = 1; v <= 2; ++v) {
            std::vector<cplx> x;
            for (int32_t k = 1; k <= c.rows; ++k) x.push_back(c.incident(v, k));
            rec.clear();
            for (const cplx& y : c.product(x)) put(rec, y);
            record(presb, rec);
        }
        EXPECT_EQ(zebtest::read_bytes("case/case.presb"), presb);

        // PRESM: record 1 unchanged, each column inv(A) P with P the n values it held.
        const Bytes presm = zebtest::read_bytes("case.presm");
        ASSERT_EQ(presm.size(), 3u * 48u);
        EXPECT_EQ(int_at(presm, 0), 1);
        EXPECT_EQ(int_at(presm, 4), 2);
        EXPECT_EQ(int_at(presm, 8), 3);
        for (int32_t p = 1; p <= 2; ++p) {
            std::vector<cplx> x;
            for (int32_t k = 1; k <= c.n; ++k) x.push_back(c.monostatic(p, k));
            const std::vector<cplx> y = c.product(x);
            for (int32_t i = 1; i <= c.m; ++i) EXPECT_EQ(complex_at(presm, 48u * p + 16u * (i - 1)), y[i - 1]);
        }
        EXPECT_THAT(zebtest::read_file("case.lstef"), ::testing::HasSubstr(zebtest::message_text("ZEBVOR", 6)));
    }
}

// An interruption that comes while zebvorlink takes the job's lock (during the write of its process id into
// case.lock) ends the run as interrupted with the lock file gone and the inputs as they were: the lock and its
// removal at the end are set up together, not with an interruption between them, which left the lock file behind.
TEST(Vorlink, AnInterruptionWhileTheJobsLockIsTakenLeavesNoLockFile) {
    if (zebtest::kSanitized) GTEST_SKIP() << "the write fault is preloaded before the sanitizers' runtime";
    struct Row {
        const char* fault;  // ZEBTEST_WRITE_FAULT (tests/support/write_fault.cpp)
        int code;
    };
    for (const Row& row : {Row{"case.lock:1:int", 130}, Row{"case.lock:1:term", 143}}) {
        SCOPED_TRACE(row.fault);
        zebtest::TempDir dir;
        SmallCase c;
        c.write();
        const Bytes mata = zebtest::read_bytes("case/case.mata"), matb = zebtest::read_bytes("case/case.matb");
        const zebtest::ChildResult r = zebtest::run_child(
            zebtest::built("bin/zebvorlink"), {"case"}, "",
            {"VORNE_LANGUAGE=1", "LD_PRELOAD=" + zebtest::built("tests/write_fault/libwrite_fault.so"),
             std::string("ZEBTEST_WRITE_FAULT=") + row.fault});
        EXPECT_EQ(r.exit_code, row.code) << r.out << r.err;
        EXPECT_THAT(r.out, ::testing::HasSubstr("run interrupted"));
        EXPECT_FALSE(fs::exists("case.lock"));
        EXPECT_EQ(zebtest::read_bytes("case/case.mata"), mata);
        EXPECT_EQ(zebtest::read_bytes("case/case.matb"), matb);
        EXPECT_FALSE(fs::exists("case/case.matbx"));
    }
}

// The solver writes PRESB for incident waves only: a count of 0 is a damaged file, refused before any
// file is touched.
TEST(Vorlink, EmptyPresbIsRefusedAndKeptAsItWas) {
    zebtest::TempDir dir;
    SmallCase c;
    c.write();
    Bytes presb, rec;
    put(rec, int32_t{0});
    record(presb, rec);
    write_bytes("case/case.presb", presb);
    const zebtest::ChildResult r = run_vorlink();
    EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
    EXPECT_THAT(r.out, ::testing::HasSubstr(zebtest::message_text("MULAPB", 5)));
    EXPECT_EQ(zebtest::read_bytes("case/case.presb"), presb);
    EXPECT_FALSE(fs::exists("case/case.matbx"));
    EXPECT_TRUE(fs::exists("case/case.matb"));
}

// The job's command file with one scattering case of one plane wave (a meridian of the unit sphere) and a
// far-field diagram, whose pattern file the solver writes and zebvorlink leaves alone.
void write_scattering_command_file() {
    zebtest::write_file("case.zeb",
                        "LANGUAGE ENGLISH\nPROBLEM\nAXI\nNODES\n0 1 0\n1 0 0\n0 -1 0\n\nELEMENTS\nINTEG3\n1 2 3\n\n\n"
                        "PROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\nMATERIAL\nWATER\n2.25e9 1000\nFREQUENC\n100\n"
                        "FARFIELD\nPATTERN BISTATIC\nPHI 0\nSPAN THETA 0 180\nSTEP 90\n\nGENERATI PRE-VOR\nEND\n");
}

// Each malformed input ends with its message and a non-zero exit code, never a signal; a refused run
// (exit 3) has written and deleted nothing.
TEST(Vorlink, MalformedInputsEndWithTheirMessage) {
    struct Case {
        const char* what;
        void (*spoil)(SmallCase&);
        void (*after)();
        std::vector<std::string> args;
        int exit_code;
        std::string key;
        int num;
        int language = 0;  // of the message: that of the job's command file once zebvorlink has read it
    };
    const std::vector<Case> cases = {
        {"node count 9", [](SmallCase& c) { c.nn = 9; }, [] {}, {"case"}, 3, "RELTB", 1},
        {"node number above M", [](SmallCase& c) { c.nodes[1] = 4; }, [] {}, {"case"}, 3, "RELTB", 2},
        {"geometry code 4", [](SmallCase& c) { c.geometry = 4; }, [] {}, {"case"}, 3, "ZEBVOR", 20},
        {"supplementary rows past N", [](SmallCase& c) { c.terms = 2; }, [] {}, {"case"}, 3, "ZEBVOR", 23},
        {"PRESM of another length",
         [](SmallCase&) {},
         [] {
             std::fstream f("case.presm", std::ios::in | std::ios::out | std::ios::binary);
             const int32_t length = 4;
             f.seekp(8);
             f.write(reinterpret_cast<const char*>(&length), 4);
         },
         {"case"},
         3,
         "FICAD",
         6},
        // The count of PRESB's header taken for the vectors' memory before any was read: a count of
        // hundreds of millions asked for gigabytes.
        {"PRESB announcing more vectors than it holds",
         [](SmallCase&) {},
         [] {
             std::fstream f("case/case.presb", std::ios::in | std::ios::out | std::ios::binary);
             const int32_t vectors = 134217730;
             f.seekp(4);
             f.write(reinterpret_cast<const char*>(&vectors), 4);
         },
         {"case"},
         3,
         "MULAPB",
         4},
        {"MATA shorter than N records",
         [](SmallCase&) {},
         [] { fs::resize_file("case/case.mata", 3 * 48); },
         {"case"},
         3,
         "MEMOA",
         1},
        // MATA, MATB and PRESM carry no record of the loads: the command file tells which cases need PRESB.
        {"PRESB lost, the command file has a plane wave",
         [](SmallCase&) {},
         [] {
             write_scattering_command_file();
             fs::remove("case/case.presb");
         },
         {"case"},
         3,
         "ZEBVOR",
         26,
         1},
        {"PRESB of two vectors, the command file has one plane wave",
         [](SmallCase&) {},
         write_scattering_command_file,
         {"case"},
         3,
         "ZEBVOR",
         27,
         1},
        {"missing MATA, answers on the command line",
         [](SmallCase&) {},
         [] { fs::remove("case/case.mata"); },
         {"case"},
         1,
         "INIEA",
         6},
        {"missing MATB, answers on the command line",
         [](SmallCase&) {},
         [] { fs::remove("case/case.matb"); },
         {"case"},
         1,
         "INIEA",
         6},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        zebtest::TempDir dir;
        SmallCase c;
        t.spoil(c);
        c.write();
        t.after();
        const Bytes mata = fs::exists("case/case.mata") ? zebtest::read_bytes("case/case.mata") : Bytes{};
        const Bytes matb = fs::exists("case/case.matb") ? zebtest::read_bytes("case/case.matb") : Bytes{};
        const zebtest::ChildResult r = run_vorlink(t.args);
        EXPECT_EQ(r.exit_code, t.exit_code) << r.out << r.err;
        if (t.exit_code == 3) {
            EXPECT_EQ(zebtest::read_bytes("case/case.mata"), mata);
            EXPECT_EQ(zebtest::read_bytes("case/case.matb"), matb);
            EXPECT_FALSE(fs::exists("case/case.matbx"));
            EXPECT_FALSE(fs::exists("case/case.pat"));
            EXPECT_THAT(zebtest::read_file("case.lstef"),
                        ::testing::HasSubstr(zebtest::message_text(t.key, t.num, t.language)));
        }
        EXPECT_THAT(r.out, ::testing::HasSubstr(zebtest::message_text(t.key, t.num, t.language))) << r.out;
        // The missing file's name apart from the text before it (it read "FichierMATA").
        if (t.key == "INIEA") {
            EXPECT_THAT(r.out, ::testing::HasSubstr(zebtest::message_text(t.key, t.num) + " MAT"));
        }
    }
}

// A record shorter than its layout (the last coefficient record cut) ends with the numbered message that
// names the file (exit 3), and an exhausted terminal input ends the dialogue: neither hangs nor ends
// with a signal.
TEST(Vorlink, TruncatedRecordAndExhaustedInputEndCleanly) {
    {
        zebtest::TempDir dir;
        SmallCase c;
        c.write();
        Bytes matb = zebtest::read_bytes("case/case.matb");
        matb.resize(matb.size() - 30);
        write_bytes("case/case.matb", matb);
        const zebtest::ChildResult r = run_vorlink();
        EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
        EXPECT_THAT(r.out, ::testing::HasSubstr(zebtest::message_text("INPERR", 1)));
        EXPECT_THAT(r.out, ::testing::HasSubstr("case.matb"));
    }
    {
        zebtest::TempDir dir;  // no file at all; the job name typed, then the end of the input
        const zebtest::ChildResult r =
            zebtest::run_child(zebtest::built("bin/zebvorlink"), {}, "case\n", {"VORNE_LANGUAGE"});
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        EXPECT_THAT(r.out, ::testing::HasSubstr(zebtest::message_text("INIEA", 2)));
    }
}

// ---- The whole chain on the sphere of 24 8-node elements ----

// ---- Products over several batches, the last one short ----

// N = 410 rows leave room for 80000 / 410 = 195 columns in a batch area, so the M = 400 columns of each
// coupling matrix go in batches of 195, 195 and 10, and the 397 columns of PRESM in 195, 195 and 7.
// n = 404 > M, so a PRESM column (n values) is neither as long as a result (M) nor as a batch column (N).
// Every value is a small integer (or a quarter of one), so each product is exact whatever the order
// of its sums, and the files must equal the dense multiply done here to the last bit.
struct BatchCase {
    static constexpr int32_t n = 404, m = 400, rows = 410, origins = 10, terms = 1;
    static constexpr int32_t nel = m / 8, nb = 3, directions = 397;

    static int32_t node(int32_t e, int32_t k) { return 8 * (e - 1) + (3 * k) % 8 + 1; }  // k = 0..7
    static double comp(int32_t e, int32_t k, int32_t d) { return 0.25 * ((e + 2 * k + d) % 5 - 2); }
    static cplx coef(int32_t e, int32_t u, int32_t k) {
        return {double((e + 3 * u + 7 * k) % 11 - 5), double((u * k + e) % 3 - 1)};
    }
    static cplx supplementary(int32_t e, int32_t o, int32_t k) { return {double(o - k), double(e % 4)}; }
    static cplx inverse(int32_t i, int32_t j) { return {double((3 * i + 5 * j) % 7 - 3), double((i * j) % 5 - 2)}; }
    static cplx incident(int32_t v, int32_t k) { return {double((v + k) % 6 - 2), double(v)}; }
    static cplx monostatic(int32_t p, int32_t k) { return {double((p * k) % 9 - 4), double((p + k) % 3)}; }

    // B of direction D (N x M, column-major).
    static std::vector<cplx> coupling(int32_t d) {
        std::vector<cplx> b(std::size_t(rows) * m);
        for (int32_t e = 1; e <= nel; ++e)
            for (int32_t k = 0; k < 8; ++k) {
                cplx* col = &b[std::size_t(node(e, k) - 1) * rows];
                for (int32_t u = 1; u <= n; ++u) col[u - 1] += coef(e, u, k) * comp(e, k, d);
                for (int32_t o = 1; o <= origins; ++o) col[m + o - 1] += supplementary(e, o, k) * comp(e, k, d);
            }
        return b;
    }
    // inv(A) x for X of at most N terms (the rest zero).
    static std::vector<cplx> product(const cplx* x, int32_t len) {
        std::vector<cplx> y(static_cast<std::size_t>(m));
        for (int32_t j = 1; j <= len; ++j)
            for (int32_t i = 1; i <= m; ++i) y[std::size_t(i - 1)] += inverse(i, j) * x[j - 1];
        return y;
    }

    static void write() {
        fs::create_directories("case");
        Bytes matb, r;
        for (int32_t w : {n, nel, 1, rows, m, origins, terms}) put(r, w);
        record(matb, r);
        for (int32_t e = 1; e <= nel; ++e) {
            r.clear();
            put(r, int32_t{8});
            for (int32_t k = 0; k < 8; ++k) put(r, node(e, k));
            for (int32_t k = 0; k < 8; ++k)
                for (int32_t d = 1; d <= 3; ++d) put(r, comp(e, k, d));
            record(matb, r);
            for (int32_t u = 1; u <= n; ++u) {
                r.clear();
                for (int32_t k = 0; k < 8; ++k) put(r, coef(e, u, k));
                record(matb, r);
            }
            for (int32_t o = 1; o <= origins; ++o) {
                r.clear();
                for (int32_t k = 0; k < 8; ++k) put(r, supplementary(e, o, k));
                record(matb, r);
            }
        }
        write_bytes("case/case.matb", matb);

        Bytes mata;
        for (int32_t j = 1; j <= rows; ++j)
            for (int32_t i = 1; i <= m; ++i) put(mata, inverse(i, j));
        write_bytes("case/case.mata", mata);

        Bytes presb;
        r.clear();
        put(r, nb);
        record(presb, r);
        for (int32_t v = 1; v <= nb; ++v) {
            r.clear();
            for (int32_t k = 1; k <= rows; ++k) put(r, incident(v, k));
            record(presb, r);
        }
        write_bytes("case/case.presb", presb);

        Bytes presm(std::size_t(16) * n, 0);  // record 1 {D, P, n}, then P records of n values
        const int32_t head[3] = {2, directions, n};
        std::memcpy(presm.data(), head, sizeof head);
        for (int32_t p = 1; p <= directions; ++p)
            for (int32_t k = 1; k <= n; ++k) put(presm, monostatic(p, k));
        write_bytes("case.presm", presm);
    }
};

// The first column of FILE (COLUMNS columns of STRIDE values behind HEADER bytes) that differs from
// WANT(j) (M values, then zeros), or 0 when all agree; the file's size is checked by the caller.
template <class Want>
int32_t first_wrong_column(const Bytes& file, std::size_t header, int32_t columns, int32_t stride, Want want) {
    for (int32_t j = 1; j <= columns; ++j) {
        const std::vector<cplx> y = want(j);
        const std::size_t at = header + std::size_t(j - 1) * std::size_t(stride) * 16;
        for (int32_t i = 0; i < stride; ++i)
            if (complex_at(file, at + 16 * std::size_t(i)) != (i < BatchCase::m ? y[std::size_t(i)] : cplx{})) return j;
    }
    return 0;
}

TEST(Vorlink, ProductsOverAShortLastBatchMatchADenseMultiply) {
    zebtest::TempDir dir;
    using C = BatchCase;
    C::write();
    const zebtest::ChildResult r = run_vorlink();
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::string listing = zebtest::read_file("case.lstef");
    // The listing gives the batch of both products: 195 columns.
    EXPECT_THAT(listing, ::testing::ContainsRegex("80000[^\n]*\n[^\n]*195")) << listing;

    const char* files[3] = {"case/case.matbx", "case/case.matby", "case/case.matbz"};
    for (int32_t d = 1; d <= 3; ++d) {
        SCOPED_TRACE(files[d - 1]);
        const Bytes f = zebtest::read_bytes(files[d - 1]);
        ASSERT_EQ(f.size(), std::size_t(C::m) * C::rows * 16);
        const std::vector<cplx> b = C::coupling(d);
        EXPECT_EQ(first_wrong_column(f, 0, C::m, C::rows,
                                     [&](int32_t j) { return C::product(&b[std::size_t(j - 1) * C::rows], C::rows); }),
                  0);
    }

    // PRESB: {NB, M, N}, then NB products of M values.
    const auto presb = sequential_records(zebtest::read_bytes("case/case.presb"));
    ASSERT_EQ(presb.size(), std::size_t(1 + C::nb));
    EXPECT_EQ(int_at(presb[0], 0), C::nb);
    EXPECT_EQ(int_at(presb[0], 4), C::m);
    EXPECT_EQ(int_at(presb[0], 8), C::rows);
    for (int32_t v = 1; v <= C::nb; ++v) {
        std::vector<cplx> x;
        for (int32_t k = 1; k <= C::rows; ++k) x.push_back(C::incident(v, k));
        ASSERT_EQ(presb[std::size_t(v)].size(), std::size_t(C::m) * 16);
        const std::vector<cplx> y = C::product(x.data(), C::rows);
        for (int32_t i = 0; i < C::m; ++i) ASSERT_EQ(complex_at(presb[std::size_t(v)], 16 * std::size_t(i)), y[i]) << v;
    }

    // PRESM: record 1 unchanged; every one of the P columns becomes inv(A) P (M values, then zeros).
    const Bytes presm = zebtest::read_bytes("case.presm");
    ASSERT_EQ(presm.size(), std::size_t(1 + C::directions) * C::n * 16);
    EXPECT_EQ(int_at(presm, 0), 2);
    EXPECT_EQ(int_at(presm, 4), C::directions);
    EXPECT_EQ(int_at(presm, 8), C::n);
    EXPECT_EQ(first_wrong_column(presm, std::size_t(C::n) * 16, C::directions, C::n,
                                 [](int32_t p) {
                                     std::vector<cplx> x;
                                     for (int32_t k = 1; k <= C::n; ++k) x.push_back(C::monostatic(p, k));
                                     return C::product(x.data(), C::n);
                                 }),
              0);
}

TEST(Vorlink, ChainAfterAPreGenerationRunGivesThePulsatingSphere) {
    zebtest::TempDir dir;
    const zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(2, 1.0);
    const int32_t n = static_cast<int32_t>(mesh.nodes.size());
    zebtest::SphereRun run;
    run.set_ka(1.0, 1.0);
    run.time_sign = 1;
    std::string commands = zebtest::sphere_command_file("chain", mesh, 1.0, {zebtest::SphereLoad{}}, run);
    commands.insert(commands.rfind("END\n"), "GENERATI PRE-VOR\n");
    zebtest::write_file("case.zeb", commands);
    zebtest::ChildResult r =
        zebtest::run_child(zebtest::built("bin/zebsolve"), {"case", "zeb"}, "", {"VORNE_LANGUAGE"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const Bytes matb = zebtest::read_bytes("case/case.matb");
    const Bytes mata = zebtest::read_bytes("case/case.mata");
    r = run_vorlink();
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

    // zebvorlink reads the command file with the solver's readers, but its listing keeps to its own lines:
    // neither the title lines nor the readers' reports, which the pre-generation's listing holds already.
    const std::string listing = zebtest::read_file("case.lstef");
    EXPECT_THAT(listing, ::testing::Not(::testing::HasSubstr("* chain"))) << listing;
    for (int language : {0, 1})
        for (const auto& [key, num] : {std::pair<std::string, int>{"LECZEB", 1}, {"ZEBL1", 1}})
            EXPECT_THAT(listing, ::testing::Not(::testing::HasSubstr(zebtest::message_text(key, num, language))));
    EXPECT_THAT(listing, ::testing::HasSubstr(zebtest::message_text("ZEBVOR", 17, 1)));  // the job's language

    // B of each direction assembled here from MATB, then inv(A) B against the file.
    const auto recs = sequential_records(matb);
    const int32_t nel = int_at(recs[0], 4);
    std::array<std::vector<cplx>, 3> b;
    for (auto& m : b) m.assign(std::size_t(n) * n, cplx{});
    std::size_t at = 1;
    for (int32_t e = 0; e < nel; ++e) {
        const Bytes& el = recs[at++];
        const int32_t nn = int_at(el, 0);
        for (int32_t u = 0; u < n; ++u, ++at)
            for (int32_t k = 0; k < nn; ++k) {
                const int32_t node = int_at(el, 4 + 4 * std::size_t(k));
                for (int d = 0; d < 3; ++d) {
                    double comp;
                    std::memcpy(&comp, el.data() + 4 + 4 * std::size_t(nn) + 24 * std::size_t(k) + 8 * std::size_t(d),
                                8);
                    b[d][std::size_t(node - 1) * n + std::size_t(u)] +=
                        complex_at(recs[at], 16 * std::size_t(k)) * comp;
                }
            }
    }
    const char* files[3] = {"case/case.matbx", "case/case.matby", "case/case.matbz"};
    std::vector<cplx> pressure(static_cast<std::size_t>(n));
    const double rho_omega2 = double(float(run.density)) * run.omega() * run.omega();
    const double u0 = 1.0e-6;
    double worst = 0.0;
    for (int d = 0; d < 3; ++d) {
        const Bytes f = zebtest::read_bytes(files[d]);
        ASSERT_EQ(f.size(), std::size_t(n) * n * 16);
        for (int32_t j = 0; j < n; ++j) {
            double diff = 0.0, scale = 0.0;  // per column, against the column's largest term
            for (int32_t i = 0; i < n; ++i) {
                cplx want;
                for (int32_t k = 0; k < n; ++k)
                    want += complex_at(mata, 16 * (std::size_t(k) * n + i)) * b[d][std::size_t(j) * n + k];
                const cplx got = complex_at(f, 16 * (std::size_t(j) * n + i));
                diff = std::max(diff, std::abs(got - want));
                scale = std::max(scale, std::abs(want));
                // Pulsation: displacement u0 along the radius at node j.
                pressure[i] += got * rho_omega2 * u0 * mesh.nodes[j][d];
            }
            worst = std::max(worst, diff / scale);
        }
    }
    std::cout << "MATBX, MATBY, MATBZ against inv(A) B: worst column-relative difference " << worst << '\n';
    EXPECT_LT(worst, 1e-9) << "MATBX, MATBY, MATBZ against inv(A) B assembled here";
    const cplx exact = zebtest::pulsating_sphere_pressure(run.density, run.omega(), run.k(), 1.0, u0, 1.0, 1);
    const double err = zebtest::worst_relative(pressure, std::vector<cplx>(pressure.size(), exact));
    std::cout << "pulsating sphere through MATBX, MATBY, MATBZ: worst relative error " << err << '\n';
    EXPECT_LT(err, 0.024);  // measured 0.0118
}

}  // namespace

namespace {

// Once it has read the job, zebvorlink prints in the language of the job's messages (the LANGUAGE command in
// force at the job's end), as the solver printed them: its progress on the terminal and its listing's lines,
// whatever VORNE_LANGUAGE says (which sets the language of the prompt and of the start lines only).
TEST(Vorlink, ItsProgressIsInTheLanguageOfTheJobsMessages) {
    const struct {
        const char* what;
        const char* end;  // the end of the command file
        const char* vorne;
        int language;
    } rows[] = {{"an English job, VORNE_LANGUAGE unset", "GENERATI PRE-VOR\nEND\n", "VORNE_LANGUAGE", 1},
                {"a job ending in French, VORNE_LANGUAGE=1", "GENERATI PRE-VOR\nLANGUAGE FRENCH\nFIN\n",
                 "VORNE_LANGUAGE=1", 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        zebtest::TempDir dir;
        zebtest::SphereRun run;
        run.set_ka(1.0, 1.0);
        run.time_sign = 1;
        std::string commands = zebtest::sphere_command_file("language", zebtest::sphere_of_quadrilaterals(2, 1.0), 1.0,
                                                            {zebtest::SphereLoad{}}, run);
        commands.replace(commands.rfind("END\n"), 4, row.end);
        zebtest::write_file("case.zeb", commands);
        zebtest::ChildResult r = zebtest::run_child(zebtest::built("bin/zebsolve"), {"case", "zeb"}, "", {row.vorne});
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        r = zebtest::run_child(zebtest::built("bin/zebvorlink"), {"case", "zeb"}, "", {row.vorne});
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        const std::string listing = zebtest::read_file("case.lstef");
        for (const auto& [key, num] : {std::pair<std::string, int>{"ZEBVOR", 7}, {"ZEBVOR", 12}, {"ZEBVOR", 19}}) {
            SCOPED_TRACE(key + " " + std::to_string(num));
            EXPECT_THAT(r.out, ::testing::HasSubstr(zebtest::message_text(key, num, row.language))) << r.out;
            EXPECT_THAT(r.out, ::testing::Not(::testing::HasSubstr(zebtest::message_text(key, num, 1 - row.language))));
            EXPECT_THAT(listing, ::testing::HasSubstr(zebtest::message_text(key, num, row.language)));
        }
    }
}

// The rigid sphere in a plane wave after its pre-generation: zebvorlink takes PRESB, of one vector for the
// one scattering case, and refuses the run that lost it before it writes or deletes anything (MATA and MATB
// kept, no coupling matrix written), not leaving the refusal to the post-generation.
TEST(Vorlink, APreGenerationThatLostPresbIsRefusedBeforeAnyFileIsTouched) {
    const struct {
        const char* what;
        bool lose_presb;
        int exit_code;
    } rows[] = {{"PRESB as the run left it", false, 0}, {"PRESB deleted", true, 3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        zebtest::TempDir dir;
        const zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(2, 1.0);
        zebtest::SphereRun run;
        run.set_ka(1.0, 1.0);
        run.time_sign = 1;
        zebtest::SphereLoad wave;
        wave.kind = zebtest::SphereLoad::kPlaneWave;
        std::string commands = zebtest::sphere_command_file("wave", mesh, 1.0, {wave}, run);
        commands.insert(commands.rfind("END\n"), "GENERATI PRE-VOR\n");
        zebtest::write_file("case.zeb", commands);
        zebtest::ChildResult r =
            zebtest::run_child(zebtest::built("bin/zebsolve"), {"case", "zeb"}, "", {"VORNE_LANGUAGE"});
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        ASSERT_TRUE(fs::exists("case/case.presb"));
        if (row.lose_presb) fs::remove("case/case.presb");
        const Bytes mata = zebtest::read_bytes("case/case.mata");
        const Bytes matb = zebtest::read_bytes("case/case.matb");
        r = run_vorlink({"case", "zeb"});
        EXPECT_EQ(r.exit_code, row.exit_code) << r.out << r.err;
        if (row.exit_code == 0) {
            EXPECT_TRUE(fs::exists("case/case.matbx"));
            continue;
        }
        EXPECT_THAT(r.out, ::testing::HasSubstr(zebtest::message_text("ZEBVOR", 26, 1)));
        EXPECT_EQ(zebtest::read_bytes("case/case.mata"), mata);
        EXPECT_EQ(zebtest::read_bytes("case/case.matb"), matb);
        EXPECT_FALSE(fs::exists("case/case.matbx"));
    }
}

}  // namespace
