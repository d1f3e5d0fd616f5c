// With nothing set, the loops and the in-memory factorisation (the tiled LU) take the cores that other work
// leaves free; the same input must still give the same bits on a quiet machine and on a busy one. A whole
// run of 2180 nodes in a forked child, the machine's ceiling and load faked before the fork.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "runtime/platform/cpu_load.h"
#include "solver/kernels/thread_fit.h"
#include "tests/cases/command_files.h"
#include "tests/support/listing.h"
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
};

Outcome run(const std::string& commands, int32_t free) {
    zebtest::TempDir dir;
    const FakeLoad load(free);
    const zebtest::SolverRun r = zebtest::run_solver_in_child(commands, nullptr);
    EXPECT_EQ(r.exit_code, 0) << r.terminal;
    const std::string lst = zebtest::read_file("sphere.lst");
    Outcome o;
    const std::size_t solution = lst.find("In-memory solution started at");
    const std::size_t threads = lst.find("Threads:", solution);
    if (solution != std::string::npos && threads != std::string::npos)
        o.solution_threads = lst.substr(threads, lst.find('\n', threads) - threads);
    o.bits = zebtest::condition_and_results(lst) + zebtest::read_file("sphere/sphere.pat");
    return o;
}

TEST(ThreadBits, NothingSetGivesTheSameBitsOnAQuietAndABusyMachine) {
    std::string commands = zebtest::sphere_run("Threads and bits", zebtest::sphere_of_quadrilaterals(11));
    commands.insert(commands.rfind("END\n"), "FARFIELD\nPATTERN BISTATIC\nPHI 0\nSPAN THETA 0 180\nSTEP 15\n\n");
    const Outcome quiet = run(commands, 8), busy = run(commands, 1);
    EXPECT_THAT(quiet.solution_threads, ::testing::HasSubstr(" 8 for the factorisation (fitted to the load)"));
    EXPECT_THAT(busy.solution_threads, ::testing::HasSubstr(" 2 for the factorisation (fitted to the load)"));
    ASSERT_THAT(quiet.bits, ::testing::HasSubstr("singular):"));
    EXPECT_EQ(busy.bits, quiet.bits);
}

}  // namespace
