// The thread counts of the parallel stages (case preparation, element pass, solution, field loops) on a
// machine that other work may share.
#pragma once

#include <cstdint>

namespace zeb {

// The counts the user set: OMP_NUM_THREADS for the OpenMP loops (its first number), OPENBLAS_NUM_THREADS
// for the BLAS, or OMP_NUM_THREADS when that is not set (as OpenBLAS reads them); 0 when not set or not a
// positive number. Read at every call.
struct ThreadSettings {
    int32_t omp = 0;
    int32_t blas = 0;
};
ThreadSettings thread_settings();

// The factorisation a stage runs, which sets its BLAS count when the user set none: none, the LU of the
// whole matrix at once (the in-memory solution, the pre-generation inverse), its QR (the least-squares
// solution, LAPACK's on the BLAS count of the order), the blocks of BLOCKS storage or the pages of SKYLINE
// storage, whose order is that of one block (of a group of pages).
enum class Factorisation { kNone, kWhole, kWholeQr, kBlocks, kPages };

// The counts of one stage and where they come from.
struct StageThreads {
    int32_t omp = 1;   // the OpenMP loops (element pass, field loops, clearing)
    int32_t blas = 1;  // the BLAS (products, condition estimates, inverses, the blocks' factorisations)
    // The team that works in fixed pieces: the tiled LU of a whole matrix (tiled_zgetrf) or the products of
    // an out-of-core store's blocks (team_products.h); 0: none, LAPACK's zgetrf on the BLAS count.
    int32_t team = 0;
    Factorisation factorisation = Factorisation::kNone;
    bool omp_set = false;
    bool blas_set = false;        // the user's BLAS count, which the tiled LU then takes too
    bool by_block_order = false;  // the BLAS count from the order of one block of an out-of-core store
    int32_t ceiling = 1;          // the process's cores (cpu_ceiling)
};

// Where the fitting looks: the process's cores (cpu_ceiling) and the cores that other work leaves free on
// them (free_cores). The tests put a fake machine in their place.
extern int32_t (*ceiling_probe)();
extern int32_t (*load_probe)();

// The BLAS threads of a factorisation of order ORDER when the user set none: every core of the ceiling
// from order kSharedFactorisationOrder (and for a stage without one, ORDER 0), one per
// kOrderPerBlasThread below. OpenBLAS may round otherwise on another thread count, so this count follows
// the order and the ceiling alone, never the load: a busy machine gives a quiet one's bits. A large
// factorisation keeps every thread busy between its synchronisations; a small one on every thread waits
// for the threads a busy system holds back (bench/README.md, "A quiet machine, and two changes to the
// fitting").
constexpr int64_t kSharedFactorisationOrder = 4000;
constexpr int64_t kOrderPerBlasThread = 1000;
int32_t blas_threads_for(int64_t order, int32_t ceiling);

// The order from which a whole matrix is factored by the tiled LU (tiled_zgetrf), whose bits do not depend
// on its thread count, so that its team may follow the load; below it LAPACK's zgetrf on the BLAS count
// of the order (one thread). The team, when nothing is set: the free cores, at most one per
// kOrderPerLuThread of the order (a step's tiles are few, and more threads wait at every step), every
// core of the ceiling from kSharedFactorisationOrder (bench/README.md, "Figures behind the stage rules").
constexpr int64_t kTiledLuOrder = 1000;
constexpr int64_t kOrderPerLuThread = 300;

// The counts of a stage that runs FACTORISATION of order ORDER (that of the whole matrix or of one block; for
// a stage without one, the system's order or 0): what the user set, exactly (the team on the BLAS count);
// otherwise the BLAS by blas_threads_for, and the OpenMP loops and the team fitted to the load: the cores
// that other work leaves free (load_probe), at least kLeastFittedThreads (the block products' team at
// least one), at most the ceiling, every core from order kSharedFactorisationOrder. The loops own their
// rows and points and the team's pieces are fixed, so their counts change no result.
constexpr int32_t kLeastFittedThreads = 2;
StageThreads stage_threads(int64_t order, Factorisation factorisation = Factorisation::kWhole);

// The team of the tiled LU for a whole matrix of order N in the stage last fitted: 0 when that stage
// factors none, only blocks, or one below kTiledLuOrder (and before any fitting): LAPACK's zgetrf on the
// BLAS count factors it.
int32_t tiled_lu_threads(int64_t n);

// The team of the block products of an out-of-core store in the stage last fitted (at least one).
int32_t block_team_threads();

// Before a parallel stage: sets OpenBLAS's then OpenMP's counts to stage_threads(ORDER, FACTORISATION),
// keeps them for list_stage_threads and tiled_lu_threads, then parks OpenBLAS's threads
// (park_blas_threads). When threads_follow_load is off (the tests) the counts stay as they are and are
// only kept.
StageThreads fit_threads(int64_t order = 0, Factorisation factorisation = Factorisation::kNone);

// The counts of the last fit_threads on the listing (message THREAD).
void list_stage_threads();

// The BLAS library loaded: OpenBLAS's builds (openblas_get_parallel) or another library.
enum class BlasBuild { kOther, kSequential, kPthreads, kOpenMP };
BlasBuild blas_build();

// Sets the BLAS's thread count (OpenBLAS's; with another BLAS it is only kept) and leaves OpenMP's as it was.
// A parked pool stays parked where the pool's inside is known (blas_pool_known).
void set_blas_threads(int32_t count);

// The BLAS's count in force: the last one set_blas_threads set, the library's own before any.
int32_t blas_threads();

// Whether set_blas_threads may write the count into OpenBLAS's parked pool itself: the pthread build of a
// release it was checked against (openblas_get_config), whose count, pool size and pool state are int-sized
// symbols and whose getter reads back the count written. Otherwise it takes OpenBLAS's setter, which starts
// a parked pool again: the same counts, more thread starts.
bool blas_pool_known();
// The same test on the text of openblas_get_config alone.
bool blas_pool_release_known(const char* config);

// Ends OpenBLAS's worker threads (the pthread build's pool), which the next threaded BLAS call starts again.
// Idle, they spin for a while after every call: they would take processor time from the OpenMP loops, and
// every change of the address space would interrupt their processors. Nothing with another build.
void park_blas_threads();

}  // namespace zeb
