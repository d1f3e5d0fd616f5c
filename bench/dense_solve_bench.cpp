// Dense complex solution of the in-memory solver: zgeco + zgesl (the LINPACK interfaces, LAPACK's blocked
// routines inside, plus the condition estimate) beside LAPACK's zgetrf + zgetrs from the same OpenBLAS,
// on the same random matrix, order and thread count. The two run alternately in every iteration (which
// goes first alternates too), so that a change of load on the machine falls on both; the ratio of their
// times is reported with each: of the sums over the iterations (ratio) and of the least times
// (ratio_min). Arguments: order, OpenBLAS threads (0 = all the machine's).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <complex>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "solver/kernels/blas.h"
#include "solver/kernels/linpack.h"
#include "solver/kernels/tiled_lu.h"

// OpenBLAS's thread count, set for each measured order (weak: absent from another BLAS).
extern "C" void openblas_set_num_threads(int) __attribute__((weak));

namespace {

using cplx = std::complex<double>;
using Clock = std::chrono::steady_clock;

// The same matrix and right-hand side for a given order, whichever routine solves it.
struct Problem {
    std::vector<cplx> a, b;
};
Problem make_problem(int32_t n) {
    std::mt19937_64 gen(20240611u + n);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Problem p{std::vector<cplx>(static_cast<std::size_t>(n) * n), std::vector<cplx>(n)};
    for (auto& v : p.a) v = {u(gen), u(gen)};
    for (auto& v : p.b) v = {u(gen), u(gen)};
    return p;
}

// max |A x - b| / max |b|, so that a wrong solution shows in the report.
double residual(const Problem& p, const std::vector<cplx>& x, int32_t n) {
    std::vector<cplx> r = p.b;
    zeb::blas::zgemv('N', n, n, 1.0, p.a.data(), n, x.data(), 1, -1.0, r.data(), 1);
    double rmax = 0.0, bmax = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        rmax = std::max(rmax, std::abs(r[i]));
        bmax = std::max(bmax, std::abs(p.b[i]));
    }
    return rmax / bmax;
}

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Sums over the iterations, and the least whole time of one iteration (the one the machine's other load
// disturbed least).
struct Times {
    double factor = 0.0, solve = 0.0, least = 1e300;
    double total() const { return factor + solve; }
    void add(double f, double s) {
        factor += f;
        solve += s;
        least = std::min(least, f + s);
    }
};

void BM_dense_solve(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    const auto threads =
        state.range(1) > 0 ? static_cast<int>(state.range(1)) : static_cast<int>(std::thread::hardware_concurrency());
    if (openblas_set_num_threads != nullptr) openblas_set_num_threads(threads);
    const Problem p = make_problem(n);
    std::vector<cplx> a, x, z(n);
    std::vector<int32_t> ipvt(n);
    Times ours, lapack;
    double rcond = 0.0, res_ours = 0.0, res_lapack = 0.0;
    int32_t info = 0;

    auto run_ours = [&] {
        a = p.a;
        x = p.b;
        const auto t0 = Clock::now();
        zeb::zgeco(a.data(), n, n, ipvt.data(), rcond, z.data());
        const auto t1 = Clock::now();
        zeb::zgesl(a.data(), n, n, ipvt.data(), x.data(), 0);
        const auto t2 = Clock::now();
        ours.add(seconds(t0, t1), seconds(t1, t2));
        res_ours = residual(p, x, n);
        return seconds(t0, t2);
    };
    auto run_lapack = [&] {
        a = p.a;
        x = p.b;
        const auto t0 = Clock::now();
        info = zeb::lapack::zgetrf(n, n, a.data(), n, ipvt.data());
        const auto t1 = Clock::now();
        zeb::lapack::zgetrs('N', n, 1, a.data(), n, ipvt.data(), x.data(), n);
        const auto t2 = Clock::now();
        lapack.add(seconds(t0, t1), seconds(t1, t2));
        res_lapack = residual(p, x, n);
        return seconds(t0, t2);
    };

    int64_t round = 0;
    for (auto _ : state) {
        const double t = round++ % 2 == 0 ? run_ours() + run_lapack() : run_lapack() + run_ours();
        state.SetIterationTime(t);
    }
    if (info != 0) state.SkipWithError("zgetrf reported a singular matrix");
    const auto count = static_cast<double>(state.iterations());
    state.counters["threads"] = threads;
    state.counters["zgeco_s"] = ours.factor / count;
    state.counters["zgesl_s"] = ours.solve / count;
    state.counters["zgetrf_s"] = lapack.factor / count;
    state.counters["zgetrs_s"] = lapack.solve / count;
    state.counters["ratio"] = ours.total() / lapack.total();
    state.counters["ours_min_s"] = ours.least;
    state.counters["lapack_min_s"] = lapack.least;
    state.counters["ratio_min"] = ours.least / lapack.least;
    state.counters["rcond"] = rcond;
    state.counters["res_ours"] = res_ours;
    state.counters["res_lapack"] = res_lapack;
}

// The tiled LU (tiled_zgetrf) on a team of the benchmark's second argument (0: all the machine's cores)
// and panels of the third (0: kLuPanel), against LAPACK's zgetrf on all cores, alternately; ratio_min is
// that of the least times. The tiled LU's bits do not depend on its team, zgetrf's do on its threads.
void BM_tiled_lu(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    const auto all = static_cast<int>(std::thread::hardware_concurrency());
    const int team = state.range(1) > 0 ? static_cast<int>(state.range(1)) : all;
    const int panel = state.range(2) > 0 ? static_cast<int>(state.range(2)) : zeb::kLuPanel;
    const Problem p = make_problem(n);
    std::vector<cplx> a;
    std::vector<int32_t> ipvt(n);
    double tiled = 1e300, lapack = 1e300;
    int32_t info = 0;
    auto run = [&](bool ours) {
        a = p.a;
        if (openblas_set_num_threads != nullptr) openblas_set_num_threads(all);
        const auto t0 = Clock::now();
        info |= ours ? zeb::tiled_zgetrf(n, a.data(), n, ipvt.data(), team, panel)
                     : zeb::lapack::zgetrf(n, n, a.data(), n, ipvt.data());
        const double t = seconds(t0, Clock::now());
        (ours ? tiled : lapack) = std::min(ours ? tiled : lapack, t);
        return t;
    };
    int64_t round = 0;
    for (auto _ : state) {
        const bool first = round++ % 2 == 0;
        state.SetIterationTime(run(first) + run(!first));
    }
    if (info != 0) state.SkipWithError("a singular matrix");
    state.counters["team"] = team;
    state.counters["panel"] = panel;
    state.counters["tiled_min_s"] = tiled;
    state.counters["zgetrf_min_s"] = lapack;
    state.counters["ratio_min"] = tiled / lapack;
}

}  // namespace

// The orders of the whole runs' range on all cores and on teams of 2 and 4 (a busy machine's), and other
// panel widths where the choice is closest.
BENCHMARK(BM_tiled_lu)
    ->ArgNames({"n", "team", "panel"})
    ->ArgsProduct({{1000, 1500, 2000, 2594, 4000, 8000}, {0, 2, 4}, {0}})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tiled_lu)
    ->ArgNames({"n", "team", "panel"})
    ->ArgsProduct({{2000, 2594, 4000}, {0}, {64, 128}})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Orders 2000, 4000 and 8000 (a 1 GB matrix, two copies held), one thread and all; fewer iterations as the
// order grows (one thread at order 8000 takes about a minute an iteration).
BENCHMARK(BM_dense_solve)
    ->ArgNames({"n", "threads"})
    ->Args({2000, 1})
    ->Args({2000, 0})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_dense_solve)
    ->ArgNames({"n", "threads"})
    ->Args({4000, 1})
    ->Args({4000, 0})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_dense_solve)
    ->ArgNames({"n", "threads"})
    ->Args({8000, 1})
    ->Args({8000, 0})
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
