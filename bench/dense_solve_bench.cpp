// Dense complex solution of the in-memory solver: zgeco + zgesl (LINPACK on level-1 BLAS) against LAPACK's
// blocked zgetrf + zgetrs from the same OpenBLAS, on the same random matrices of orders 500 to 2000.
// The copy of the matrix that each repetition factors is made outside the timed region.
#include <benchmark/benchmark.h>

#include <complex>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "solver/kernels/linpack.h"

extern "C" {
void zgetrf_(const int32_t* m, const int32_t* n, std::complex<double>* a, const int32_t* lda, int32_t* ipiv,
             int32_t* info);
void zgetrs_(const char* trans, const int32_t* n, const int32_t* nrhs, const std::complex<double>* a,
             const int32_t* lda, const int32_t* ipiv, std::complex<double>* b, const int32_t* ldb, int32_t* info,
             std::size_t trans_len);
}

namespace {

using cplx = std::complex<double>;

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
    double rmax = 0.0, bmax = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        cplx r = -p.b[i];
        for (int32_t j = 0; j < n; ++j) r += p.a[static_cast<std::size_t>(j) * n + i] * x[j];
        rmax = std::max(rmax, std::abs(r));
        bmax = std::max(bmax, std::abs(p.b[i]));
    }
    return rmax / bmax;
}

// Times `solve` on fresh copies of the problem of order state.range(0): solve(n, a, x) factors a and
// overwrites x (the right-hand side on entry) with the solution.
template <class Solve>
void run(benchmark::State& state, Solve solve) {
    const auto n = static_cast<int32_t>(state.range(0));
    const Problem p = make_problem(n);
    std::vector<cplx> a, x;
    for (auto _ : state) {
        state.PauseTiming();
        a = p.a;
        x = p.b;
        state.ResumeTiming();
        solve(n, a, x);
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["residual"] = residual(p, x, n);
}

void BM_zgeco_zgesl(benchmark::State& state) {
    double rcond = 0.0;
    run(state, [&](int32_t n, std::vector<cplx>& a, std::vector<cplx>& x) {
        std::vector<int32_t> ipvt(n);
        std::vector<cplx> z(n);
        zeb::zgeco(a.data(), n, n, ipvt.data(), rcond, z.data());
        zeb::zgesl(a.data(), n, n, ipvt.data(), x.data(), 0);
    });
    state.counters["rcond"] = rcond;
}

void BM_zgetrf_zgetrs(benchmark::State& state) {
    int32_t info = 0;
    run(state, [&](int32_t n, std::vector<cplx>& a, std::vector<cplx>& x) {
        std::vector<int32_t> ipiv(n);
        const int32_t one = 1;
        zgetrf_(&n, &n, a.data(), &n, ipiv.data(), &info);
        zgetrs_("N", &n, &one, a.data(), &n, ipiv.data(), x.data(), &n, &info, 1);
    });
    if (info != 0) state.SkipWithError("zgetrf/zgetrs reported a singular matrix");
}

}  // namespace

BENCHMARK(BM_zgeco_zgesl)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_zgetrf_zgetrs)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
