// With nothing set, the loops and the factorisation (the in-memory tiled LU, the products of the
// out-of-core stores' blocks) take the cores that other work leaves free; the same input must still give
// the same bits on a quiet machine and on a busy one. Whole runs in a forked child, the machine's ceiling
// and load faked before the fork.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstdlib>
#include <optional>
#include <string>

#include "runtime/platform/cpu_load.h"
#include "solver/kernels/thread_fit.h"
#include "tests/cases/command_files.h"
#include "tests/support/listing.h"
#include "tests/support/sphere_exact.h"
#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace {

int32_t fake_free = 8;

// Nothing set, the fitting on, eight cores with FREE of them free, for the life of the object.
class FakeLoad {
public:
    explicit FakeLoad(int32_t free) : follow_(zeb::threads_follow_load) {
        for (const char* name : {"OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS"}) {
            const char* v = std::getenv(name);
            saved_.push_back({name, v != nullptr ? std::optional<std::string>(v) : std::nullopt});
            unsetenv(name);
        }
        fake_free = free;
        zeb::ceiling_probe = [] { return 8; };
        zeb::load_probe = [] { return fake_free; };
        zeb::threads_follow_load = true;
    }
    ~FakeLoad() {
        for (const auto& [name, v] : saved_)
            if (v) setenv(name, v->c_str(), 1);
        zeb::ceiling_probe = zeb::cpu_ceiling;
        zeb::load_probe = zeb::free_cores;
        zeb::threads_follow_load = follow_;
    }
    FakeLoad(const FakeLoad&) = delete;
    FakeLoad& operator=(const FakeLoad&) = delete;

private:
    bool follow_;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

struct Outcome {
    std::string solution_threads;  // the solution's "Threads:" line
    std::string bits;              // the condition estimate, the results and the diagram's file
    double surface_error = 1.0;    // the largest error of the surface pressures against the exact ones, relative
};

Outcome run(const std::string& commands, int32_t free) {
    zebtest::TempDir dir;
    const FakeLoad load(free);
    const zebtest::SolverRun r = zebtest::run_solver_in_child(commands, nullptr);
    EXPECT_EQ(r.exit_code, 0) << r.terminal;
    const std::string lst = zebtest::read_file("sphere.lst");
    Outcome o;
    const std::vector<std::string> threads = zebtest::thread_lines(lst);
    if (threads.size() >= 3) o.solution_threads = threads[2];  // preparation, assembly, solution
    o.bits = zebtest::condition_and_results(lst) + zebtest::read_file("sphere/sphere.pat");
    // The pulsating sphere (radius 1 m, 1 micrometre, water at 100 Hz): the same pressure at every node.
    const zebtest::SphereRun w;
    const std::complex<double> exact = zebtest::pulsating_sphere_pressure(w.density, w.omega(), w.k(), 1.0, 1e-6, 1.0);
    double most = 0.0;
    for (const zebtest::SurfaceRow& row : zebtest::surface_rows(lst, 1))
        most = std::max(most, std::abs(row.p - exact) / std::abs(exact));
    o.surface_error = most;
    return o;
}

// Each storage whose factorisation goes on a team fitted to the load: the in-memory tiled LU, and the
// products of the out-of-core stores' blocks.
struct StorageCase {
    const char* storage;  // in place of ALGORITH MEMORY
    int m;                // elements per cube edge of the sphere
    double tolerance;     // of the surface pressures, about twice the error measured
    int quiet_team;       // the factorisation's team on the quiet machine
};
const StorageCase kStorages[] = {
    {"ALGORITH MEMORY\n", 11, 1e-3, 7},                      // 2180 nodes (one thread per 300), measured 4.9e-4
    {"ALGORITH BLOCKS\nPRIORITY SWAPPING\n", 6, 1.2e-3, 8},  // 650 nodes, 6 tiles a side, 6.0e-4
    {"ALGORITH BLOCKS\nPRIORITY DISKSTOR\n", 8, 1e-3, 8},    // 1154 nodes, 5 blocks a side, 4.9e-4
};

TEST(ThreadBits, NothingSetGivesTheSameBitsOnAQuietAndABusyMachine) {
    for (const StorageCase& c : kStorages) {
        SCOPED_TRACE(c.storage);
        std::string commands = zebtest::sphere_run("Threads and bits", zebtest::sphere_of_quadrilaterals(c.m));
        const std::size_t at = commands.find("ALGORITH MEMORY\n");
        ASSERT_NE(at, std::string::npos);
        commands.replace(at, 16, c.storage);
        commands.insert(commands.rfind("END\n"), "FARFIELD\nPATTERN BISTATIC\nPHI 0\nSPAN THETA 0 180\nSTEP 15\n\n");
        const Outcome quiet = run(commands, 8), busy = run(commands, 3);
        EXPECT_THAT(quiet.solution_threads, ::testing::HasSubstr(" " + std::to_string(c.quiet_team) +
                                                                 " for the factorisation (fitted to the load)"));
        EXPECT_THAT(busy.solution_threads, ::testing::HasSubstr(" 3 for the factorisation (fitted to the load)"));
        ASSERT_FALSE(quiet.bits.empty());
        EXPECT_EQ(busy.bits, quiet.bits);
        // And the factorisation solves the system: the exact pressure to the error of the mesh and of the
        // printed digits.
        EXPECT_LT(quiet.surface_error, c.tolerance) << quiet.surface_error;
    }
}

}  // namespace
