// The Fourier-harmonic result files of an axisymmetric body under an oblique wave, read back with a reader
// of their own: "DEFI" record by record, "CHAMP0" to "CHAMP4" record by record at the numbers of each
// harmonic, against the values that the run computed (the solved surface pressures and the field arrays
// kept by the test's allocator, the incident harmonic of the wave). Two load cases, the first without an
// incident wave; three far-field diagrams of 5, 3 and 4 directions; a near-field list of 2 points.
// Harmonic 0, then harmonic 1 added in place, then harmonic 0 again, which starts the files afresh; a run of
// harmonic 1 that does not end with 0 leaves the files of harmonic 0 as they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/solver/control/message_text.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace {

using cd = std::complex<double>;
constexpr double kPi = 3.141592653589793;
constexpr int kCases = 2;
constexpr int kFarDiagrams = 3;
const int kFarPoints[kFarDiagrams] = {5, 3, 4};
constexpr int kLongest = 5;
constexpr int kNearPoints = 2;
constexpr double kIncidence = 60.0;       // degrees from the axis, case 2
constexpr double kFirstIncidence = 30.0;  // case 1

const std::string kFields =
    "FARFIELD\nPATTERN BISTATIC\nPHI 0\nSPAN THETA 0 180\nSTEP 45\nPHI 0\nSPAN THETA 0 180\nSTEP 90\n"
    "PHI 0\nSPAN THETA 0 180\nSTEP 60\n\n"
    "NEARFIEL\nNODES NUMBER 2\n2 0 0\n3 4 0\n\n";

std::string commands(const zebtest::Meridian& m, const zebtest::SphereRun& run, int harmonic) {
    std::ostringstream s;
    s << "* harmonic files\nLANGUAGE ENGLISH\n" << zebtest::meridian_mesh_commands(m);
    // Two waves from different directions, so that each case's records must come from its own incident column.
    s << "PROPAGAT SCATTERI\nPLANEWAV\n1\n1 " << kFirstIncidence << " 0\nPROPAGAT SCATTERI\nPLANEWAV\n1\n1 "
      << kIncidence << " 0\n";
    std::string text = s.str() + zebtest::detail::run_commands(run);
    text.insert(text.rfind("END\n"), kFields);
    text.replace(text.find("PROBLEM\nAXI\n"), 12, "PROBLEM\nOBLICAXI\nNHARMONI " + std::to_string(harmonic) + "\n");
    return text;
}

std::vector<char> bytes_of(const std::string& path) {
    const std::string text = zebtest::read_file(path);
    return {text.begin(), text.end()};
}

// The records of an unformatted sequential file: a 4-byte count, the data, the same count.
std::vector<std::vector<char>> sequential_records(const std::vector<char>& file) {
    std::vector<std::vector<char>> records;
    std::size_t at = 0;
    while (at + 4 <= file.size()) {
        int32_t count = 0, after = -1;
        std::memcpy(&count, file.data() + at, 4);
        if (count < 0 || at + 8 + std::size_t(count) > file.size()) break;
        records.emplace_back(file.begin() + long(at) + 4, file.begin() + long(at) + 4 + count);
        std::memcpy(&after, file.data() + at + 4 + count, 4);
        if (after != count) break;
        at += 8 + std::size_t(count);
    }
    EXPECT_EQ(at, file.size()) << "a record is not framed";
    return records;
}

// Values of type T read one after the other from a record.
class Reader {
public:
    explicit Reader(const std::vector<char>& r) : r_(r) {}
    template <class T>
    T next() {
        T v{};
        if (at_ + sizeof(T) <= r_.size()) std::memcpy(&v, r_.data() + at_, sizeof(T));
        at_ += sizeof(T);
        return v;
    }
    bool done() const { return at_ == r_.size(); }

private:
    const std::vector<char>& r_;
    std::size_t at_ = 0;
};

// Record IREC (from 1) of a file of RECORD_BYTES-byte records, as complex values.
std::vector<cd> record(const std::vector<char>& file, int irec, int record_bytes) {
    std::vector<cd> v(std::size_t(record_bytes) / 16);
    const std::size_t at = std::size_t(irec - 1) * std::size_t(record_bytes);
    if (at + std::size_t(record_bytes) <= file.size())
        std::memcpy(v.data(), file.data() + at, std::size_t(record_bytes));
    return v;
}

// The values of VALUES then zeros up to COUNT.
std::vector<cd> padded(std::vector<cd> values, int count) {
    values.resize(std::size_t(count), cd{});
    return values;
}

double max_difference(const std::vector<cd>& a, const std::vector<cd>& b) {
    if (a.size() != b.size()) return 1e9;
    double d = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(a[i] - b[i]));
    return d;
}

// The harmonic H at the nodes of M of the unit wave exp(ik d.x) at INCIDENCE degrees from the axis,
// eps_h i^h J_h(k r sin ti) exp(ik z cos ti).
std::vector<cd> incident_harmonic(const zebtest::Meridian& m, const zebtest::SphereRun& run, int h, double incidence) {
    std::vector<cd> incident;
    const double k = run.k(), ti = incidence * kPi / 180.0;
    for (std::size_t i = 0; i < m.r.size(); ++i) {
        const double bj = std::cyl_bessel_j(double(h), k * m.r[i] * std::sin(ti));
        incident.push_back((h == 0 ? 1.0 : 2.0) * std::pow(cd(0.0, 1.0), h) * bj *
                           std::exp(cd(0.0, k * m.z[i] * std::cos(ti))));
    }
    return incident;
}

// One run of harmonic H in the current directory: the files it leaves and what it computed.
struct HarmonicRun {
    zebtest::SolverRun run;
    zebtest::SurfacePressures surface;
    zebtest::FieldValues fields;
    std::string lst;
    std::vector<char> defi, champ[5];
};

HarmonicRun run_harmonic(const zebtest::Meridian& m, const zebtest::SphereRun& run, int h) {
    std::filesystem::remove(zebtest::kFieldFile);
    zebtest::FieldKeeper keeper;
    HarmonicRun r;
    r.run = zebtest::run_solver_in_child(commands(m, run, h), zebtest::keep_solution, "sphere", &keeper);
    r.surface = zebtest::read_solution();
    r.fields = zebtest::read_fields();
    r.lst = zebtest::read_file("sphere.lst");
    r.defi = bytes_of("sphere.defi");
    for (int f = 0; f < 5; ++f) r.champ[f] = bytes_of("sphere.champ" + std::to_string(f));
    return r;
}

// The records that harmonic H of run R wrote, checked against what it computed.
void expect_harmonic_records(const zebtest::Meridian& m, const zebtest::SphereRun& run, const HarmonicRun& r, int h) {
    SCOPED_TRACE(testing::Message() << "harmonic " << h);
    const int n = static_cast<int>(m.r.size());
    const int surface_bytes = 16 * n;
    // CHAMP0: the harmonic h of each case's wave. The Bessel function of the run comes from a single-precision
    // recurrence.
    EXPECT_LT(max_difference(record(r.champ[0], h * kCases + 1, surface_bytes),
                             incident_harmonic(m, run, h, kFirstIncidence)),
              1e-5);
    EXPECT_LT(
        max_difference(record(r.champ[0], h * kCases + 2, surface_bytes), incident_harmonic(m, run, h, kIncidence)),
        1e-5);
    // CHAMP1 belongs to post-generation runs only.
    EXPECT_TRUE(r.champ[1].empty());
    // CHAMP2: the solved surface pressures, to the bit.
    for (int l = 1; l <= kCases; ++l) {
        std::vector<cd> solved;
        for (int i = 1; i <= n; ++i) solved.push_back(r.surface.at(i, l));
        EXPECT_EQ(record(r.champ[2], h * kCases + l, surface_bytes), solved) << "case " << l;
    }
    // CHAMP4: records of 16 x 5 bytes, the values of case L and diagram s at h ND NL + (L - 1) ND + s.
    for (int l = 1; l <= kCases; ++l) {
        for (int s = 1; s <= kFarDiagrams; ++s) {
            SCOPED_TRACE(testing::Message() << "far-field case " << l << " diagram " << s);
            const std::vector<cd> got =
                record(r.champ[4], h * kFarDiagrams * kCases + (l - 1) * kFarDiagrams + s, 16 * kLongest);
            std::vector<cd> values;
            for (int p = 1; p <= kFarPoints[s - 1]; ++p) values.push_back(r.fields.at(s, p, l));
            EXPECT_EQ(got, padded(values, kLongest));
        }
    }
    // CHAMP3: one near-field diagram of 2 points.
    for (int l = 1; l <= kCases; ++l) {
        const std::vector<cd> want = {r.fields.at(81, 1, l), r.fields.at(81, 2, l)};
        EXPECT_EQ(record(r.champ[3], h * kCases + l, 16 * kNearPoints), want) << "near-field case " << l;
    }
}

TEST(HarmonicFiles, TwoHarmonicsSideBySideAndHarmonicZeroStartsAfresh) {
    zebtest::TempDir dir;
    const zebtest::Meridian m = zebtest::sphere_meridian(4, 1.0);
    const int n = static_cast<int>(m.r.size());
    zebtest::SphereRun run;
    run.set_ka(1.0, 1.0);
    run.ng1 = run.ng2 = 16;

    const HarmonicRun h0 = run_harmonic(m, run, 0);
    ASSERT_EQ(h0.run.exit_code, 0) << h0.run.terminal;
    ASSERT_TRUE(h0.fields.has(1) && h0.fields.has(2) && h0.fields.has(81));

    // DEFI: the sizes, the point counts, the node coordinates, the near-field points, the angles.
    const auto defi = sequential_records(h0.defi);
    ASSERT_EQ(defi.size(), std::size_t(2 + 1 + kFarDiagrams));
    {
        Reader r(defi[0]);
        EXPECT_EQ(r.next<int32_t>(), n);
        EXPECT_EQ(r.next<int32_t>(), kCases);
        EXPECT_EQ(r.next<int32_t>(), 0);  // generation mode
        EXPECT_EQ(r.next<int32_t>(), kFarDiagrams);
        EXPECT_EQ(r.next<int32_t>(), 1);
        for (int s = 0; s < kFarDiagrams; ++s) EXPECT_EQ(r.next<int32_t>(), kFarPoints[s]);
        EXPECT_EQ(r.next<int32_t>(), kNearPoints);
        for (int i = 0; i < n; ++i) EXPECT_EQ(r.next<float>(), m.r[i]);
        for (int i = 0; i < n; ++i) EXPECT_EQ(r.next<float>(), m.z[i]);
        EXPECT_TRUE(r.done());
    }
    {
        Reader forms(defi[1]);
        EXPECT_EQ(forms.next<int32_t>(), 3);  // a list of points
        EXPECT_TRUE(forms.done());
        Reader points(defi[2]);
        EXPECT_EQ(points.next<int32_t>(), kNearPoints);
        EXPECT_EQ(points.next<float>(), 2.0f);
        EXPECT_EQ(points.next<float>(), 3.0f);
        EXPECT_EQ(points.next<float>(), 0.0f);
        EXPECT_EQ(points.next<float>(), 4.0f);
        EXPECT_TRUE(points.done());
    }
    const double steps[kFarDiagrams] = {45.0, 90.0, 60.0};
    for (int s = 0; s < kFarDiagrams; ++s) {
        Reader angles(defi[std::size_t(3 + s)]);
        for (int p = 0; p < kFarPoints[s]; ++p) EXPECT_NEAR(angles.next<double>(), p * steps[s] * kPi / 180.0, 1e-6);
        EXPECT_TRUE(angles.done()) << "far-field diagram " << s + 1;
    }

    // The files of harmonic 0 hold its records alone.
    EXPECT_EQ(h0.champ[0].size(), std::size_t(kCases * 16 * n));
    EXPECT_EQ(h0.champ[2].size(), std::size_t(kCases * 16 * n));
    EXPECT_EQ(h0.champ[3].size(), std::size_t(kCases * 16 * kNearPoints));
    EXPECT_EQ(h0.champ[4].size(), std::size_t(kCases * kFarDiagrams * 16 * kLongest));
    expect_harmonic_records(m, run, h0, 0);

    // Harmonic 1 adds its records after them and leaves theirs and DEFI as they were.
    const HarmonicRun h1 = run_harmonic(m, run, 1);
    ASSERT_EQ(h1.run.exit_code, 0) << h1.run.terminal;
    EXPECT_EQ(h1.defi, h0.defi);
    for (int f : {0, 2, 3, 4}) {
        SCOPED_TRACE(testing::Message() << "CHAMP" << f);
        ASSERT_EQ(h1.champ[f].size(), 2 * h0.champ[f].size());
        EXPECT_TRUE(std::equal(h0.champ[f].begin(), h0.champ[f].end(), h1.champ[f].begin()));
    }
    expect_harmonic_records(m, run, h1, 1);

    // Harmonic 0 again: every file starts afresh, the records of harmonic 1 gone.
    const HarmonicRun again = run_harmonic(m, run, 0);
    ASSERT_EQ(again.run.exit_code, 0) << again.run.terminal;
    EXPECT_EQ(again.defi, h0.defi);
    for (int f : {0, 2, 3, 4}) EXPECT_EQ(again.champ[f], h0.champ[f]) << "CHAMP" << f;
}

// With the null field each incident-pressure column holds the n node values and the null-field rows below
// them: the CHAMP0 record of every wave is its own column's node values, read at the column's full stride.
// The meridian of 8 lines (MAXDEGRE 20, rows for its 17 nodes): on 4 lines the nodal null field is stopped by
// its surface equation's residual (0.0064 in the wave along the axis, SOLCN 25).
TEST(HarmonicFiles, IncidentRecordOfEveryWaveWithTheNullField) {
    zebtest::TempDir dir;
    const zebtest::Meridian m = zebtest::sphere_meridian(8, 1.0);
    zebtest::SphereRun run;
    run.set_ka(1.0, 1.0);
    run.ng1 = run.ng2 = 16;
    zebtest::SphereLoad first, second;
    first.kind = second.kind = zebtest::SphereLoad::kPlaneWave;
    first.theta_deg = kIncidence;
    second.theta_deg = 0.0;
    std::string text = zebtest::meridian_command_file("two waves", m, 1.0, {first, second}, run);
    const std::string helmholtz = "SOLVING HELMHOLT\nINTEGRAT\n16 16\n";
    text.replace(text.find(helmholtz), helmholtz.size(),
                 "SOLVING NULLFIEL\nINTEGRAT\n16 4 16 16\nMAXDEGRE\n20\nPRESSURE\nQUADRATI\n");
    text.replace(text.find("PROBLEM\nAXI\n"), 12, "PROBLEM\nOBLICAXI\nNHARMONI 0\n");
    const zebtest::SolverRun r = zebtest::run_solver_in_child(text, nullptr);
    ASSERT_EQ(r.exit_code, 0) << r.terminal;
    const std::vector<char> champ0 = bytes_of("sphere.champ0");
    const int bytes = 16 * static_cast<int>(m.r.size());
    EXPECT_LT(max_difference(record(champ0, 1, bytes), incident_harmonic(m, run, 0, kIncidence)), 1e-5);
    EXPECT_LT(max_difference(record(champ0, 2, bytes), incident_harmonic(m, run, 0, 0.0)), 1e-5);
}

// Every run of harmonic 1 after harmonic 0 that does not end with 0 leaves DEFI and CHAMP0 to CHAMP4 as harmonic 0
// left them, byte for byte, and no temporary: a full disk at the sync of each of the four files it commits at its
// end (OUTERR 6, exit 1), a SIGTERM while it writes CHAMP2 or CHAMP4, a SIGINT while it writes CHAMP0 (the first
// file it closes). A SIGINT once its files have begun to take their names is let go: the run ends with 0 and its
// files are those of the run undisturbed. Each harmonic-0 file is also started afresh: the run of harmonic 0 that
// stops leaves the longer files of harmonic 1 as they were. A full disk at the listing's last write, once the files
// are in place, leaves them as the undisturbed run does and says so (OUTERR 11, exit 4).
TEST(HarmonicFiles, ARunThatDoesNotEndWithZeroLeavesTheEarlierFilesByteForByte) {
    if (zebtest::kSanitized) GTEST_SKIP() << "the write fault is preloaded before the sanitizers' runtime";
    zebtest::TempDir dir;
    const zebtest::Meridian m = zebtest::sphere_meridian(4, 1.0);
    zebtest::SphereRun run;
    run.set_ka(1.0, 1.0);
    run.ng1 = run.ng2 = 16;
    const std::vector<std::string> names = {"sphere.defi",   "sphere.champ0", "sphere.champ1",
                                            "sphere.champ2", "sphere.champ3", "sphere.champ4"};
    using Files = std::vector<std::pair<bool, std::string>>;  // each name: there, and its bytes
    const auto files = [&] {
        Files f;
        for (const std::string& name : names)
            f.emplace_back(std::filesystem::exists(name),
                           std::filesystem::exists(name) ? zebtest::read_file(name) : std::string());
        return f;
    };
    const auto put_back = [&](const Files& f) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::filesystem::remove(names[i]);
            if (f[i].first) zebtest::write_file(names[i], f[i].second);
        }
    };
    const auto solve = [&](int h, const std::string& fault) {
        zebtest::write_file("sphere.zeb", commands(m, run, h));
        std::vector<std::string> env = {"VORNE_LANGUAGE=1"};
        if (!fault.empty()) {
            env.push_back("LD_PRELOAD=" + zebtest::built("tests/write_fault/libwrite_fault.so"));
            env.push_back("ZEBTEST_WRITE_FAULT=" + fault);
        }
        return zebtest::run_child(zebtest::built("bin/zebsolve"), {"sphere", "zeb"}, "", env);
    };
    const auto leftovers = [] {
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator("."))
            if (const std::string name = e.path().filename().string();
                name.ends_with(".part") || name.ends_with(".prev"))
                left.push_back(name);
        return left;
    };
    zebtest::ChildResult r = solve(0, "");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const Files harmonic0 = files();
    r = solve(1, "");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const Files harmonic1 = files();
    ASSERT_NE(harmonic1, harmonic0);

    struct Row {
        int harmonic;       // the run disturbed, over the files of the other harmonic
        std::string fault;  // ZEBTEST_WRITE_FAULT (tests/support/write_fault.cpp)
        int code;
        std::string said;  // on the terminal
    };
    const std::string commit_failed = zebtest::message_text("OUTERR", 6, 1);
    const std::string interrupted = "run interrupted";
    // A full disk at the listing's last write, once the harmonic's files are in place: they stay, complete.
    const std::string listing_cut = zebtest::message_text("OUTERR", 11, 1);
    const Row rows[] = {{1, "sphere.champ:1:fdatasync-enospc", 1, commit_failed},
                        {1, "sphere.champ:2:fdatasync-enospc", 1, commit_failed},
                        {1, "sphere.champ:3:fdatasync-enospc", 1, commit_failed},
                        {1, "sphere.champ:4:fdatasync-enospc", 1, commit_failed},
                        {1, "sphere.champ:1:rename-eio", 1, commit_failed},
                        {1, "sphere.champ2:1:term", 143, interrupted},
                        {1, "sphere.champ4:1:term", 143, interrupted},
                        {1, "sphere.champ0:1:int", 130, interrupted},
                        {1, "sphere.champ:1:int-at-rename", 0, ""},
                        {0, "sphere.champ4:1:term", 143, interrupted},
                        {0, "sphere.champ:2:fdatasync-enospc", 1, commit_failed},
                        {1, "sphere.lst$:1:enospc:end of job", 4, listing_cut}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "harmonic " << row.harmonic << " " << row.fault);
        const Files& before = row.harmonic == 1 ? harmonic0 : harmonic1;
        const Files& after = row.harmonic == 1 ? harmonic1 : harmonic0;
        put_back(before);
        r = solve(row.harmonic, row.fault);
        EXPECT_EQ(r.exit_code, row.code) << r.out << r.err;
        if (!row.said.empty()) {
            EXPECT_THAT(r.out, testing::HasSubstr(row.said));
        }
        const Files got = files();
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_TRUE(got[i] == (row.code == 0 || row.code == 4 ? after : before)[i]) << names[i];
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
        EXPECT_FALSE(std::filesystem::exists("sphere.lock"));
    }
}

}  // namespace
