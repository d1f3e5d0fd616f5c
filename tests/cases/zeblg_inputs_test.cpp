// The mesh checker zeblg on the input files of a post-generation or interpolation case: a file that is
// missing or does not fit the case ends the checker with the message and exit code 3 of the solver,
// while every file of the folder but the checker's listing is left as it was: it creates, empties,
// deletes and writes none of them (exchange files, pattern files, the column file, the corrected
// elements). It takes the job's lock, and is refused while the job runs in the folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <complex>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/platform/job_lock.h"
#include "tests/solver/control/message_text.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr char kMonostatic[] = "FARFIELD\nPATTERN MONOSTAT\nPHI 0\nSPAN THETA 0 180\nSTEP 90\n\n";
constexpr char kBistatic[] = "FARFIELD\nPATTERN BISTATIC\nPHI 0\nSPAN THETA 0 180\nSTEP 90\n\n";

zebtest::ChildResult run_checker() {
    return zebtest::run_child(zebtest::built("bin/zeblg"), {"case", "zeb"}, "", {"VORNE_LANGUAGE"});
}

// The sphere of 20 nodes, a radiation case and a plane wave, time convention +iwt, EXTRA before END.
const zebtest::SphereMesh& mesh() {
    static const zebtest::SphereMesh m = zebtest::sphere_of_quadrilaterals(1, 1.0);
    return m;
}
int nodes() { return static_cast<int>(mesh().nodes.size()); }

std::string commands(const std::string& extra, int time_sign = 1) {
    zebtest::SphereRun run;
    run.time_sign = time_sign;
    zebtest::SphereLoad wave;
    wave.kind = zebtest::SphereLoad::kPlaneWave;
    std::string s = zebtest::sphere_command_file("inputs", mesh(), 1.0, {zebtest::SphereLoad{}, wave}, run);
    return s.insert(s.rfind("END\n"), extra);
}

// Every file and folder under the current folder but the listings, with the files' bytes.
std::map<std::string, std::vector<unsigned char>> snapshot() {
    std::map<std::string, std::vector<unsigned char>> files;
    for (const auto& e : fs::recursive_directory_iterator(".")) {
        const std::string name = e.path().lexically_normal().generic_string();
        if (e.is_directory())
            files[name + "/"] = {};
        else if (e.path().extension() != ".lst")
            files[name] = zebtest::read_bytes(e.path());
    }
    return files;
}

std::vector<std::string> names(const std::map<std::string, std::vector<unsigned char>>& files) {
    std::vector<std::string> v;
    for (const auto& f : files) v.push_back(f.first);
    return v;
}

// A file of BYTES bytes, each BYTE: the direct-access files, whose records the set-up does not read.
void write_filled(const std::string& path, std::size_t bytes, unsigned char byte = 0x5a) {
    std::ofstream(path, std::ios::binary) << std::string(bytes, static_cast<char>(byte));
}

// An unformatted sequential file: each record framed by its byte count.
void write_records(const std::string& path, const std::vector<std::string>& records) {
    std::ofstream f(path, std::ios::binary);
    for (const std::string& r : records) {
        const auto len = static_cast<int32_t>(r.size());
        f.write(reinterpret_cast<const char*>(&len), 4);
        f << r;
        f.write(reinterpret_cast<const char*>(&len), 4);
    }
}

// One record of N single complex displacements, every value (1e-6, 2e-6).
std::string displacement_record(int n) {
    std::string r;
    const std::complex<float> v(1e-6f, 2e-6f);
    for (int i = 0; i < n; ++i) r.append(reinterpret_cast<const char*>(&v), sizeof v);
    return r;
}

// PRESM: record 1 holds D, P and the node count N_HEADER; one record per column of N terms.
void write_presm(int n, int diagrams, int directions, int n_header) {
    const std::size_t recl = 16 * static_cast<std::size_t>(n);
    std::string bytes(recl * static_cast<std::size_t>(1 + directions), '\0');
    const int32_t header[3] = {diagrams, directions, n_header};
    bytes.replace(0, sizeof header, reinterpret_cast<const char*>(header), sizeof header);
    std::ofstream("case.presm", std::ios::binary) << bytes;
}

// The inputs a POST-VOR run of the sphere reads: the coupling products and the incident-wave products of
// zebvorlink, and the displacements of the structural package (one record for each of the two cases).
void write_postgeneration_inputs() {
    const int n = nodes();
    fs::create_directory("case");
    for (const char* m : {"case/case.matbx", "case/case.matby", "case/case.matbz"})
        write_filled(m, 16 * std::size_t(n) * std::size_t(n));
    write_records("case/case.presb", {std::string(16 * std::size_t(n), '\0')});
    for (const char* u : {"case.vecux", "case.vecuy", "case.vecuz"})
        write_records(u, {displacement_record(n), displacement_record(n)});
}

}  // namespace

// Each missing or unfitting input refused by its message and code 3, as the solver refuses it; the
// inputs that fit run to the end. No file is created, changed or removed either way.
TEST(ZeblgInputs, PostGenerationInputsAreCheckedAsTheSolverChecksThem) {
    const int n = nodes();
    struct Row {
        const char* name;
        std::string generation;
        std::string extra;                // commands before END
        std::vector<std::string> remove;  // inputs left out
        int presm_nodes;                  // node count of a PRESM written, 0 for none
        int exit_code;
        int message;  // PREEF2 message of the refusal
        int time_sign;
    };
    const std::vector<Row> rows = {
        {"every input", "POST-VOR", "", {}, 0, 0, 0, 1},
        {"no MATBY", "POST-VOR", "", {"case/case.matby"}, 0, 3, 6, 1},
        {"no VECUZ", "POST-VOR", "", {"case.vecuz"}, 0, 3, 27, 1},
        {"no PRESB for the plane wave", "POST-VOR", "", {"case/case.presb"}, 0, 3, 29, 1},
        {"TEST without displacements", "POST-VOR TEST", "", {"case.vecux", "case.vecuy", "case.vecuz"}, 0, 0, 0, 1},
        {"exp(-iwt)", "POST-VOR", "", {}, 0, 3, 1, -1},
        {"PRESM without a monostatic diagram", "POST-VOR", "", {}, n, 3, 10, 1},
        {"monostatic diagram without PRESM", "POST-VOR", kMonostatic, {}, 0, 3, 9, 1},
        {"PRESM of another mesh", "POST-VOR", kMonostatic, {}, n + 1, 3, 13, 1},
        {"PRESM that fits, TEST", "POST-VOR TEST", kMonostatic, {}, n, 0, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        zebtest::TempDir dir;
        zebtest::write_file("case.zeb", commands("GENERATI " + row.generation + "\n" + row.extra, row.time_sign));
        write_postgeneration_inputs();
        for (const std::string& f : row.remove) fs::remove(f);
        if (row.presm_nodes != 0) write_presm(n, 1, 3, row.presm_nodes);
        const auto before = snapshot();
        const auto r = run_checker();
        EXPECT_EQ(r.exit_code, row.exit_code) << r.out << r.err;
        const std::string listing = zebtest::read_file("case.lst");
        if (row.message != 0) {
            EXPECT_THAT(r.out, HasSubstr(zebtest::message_text("PREEF2", row.message, 1)));
            EXPECT_THAT(listing, HasSubstr(zebtest::message_text("PREEF2", row.message, 1)));
            EXPECT_THAT(listing, ::testing::Not(HasSubstr(zebtest::message_text("E8LG", 1, 1))));
        } else {
            EXPECT_THAT(listing, HasSubstr(zebtest::message_text("PREEF2", 3, 1))) << "MATBX opened";
            EXPECT_THAT(listing, HasSubstr(zebtest::message_text("E8LG", 1, 1))) << "the mesh measured";
        }
        EXPECT_EQ(names(snapshot()), names(before));
        EXPECT_TRUE(snapshot() == before);
    }
}

// The frequency phase finds each bound file or stops at the first missing one; the storage phase is
// made at a bound frequency, and the checker neither creates its MATA and MATB nor removes the VECALP
// of an earlier storage run.
TEST(ZeblgInputs, InterpolationInputsAreCheckedAsTheSolverChecksThem) {
    const int n = nodes();
    const std::string frequency_phase = "INTERPOL FREQUENC\nBOUNDS 50 200\nMATRICES\nKEEPING\n";
    struct Row {
        const char* name;
        std::string extra;
        std::string remove;  // a bound file left out
        int exit_code;
        int message;  // PREPIF message of the refusal
    };
    const std::vector<Row> rows = {
        {"every bound file", frequency_phase, "", 0, 0},
        {"no MATAF1", frequency_phase, "case/case.mataf1", 3, 1},
        {"no MATBYF2", frequency_phase, "case/case.matbyf2", 3, 10},
        {"no VECALP", frequency_phase, "case/case.vecalp", 3, 13},
        {"storage at f1", "INTERPOL STORAGE\nBOUNDS 100 200\nMAXFREQ 200\n", "", 0, 0},
        {"storage at f2", "INTERPOL STORAGE\nBOUNDS 50 100\nMAXFREQ 200\n", "", 0, 0},
        {"storage between the bounds", "INTERPOL STORAGE\nBOUNDS 50 200\nMAXFREQ 200\n", "", 3, 14},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        zebtest::TempDir dir;
        zebtest::write_file("case.zeb", commands(row.extra));
        fs::create_directory("case");
        // The bound files of the sphere: the system matrices in records of 4 columns, the coupling
        // matrices one column a record, the free terms.
        const std::string columns(16 * std::size_t(n) * 4, '\0');
        std::vector<std::string> matrix((n + 3) / 4, columns);
        matrix.back().resize(16 * std::size_t(n) * std::size_t(n - 4 * (matrix.size() - 1)));
        for (const char* f : {"case/case.mataf1", "case/case.mataf2"}) write_records(f, matrix);
        for (const char* f : {"case/case.matbxf1", "case/case.matbxf2", "case/case.matbyf1", "case/case.matbyf2",
                              "case/case.matbzf1", "case/case.matbzf2"})
            write_filled(f, 16 * std::size_t(n) * std::size_t(n));
        std::string alpha;
        for (int i = 0; i < n; ++i) {
            const int32_t count = n;
            const double a = 0.5;
            alpha.append(reinterpret_cast<const char*>(&count), 4).append(reinterpret_cast<const char*>(&a), 8);
        }
        write_records("case/case.vecalp", {alpha});
        if (!row.remove.empty()) fs::remove(row.remove);
        const auto before = snapshot();
        const auto r = run_checker();
        EXPECT_EQ(r.exit_code, row.exit_code) << r.out << r.err;
        if (row.message != 0) {
            const std::string text = zebtest::message_text("PREPIF", row.message, 1);
            EXPECT_THAT(r.out, HasSubstr(text));
            EXPECT_THAT(zebtest::read_file("case.lst"), HasSubstr(text));
        }
        EXPECT_EQ(names(snapshot()), names(before));
        EXPECT_TRUE(snapshot() == before);
    }
}

// The files an earlier solver run left (pattern files, column file, corrected elements) keep their
// bytes, and a folder that holds none of them gets none: only the listing is written. The mesh, whose
// normals point away from the exterior point, would be turned over by the solver, which writes the
// corrected elements; the checker says so and writes nothing.
TEST(ZeblgInputs, OnlyTheListingIsWritten) {
    std::string text = commands(std::string(kBistatic) + "NEARFIEL\nNODES NUMBER 1\n0 0 5\n\n");
    text.replace(text.find("ALGORITH MEMORY\n"), 16, "ALGORITH BLOCKS\nPRIORITY SWAPPING\n");
    text.replace(text.find("EXTERNAL\n0 0 10\n"), 16, "EXTERNAL\n0 0 0\n");
    for (bool earlier_run : {true, false}) {
        SCOPED_TRACE(earlier_run ? "files of an earlier run" : "an empty folder");
        zebtest::TempDir dir;
        zebtest::write_file("case.zeb", text);
        if (earlier_run) {
            fs::create_directory("case");
            for (const char* f : {"case/case.pat", "case/case.patfl", "case/case.matacol", "case.ele"})
                zebtest::write_file(f, std::string("earlier run: ") + f + "\n");
        }
        const auto before = snapshot();
        const auto r = run_checker();
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_THAT(r.out, HasSubstr(zebtest::message_text("CHK3D", 13, 1)));
        const std::string listing = zebtest::read_file("case.lst");
        EXPECT_THAT(listing, HasSubstr(zebtest::message_text("PREPFC", 1, 1))) << "the column file laid out";
        EXPECT_THAT(listing, HasSubstr(zebtest::message_text("E8LG", 1, 1)));
        EXPECT_EQ(names(snapshot()), names(before));
        EXPECT_TRUE(snapshot() == before);
    }
}

// The checker reads the command file with the solver's readers: values left on a record go to the next
// read of the same command (the wave count and its wave on one record), and numbers that no read took stop
// it as they stop the solver (a decimal comma, a second node on a node record).
TEST(ZeblgInputs, ValuesOnRecordsAreReadAsTheSolverReadsThem) {
    std::string one_record = commands("");
    one_record.replace(one_record.find("PLANEWAV\n1\n"), 11, "PLANEWAV\n1 ");
    std::string comma = commands("");
    comma.replace(comma.find("FREQUENC\n100\n"), 13, "FREQUENC\n100,5\n");
    std::string two_nodes = commands("");
    two_nodes[two_nodes.find('\n', two_nodes.find("NODES\n") + 6)] = ' ';
    struct Row {
        std::string text;
        int code;
        std::string refusal, shown;  // the message and the values it names
    };
    for (const Row& row :
         {Row{one_record, 0, "", ""}, Row{comma, 3, "values that the command FREQUENC did not read:", "    5 "},
          Row{two_nodes, 3, "values that the command NODES    did not read:", ""}}) {
        zebtest::TempDir dir;
        zebtest::write_file("case.zeb", row.text);
        const auto r = run_checker();
        EXPECT_EQ(r.exit_code, row.code) << r.out << r.err;
        if (row.code == 3) {
            EXPECT_THAT(r.out, HasSubstr(row.refusal));
            EXPECT_THAT(zebtest::read_file("case.lst"), HasSubstr(row.shown));
        }
    }
}

// A run of the job in the folder holds its lock: the checker is refused with code 1 and leaves that
// run's listing alone; once the run is over, the checker runs and leaves no lock behind.
TEST(ZeblgInputs, ARunOfTheJobInTheFolderRefusesTheChecker) {
    zebtest::TempDir dir;
    zebtest::write_file("case.zeb", commands(""));
    const std::string running = "listing of the solver run in progress\n";
    zebtest::write_file("case.lst", running);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t owner = ::fork();
    if (owner == 0) {
        long holder = 0;
        const char c = zeb::joblock::take("case.lock", holder) == zeb::joblock::Outcome::taken ? 'y' : 'n';
        [[maybe_unused]] ssize_t w = ::write(ready[1], &c, 1);
        for (;;) ::pause();
    }
    char c = 'n';
    [[maybe_unused]] ssize_t got = ::read(ready[0], &c, 1);
    ASSERT_EQ(c, 'y');
    const auto refused = run_checker();
    ::kill(owner, SIGKILL);
    ::waitpid(owner, nullptr, 0);
    EXPECT_EQ(refused.exit_code, 1) << refused.out << refused.err;
    // Refused before the command file is read: in the default language.
    EXPECT_THAT(refused.out, HasSubstr(zebtest::message_text("LCKJOB", 1, 0)));
    EXPECT_THAT(refused.out, HasSubstr(std::to_string(owner)));
    EXPECT_EQ(zebtest::read_file("case.lst"), running);

    const auto after = run_checker();
    EXPECT_EQ(after.exit_code, 0) << after.out << after.err;
    EXPECT_THAT(zebtest::read_file("case.lst"), HasSubstr(zebtest::message_text("E8LG", 1, 1)));
    EXPECT_FALSE(fs::exists("case.lock"));
}
