// Whole runs of the built mesh checker zeblg: the example case and sphere meshes whose largest element
// is known, the element report at the print levels, the refusals of requests and data the checker
// cannot take, the end of the dialogue's input, and the exchange files of an earlier pre-generation run
// of the same job, which a checker run must leave as they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/solver/control/message_text.h"
#include "tests/support/listing.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr double kRadius = 1.0;

zebtest::ChildResult run_checker(const std::vector<std::string>& args = {"case", "zeb"},
                                 const std::string& input = "") {
    return zebtest::run_child(zebtest::built("bin/zeblg"), args, input, {"VORNE_LANGUAGE"});
}

// The smallest frequency limit the listing reports for the mesh.
double fmin_of(const std::string& listing) {
    return zebtest::number_after(listing, "compatible with the lambda/4 criterion:");
}

// Occurrences of TEXT in S.
int count_of(const std::string& s, const std::string& text) {
    int n = 0;
    for (std::size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
    return n;
}

// The sphere command file with EXTRA before END.
std::string sphere_case(int m, const zebtest::SphereRun& run, const std::string& extra = "", bool triangles = false) {
    const zebtest::SphereMesh mesh =
        triangles ? zebtest::sphere_of_triangles(m, kRadius) : zebtest::sphere_of_quadrilaterals(m, kRadius);
    std::string s = zebtest::sphere_command_file("zeblg", mesh, kRadius, {zebtest::SphereLoad{}}, run);
    return s.insert(s.rfind("END\n"), extra);
}

// The arc of the longest element side line of the projected cube with M elements per edge: the line
// through the middle of a cell from one of its sides to the other, on the sphere of radius A.
double longest_arc(int m, double a) {
    double longest = 0.0;
    auto unit = [](double u, double v) {
        const double l = std::sqrt(1.0 + u * u + v * v);
        return std::array<double, 3>{1.0 / l, u / l, v / l};
    };
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) {
            const double u0 = -1.0 + 2.0 * i / m, u1 = -1.0 + 2.0 * (i + 1) / m, v = -1.0 + (2.0 * j + 1.0) / m;
            const auto p = unit(u0, v), q = unit(u1, v);
            longest = std::max(longest, a * std::acos(p[0] * q[0] + p[1] * q[1] + p[2] * q[2]));
        }
    return longest;
}

}  // namespace

TEST(Zeblg, ExampleCaseRunsToItsEnd) {
    zebtest::TempDir dir;
    fs::copy_file(zebtest::source("examples/sphere.zeb"), "sphere.zeb");
    const auto r = run_checker({"sphere", "zeb"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::string listing = zebtest::read_file("sphere.lst");
    // The example is the sphere of radius 1 with 2 elements per cube edge, in water.
    const double c = zebtest::SphereRun{}.c();
    EXPECT_NEAR(fmin_of(listing), c / (4.0 * longest_arc(2, 1.0)), 0.01 * c / (4.0 * longest_arc(2, 1.0)));
    EXPECT_EQ(count_of(listing, zebtest::message_text("E8LG", 1, 1)), 24);
    // The run ends silently: no exit report on the terminal.
    EXPECT_THAT(r.out, ::testing::Not(::testing::HasSubstr("Press any key")));
}

// Every command file of examples/ as it ships, checked as the solver reads it: the checker keeps the
// solver's start values, so a file that the solver runs is not refused here. The frequency phase of the
// interpolation reads the bound files of the two storage runs, which a fresh copy does not have.
TEST(Zeblg, EveryExampleFileIsChecked) {
    const std::map<std::string, int> refused = {{"interpol/frequency.zeb", 1}};  // file -> PREPIF message
    int seen = 0;
    for (const auto& e : fs::recursive_directory_iterator(zebtest::source("examples"))) {
        if (e.path().extension() != ".zeb") continue;
        const std::string name = fs::relative(e.path(), zebtest::source("examples")).string();
        ++seen;
        zebtest::TempDir dir;
        fs::copy_file(e.path(), "example.zeb");
        const auto r = run_checker({"example", "zeb"});
        const auto f = refused.find(name);
        if (f == refused.end()) {
            EXPECT_EQ(r.exit_code, 0) << name << "\n" << r.out << r.err;
            continue;
        }
        EXPECT_EQ(r.exit_code, 3) << name;
        EXPECT_THAT(r.out, ::testing::HasSubstr(zebtest::message_text("PREPIF", f->second, 1))) << name;
    }
    EXPECT_GE(seen, 7);
}

// A sphere of radius a with m elements per cube edge: at the reported frequency the longest element
// spans a quarter of a wavelength, so the mesh has 4 elements per wavelength along it. From 2 elements
// per edge on, the quadratic element is within 0.5 % of the arc (one element per cube face, whose side
// line spans 90 degrees, is 9 % shorter than its arc).
TEST(Zeblg, SphereFrequencyLimitIsAQuarterWavelengthOfItsLongestElement) {
    for (int m : {2, 3, 4}) {
        zebtest::TempDir dir;
        const zebtest::SphereRun run;
        zebtest::write_file("case.zeb", sphere_case(m, run));
        const auto r = run_checker();
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        const std::string listing = zebtest::read_file("case.lst");
        const double fmin = fmin_of(listing);
        const double expected = run.c() / (4.0 * longest_arc(m, kRadius));
        EXPECT_NEAR(fmin, expected, 0.01 * expected) << m << " elements per edge";
        // Every element of the 6 faces is measured.
        EXPECT_EQ(count_of(listing, zebtest::message_text("E8LG", 1, 1)), 6 * m * m);
    }
}

// The report of every element: its number, lengths and frequencies; its connectivity and coordinates only
// above print level 2.
TEST(Zeblg, ConnectivityIsReportedAbovePrintLevelTwo) {
    for (int level : {0, 2, 3, 4}) {
        zebtest::TempDir dir;
        zebtest::SphereRun run;
        run.print_level = level;
        zebtest::write_file("case.zeb", sphere_case(1, run, "", true));
        const auto r = run_checker();
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        const std::string listing = zebtest::read_file("case.lst");
        EXPECT_EQ(count_of(listing, zebtest::message_text("E6LG", 1, 1)), 8) << level;
        EXPECT_EQ(count_of(listing, zebtest::message_text("E6LG", 4, 1)), 8) << level;
        EXPECT_EQ(count_of(listing, zebtest::message_text("E6LG", 6, 1)), 8) << level;
        EXPECT_EQ(count_of(listing, zebtest::message_text("E6LG", 5, 1)), 16) << level;
        EXPECT_EQ(count_of(listing, zebtest::message_text("E6LG", 2, 1)), level > 2 ? 8 : 0) << level;
        EXPECT_EQ(count_of(listing, "x, y, z:"), level > 2 ? 48 : 0) << level;
    }
}

// An axisymmetric meridian of 3-node lines: each line's length is that of the parabola through its
// nodes, 0.008 % shorter than its arc of 30 degrees, with 3 points as with 12 (above the 10 orders of the
// three-dimensional rules).
TEST(Zeblg, MeridianLinesAreMeasuredWithTheirOwnRule) {
    for (int ng1 : {3, 12}) {
        zebtest::TempDir dir;
        zebtest::SphereRun run;
        run.ng1 = ng1;
        const int ne = 6;
        zebtest::write_file("case.zeb", zebtest::meridian_command_file("zeblg", zebtest::sphere_meridian(ne, kRadius),
                                                                       kRadius, {zebtest::SphereLoad{}}, run));
        const auto r = run_checker();
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        const std::string listing = zebtest::read_file("case.lst");
        EXPECT_EQ(count_of(listing, zebtest::message_text("E3LG", 1, 1)), ne);
        const double arc = 3.141592653589793 * kRadius / ne;  // pole to pole in NE lines
        EXPECT_NEAR(fmin_of(listing), run.c() / (4.0 * arc), 2e-4 * run.c() / (4.0 * arc)) << ng1;
    }
}

// The requests and data the checker refuses, each with exit code 3 before any element is measured;
// what it accepts at the same limits runs to its end.
TEST(Zeblg, RefusalsEndWithCodeThreeBeforeAnyElementIsMeasured) {
    // One FARFIELD command of COUNT diagrams, each from 0 to 360 degrees.
    auto diagrams = [](int count, double step) {
        std::string s = "FARFIELD\nPATTERN BISTATIC\n";
        for (int k = 0; k < count; ++k) s += "PHI 0\nSPAN THETA 0 360\nSTEP " + std::to_string(step) + "\n";
        return s + "\n";
    };
    const std::string nullfield = "SOLVING NULLFIEL\nPRESSURE\nQUADRATI\nMAXDEGRE\n";
    // Four origins spread in three dimensions (in one plane they are refused, INIDAT 28).
    const std::string origins = "ORIGINS\nNUMBER 4\n0 0 0\n0 0 0.1\n0.1 0 0\n0 0.1 0\nCLOSENOD DESACTIV\n";
    struct Case {
        std::string name;
        std::string extra;  // commands before END
        std::string drop;   // a command of the sphere file left out
        int exit_code;
    };
    const std::vector<Case> cases = {
        {"361 directions", diagrams(1, 1.0), "", 0},
        {"721 directions", diagrams(1, 0.5), "", 3},
        {"80 diagrams", diagrams(80, 90.0), "", 0},
        {"81 diagrams", diagrams(81, 90.0), "", 3},
        // Nodal null-field pressures on a body need rows from several origins (seven times the nodes).
        {"degree 8 by default", nullfield + "8\n" + origins, "SOLVING HELMHOLT\n", 0},
        {"degree 9 by default", nullfield + "9\n", "SOLVING HELMHOLT\n", 3},
        {"pre-generation, +IWT", "GENERATI PRE-VOR\nTIMEDEP\n+IWT\n", "", 0},
        {"pre-generation, no time convention", "GENERATI PRE-VOR\n", "", 3},
        {"pre-generation, -IWT", "GENERATI PRE-VOR\nTIMEDEP\n-IWT\n", "", 3},
        {"no medium", "", "MATERIAL\nWATER\n2250000000 1000\n", 3},
        {"no integration counts", "", "INTEGRAT\n4 4\n", 3},
        {"integration count 11", "INTEGRAT\n4 11\n", "", 3},
    };
    for (const Case& t : cases) {
        zebtest::TempDir dir;
        std::string commands = sphere_case(1, zebtest::SphereRun{}, t.extra);
        if (!t.drop.empty()) {
            const std::size_t at = commands.find(t.drop);
            ASSERT_NE(at, std::string::npos) << t.name;
            commands.erase(at, t.drop.size());
        }
        // Without a medium, FREQUENC would be refused by its reader: the checker's own refusal is the
        // one of a file without FREQUENC.
        if (t.name == "no medium") commands.erase(commands.find("FREQUENC\n100\n"), 13);
        zebtest::write_file("case.zeb", commands);
        const auto r = run_checker();
        EXPECT_EQ(r.exit_code, t.exit_code) << t.name << "\n" << r.out << r.err;
        const std::string listing = zebtest::read_file("case.lst");
        EXPECT_EQ(count_of(listing, zebtest::message_text("E8LG", 1, 1)), t.exit_code == 0 ? 6 : 0) << t.name;
        // Nothing of a pre-generation run is created by the checker.
        EXPECT_FALSE(fs::exists("case/case.mata")) << t.name;
        EXPECT_FALSE(fs::exists("case/case.matb")) << t.name;
    }
}

// BLOCKS SWAPPING: the column file is laid out on the listing, and not created.
TEST(Zeblg, ColumnFileOfBlockStorageIsLaidOutButNotCreated) {
    zebtest::TempDir dir;
    std::string commands = sphere_case(2, zebtest::SphereRun{});
    commands.replace(commands.find("ALGORITH MEMORY\n"), 16, "ALGORITH BLOCKS\nPRIORITY SWAPPING\n");
    zebtest::write_file("case.zeb", commands);
    const auto r = run_checker();
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_THAT(zebtest::read_file("case.lst"), ::testing::HasSubstr(zebtest::message_text("PREPFC", 1, 1)));
    int column_files = 0;
    for (const auto& e : fs::recursive_directory_iterator("."))
        if (e.path().filename().string().find("matacol") != std::string::npos) ++column_files;
    EXPECT_EQ(column_files, 0);
}

// The end of the input at the data-file question, and a data file that is not there: the run ends
// with code 1 instead of asking forever.
TEST(Zeblg, EndOfInputAtTheDataFileQuestionEndsTheRun) {
    zebtest::TempDir dir;
    const auto only_job = run_checker({"case"});
    EXPECT_EQ(only_job.exit_code, 1);
    EXPECT_THAT(only_job.out, ::testing::HasSubstr(zebtest::message_text("INIZEB", 6, 0)));
    // The missing file is reported, the dialogue starts again with the banner and ends at the job name.
    const auto missing = run_checker({"case", "zeb"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_THAT(missing.out, ::testing::HasSubstr(zebtest::message_text("INIZEB", 3, 0).substr(0, 20)));
    EXPECT_EQ(count_of(missing.out, zebtest::message_text("ZEBLG", 1, 0)), 2);
}

// The exchange files of a pre-generation run of the job are left byte for byte as the solver wrote them.
TEST(Zeblg, ExchangeFilesOfAnEarlierPreGenerationRunAreUntouched) {
    zebtest::TempDir dir;
    zebtest::SphereRun run;
    run.time_sign = 1;
    const std::string monostatic = "FARFIELD\nPATTERN MONOSTAT\nPHI 0\nSPAN THETA 0 180\nSTEP 90\n\n";
    zebtest::SphereLoad wave;
    wave.kind = zebtest::SphereLoad::kPlaneWave;
    std::string commands = zebtest::sphere_command_file("pre-generation", zebtest::sphere_of_quadrilaterals(2, kRadius),
                                                        kRadius, {zebtest::SphereLoad{}, wave}, run);
    commands.insert(commands.rfind("END\n"), "GENERATI PRE-VOR\n" + monostatic);
    zebtest::write_file("case.zeb", commands);
    const auto solver = zebtest::run_child(zebtest::built("bin/zebsolve"), {"case", "zeb"}, "", {"VORNE_LANGUAGE"});
    ASSERT_EQ(solver.exit_code, 0) << solver.out << solver.err;

    // Every file of the run but the listing, which the checker replaces with its own.
    auto snapshot = [] {
        std::map<std::string, std::vector<unsigned char>> files;
        for (const auto& e : fs::recursive_directory_iterator("."))
            if (e.is_regular_file() && e.path().extension() != ".lst")
                files[e.path().lexically_normal().generic_string()] = zebtest::read_bytes(e.path());
        return files;
    };
    const auto before = snapshot();
    for (const char* name : {"case/case.mata", "case/case.matb", "case/case.presb", "case.presm"})
        ASSERT_TRUE(before.count(name)) << name << " not written by the solver";

    const auto r = run_checker();
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(before == snapshot());
}

// SIGTERM or SIGHUP during a run on a post-generation case, whose PRESM and monostatic displacement files the
// checker opens: "run interrupted" closes the listing and goes to the terminal, the exit is 128 + the signal,
// the job's lock is gone and every other file is as it was, with no temporary beside any of them.
TEST(Zeblg, AnInterruptionEndsTheRunSayingSoAndLeavesTheFilesAsTheyWere) {
    if (zebtest::kSanitized) GTEST_SKIP() << "the signal is sent by a library preloaded before the sanitizers'";
    zebtest::TempDir dir;
    const std::vector<std::string> english = {"VORNE_LANGUAGE=1"};
    fs::copy_file(zebtest::source("examples/chain/chain.zeb"), "chain.zeb");
    ASSERT_EQ(zebtest::run_child(zebtest::built("bin/zebsolve"), {"chain", "zeb"}, "", english).exit_code, 0);
    ASSERT_EQ(zebtest::run_child(zebtest::built("bin/zebvorlink"), {"chain", "zeb"}, "", english).exit_code, 0);
    ASSERT_EQ(zebtest::run_child("/usr/bin/perl", {zebtest::source("examples/chain/structure.pl"), "chain", "74",
                                                   "1.0e-6", "0", "0", "45", "90", "135", "180"})
                  .exit_code,
              0);
    std::string commands = zebtest::read_file("chain.zeb");
    commands.replace(commands.find("GENERATI PRE-VOR"), 16, "GENERATI POST-VOR");
    zebtest::write_file("chain.zeb", commands);
    auto snapshot = [] {
        std::map<std::string, std::vector<unsigned char>> files;
        for (const auto& e : fs::recursive_directory_iterator("."))
            if (e.path().extension() != ".lst")
                files[e.path().lexically_normal().generic_string()] =
                    e.is_regular_file() ? zebtest::read_bytes(e.path()) : std::vector<unsigned char>{};
        return files;
    };
    const auto before = snapshot();
    ASSERT_TRUE(before.count("chain.uxmono") && before.count("chain.presm"));

    struct Row {
        const char* fault;
        int signal;
        std::string line;
    };
    const Row rows[] = {{"term", SIGTERM, " >>>>> Signal 15 (SIGTERM) received: run interrupted."},
                        {"hup", SIGHUP, " >>>>> Signal 1 (SIGHUP) received: run interrupted."}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        const auto r = zebtest::run_child(
            zebtest::built("bin/zeblg"), {"chain", "zeb"}, "",
            {"VORNE_LANGUAGE=1", "LD_PRELOAD=" + zebtest::built("tests/write_fault/libwrite_fault.so"),
             std::string("ZEBTEST_WRITE_FAULT=chain.lst:1:") + row.fault + ":Start of the element lengths"});
        EXPECT_EQ(r.exit_code, 128 + row.signal) << r.out << r.err;
        EXPECT_THAT(r.out, ::testing::HasSubstr(row.line));
        EXPECT_THAT(zebtest::read_file("chain.lst"), ::testing::EndsWith("\n" + row.line + "\n"));
        EXPECT_FALSE(fs::exists("chain.lock"));
        EXPECT_TRUE(snapshot() == before);
    }
}
