// The thread counts of the parallel stages: what the user set, or the BLAS from the order and the process's
// cores and the OpenMP loops fitted to the cores free when each stage starts.
#include "solver/kernels/thread_fit.h"

#include <omp.h>

#include <algorithm>
#include <cstdlib>

#include "runtime/blocks.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/cpu_load.h"

extern "C" int openblas_get_num_threads(void) __attribute__((weak));
extern "C" void openblas_set_num_threads(int) __attribute__((weak));
extern "C" void blas_thread_shutdown_(void) __attribute__((weak));

namespace zeb {

int32_t (*ceiling_probe)() = cpu_ceiling;
int32_t (*load_probe)() = free_cores;

namespace {

// The first number of the variable NAME ("4" or "4,2", OpenMP's list of nesting levels), 0 when it is
// not set or does not start with a positive number.
int32_t setting(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr) return 0;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end == text || n <= 0 || (*end != '\0' && *end != ',' && *end != ' ')) return 0;
    return static_cast<int32_t>(std::min<long>(n, 1 << 16));
}

StageThreads last_fit;

}  // namespace

ThreadSettings thread_settings() {
    ThreadSettings s;
    s.omp = setting("OMP_NUM_THREADS");
    s.blas = setting("OPENBLAS_NUM_THREADS");
    if (s.blas == 0) s.blas = s.omp;
    return s;
}

int32_t blas_threads_for(int64_t order, int32_t ceiling) {
    ceiling = std::max(ceiling, 1);
    if (order <= 0 || order >= kSharedFactorisationOrder) return ceiling;
    return static_cast<int32_t>(std::clamp<int64_t>(order / kOrderPerBlasThread, 1, ceiling));
}

StageThreads stage_threads(int64_t dense_order) {
    const ThreadSettings set = thread_settings();
    StageThreads t;
    t.ceiling = std::max(ceiling_probe(), 1);
    t.omp_set = set.omp > 0;
    t.blas_set = set.blas > 0;
    t.blas = t.blas_set ? set.blas : blas_threads_for(dense_order, t.ceiling);
    // Only the OpenMP loops look at the load, and only when the user set nothing for them: the
    // scheduler gives each running task its share of a busy machine, so that two threads take twice
    // one's share, and these loops join their threads once.
    t.omp = t.omp_set ? set.omp : std::min(t.ceiling, std::max(load_probe(), kLeastFittedThreads));
    return t;
}

StageThreads fit_threads(int64_t dense_order) {
    if (threads_follow_load) {
        last_fit = stage_threads(dense_order);
        omp_set_num_threads(last_fit.omp);
        if (openblas_set_num_threads != nullptr) openblas_set_num_threads(last_fit.blas);
    } else {
        last_fit = StageThreads{};
        last_fit.omp = omp_get_max_threads();
        last_fit.blas = openblas_get_num_threads != nullptr ? openblas_get_num_threads() : 1;
        last_fit.omp_set = last_fit.blas_set = true;
        last_fit.ceiling = std::max(ceiling_probe(), 1);
    }
    park_blas_threads();
    return last_fit;
}

void list_stage_threads() {
    nwpage(1);
    lvlctr.set_int(4, last_fit.omp);
    lvlctr.set_int(5, last_fit.blas);
    lvlctr.set_int(6, last_fit.ceiling);
    // 1 both chosen by the run, 2 the loops as set, 3 the BLAS as set, 4 both as set.
    const int32_t num = 1 + (last_fit.omp_set ? 1 : 0) + (last_fit.blas_set ? 2 : 0);
    vormsg("THREAD  ", lunit.listing, num);  // messages: THREAD 1 2 3 4
}

void park_blas_threads() {
    if (blas_thread_shutdown_ != nullptr) blas_thread_shutdown_();
}

}  // namespace zeb
