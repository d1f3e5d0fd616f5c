// The thread counts of the parallel stages (element pass, field loops, clearing of the large arrays, dense
// factorisations) on a machine that other work may share.
#pragma once

#include <cstdint>

namespace zeb {

// The OpenMP threads the run started with (OMP_NUM_THREADS, or every core): the most a stage takes.
int32_t most_threads();

// Before a parallel stage: OpenMP's and OpenBLAS's thread counts set to the cores that other work leaves
// free now (free_cores), at most the counts the run started with (OMP_NUM_THREADS, OPENBLAS_NUM_THREADS).
// On a loaded machine a stage then runs on the cores it can have instead of waiting, at every
// synchronisation, for threads that the system has given away. Nothing when threads_follow_load is off.
// The results do not depend on the counts. The OpenMP stages keep kLeastFittedThreads threads however
// busy the machine (when the run started with as many): beside as many busy processes as cores, the
// assembly of 2594 nodes took 0.27 s on two threads against 0.40 s on one. The factorisation does not
// (there its 1.44 s on two threads against 1.21 s on one: it synchronises its threads at every panel).
// Then parks OpenBLAS's threads (park_blas_threads).
// DENSE_ORDER is the order of the dense factorisation that the stage runs (0: none). From order
// kSharedFactorisationOrder on, the BLAS keeps the threads the run started with whatever the load: the
// scheduler shares the cores between all running tasks, so that more threads take a larger share of a
// busy machine, and a large factorisation has enough work between its synchronisations to use it. Beside
// as many busy processes as cores (8), the bare factorisation took 0.99, 0.58 and 1.9 s on 1, 2 and 8
// threads at order 2594, 4.0, 2.3 and 3.4 s at 4052, 10.8, 8.1 and 5.5 s at 5500, 34, 32 and 16 s at 7940.
constexpr int64_t kSharedFactorisationOrder = 4000;
constexpr int32_t kLeastFittedThreads = 2;
void fit_threads(int64_t dense_order = 0);

// Ends OpenBLAS's worker threads (the pthread build's pool), which the next threaded BLAS call starts again.
// Idle, they spin (sched_yield) for a while after every call and from the library's start: they would take
// processor time from the OpenMP threads of the element pass and the field loops, and on a virtual
// machine every change of the address space then costs a TLB shootdown on their processors. Nothing with
// another BLAS.
void park_blas_threads();

}  // namespace zeb
