// Damaged, inconsistent or misplaced input files of the coupling work-flow: zebvorlink, zebap and the
// POST-VOR run of the solver must refuse each with a numbered message that names the file, on the
// terminal and the listing, and exit code 3; a refused coupling program leaves every file as it found
// it (no coupling matrix written, nothing deleted), so that no later run can take leftovers. Inputs
// that are only read may be read-only, and a FIFO in place of one is refused instead of waited on.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "tests/solver/control/message_text.h"
#include "tests/support/bound_files.h"
#include "tests/support/file_bytes.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using cplx = std::complex<double>;
using ::testing::HasSubstr;
using ::testing::Not;
using zebtest::Bytes;
using zebtest::put;
using zebtest::record;
using zebtest::write_bytes;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The first line of message NUM of KEY as the terminal shows it in English (its first text record).
std::string said(const std::string& key, int num) { return zebtest::message_text(key, num, 1); }

// Byte OFFSET of FILE overwritten with the 8 bytes of V.
void put_double_at(const fs::path& file, std::size_t offset, double v) {
    Bytes b = zebtest::read_bytes(file);
    ASSERT_LE(offset + 8, b.size());
    std::memcpy(b.data() + offset, &v, 8);
    write_bytes(file, b);
}
void put_int_at(const fs::path& file, std::size_t offset, int32_t v) {
    Bytes b = zebtest::read_bytes(file);
    ASSERT_LE(offset + 4, b.size());
    std::memcpy(b.data() + offset, &v, 4);
    write_bytes(file, b);
}
void put_float_at(const fs::path& file, std::size_t offset, float v) {
    Bytes b = zebtest::read_bytes(file);
    ASSERT_LE(offset + 4, b.size());
    std::memcpy(b.data() + offset, &v, 4);
    write_bytes(file, b);
}
void cut_to(const fs::path& file, std::size_t size) { fs::resize_file(file, size); }
void append(const fs::path& file, const Bytes& more) {
    Bytes b = zebtest::read_bytes(file);
    b.insert(b.end(), more.begin(), more.end());
    write_bytes(file, b);
}
// FILE replaced by a FIFO that nobody writes.
void make_fifo(const fs::path& file) {
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
}

// Every file of the folder (recursively) with its bytes; a FIFO counts with no bytes.

std::map<std::string, Bytes> snapshot() {
    std::map<std::string, Bytes> files;
    for (const auto& e : fs::recursive_directory_iterator("."))
        if (e.is_regular_file())
            files[e.path().string()] = zebtest::read_bytes(e.path());
        else if (e.is_fifo())
            files[e.path().string()] = {};
    return files;
}

// ---- zebvorlink: n = M = 3 nodes, one 3-node element, N = 4 rows (one null-field row) ----

struct LinkCase {
    int32_t geometry = 1;  // three components per normal
    int32_t nel = 1;       // the header's element count
    int32_t elements = 1;  // the element sets written
    int32_t components = 3;

    void write() const {
        fs::create_directories("case");
        Bytes matb, r;
        for (int32_t w : {3, nel, geometry, 4, 3, 1, 1}) put(r, w);
        record(matb, r);
        for (int32_t e = 0; e < elements; ++e) {
            r.clear();
            put(r, int32_t{3});
            for (int32_t node : {3, 1, 2}) put(r, node);
            for (int32_t k = 0; k < 3 * components; ++k) put(r, 0.25 * (k % 4) - 0.5);
            record(matb, r);
            for (int32_t u = 1; u <= 3 + 1; ++u) {  // three coefficient records, one null-field record
                r.clear();
                for (int32_t k = 1; k <= 3; ++k) put(r, cplx(u + k, u - k));
                record(matb, r);
            }
        }
        write_bytes("case/case.matb", matb);
        Bytes mata;  // N = 4 records of M = 3 values
        for (int32_t j = 1; j <= 4; ++j)
            for (int32_t i = 1; i <= 3; ++i) put(mata, cplx(i + 2 * j, i - j));
        write_bytes("case/case.mata", mata);
        Bytes presb;
        r.clear();
        put(r, int32_t{2});
        record(presb, r);
        for (int32_t v = 1; v <= 2; ++v) {
            r.clear();
            for (int32_t k = 1; k <= 4; ++k) put(r, cplx(v * k, -1.0));
            record(presb, r);
        }
        write_bytes("case/case.presb", presb);
        Bytes presm(48, 0);  // {D, P, n} in a record of 3 values, then P columns of n = 3 values
        const int32_t head[3] = {1, 2, 3};
        std::memcpy(presm.data(), head, sizeof head);
        for (int32_t p = 1; p <= 2; ++p)
            for (int32_t k = 1; k <= 3; ++k) put(presm, cplx(p - k, 0.5 * k));
        write_bytes("case.presm", presm);
    }
};

// Offsets in the files of LinkCase (3-D): MATB's header record is 8 + 28 bytes, the element record
// 8 + 4 + 12 + 72, each coefficient record 8 + 48.
constexpr std::size_t kMatbElement = 36, kMatbCoefficients = kMatbElement + 96;
constexpr std::size_t kPresbFirstVector = 12;

zebtest::ChildResult run_vorlink() {
    return zebtest::run_child(zebtest::built("bin/zebvorlink"), {"case"}, "", {"VORNE_LANGUAGE=1"});
}

TEST(DamagedExchangeFiles, ZebvorlinkRefusesEachBeforeWritingOrDeletingAnything) {
    struct Case {
        const char* what;
        std::function<void(LinkCase&)> spoil_case;
        std::function<void()> spoil_files;
        std::string key;
        int num;
        const char* file;  // the file the message names ("" when the message says it otherwise)
    };
    const std::vector<Case> cases = {
        // The file layer's report on standard error with exit 2 before, the listing silent.
        {"MATB cut inside a record",
         {},
         [] { cut_to("case/case.matb", kMatbCoefficients + 30); },
         "INPERR",
         1,
         "case.matb"},
        {"MATB cut at a record's end",
         {},
         [] { cut_to("case/case.matb", kMatbCoefficients + 56); },
         "INPERR",
         5,
         "case.matb"},
        {"MATB length markers that disagree",
         {},
         [] { put_int_at("case/case.matb", kMatbElement, 100); },
         "INPERR",
         2,
         "case.matb"},
        // Exit 0 before, and a POST-VOR 20 % off: the second element was never assembled.
        {"MATB header one element short", [](LinkCase& c) { c.elements = 2; }, {}, "RELTB", 3, ""},
        {"MATB header announcing one more element", [](LinkCase& c) { c.nel = 2; }, {}, "INPERR", 5, "case.matb"},
        // MATBX and MATBZ 124-135 % off before: three normal components read as two.
        {"3-D MATB relabelled axisymmetric", [](LinkCase& c) { c.geometry = 2; }, {}, "INPERR", 4, "case.matb"},
        {"MATB with a NaN normal",
         {},
         [] { put_double_at("case/case.matb", kMatbElement + 4 + 4 + 12 + 8, kNaN); },
         "INPERR",
         7,
         "case.matb"},
        {"MATB with an infinite coefficient",
         {},
         [] { put_double_at("case/case.matb", kMatbCoefficients + 4, kInf); },
         "INPERR",
         7,
         "case.matb"},
        // MATB deleted and the unmultiplied matrices written before, a later POST-VOR 218 % off.
        {"MATA short", {}, [] { cut_to("case/case.mata", 3 * 48); }, "MEMOA", 1, ""},
        {"MATA long", {}, [] { append("case/case.mata", Bytes(48, 0)); }, "MEMOA", 2, ""},
        {"MATA with a NaN", {}, [] { put_double_at("case/case.mata", 3 * 48 + 8, kNaN); }, "INPERR", 7, "case.mata"},
        {"PRESB with an infinite value",
         {},
         [] { put_double_at("case/case.presb", kPresbFirstVector + 4, -kInf); },
         "INPERR",
         7,
         "case.presb"},
        {"PRESB vector cut short",
         {},
         [] { cut_to("case/case.presb", kPresbFirstVector + 72 + 70); },
         "INPERR",
         1,
         "case.presb"},
        {"PRESB announcing no vector", {}, [] { put_int_at("case/case.presb", 4, 0); }, "MULAPB", 5, ""},
        {"PRESB holding more vectors than announced", {}, [] { put_int_at("case/case.presb", 4, 1); }, "MULAPB", 6, ""},
        // Bytes after the last vector that make no record: "cut short" before, a file damaged at its end.
        {"PRESB with bytes after its last vector",
         {},
         [] { append("case/case.presb", Bytes(5, 0xff)); },
         "MULAPB",
         6,
         ""},
        {"PRESB with 4 KB of zeros after its last vector",
         {},
         [] { append("case/case.presb", Bytes(4096, 0)); },
         "MULAPB",
         6,
         ""},
        {"MATB with bytes after its last record", {}, [] { append("case/case.matb", Bytes(5, 0xff)); }, "RELTB", 3, ""},
        {"PRESB vector of five values",
         {},
         [] {
             Bytes presb, r;
             put(r, int32_t{1});
             record(presb, r);
             r.clear();
             for (int k = 0; k < 5; ++k) put(r, cplx(k, 0));
             record(presb, r);
             write_bytes("case/case.presb", presb);
         },
         "INPERR",
         4,
         "case.presb"},
        {"PRESM with no direction", {}, [] { put_int_at("case.presm", 4, 0); }, "FICAD", 9, ""},
        {"PRESM with a column more than announced", {}, [] { append("case.presm", Bytes(48, 0)); }, "FICAD", 10, ""},
        {"PRESM with a NaN", {}, [] { put_double_at("case.presm", 48 + 16, kNaN); }, "INPERR", 7, "case.presm"},
        // Four runs blocked for ever before.
        {"MATB a FIFO", {}, [] { make_fifo("case/case.matb"); }, "INPERR", 8, "case.matb"},
        {"MATA a FIFO", {}, [] { make_fifo("case/case.mata"); }, "INPERR", 8, "case.mata"},
        {"PRESB a FIFO", {}, [] { make_fifo("case/case.presb"); }, "INPERR", 8, "case.presb"},
        {"PRESM a FIFO", {}, [] { make_fifo("case.presm"); }, "INPERR", 8, "case.presm"},
        {"the command file a FIFO", {}, [] { make_fifo("case.zeb"); }, "INPERR", 8, "case.zeb"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        zebtest::TempDir dir;
        LinkCase c;
        if (t.spoil_case) t.spoil_case(c);
        c.components = 3;
        c.write();
        if (t.spoil_files) t.spoil_files();
        const auto before = snapshot();
        const zebtest::ChildResult r = run_vorlink();
        EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
        EXPECT_THAT(r.out, HasSubstr(said(t.key, t.num))) << r.out;
        const std::string listing = zebtest::read_file("case.lstef");
        EXPECT_THAT(listing, HasSubstr(said(t.key, t.num))) << "the listing says it too";
        if (*t.file) {
            EXPECT_THAT(r.out, HasSubstr(t.file));
            EXPECT_THAT(listing, HasSubstr(t.file));
        }
        EXPECT_EQ(r.err, "");
        auto after = snapshot();
        after.erase("./case.lstef");
        EXPECT_TRUE(after == before) << "a refused run leaves the files as they were";
    }
}

// The undamaged case of the table runs to its end: the refusals above (PRESB's count of 0, PRESM's direction
// count of 0) come from the damage alone.
TEST(DamagedExchangeFiles, TheUndamagedCaseRunsToItsEnd) {
    zebtest::TempDir dir;
    LinkCase c;
    c.write();
    const zebtest::ChildResult r = run_vorlink();
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(fs::exists("case/case.matbx"));
    EXPECT_FALSE(fs::exists("case/case.matb"));
    EXPECT_FALSE(fs::exists("case/case.mata"));
}

// ---- zebap: the storage-phase MATB of a meridian, h = 2 sets of one 2-node element, and MEQAP ----

void write_meridian_storage(int32_t sets_written) {
    fs::create_directories("case");
    Bytes matb, r;
    for (int32_t w : {2, 1, 2, 2}) put(r, w);
    record(matb, r);
    for (int32_t s = 0; s < sets_written; ++s) {
        r.clear();
        put(r, int32_t{2});
        for (int32_t node : {1, 2}) put(r, node);
        for (double v : {1.0, 0.0, 0.5, 0.5}) put(r, v);
        record(matb, r);
        for (int32_t u = 1; u <= 2; ++u) {
            r.clear();
            for (int32_t k = 1; k <= 2; ++k) put(r, cplx(u + k + s, 1.0));
            record(matb, r);
        }
    }
    write_bytes("case/case.matb", matb);
    Bytes meqap;
    r.clear();
    for (int32_t w : {2, 2, 2}) put(r, w);
    record(meqap, r);
    write_bytes("case/case.meqap", meqap);
}

TEST(DamagedExchangeFiles, ZebapRefusesEachBeforeWritingOrDeletingAnything) {
    // Sizes: header 8 + 16, a set 8 + 44 + 2 x (8 + 32).
    constexpr std::size_t kSet = 52 + 80, kFirstSet = 24;
    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::string key;
        int num;
    };
    const std::vector<Case> cases = {
        // A partial MATBX was left before.
        {"meridian MATB cut in its second set", [] { cut_to("case/case.matb", kFirstSet + kSet + 60); }, "INPERR", 1},
        {"meridian MATB with a set more than MEQAP says", [] { write_meridian_storage(3); }, "RELTB", 3},
        {"meridian MATB with a NaN coefficient",
         [] { put_double_at("case/case.matb", kFirstSet + kSet + 52 + 4, kNaN); }, "INPERR", 7},
        {"MEQAP a FIFO", [] { make_fifo("case/case.meqap"); }, "INPERR", 8},
        // Taken before: only the first record was read.
        {"MEQAP written twice", [] { append("case/case.meqap", zebtest::read_bytes("case/case.meqap")); }, "INPERR", 9},
        {"MEQAP with 4 KB of zeros after its record", [] { append("case/case.meqap", Bytes(4096, 0)); }, "INPERR", 9},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        zebtest::TempDir dir;
        write_meridian_storage(2);
        t.spoil();
        const auto before = snapshot();
        const zebtest::ChildResult r =
            zebtest::run_child(zebtest::built("bin/zebap"), {"case"}, "", {"VORNE_LANGUAGE=1"});
        EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
        EXPECT_THAT(r.out, HasSubstr(said(t.key, t.num))) << r.out;
        EXPECT_THAT(zebtest::read_file("case.lstap"), HasSubstr(said(t.key, t.num)));
        auto after = snapshot();
        after.erase("./case.lstap");
        EXPECT_TRUE(after == before) << "no MATBX or MATBZ left, MATB kept";
    }
    zebtest::TempDir dir;
    write_meridian_storage(2);
    const zebtest::ChildResult r = zebtest::run_child(zebtest::built("bin/zebap"), {"case"}, "", {"VORNE_LANGUAGE=1"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(fs::file_size("case/case.matbx"), 2u * 2u * 2u * 16u);
}

// ---- POST-VOR: the products zebvorlink left and the structural displacements ----

class PostVorInputs : public ::testing::Test {
protected:
    void SetUp() override {
        run.set_ka(1.0, 1.0);
        run.time_sign = 1;
        ASSERT_EQ(solve("PRE-VOR").exit_code, 0);
        const zebtest::ChildResult v =
            zebtest::run_child(zebtest::built("bin/zebvorlink"), {"case"}, "", {"VORNE_LANGUAGE=1"});
        ASSERT_EQ(v.exit_code, 0) << v.out << v.err;
        write_displacements();
    }

    zebtest::ChildResult solve(const std::string& generation) {
        std::string commands = zebtest::sphere_command_file("post", mesh, 1.0, {load}, run);
        commands.insert(commands.rfind("END\n"), requests + "GENERATI " + generation + "\n");
        zebtest::write_file("case.zeb", commands);
        return zebtest::run_child(zebtest::built("bin/zebsolve"), {"case", "zeb"}, "", {"VORNE_LANGUAGE=1"});
    }

    // VECUX, VECUY, VECUZ: one record of n single complex values (the one load case).
    void write_displacements() const {
        const char* names[3] = {"case.vecux", "case.vecuy", "case.vecuz"};
        for (int c = 0; c < 3; ++c) {
            Bytes r, f;
            for (const auto& p : mesh.nodes) put(r, std::complex<float>(1e-6f * static_cast<float>(p[c]), 0.0f));
            record(f, r);
            write_bytes(names[c], f);
        }
    }

    zebtest::TempDir dir;
    zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(2, 1.0);
    zebtest::SphereRun run;
    std::string requests;  // commands put before GENERATI
    zebtest::SphereLoad load;
};

TEST_F(PostVorInputs, ReadOnlyInputsAreReadAndDamagedOnesRefused) {
    const std::size_t n = mesh.nodes.size();
    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::string key;  // empty: the run goes to its end
        int num;
        const char* file;
    };
    const std::vector<Case> cases = {
        // Called missing before: POST-VOR asked for write access.
        {"read-only MATBX, MATBY and MATBZ",
         [] {
             for (const char* f : {"case/case.matbx", "case/case.matby", "case/case.matbz"})
                 fs::permissions(f, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         "", 0, ""},
        {"MATBX with a NaN", [] { put_double_at("case/case.matbx", 16 * 5, kNaN); }, "INPERR", 7, "case.matbx"},
        {"MATBZ with an infinite value", [] { put_double_at("case/case.matbz", 8, kInf); }, "INPERR", 7, "case.matbz"},
        {"VECUY with a NaN", [] { put_double_at("case.vecuy", 4 + 8 * 3, kNaN); }, "INPERR", 7, "case.vecuy"},
        {"VECUX cut inside its record", [n] { cut_to("case.vecux", 4 + 8 * (n / 2)); }, "INPERR", 1, "case.vecux"},
        {"VECUZ of another mesh (a value more)",
         [n] {
             Bytes r, f;
             for (std::size_t i = 0; i <= n; ++i) put(r, std::complex<float>(0.0f, 0.0f));
             record(f, r);
             write_bytes("case.vecuz", f);
         },
         "INPERR", 4, "case.vecuz"},
        {"VECUZ a FIFO", [] { make_fifo("case.vecuz"); }, "INPERR", 8, "case.vecuz"},
        // Taken with exit 0 before: the displacements of the first record, whatever followed.
        {"VECUX with 4 KB of zeros after its record", [] { append("case.vecux", Bytes(4096, 0)); }, "INPERR", 9,
         "case.vecux"},
        {"VECUZ written twice", [] { append("case.vecuz", zebtest::read_bytes("case.vecuz")); }, "INPERR", 9,
         "case.vecuz"},
        // Exit 0 before, pressures of 1E45 in the tables: a finite value whose sums overflow the 32-bit reals.
        {"VECUX with a value of 3E38", [] { put_float_at("case.vecux", 4 + 8 * 10, 3.0e38f); }, "CHKSOL", 1, "SOMPRS"},
    };
    const auto kept = snapshot();
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        t.spoil();
        zebtest::reseal_set("case");
        const zebtest::ChildResult r = solve("POST-VOR");
        if (t.key.empty()) {
            EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        } else {
            EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
            EXPECT_THAT(r.out, HasSubstr(said(t.key, t.num))) << r.out;
            EXPECT_THAT(r.out, HasSubstr(t.file));
            const std::string listing = zebtest::read_file("case.lst");
            EXPECT_THAT(listing, HasSubstr(said(t.key, t.num)));
            EXPECT_THAT(listing, HasSubstr(t.file));
        }
        // The inputs put back as zebvorlink and the structural package left them.
        for (const char* path : {"./case/case.matbx", "./case/case.matby", "./case/case.matbz", "./case.vecux",
                                 "./case.vecuy", "./case.vecuz"}) {
            fs::remove(path);
            write_bytes(path, kept.at(path));
        }
    }
}

// The plane wave on the sphere and its monostatic diagram of three directions: PRESM and UXMONO, UYMONO, UZMONO (a
// header column, then a column of n values a direction), which the summation rewrites in place.
class MonostaticPostVorInputs : public PostVorInputs {
protected:
    void SetUp() override {
        load.kind = zebtest::SphereLoad::kPlaneWave;  // a monostatic diagram goes with scattering cases
        requests = "FARFIELD\nPATTERN MONOSTAT\nPHI 0\nSPAN THETA 0 180\nSTEP 90\n\n";
        PostVorInputs::SetUp();
        const std::size_t n = mesh.nodes.size();
        for (const char* name : {"case.uxmono", "case.uymono", "case.uzmono"}) {
            Bytes f;
            for (std::size_t i = 0; i < n; ++i) put(f, cplx(-7.0, 7.0));
            for (int d = 1; d <= 3; ++d)
                for (std::size_t i = 0; i < n; ++i) put(f, cplx(1e-16 * d, -1e-16 * static_cast<double>(i)));
            write_bytes(name, f);
        }
    }
};

// A damaged UYMONO, UZMONO or PRESM is found before UXMONO is rewritten with its products: every input is
// checked before the first is changed.
TEST_F(MonostaticPostVorInputs, ADamagedFileStopsTheRunBeforeAnyIsRewritten) {
    const std::size_t n = mesh.nodes.size();
    struct Case {
        const char* what;
        std::function<void()> spoil;
        int num;
        const char* file;
    };
    const std::vector<Case> cases = {
        {"UYMONO a value short", [n] { cut_to("case.uymono", 16 * (4 * n - 1)); }, 5, "case.uymono"},
        {"UZMONO with an infinite value", [n] { put_double_at("case.uzmono", 16 * (3 * n + 2), kInf); }, 7,
         "case.uzmono"},
        {"PRESM with a NaN in its last column",
         [] { put_double_at("case.presm", fs::file_size("case.presm") - 8, kNaN); }, 7, "case.presm"},
        // Taken with exit 0 before.
        {"UXMONO written twice", [] { append("case.uxmono", zebtest::read_bytes("case.uxmono")); }, 9, "case.uxmono"},
        {"PRESM with a column more than announced", [n] { append("case.presm", Bytes(16 * n, 0)); }, 9, "case.presm"},
        {"PRESB written twice", [] { append("case/case.presb", zebtest::read_bytes("case/case.presb")); }, 9,
         "case.presb"},
        {"PRESB with 4 KB of zeros after its last vector", [] { append("case/case.presb", Bytes(4096, 0)); }, 9,
         "case.presb"},
    };
    const auto kept = snapshot();
    ASSERT_EQ(solve("POST-VOR").exit_code, 0) << "the undamaged files run";
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        for (const auto& [path, bytes] : kept)
            if (path.find("mono") != std::string::npos || path.find("pres") != std::string::npos) {
                fs::remove(path);
                write_bytes(path, bytes);
            }
        t.spoil();
        zebtest::reseal_set("case");
        const auto before = snapshot();
        const zebtest::ChildResult r = solve("POST-VOR");
        EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
        EXPECT_THAT(r.out, HasSubstr(said("INPERR", t.num))) << r.out;
        EXPECT_THAT(r.out, HasSubstr(t.file));
        EXPECT_THAT(zebtest::read_file("case.lst"), HasSubstr(t.file));
        const auto after = snapshot();
        for (const char* path : {"./case.uxmono", "./case.uymono", "./case.uzmono", "./case.presm"})
            EXPECT_TRUE(after.at(path) == before.at(path)) << path << " rewritten";
    }
}

// A finite incident pressure of 1E300 in PRESB, added to the summed pressures when they are printed, would
// put Infinity in the surface table: it is refused.
TEST_F(MonostaticPostVorInputs, AnIncidentPressureBeyondTheTablesIsRefused) {
    put_double_at("case/case.presb", 8 + 12 + 4 + 16 * 5, 1.0e300);
    zebtest::reseal_set("case");
    const zebtest::ChildResult r = solve("POST-VOR");
    EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
    for (const std::string& text : {r.out, zebtest::read_file("case.lst")}) {
        EXPECT_THAT(text, HasSubstr(said("CHKSOL", 1)));
        EXPECT_THAT(text, HasSubstr("SOMPRS"));
        EXPECT_THAT(text, Not(HasSubstr("Infinity")));
    }
}

// ---- The frequency phase of the interpolation: the bound files of the storage runs ----

// The sphere of 20 nodes in a plane wave (no radiation case: the B bound files are opened, not read),
// interpolated at 100 Hz between 50 and 200 Hz, with bound files kept; A of each bound 0, so that the
// matrix is -alpha I, B of each bound 0, the free terms 0.5.
class FrequencyPhaseInputs : public ::testing::Test {
protected:
    void SetUp() override {
        zebtest::SphereRun run;
        run.time_sign = 1;
        zebtest::SphereLoad wave;
        wave.kind = zebtest::SphereLoad::kPlaneWave;
        std::string commands = zebtest::sphere_command_file("frequency phase", mesh, 1.0, {wave}, run);
        commands.insert(commands.rfind("END\n"), "INTERPOL FREQUENC\nBOUNDS 50 200\nMATRICES\nKEEPING\n");
        zebtest::write_file("case.zeb", commands);
        fs::create_directory("case");
        const int n = static_cast<int>(mesh.nodes.size());
        const std::vector<cplx> zeros(std::size_t(n) * std::size_t(n));
        for (const char* f : {"case/case.mataf1", "case/case.mataf2"}) zebtest::write_mataf(f, n, zeros);
        for (const char* f : {"case/case.matbxf1", "case/case.matbxf2", "case/case.matbyf1", "case/case.matbyf2",
                              "case/case.matbzf1", "case/case.matbzf2"})
            zebtest::write_direct(f, zeros);
        zebtest::write_vecalp("case/case.vecalp", n, std::vector<double>(std::size_t(n), 0.5));
    }

    zebtest::ChildResult solve() {
        return zebtest::run_child(zebtest::built("bin/zebsolve"), {"case", "zeb"}, "", {"VORNE_LANGUAGE=1"});
    }

    zebtest::TempDir dir;
    zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(1, 1.0);
};

// Taken with exit 0 before: a B bound file written twice (a scattering case reads none of them), VECALP
// with data after its record.
TEST_F(FrequencyPhaseInputs, ABoundFileWithDataAfterItsEndIsRefused) {
    struct Case {
        const char* what;
        const char* file;
        bool twice;  // the file written twice, else 4 KB of zeros after it
        std::string key;
        int num;
        const char* named;  // the file as the message names it
    };
    const std::vector<Case> cases = {
        {"MATBXF1 written twice", "case/case.matbxf1", true, "INTFRQ", 5, "MATBXF1"},
        {"MATBZF2 with 4 KB of zeros", "case/case.matbzf2", false, "INTFRQ", 5, "MATBZF2"},
        {"VECALP written twice", "case/case.vecalp", true, "INPERR", 9, "case.vecalp"},
        {"VECALP with 4 KB of zeros", "case/case.vecalp", false, "INPERR", 9, "case.vecalp"},
    };
    const auto kept = snapshot();
    {
        const zebtest::ChildResult r = solve();
        ASSERT_EQ(r.exit_code, 0) << "the undamaged files run\n" << r.out << r.err;
    }
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        for (const auto& [path, bytes] : kept) write_bytes(path, bytes);
        append(t.file, t.twice ? zebtest::read_bytes(t.file) : Bytes(4096, 0));
        const zebtest::ChildResult r = solve();
        EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
        for (const std::string& text : {r.out, zebtest::read_file("case.lst")}) {
            EXPECT_THAT(text, HasSubstr(said(t.key, t.num)));
            EXPECT_THAT(text, HasSubstr(t.named));
        }
    }
}

// PROGRAM run on the job "case" bound by the file permissions: root (as CI runs the tests) first drops the
// capabilities that pass them by. The exit code, and the terminal's lines in OUT.
int run_bound_by_permissions(const std::string& program, std::string& out) {
    const std::string log = fs::absolute("run.log").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int none = ::open("/dev/null", O_RDONLY);
        if (fd < 0 || none < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0 || ::dup2(none, 0) < 0) ::_exit(120);
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            if (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0 && ::geteuid() == 0) ::_exit(120);
        ::setenv("VORNE_LANGUAGE", "1", 1);
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("case"), nullptr};
        ::execv(program.c_str(), argv);
        ::_exit(121);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    out = zebtest::read_file(log);
    fs::remove(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// An input that is there but cannot be read is no missing one: zebvorlink (MATA, MATB, PRESB) and zebap
// (MATB) refuse it naming the file and the system's reason.
TEST(DamagedExchangeFiles, AnUnreadableInputIsRefusedWithTheReason) {
    struct Case {
        const char* program;
        const char* file;
        bool meridian;  // the storage MATB and MEQAP of zebap, else the pre-generation files of zebvorlink
    };
    const std::vector<Case> cases = {{"bin/zebvorlink", "case/case.presb", false},
                                     {"bin/zebvorlink", "case/case.mata", false},
                                     {"bin/zebvorlink", "case/case.matb", false},
                                     {"bin/zebap", "case/case.matb", true}};
    for (const Case& t : cases) {
        SCOPED_TRACE(std::string(t.program) + " " + t.file);
        zebtest::TempDir dir;
        if (t.meridian)
            write_meridian_storage(2);
        else
            LinkCase{}.write();
        const auto before = snapshot();
        fs::permissions(t.file, fs::perms::none);
        std::string out;
        const int code = run_bound_by_permissions(zebtest::built(t.program), out);
        fs::permissions(t.file, fs::perms::owner_read | fs::perms::owner_write);
        ASSERT_NE(code, 120) << "cannot drop the capabilities";
        EXPECT_EQ(code, 3) << out;
        EXPECT_THAT(out, HasSubstr(" A file cannot be read: Permission denied")) << out;
        EXPECT_THAT(out, HasSubstr(fs::path(t.file).filename().string()));
        auto after = snapshot();
        after.erase(t.meridian ? "./case.lstap" : "./case.lstef");
        EXPECT_TRUE(after == before) << "a refused run leaves the files as they were";
    }
}

// A MATA or MATB that can be read but not written is there, not missing: the programs delete them once
// read, so the run is refused naming the file and the system's reason.
TEST(DamagedExchangeFiles, AnInputThatCannotBeWrittenIsRefusedWithTheReason) {
    struct Case {
        const char* program;
        const char* file;
        const char* named;
        bool meridian;
    };
    const std::vector<Case> cases = {{"bin/zebvorlink", "case/case.mata", "File MATA", false},
                                     {"bin/zebvorlink", "case/case.matb", "File MATB", false},
                                     {"bin/zebap", "case/case.matb", "File MATB", true}};
    for (const Case& t : cases) {
        SCOPED_TRACE(std::string(t.program) + " " + t.file);
        zebtest::TempDir dir;
        if (t.meridian)
            write_meridian_storage(2);
        else
            LinkCase{}.write();
        fs::permissions(t.file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        const auto before = snapshot();
        std::string out;
        const int code = run_bound_by_permissions(zebtest::built(t.program), out);
        ASSERT_NE(code, 120) << "cannot drop the capabilities";
        EXPECT_EQ(code, 3) << out;
        EXPECT_THAT(out, HasSubstr(std::string(t.named) + "     can be read but not written: Permission denied"))
            << out;
        EXPECT_TRUE(snapshot() == before) << "a refused run leaves the files as they were";
        fs::permissions(t.file, fs::perms::owner_read | fs::perms::owner_write);
    }
}

}  // namespace
