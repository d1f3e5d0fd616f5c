// The thread counts of the parallel stages, fitted to the cores free when each stage starts.
#include "solver/kernels/thread_fit.h"

#include <omp.h>

#include <algorithm>

#include "runtime/platform/cpu_load.h"

extern "C" int openblas_get_num_threads(void) __attribute__((weak));
extern "C" void openblas_set_num_threads(int) __attribute__((weak));
extern "C" void blas_thread_shutdown_(void) __attribute__((weak));

namespace zeb {

namespace {

// The counts the run started with, taken at the first look.
struct StartCounts {
    int32_t omp = omp_get_max_threads();
    int32_t blas = openblas_get_num_threads != nullptr ? openblas_get_num_threads() : 1;
};

const StartCounts& start_counts() {
    static const StartCounts counts;
    return counts;
}

}  // namespace

int32_t most_threads() { return start_counts().omp; }

void park_blas_threads() {
    if (blas_thread_shutdown_ != nullptr) blas_thread_shutdown_();
}

void fit_threads(int64_t dense_order) {
    const StartCounts& most = start_counts();
    if (threads_follow_load) {
        const int32_t free = free_cores();
        // The OpenMP stages keep two threads at least: the scheduler gives each running task its share of
        // a busy machine, so that two take twice one's share, and these stages join their threads once.
        omp_set_num_threads(std::min(most.omp, std::max(free, kLeastFittedThreads)));
        const bool shared = dense_order >= kSharedFactorisationOrder;
        if (openblas_set_num_threads != nullptr)
            openblas_set_num_threads(shared ? most.blas : std::min(most.blas, free));
    }
    park_blas_threads();
}

}  // namespace zeb
