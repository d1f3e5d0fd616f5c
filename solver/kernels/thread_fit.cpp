// The thread counts of the parallel stages: what the user set, or the BLAS from the order and the process's
// cores and the OpenMP loops fitted to the cores free when each stage starts.
#include "solver/kernels/thread_fit.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "runtime/blocks.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/cpu_load.h"
#include "solver/kernels/blas.h"

extern "C" int openblas_get_num_threads(void) __attribute__((weak));
extern "C" void openblas_set_num_threads(int) __attribute__((weak));
extern "C" void blas_thread_shutdown_(void) __attribute__((weak));
extern "C" int openblas_get_parallel(void) __attribute__((weak));
extern "C" char* openblas_get_config(void) __attribute__((weak));
// The inside of the pthread build's pool: the count in use, the pool's size and whether the pool runs (0
// once parked). Its setter starts a parked pool again whatever the count; its next threaded call starts it
// by itself. Written only where blas_pool_known says the layout is the one checked.
extern "C" int blas_cpu_number __attribute__((weak));
extern "C" int blas_num_threads __attribute__((weak));
extern "C" int blas_server_avail __attribute__((weak));

namespace zeb {

std::atomic<int32_t> openmp_blas_count{0};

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
    // Only the OpenMP loops and the teams look at the load, and only where the user set nothing for them:
    // the scheduler gives each running task its share of a busy machine, so two threads take twice one's
    // share, and these join their threads seldom.
    const int32_t free = load_probe();
    const int32_t fitted = std::min(t.ceiling, std::max(free, kLeastFittedThreads));
    // From kSharedFactorisationOrder the loops hand out enough rows and points, and a step of the tiled LU
    // enough tiles, to keep every core busy: a thread held back delays one piece, and more threads are a
    // larger share of a busy machine. Below it a step's tiles are few, and threads beyond one per
    // kOrderPerLuThread wait at every step more than they work.
    t.omp = t.omp_set ? set.omp : order >= kSharedFactorisationOrder ? t.ceiling : fitted;
    t.factorisation = factorisation;
    const int32_t tiled_fitted =
        order >= kSharedFactorisationOrder
            ? t.ceiling
            : std::min(fitted, std::max(kLeastFittedThreads, static_cast<int32_t>(order / kOrderPerLuThread)));
    // BLOCKS' products on the free cores alone, one thread when none is free: each product forks and joins
    // its team, and a join waits for a thread the system holds back. SKYLINE's page updates stay on the BLAS
    // count of a group of pages: their time is in the page transfers and the diagonal blocks.
    if (factorisation == Factorisation::kBlocks)
        t.team = t.blas_set ? set.blas : std::clamp(free, 1, t.ceiling);
    else if (factorisation == Factorisation::kWhole && order >= kTiledLuOrder)
        t.team = t.blas_set ? set.blas : tiled_fitted;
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
        last_fit.blas = blas_threads();
        last_fit.factorisation = factorisation;
        if (factorisation == Factorisation::kBlocks ||
            (factorisation == Factorisation::kWhole && order >= kTiledLuOrder))
            last_fit.team = last_fit.blas;
        last_fit.omp_set = last_fit.blas_set = true;
        last_fit.ceiling = std::max(ceiling_probe(), 1);
    }
    park_blas_threads();
    return last_fit;
}

int32_t tiled_lu_threads(int64_t n) {
    return last_fit.factorisation == Factorisation::kWhole && n >= kTiledLuOrder ? last_fit.team : 0;
}

int32_t block_team_threads() {
    return std::max(last_fit.factorisation == Factorisation::kBlocks ? last_fit.team : 1, 1);
}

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
    if (last_fit.by_block_order && last_fit.team > 0) {
        num = 9;
        lvlctr.set_int(slot++, last_fit.team);
    } else if (last_fit.by_block_order) {
        num = 10;
    } else if (last_fit.team > 0) {
        num += 4;
        lvlctr.set_int(slot++, last_fit.team);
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

// The BLAS's count as last set (0: none yet).
std::atomic<int32_t> blas_count{0};

// The releases of OpenBLAS whose pool set_blas_threads was checked against (the word after the name in
// openblas_get_config's text).
constexpr std::string_view kKnownPoolReleases[] = {"0.3.21"};

// Whether the variable at P is the start of a symbol of the size of an int.
bool int_symbol(const void* p) {
    Dl_info info{};
    void* entry = nullptr;
    if (p == nullptr || dladdr1(p, &info, &entry, RTLD_DL_SYMENT) == 0 || entry == nullptr) return false;
    return info.dli_saddr == p && static_cast<const ElfW(Sym)*>(entry)->st_size == sizeof(int);
}

bool check_pool() {
    if (openblas_get_config == nullptr || openblas_get_num_threads == nullptr || blas_build() != BlasBuild::kPthreads ||
        !blas_pool_release_known(openblas_get_config()))
        return false;
    if (!int_symbol(&blas_cpu_number) || !int_symbol(&blas_num_threads) || !int_symbol(&blas_server_avail))
        return false;
    // The library's getter reads the count where it is written.
    const int count = blas_cpu_number;
    const int probe = count == 1 ? 2 : 1;
    blas_cpu_number = probe;
    const bool reads_back = openblas_get_num_threads() == probe;
    blas_cpu_number = count;
    return reads_back && blas_num_threads >= 1;
}

// Whether the pthread build's pool is parked, so that a count written in its place starts no thread.
bool pool_parked() { return blas_pool_known() && blas_server_avail == 0; }

}  // namespace

bool blas_pool_release_known(const char* config) {
    if (config == nullptr) return false;
    constexpr std::string_view kName = "OpenBLAS ";
    const std::string_view text(config);
    if (text.substr(0, kName.size()) != kName || text.find("USE_OPENMP") != std::string_view::npos) return false;
    const std::string_view rest = text.substr(kName.size());
    const std::string_view release = rest.substr(0, rest.find(' '));
    return std::find(std::begin(kKnownPoolReleases), std::end(kKnownPoolReleases), release) !=
           std::end(kKnownPoolReleases);
}

bool blas_pool_known() {
    static const bool known = check_pool();
    return known;
}

int32_t blas_threads() {
    const int32_t set = blas_count.load(std::memory_order_relaxed);
    if (set > 0) return set;
    return openblas_get_num_threads != nullptr ? std::max(openblas_get_num_threads(), 1) : 1;
}

void set_blas_threads(int32_t count) {
    count = std::max(count, 1);
    blas_count.store(count, std::memory_order_relaxed);
    if (openblas_set_num_threads == nullptr) return;
    const bool openmp = blas_build() == BlasBuild::kOpenMP;
    // The OpenMP build takes OpenMP's count at each call: each call sets it for its length (BlasCallThreads).
    if (openmp) openmp_blas_count.store(count, std::memory_order_relaxed);
    if (openblas_get_num_threads() == count) return;
    // OpenBLAS's setter starts a parked pool again at once, even to set one thread, and the threads would
    // spin beside the loops until the next parking: in a pool whose inside is known the count is written in
    // its place, and the pool starts at the first threaded call that needs it.
    if (pool_parked() && count <= blas_num_threads) {
        blas_cpu_number = count;
        return;
    }
    const int omp = omp_get_max_threads();
    openblas_set_num_threads(count);
    if (openmp) omp_set_num_threads(omp);
}

void park_blas_threads() {
    if (blas_thread_shutdown_ != nullptr && blas_build() == BlasBuild::kPthreads) blas_thread_shutdown_();
}

void BlasCallThreads::enter() {
    if (omp_in_parallel()) return;  // a call from a thread of a team runs on one thread
    const int32_t want = openmp_blas_count.load(std::memory_order_relaxed);
    const int32_t have = omp_get_max_threads();
    if (want == have) return;
    saved_ = have;
    omp_set_num_threads(want);
}

void BlasCallThreads::leave() const { omp_set_num_threads(saved_); }

}  // namespace zeb
