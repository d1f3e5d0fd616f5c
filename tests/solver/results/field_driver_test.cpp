// Tests of the field driver: the names of the work files, the arrays and work files that predir
// prepares (sizes, record layout, listing lines), its stop when an array cannot be allocated or a work
// file cannot be pre-sized, and the refusal of four-node elements before the field stage.
#include "solver/results/field_driver.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/named_arrays.h"
#include "solver/results/results.h"
#include "solver/state/field_blocks.h"
#include "tests/solver/results/field_loop_session.h"
#include "tests/support/listing.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_exact.h"
#include "tests/support/test_support.h"

namespace {

using zebtest::cd;

TEST(FieldWorkFiles, NamesHoldTheDiagramNumberInEightCharacters) {
    const struct {
        const char* stem;
        int32_t j;
        const char* name;
    } cases[] = {{"MATDIR", 1, "MATDIR1 "},  {"MATDIR", 9, "MATDIR9 "},  {"MTDRSM", 9, "MTDRSM9 "},
                 {"MATDIR", 10, "MATDIR10"}, {"MTDRSM", 12, "MTDRSM12"}, {"MATDIR", 80, "MATDIR80"}};
    for (const auto& c : cases) EXPECT_EQ(zeb::field_work_file(c.stem, c.j), c.name) << c.stem << ' ' << c.j;
}

class FieldPreparation : public zebtest::FieldLoopSession {
protected:
    FieldPreparation() {
        zeb::zebct3.n = 7;
        zeb::zebct3.load_cases = 3;
        far_diagram(1, 1, 30.0f, {0, 90, 180, 270});
        far_diagram(2, 2, 0.0f, {10, 20, 30, 40, 50}, 1);  // monostatic
        far_diagram(3, 1, 45.0f, {0, 120, 240});
        field_kind(1);
    }
};

// Which arrays predir allocates, and their sizes, by storage, formulation, generation mode and case.
TEST_F(FieldPreparation, ArraysOfTheCall) {
    using namespace zeb;
    const struct {
        int32_t storage, formulation, generation, current_case;
        bool fmat, fdir, fdrvor;
    } cases[] = {
        {kMemory, kHelmholtz, 0, 1, true, true, false},    {kMemory, kHelmholtz, 2, 1, true, true, true},
        {kMemory, kHelmholtz, 3, 1, true, true, false},    {kMemory, kRigidBaffle, 0, 1, false, true, false},
        {kMemory, kHelmholtz, 0, 2, true, false, false},   {kBlocks, kHelmholtz, 0, 1, false, true, false},
        {kSkyline, kRigidBaffle, 2, 1, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "storage " << c.storage << ", formulation " << c.formulation
                                          << ", generation " << c.generation << ", case " << c.current_case);
        zebct3.storage = c.storage;
        zebct3.formulation = c.formulation;
        zebct3.generation = c.generation;
        sympb2.cases = 2;
        sympb2.current_case = c.current_case;
        predir();
        for (int32_t j = 1; j <= 3; ++j) {
            const int64_t np = dirc7.ndir(j);
            const bool mono = j == 2;
            EXPECT_EQ(dirc1.a(j).n, c.fmat ? np * 7 : 0) << j;
            EXPECT_EQ(dirc2.a(j).n, c.fdir ? (mono ? np : 3 * np) : 0) << j;
            EXPECT_EQ(dirc3.a(j).n, c.fdrvor && !mono ? 3 * np : 0) << j;
            for (const Anchor<dcomplex>* a : {&dirc1.a(j), &dirc2.a(j), &dirc3.a(j)})
                for (const cd& v : a->span()) ASSERT_EQ(v, cd(0.0, 0.0));
            EXPECT_EQ(dirc7.matdir_unit(j) != 0, c.storage != kMemory) << j;
        }
        release_fields();
    }
}

// MATDIR files of n records of NPTS zeros, MTDRSM files of n records of NMISS zeros for the diagrams
// with a point that misses an image; both announced on the listing.
TEST_F(FieldPreparation, WorkFilesOfBlockStorageWithAGeometryOnlyPlane) {
    using namespace zeb;
    zebct3.storage = kBlocks;
    sympb2.nf = 1;
    sympb2.free_images = 1;
    const int32_t ord[4] = {0, 1, 0, 2};  // points 2 and 4 of diagram 1 miss their image
    for (int32_t k = 1; k <= 4; ++k) dirc7.ord(1, k) = ord[k - 1];
    dirc7.ord(3, 2) = 1, dirc7.ord(3, 3) = 0;  // diagram 3: the last non-zero number counts
    predir();
    EXPECT_EQ(dirc7.nmiss(1), 2);
    EXPECT_EQ(dirc7.nmiss(2), 0);
    EXPECT_EQ(dirc7.nmiss(3), 1);
    EXPECT_EQ(dirc7.mtdrsm_unit(2), 0);
    const struct {
        int32_t lu, values;
    } files[] = {{dirc7.matdir_unit(1), 4},
                 {dirc7.matdir_unit(2), 5},
                 {dirc7.matdir_unit(3), 3},
                 {dirc7.mtdrsm_unit(1), 2},
                 {dirc7.mtdrsm_unit(3), 1}};
    for (const auto& f : files) {
        ASSERT_NE(f.lu, 0);
        EXPECT_EQ(rio::record_length(f.lu), 16 * f.values);
        rio::flush(f.lu);
        EXPECT_EQ(std::filesystem::file_size(rio::unit_path(f.lu)), 7u * 16u * f.values) << rio::unit_path(f.lu);
        for (int32_t i = 1; i <= 7; ++i)
            for (const cd& v : record(f.lu, i, f.values)) ASSERT_EQ(v, cd(0.0, 0.0));
    }
    EXPECT_NE(rio::unit_path(dirc7.matdir_unit(2)).find("case/"), std::string::npos) << "kept in the job directory";
    const std::string lst = listing();
    for (const char* line : {"Opening on disk of the directivity matrix MATDIR 3", "MTDRSM 1", "Number of records: 7",
                             "Number of terms per record: 5", "Length of a record in bytes: 80"})
        EXPECT_NE(lst.find(line), std::string::npos) << line << '\n' << lst;
}

// An allocator that gives the first N requests and then has no memory left.
class MemoryRunsOut : public zeb::ArrayAllocator {
public:
    explicit MemoryRunsOut(int n) : left_(n) {}
    void check_arguments(Entry e, int64_t n, int32_t elsize) override {
        zeb::runtime_array_allocator().check_arguments(e, n, elsize);
    }
    zeb::Allocation allocate(const void* ref, int64_t n, int32_t elsize) override {
        if (left_-- <= 0) return {nullptr, nullptr, -1};
        return zeb::runtime_array_allocator().allocate(ref, n, elsize);
    }
    void release(const void* ref, int64_t n, int32_t elsize, int64_t an, const zeb::Allocation& a) override {
        zeb::runtime_array_allocator().release(ref, n, elsize, an, a);
    }

private:
    int left_;
};

// The allocation of every field array is tested: the run stops with a message naming the array.
TEST_F(FieldPreparation, AnArrayThatCannotBeAllocatedStopsTheRun) {
    zeb::zebct3.generation = 2;
    const struct {
        int given;
        const char* array;
    } cases[] = {{0, "FMAT"}, {1, "FDIR"}, {2, "FDRVOR"}};
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                static MemoryRunsOut memory(0);
                memory = MemoryRunsOut(c.given);
                zeb::set_array_allocator(&memory);
                zeb::predir();
            },
            ::testing::ExitedWithCode(zeb::kFieldStopExit), "");
        const std::string expected = std::string("Not enough memory for the array ") + c.array + " ";
        EXPECT_NE(terminal().find(expected), std::string::npos) << terminal();
        EXPECT_NE(listing().find(expected), std::string::npos);
    }
}

// Files may grow to BYTES at most; a write beyond fails instead of raising a signal.
void limit_file_size(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

// A MATDIR file that the file system will not let grow to its size stops the run.
TEST_F(FieldPreparation, AWorkFileThatCannotBePreSizedStopsTheRun) {
    zeb::zebct3.storage = zeb::kBlocks;
    zeb::zebct3.n = 100000;  // MATDIR1: 100000 records of 64 bytes
    EXPECT_EXIT(
        {
            limit_file_size(1 << 20);
            zeb::predir();
        },
        ::testing::ExitedWithCode(zeb::kFieldStopExit), "");
    EXPECT_NE(terminal().find("The file MATDIR1  cannot be pre-sized"), std::string::npos) << terminal();
}

// Four-node elements have no field integration: the run stops before the field stage begins.
TEST_F(FieldPreparation, FourNodeElementsAreRefusedBeforeTheFieldStage) {
    using namespace zeb;
    sphere(1);
    elemen.ityp(4) = kInteg4;
    EXPECT_EXIT(dirprs(1), ::testing::ExitedWithCode(kFieldStopExit), "");
    EXPECT_NE(terminal().find("Element 4 has 4 nodes (INTEG4)"), std::string::npos) << terminal();
    EXPECT_NE(listing().find("Element 4 has 4 nodes (INTEG4)"), std::string::npos);
    EXPECT_EQ(listing().find("Pressure in the fluid"), std::string::npos);
}

// A whole run of the pulsating sphere (ka = 1) with a far-field and a near-field diagram prints the exact
// far-field level in every direction and the exact pressure at the near-field points.
TEST(FieldRun, PulsatingSphereTablesHoldTheExactLevels) {
    zebtest::TempDir dir;
    zebtest::SphereRun run;
    run.set_ka(1.0, 1.0);
    std::string commands = zebtest::sphere_command_file("pulsating", zebtest::sphere_of_quadrilaterals(3), 1.0,
                                                        {zebtest::SphereLoad{}}, run);
    commands.replace(commands.rfind("END\n"), 4,
                     "FARFIELD\nPATTERN BISTATIC\nTHETA 60\nSPAN PHI 0 90\nSTEP 45\n\n"
                     "NEARFIEL\nPATTERN BISTATIC THETA 90 DISTANCE 3 SPAN PHI 0 90 STEP 90\n\nEND\n");
    zebtest::write_file("sphere.zeb", commands);
    const auto r = zebtest::run_child(zebtest::built("bin/zebsolve"), {"sphere", "zeb"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::string lst = zebtest::read_file("sphere.lst");
    const double far_r = 1.0e6, near_r = 3.0, s = zebtest::outgoing_sign(0);
    const cd far = zebtest::pulsating_sphere_pressure(run.density, run.omega(), run.k(), 1.0, 1.0, far_r) * far_r *
                   std::exp(cd(0.0, -s * run.k() * far_r));
    const cd near = zebtest::pulsating_sphere_pressure(run.density, run.omega(), run.k(), 1.0, 1.0, near_r);
    const struct {
        const char* heading;  // the start of the table's title
        cd expected;
        std::size_t points;
    } tables[] = {{"Far field,", far, 3}, {"Near field,", near, 2}};
    for (const auto& t : tables) {
        const std::vector<cd> values = zebtest::field_values(lst, t.heading);
        ASSERT_EQ(values.size(), t.points) << t.heading << '\n' << lst;
        for (const cd& v : values)
            EXPECT_LT(std::abs(v - t.expected), 1e-2 * std::abs(t.expected)) << t.heading << ' ' << v;
    }
}

}  // namespace
