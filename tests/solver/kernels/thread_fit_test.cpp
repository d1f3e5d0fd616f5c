// The thread counts of the stages: what the user set is obeyed exactly; otherwise the OpenMP loops follow
// the load (a fake machine here) and the BLAS the order and the process's cores only, so that a busy
// machine gives the bits of a quiet one. OpenBLAS's worker threads are ended between the factorisations
// (park_blas_threads), so that they do not spin beside the element pass and the field loops; the next
// threaded call starts them again and factors as before.
#include "solver/kernels/thread_fit.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <omp.h>
#include <strings.h>

#include <algorithm>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "runtime/platform/cpu_load.h"
#include "solver/kernels/blas.h"
#include "solver/kernels/linpack.h"
#include "solver/kernels/tiled_lu.h"
#include "tests/solver/kernels/random_matrix.h"

extern "C" void openblas_set_num_threads(int) __attribute__((weak));
extern "C" int openblas_get_num_threads(void) __attribute__((weak));
extern "C" char* openblas_get_corename(void) __attribute__((weak));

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
    if (zeb::blas_build() != zeb::BlasBuild::kPthreads) GTEST_SKIP() << "not the pthread build of OpenBLAS";
    constexpr int kOrder = 600, kWorkers = 4;
    zeb::set_blas_threads(kWorkers);
    const std::vector<cplx> before = solve(kOrder);
    const int running = thread_count();

    zeb::park_blas_threads();
    const int parked = thread_count();
    EXPECT_LE(parked, running - (kWorkers - 1));  // the library's pool may be larger than the count in use

    // A stage sets its count while the pool is parked: in a pool whose inside is known that starts no
    // thread, the next threaded call does.
    zeb::set_blas_threads(1);
    zeb::set_blas_threads(kWorkers);
    if (zeb::blas_pool_known()) {
        EXPECT_EQ(thread_count(), parked);
    }
    EXPECT_EQ(openblas_get_num_threads(), kWorkers);

    const std::vector<cplx> after = solve(kOrder);
    EXPECT_GE(thread_count(), parked + kWorkers - 1);  // started again by the factorisation
    double most = 0.0;
    for (std::size_t i = 0; i < before.size(); ++i) most = std::max(most, std::abs(after[i] - before[i]));
    EXPECT_LT(most, 1e-12);
    zeb::park_blas_threads();  // parking twice is harmless
    zeb::set_blas_threads(1);
}

// OpenBLAS's pool is written from the inside only on a release it was checked against, in the pthread build.
TEST(BlasPool, KnownOnlyForTheReleaseChecked) {
    struct Case {
        const char* config;
        bool known;
    };
    const Case cases[] = {
        {"OpenBLAS 0.3.21 NO_LAPACKE DYNAMIC_ARCH NO_AFFINITY Haswell MAX_THREADS=64", true},
        {"OpenBLAS 0.3.21", true},
        {"OpenBLAS 0.3.21 NO_LAPACKE DYNAMIC_ARCH NO_AFFINITY USE_OPENMP Haswell MAX_THREADS=64", false},
        {"OpenBLAS 0.3.26 DYNAMIC_ARCH NO_AFFINITY Zen MAX_THREADS=64", false},
        {"OpenBLAS 0.3.211 DYNAMIC_ARCH", false},
        {"OpenBLAS 0.3.2", false},
        {"BLIS 0.3.21", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(zeb::blas_pool_release_known(c.config), c.known) << c.config;
    EXPECT_FALSE(zeb::blas_pool_release_known(nullptr));
    // The library loaded: the pthread build of the release checked here; never the OpenMP build.
    if (zeb::blas_build() != zeb::BlasBuild::kPthreads) {
        EXPECT_FALSE(zeb::blas_pool_known());
    }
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
        zeb::set_blas_threads(1);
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
    int64_t order;  // of the stage's factorisation (of one block for kBlocks)
    zeb::Factorisation factorisation;
    int32_t want_omp, want_blas, want_team;
    bool omp_set, blas_set, by_block_order;
};

constexpr auto kNone = zeb::Factorisation::kNone, kWhole = zeb::Factorisation::kWhole,
               kBlocks = zeb::Factorisation::kBlocks;
const FitCase kFitCases[] = {
    {"nothing set, quiet", {}, {}, 8, 8, 0, kNone, 8, 8, 0, false, false, false},
    {"nothing set, busy: the loops keep two, the BLAS its cores", {}, {}, 8, 0, 0, kNone, 2, 8, 0, false, false, false},
    {"nothing set, busy, the loops of a large system on every core",
     {},
     {},
     8,
     0,
     5204,
     kNone,
     8,
     8,
     0,
     false,
     false,
     false},
    {"nothing set, three free: the tiled LU on them", {}, {}, 8, 3, 2594, kWhole, 3, 2, 3, false, false, false},
    {"nothing set, quiet, tiled LU on every core", {}, {}, 8, 8, 2594, kWhole, 8, 2, 8, false, false, false},
    {"nothing set, below the tiled LU's order", {}, {}, 8, 8, 999, kWhole, 8, 1, 0, false, false, false},
    {"nothing set, least squares: LAPACK's QR by the order",
     {},
     {},
     8,
     8,
     2594,
     zeb::Factorisation::kWholeQr,
     8,
     2,
     0,
     false,
     false,
     false},
    {"nothing set, large factorisation on a busy machine: the loops and the tiled LU on every core",
     {},
     {},
     8,
     1,
     7940,
     kWhole,
     8,
     8,
     8,
     false,
     false,
     false},
    {"nothing set, a small tiled LU: one thread per 300 of the order",
     {},
     {},
     8,
     8,
     1154,
     kWhole,
     8,
     1,
     3,
     false,
     false,
     false},
    {"nothing set, a ceiling of 16 (mask or quota) all free",
     {},
     {},
     16,
     16,
     5000,
     kWhole,
     16,
     16,
     16,
     false,
     false,
     false},
    {"nothing set, a ceiling of one", {}, {}, 1, 1, 5000, kWhole, 1, 1, 1, false, false, false},
    {"nothing set, tiles of an out-of-core store: their products on every core",
     {},
     {},
     8,
     8,
     128,
     kBlocks,
     8,
     1,
     8,
     false,
     false,
     true},
    {"nothing set, disk blocks, one core free: on it", {}, {}, 8, 1, 256, kBlocks, 2, 1, 1, false, false, true},
    {"nothing set, disk blocks, no core free: one thread", {}, {}, 8, 0, 256, kBlocks, 2, 1, 1, false, false, true},
    {"nothing set, disk blocks, three cores free", {}, {}, 8, 3, 256, kBlocks, 3, 1, 3, false, false, true},
    {"OMP_NUM_THREADS alone sets both and the tiled LU, whatever the load",
     "3",
     {},
     8,
     1,
     7940,
     kWhole,
     3,
     3,
     3,
     true,
     true,
     false},
    {"OMP_NUM_THREADS above the ceiling, obeyed", "12", {}, 8, 8, 0, kNone, 12, 12, 0, true, true, false},
    {"OMP_NUM_THREADS as a list of levels", "4,2", {}, 8, 1, 0, kNone, 4, 4, 0, true, true, false},
    {"OPENBLAS_NUM_THREADS alone: the loops fitted", {}, "4", 8, 1, 700, kWhole, 2, 4, 0, false, true, false},
    {"OPENBLAS_NUM_THREADS alone: the tiled LU on it", {}, "4", 8, 8, 2594, kWhole, 8, 4, 4, false, true, false},
    {"OPENBLAS_NUM_THREADS and an out-of-core store: as set", {}, "3", 8, 8, 128, kBlocks, 8, 3, 3, false, true, false},
    {"both set", "6", "2", 8, 1, 7940, kWhole, 6, 2, 2, true, true, false},
    {"not a number: as not set", "many", "0", 8, 5, 0, kNone, 5, 8, 0, false, false, false},
};

TEST(FitThreads, ObeysTheSettingsOrFitsTheLoopsAndTheTiledLuAndNeverTheBlasToTheLoad) {
    for (const FitCase& c : kFitCases) {
        SCOPED_TRACE(c.name);
        FakeMachine machine(c.ceiling, c.free, c.omp, c.blas);
        const zeb::StageThreads t = zeb::fit_threads(c.order, c.factorisation);
        EXPECT_EQ(t.omp, c.want_omp);
        EXPECT_EQ(t.blas, c.want_blas);
        EXPECT_EQ(t.team, c.want_team);
        EXPECT_EQ(t.omp_set, c.omp_set);
        EXPECT_EQ(t.blas_set, c.blas_set);
        EXPECT_EQ(t.by_block_order, c.by_block_order);
        EXPECT_EQ(t.ceiling, c.ceiling);
        EXPECT_EQ(omp_get_max_threads(), c.want_omp);
        if (openblas_get_num_threads != nullptr) {
            EXPECT_EQ(openblas_get_num_threads(), c.want_blas);
        }
        EXPECT_EQ(zeb::tiled_lu_threads(c.order), c.factorisation == kWhole ? c.want_team : 0);
        EXPECT_EQ(zeb::block_team_threads(), c.factorisation == kBlocks ? c.want_team : 1);
    }
}

bool same_bits(const std::vector<cplx>& a, const std::vector<cplx>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(cplx)) == 0;
}

// The factors of the random matrix of order N by the tiled LU on THREADS, and the solution of one
// right-hand side with them (zgesl) on the BLAS's count.
std::vector<cplx> factor_and_solve(int n, int32_t threads) {
    std::vector<cplx> a = zebtest::random_matrix(n, n, 11);
    std::vector<int32_t> ipvt(static_cast<std::size_t>(n));
    EXPECT_EQ(zeb::tiled_zgetrf(n, a.data(), n, ipvt.data(), threads), 0);
    std::vector<cplx> b(static_cast<std::size_t>(n), cplx(0.5, 1.0));
    zeb::zgesl(a.data(), n, n, ipvt.data(), b.data(), 0);
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(FitThreads, SameSettingsGiveTheSameBitsOnAQuietAndABusyMachine) {
    // A stage that factors a whole matrix by the tiled LU; the factorisation here is of a smaller order,
    // on the counts the stage chose.
    constexpr int kOrder = 384;
    constexpr int64_t kStageOrder = 2594;
    struct Settings {
        const char* name;
        std::optional<std::string> omp, blas;
        bool team_follows_load;
    };
    const Settings settings[] = {
        {"nothing set", {}, {}, true},
        {"OPENBLAS_NUM_THREADS=1", {}, "1", false},
        {"OMP_NUM_THREADS=2 alone", "2", {}, false},
    };
    for (const Settings& s : settings) {
        SCOPED_TRACE(s.name);
        FakeMachine machine(6, 6, s.omp, s.blas);
        const zeb::StageThreads quiet_fit = zeb::fit_threads(kStageOrder, zeb::Factorisation::kWhole);
        const std::vector<cplx> quiet = factor_and_solve(kOrder, quiet_fit.team);
        machine.load(1);  // as many busy processes as cores
        const zeb::StageThreads busy_fit = zeb::fit_threads(kStageOrder, zeb::Factorisation::kWhole);
        const std::vector<cplx> busy = factor_and_solve(kOrder, busy_fit.team);
        EXPECT_EQ(busy_fit.blas, quiet_fit.blas);
        // Where nothing is set the load does change the tiled LU's team (6 and 2 threads).
        EXPECT_EQ(busy_fit.team != quiet_fit.team, s.team_follows_load) << quiet_fit.team << " and " << busy_fit.team;
        EXPECT_TRUE(same_bits(quiet, busy));
    }
}

// OpenBLAS's OpenMP build takes OpenMP's count at each call: the BLAS's calls run on the BLAS's count
// whatever OpenMP's, which the loops use.
TEST(SetBlasThreads, TheBlasRoundsByItsOwnCountWhateverOpenMPs) {
    constexpr int n = 384;
    auto factors = [](int loops) {
        omp_set_num_threads(loops);
        std::vector<cplx> a = zebtest::random_matrix(n, n, 5);
        std::vector<int32_t> ipiv(static_cast<std::size_t>(n));
        EXPECT_EQ(zeb::lapack::zgetrf(n, n, a.data(), n, ipiv.data()), 0);
        EXPECT_EQ(omp_get_max_threads(), loops);
        return a;
    };
    zeb::set_blas_threads(3);
    const std::vector<cplx> one = factors(1), six = factors(6), two = factors(2);
    EXPECT_TRUE(same_bits(one, six));
    EXPECT_TRUE(same_bits(one, two));
    zeb::set_blas_threads(1);
    omp_set_num_threads(omp_get_num_procs());
}

// OpenBLAS's factorisation and inversion may round otherwise on another thread count, which is why its
// count never follows the load. That is a property of the library's build, not of this program: where
// it does not hold there is nothing for the rule to guard, and the test says so.
TEST(FitThreads, TheBlasCountMattersWhereTheLibraryRoundsByItsThreads) {
    if (openblas_set_num_threads == nullptr) GTEST_SKIP() << "not OpenBLAS";
    auto inverse = [](int threads) {
        constexpr int n = 384;
        zeb::set_blas_threads(threads);
        std::vector<cplx> a = zebtest::random_matrix(n, n, 11);
        std::vector<cplx> z(static_cast<std::size_t>(n)), det(2);
        std::vector<int32_t> ipvt(static_cast<std::size_t>(n));
        double rcond = 0.0;
        zeb::zgeco(a.data(), n, n, ipvt.data(), rcond, z.data());
        zeb::zgedi(a.data(), n, n, ipvt.data(), det.data(), z.data(), 1);
        return a;
    };
    const std::vector<cplx> three = inverse(3), one = inverse(1);
    if (same_bits(three, one)) GTEST_SKIP() << "this BLAS inverts to the same bits on 3 threads as on 1";
    SUCCEED() << "this BLAS rounds by its thread count";
}

// The OpenMP build of OpenBLAS sets OpenMP's count with its own: the BLAS's count is set first and
// OpenMP's after it, and set_blas_threads gives OpenMP's back.
TEST(SetBlasThreads, LeavesOpenMPsCountAsItWas) {
    omp_set_num_threads(5);
    zeb::set_blas_threads(2);
    EXPECT_EQ(omp_get_max_threads(), 5);
    if (openblas_get_num_threads != nullptr) {
        EXPECT_EQ(openblas_get_num_threads(), 2);
    }
    zeb::set_blas_threads(1);
    omp_set_num_threads(omp_get_num_procs());
}

// The build that the test runs on, when the build system names the one it put on the library path
// (ZEB_EXPECT_BLAS: other, sequential, pthreads or openmp).
TEST(BlasBuild, IsTheOneLoaded) {
    const char* expected = std::getenv("ZEB_EXPECT_BLAS");
    if (expected == nullptr) GTEST_SKIP() << "no build named";
    const char* names[] = {"other", "sequential", "pthreads", "openmp"};
    EXPECT_STREQ(names[static_cast<int>(zeb::blas_build())], expected);
}

// The kernels that the library took when the suite names a family (OPENBLAS_CORETYPE): a family it does
// not know would leave it on its own pick, and the run would not cover the family it names.
TEST(BlasBuild, RunsTheKernelsNamed) {
    const char* family = std::getenv("OPENBLAS_CORETYPE");
    if (family == nullptr || openblas_get_corename == nullptr) GTEST_SKIP() << "no family named, or not OpenBLAS";
    EXPECT_EQ(strcasecmp(openblas_get_corename(), family), 0) << openblas_get_corename() << " for " << family;
}

}  // namespace
