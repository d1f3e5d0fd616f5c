// OpenBLAS's worker threads are ended between the factorisations (park_blas_threads), so that they do not
// spin beside the element pass and the field loops; the next threaded call starts them again and factors
// as before.
#include "solver/kernels/thread_fit.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <vector>

#include "solver/kernels/linpack.h"
#include "tests/solver/kernels/random_matrix.h"

extern "C" void openblas_set_num_threads(int) __attribute__((weak));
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

}  // namespace
