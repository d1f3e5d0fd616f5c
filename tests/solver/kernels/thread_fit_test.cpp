// The thread counts of the stages: what the user set is obeyed exactly; otherwise the OpenMP loops follow
// the load (a fake machine here) and the BLAS the order and the process's cores only, so that a busy
// machine gives the bits of a quiet one. OpenBLAS's worker threads are ended between the factorisations
// (park_blas_threads), so that they do not spin beside the element pass and the field loops; the next
// threaded call starts them again and factors as before.
#include "solver/kernels/thread_fit.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "runtime/platform/cpu_load.h"
#include "solver/kernels/linpack.h"
#include "tests/solver/kernels/random_matrix.h"

extern "C" void openblas_set_num_threads(int) __attribute__((weak));
extern "C" int openblas_get_num_threads(void) __attribute__((weak));
extern "C" void blas_thread_shutdown_(void) __attribute__((weak));

namespace {

using cplx = std::complex<double>;

// The threads of this process.
int thread_count() {
    int n = 0;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) return -1;
    while (const dirent* e = readdir(dir))
        if (e->d_name[0] != '.') ++n;
    closedir(dir);
    return n;
}

// x of A x = b for the random system of order N (zgeco + zgesl).
std::vector<cplx> solve(int n) {
    std::vector<cplx> a = zebtest::random_matrix(n, n, 7);
    std::vector<cplx> b(static_cast<std::size_t>(n), cplx(1.0, -0.5)), z(static_cast<std::size_t>(n));
    std::vector<int32_t> ipvt(static_cast<std::size_t>(n));
    double rcond = 0.0;
    zeb::zgeco(a.data(), n, n, ipvt.data(), rcond, z.data());
    zeb::zgesl(a.data(), n, n, ipvt.data(), b.data(), 0);
    return b;
}

TEST(ParkBlasThreads, EndsTheIdleWorkersAndTheNextFactorisationStartsThemAgain) {
    if (openblas_set_num_threads == nullptr || blas_thread_shutdown_ == nullptr)
        GTEST_SKIP() << "not the pthread build of OpenBLAS";
    constexpr int kOrder = 600, kWorkers = 4;
    openblas_set_num_threads(kWorkers);
    const std::vector<cplx> before = solve(kOrder);
    const int running = thread_count();

    zeb::park_blas_threads();
    const int parked = thread_count();
    EXPECT_LE(parked, running - (kWorkers - 1));  // the library's pool may be larger than the count in use

    const std::vector<cplx> after = solve(kOrder);
    EXPECT_GE(thread_count(), parked + kWorkers - 1);  // started again by the factorisation
    double most = 0.0;
    for (std::size_t i = 0; i < before.size(); ++i) most = std::max(most, std::abs(after[i] - before[i]));
    EXPECT_LT(most, 1e-12);
    zeb::park_blas_threads();  // parking twice is harmless
    openblas_set_num_threads(1);
}

// A machine of CEILING cores with FREE of them left by other work, and the variables the user set
// (nullopt: not set), for the life of the object; the fitting sets the counts (as in a run).
int32_t fake_ceiling = 1, fake_free = 1;
class FakeMachine {
public:
    FakeMachine(int32_t ceiling, int32_t free, std::optional<std::string> omp, std::optional<std::string> blas)
        : omp_(saved("OMP_NUM_THREADS")), blas_(saved("OPENBLAS_NUM_THREADS")), follow_(zeb::threads_follow_load) {
        fake_ceiling = ceiling, fake_free = free;
        zeb::ceiling_probe = [] { return fake_ceiling; };
        zeb::load_probe = [] { return fake_free; };
        set("OMP_NUM_THREADS", omp);
        set("OPENBLAS_NUM_THREADS", blas);
        zeb::threads_follow_load = true;
    }
    ~FakeMachine() {
        zeb::ceiling_probe = zeb::cpu_ceiling;
        zeb::load_probe = zeb::free_cores;
        set("OMP_NUM_THREADS", omp_);
        set("OPENBLAS_NUM_THREADS", blas_);
        zeb::threads_follow_load = follow_;
        omp_set_num_threads(omp_get_num_procs());
        if (openblas_set_num_threads != nullptr) openblas_set_num_threads(1);
    }
    FakeMachine(const FakeMachine&) = delete;
    FakeMachine& operator=(const FakeMachine&) = delete;
    void load(int32_t free) { fake_free = free; }

private:
    static std::optional<std::string> saved(const char* name) {
        const char* v = std::getenv(name);
        return v != nullptr ? std::optional<std::string>(v) : std::nullopt;
    }
    static void set(const char* name, const std::optional<std::string>& v) {
        if (v)
            setenv(name, v->c_str(), 1);
        else
            unsetenv(name);
    }
    std::optional<std::string> omp_, blas_;
    bool follow_;
};

struct FitCase {
    const char* name;
    std::optional<std::string> omp, blas;  // OMP_NUM_THREADS, OPENBLAS_NUM_THREADS
    int32_t ceiling, free;
    int64_t order;  // of the stage's factorisation, 0 for none
    int32_t want_omp, want_blas;
    bool omp_set, blas_set;
};

const FitCase kFitCases[] = {
    {"nothing set, quiet", {}, {}, 8, 8, 0, 8, 8, false, false},
    {"nothing set, busy: the loops keep two, the BLAS its cores", {}, {}, 8, 0, 0, 2, 8, false, false},
    {"nothing set, three free, small factorisation", {}, {}, 8, 3, 2594, 3, 2, false, false},
    {"nothing set, below a thousand", {}, {}, 8, 8, 700, 8, 1, false, false},
    {"nothing set, large factorisation on a busy machine", {}, {}, 8, 1, 7940, 2, 8, false, false},
    {"nothing set, a ceiling of 16 (mask or quota) all free", {}, {}, 16, 16, 5000, 16, 16, false, false},
    {"nothing set, a ceiling of one", {}, {}, 1, 1, 5000, 1, 1, false, false},
    {"OMP_NUM_THREADS alone sets both, whatever the load", "3", {}, 8, 1, 7940, 3, 3, true, true},
    {"OMP_NUM_THREADS above the ceiling, obeyed", "12", {}, 8, 8, 0, 12, 12, true, true},
    {"OMP_NUM_THREADS as a list of levels", "4,2", {}, 8, 1, 0, 4, 4, true, true},
    {"OPENBLAS_NUM_THREADS alone: the loops fitted", {}, "4", 8, 1, 700, 2, 4, false, true},
    {"both set", "6", "2", 8, 1, 7940, 6, 2, true, true},
    {"not a number: as not set", "many", "0", 8, 5, 0, 5, 8, false, false},
};

TEST(FitThreads, ObeysTheSettingsOrFitsTheLoopsAndNeverTheBlasToTheLoad) {
    for (const FitCase& c : kFitCases) {
        SCOPED_TRACE(c.name);
        FakeMachine machine(c.ceiling, c.free, c.omp, c.blas);
        const zeb::StageThreads t = zeb::fit_threads(c.order);
        EXPECT_EQ(t.omp, c.want_omp);
        EXPECT_EQ(t.blas, c.want_blas);
        EXPECT_EQ(t.omp_set, c.omp_set);
        EXPECT_EQ(t.blas_set, c.blas_set);
        EXPECT_EQ(t.ceiling, c.ceiling);
        EXPECT_EQ(omp_get_max_threads(), c.want_omp);
        if (openblas_get_num_threads != nullptr) {
            EXPECT_EQ(openblas_get_num_threads(), c.want_blas);
        }
    }
}

// Inverse of the random matrix of order N (zgeco, zgedi: the inversion of the pre-generation step) as
// bytes.
std::vector<cplx> inverse(int n) {
    std::vector<cplx> a = zebtest::random_matrix(n, n, 11);
    std::vector<cplx> z(static_cast<std::size_t>(n)), det(2);
    std::vector<int32_t> ipvt(static_cast<std::size_t>(n));
    double rcond = 0.0;
    zeb::zgeco(a.data(), n, n, ipvt.data(), rcond, z.data());
    zeb::zgedi(a.data(), n, n, ipvt.data(), det.data(), z.data(), 1);
    return a;
}

bool same_bits(const std::vector<cplx>& a, const std::vector<cplx>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(cplx)) == 0;
}

TEST(FitThreads, SameSettingsGiveTheSameBitsOnAQuietAndABusyMachine) {
    if (openblas_set_num_threads == nullptr) GTEST_SKIP() << "not OpenBLAS";
    // An order at which OpenBLAS's factorisation and inversion run threaded; the stage is told a large one,
    // so that the BLAS takes every core of the ceiling when nothing is set.
    constexpr int kOrder = 384;
    constexpr int64_t kStageOrder = 5000;
    struct Settings {
        const char* name;
        std::optional<std::string> omp, blas;
        int32_t ceiling;
    };
    const Settings settings[] = {
        {"nothing set, 3 cores", {}, {}, 3},
        {"OPENBLAS_NUM_THREADS=1", {}, "1", 3},
        {"OMP_NUM_THREADS=2 alone", "2", {}, 3},
    };
    std::vector<std::vector<cplx>> results;
    for (const Settings& s : settings) {
        SCOPED_TRACE(s.name);
        FakeMachine machine(s.ceiling, s.ceiling, s.omp, s.blas);
        zeb::fit_threads(kStageOrder);
        const std::vector<cplx> quiet = inverse(kOrder);
        machine.load(1);  // as many busy processes as cores
        zeb::fit_threads(kStageOrder);
        const std::vector<cplx> busy = inverse(kOrder);
        EXPECT_TRUE(same_bits(quiet, busy));
        results.push_back(quiet);
    }
    // The thread count does change the rounding (what makes the counts matter): 3 threads against 1.
    EXPECT_FALSE(same_bits(results[0], results[1])) << "the BLAS's rounding no longer depends on its threads";
}

}  // namespace
