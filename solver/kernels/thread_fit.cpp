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
extern "C" int openblas_get_parallel(void) __attribute__((weak));
// The pthread build's count in use, the size of its pool and whether the pool runs (0 once parked): its
// setter starts a parked pool again whatever the count, and its next threaded call starts it by itself.
extern "C" int blas_cpu_number __attribute__((weak));
extern "C" int blas_num_threads __attribute__((weak));
extern "C" int blas_server_avail __attribute__((weak));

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

StageThreads stage_threads(int64_t order, Factorisation factorisation) {
    const ThreadSettings set = thread_settings();
    StageThreads t;
    t.ceiling = std::max(ceiling_probe(), 1);
    t.omp_set = set.omp > 0;
    t.blas_set = set.blas > 0;
    t.by_block_order =
        (factorisation == Factorisation::kBlocks || factorisation == Factorisation::kPages) && !t.blas_set;
    t.blas = t.blas_set ? set.blas : blas_threads_for(factorisation == Factorisation::kNone ? 0 : order, t.ceiling);
    // Only the OpenMP loops and the teams of the factorisation look at the load, and only when the user set
    // nothing for them: the scheduler gives each running task its share of a busy machine, so that two
    // threads take twice one's share, and these loops join their threads once.
    const int32_t free = load_probe();
    const int32_t fitted = std::min(t.ceiling, std::max(free, kLeastFittedThreads));
    // The loops of a system of order kSharedFactorisationOrder or more hand out enough rows and points to
    // keep every core busy, and a thread held back keeps one block of them: like the tiled LU there, they
    // take every core (7940 nodes beside as many busy processes as cores: the whole run 12.1 s with the loops
    // on the two free cores' threads, 9.8 s with every count at 8).
    t.omp = t.omp_set ? set.omp : order >= kSharedFactorisationOrder ? t.ceiling : fitted;
    t.factorisation = factorisation;
    // A whole factorisation from kSharedFactorisationOrder has, between the joins of its steps, the work to
    // keep every core busy, and its tiles go to the threads as they come free: on a busy machine more
    // threads are a larger share of the processors, a thread held back costs one tile (7940 nodes beside
    // as many busy processes as cores: the whole run 16.2 s with the free cores' two, 12.3 s with all).
    // Below that order a step's tiles are few, and threads beyond one per kOrderPerLuThread wait at every
    // step more than they work.
    const int32_t lu_fitted =
        order >= kSharedFactorisationOrder
            ? t.ceiling
            : std::min(fitted, std::max(kLeastFittedThreads, static_cast<int32_t>(order / kOrderPerLuThread)));
    // BLOCKS' products in pieces on the free cores, one thread when none is free: each product forks and
    // joins its team, and a join waits for a thread that the system holds back however few pieces it took
    // (1802 nodes beside as many busy processes as cores: the whole run 0.86 to 0.98 s with a team of two,
    // 0.73 to 0.78 s with one). SKYLINE's page updates stay on the BLAS count of a group of pages: their
    // time is in the page transfers and the diagonal blocks, the same on 1 to 8 threads on a quiet machine
    // (0.69 to 0.74 s at 1154 nodes), and a team of two beside a competing load took 1.07 to 1.17 s where
    // one took 0.76 to 0.81 s.
    if (factorisation == Factorisation::kBlocks)
        t.lu = t.blas_set ? set.blas : std::clamp(free, 1, t.ceiling);
    else if (factorisation == Factorisation::kWhole && order >= kTiledLuOrder)
        t.lu = t.blas_set ? set.blas : lu_fitted;
    return t;
}

StageThreads fit_threads(int64_t order, Factorisation factorisation) {
    if (threads_follow_load) {
        last_fit = stage_threads(order, factorisation);
        set_blas_threads(last_fit.blas);
        omp_set_num_threads(last_fit.omp);
    } else {
        last_fit = StageThreads{};
        last_fit.omp = omp_get_max_threads();
        last_fit.blas = openblas_get_num_threads != nullptr ? openblas_get_num_threads() : 1;
        last_fit.factorisation = factorisation;
        if (factorisation == Factorisation::kBlocks ||
            (factorisation == Factorisation::kWhole && order >= kTiledLuOrder))
            last_fit.lu = last_fit.blas;
        last_fit.omp_set = last_fit.blas_set = true;
        last_fit.ceiling = std::max(ceiling_probe(), 1);
    }
    park_blas_threads();
    return last_fit;
}

int32_t tiled_lu_threads(int64_t n) {
    return last_fit.factorisation == Factorisation::kWhole && n >= kTiledLuOrder ? last_fit.lu : 0;
}

int32_t block_team_threads() { return std::max(last_fit.factorisation == Factorisation::kBlocks ? last_fit.lu : 1, 1); }

void list_stage_threads() {
    nwpage(1);
    lvlctr.set_int(4, last_fit.omp);
    lvlctr.set_int(5, last_fit.blas);
    // 1 both chosen by the run, 2 the loops as set, 3 the BLAS as set, 4 both as set; 5 to 8 the same with
    // the count of the factorisation in fixed pieces (fitted to the load, or as set with the BLAS); 9 as 5 with
    // the BLAS by the order of a block, 10 as 1 with it (OMP_NUM_THREADS alone sets the BLAS too).
    const int32_t loops_and_blas = (last_fit.omp_set ? 1 : 0) + (last_fit.blas_set ? 2 : 0);
    int32_t num = 1 + loops_and_blas;
    int32_t slot = 6;
    if (last_fit.by_block_order && last_fit.lu > 0) {
        num = 9;
        lvlctr.set_int(slot++, last_fit.lu);
    } else if (last_fit.by_block_order) {
        num = 10;
    } else if (last_fit.lu > 0) {
        num += 4;
        lvlctr.set_int(slot++, last_fit.lu);
    }
    lvlctr.set_int(slot, last_fit.ceiling);
    vormsg("THREAD  ", lunit.listing, num);  // messages: THREAD 1 2 3 4 5 6 7 8 9 10
}

BlasBuild blas_build() {
    if (openblas_get_parallel == nullptr) return BlasBuild::kOther;
    switch (openblas_get_parallel()) {
        case 0:
            return BlasBuild::kSequential;
        case 2:
            return BlasBuild::kOpenMP;
        default:
            return BlasBuild::kPthreads;
    }
}

namespace {

// Whether the pthread build's pool is parked, so that a count set directly starts no thread.
bool pool_parked() {
    return &blas_cpu_number != nullptr && &blas_num_threads != nullptr && &blas_server_avail != nullptr &&
           blas_build() == BlasBuild::kPthreads && blas_server_avail == 0;
}

}  // namespace

void set_blas_threads(int32_t count) {
    // OpenBLAS's setter starts a parked pool again at once, even to set one thread: seven threads started
    // and joined at every stage cost a busy machine more than the stage's own BLAS work (1154 nodes beside
    // as many busy processes as cores: the whole run 0.19 to 0.26 s, 0.16 to 0.22 s without). While the
    // pool is parked and large enough, the count is written in its place, and the pool starts at the first
    // threaded call that needs it.
    if (openblas_set_num_threads == nullptr || openblas_get_num_threads() == count) return;
    if (pool_parked() && count >= 1 && count <= blas_num_threads) {
        blas_cpu_number = count;
        return;
    }
    const int omp = omp_get_max_threads();
    openblas_set_num_threads(count);
    if (blas_build() == BlasBuild::kOpenMP) omp_set_num_threads(omp);
}

void park_blas_threads() {
    if (blas_thread_shutdown_ != nullptr) blas_thread_shutdown_();
}

}  // namespace zeb
