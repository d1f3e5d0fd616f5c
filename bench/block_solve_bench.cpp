// Out-of-core solutions of BLOCKS and SKYLINE storage beside the in-memory solution, on the same
// diagonally dominant random complex system with two load cases, the same OpenBLAS threads, in one run:
// the times of solmem (MEMORY), solbc1 (SWAPPING, 128 x 128 tiles), solbc2 (DISKSTOR, 256 x 256 blocks)
// and solca (SKYLINE, column-segment pages of fewer than 16384 terms), the ratio of each to MEMORY (the
// target is below 2: the out-of-core path bound by its products, not by its transfers) and the bytes
// each moved through its store. The stores are filled through their tile, block and page transfers
// before the clock starts. Arguments: the orders (default 2000 6000); SKYLINE is left out above the
// order given by ZEB_BENCH_SKYLINE_MAX (default: no bound). Run in a scratch directory: the store files
// (16 n^2 bytes each) are written in the current directory.
#include <unistd.h>

#include <chrono>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "runtime/block_files.h"
#include "runtime/blocks.h"
#include "runtime/named_arrays.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"
#include "runtime/units.h"
#include "solver/solution/solution.h"
#include "solver/state/array_triples.h"
#include "solver/state/run_blocks.h"
#include "solver/state/store_blocks.h"
#include "solver/stores/storage_setup.h"
#include "solver/stores/stores.h"

using namespace zeb;
using cd = std::complex<double>;
using zebbench::Clock;
using zebbench::seconds_since;

namespace {

std::vector<cd> g_a, g_b;

void make(int32_t n) {
    std::mt19937_64 gen(7u + n);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    g_a.assign(std::size_t(n) * n, cd{});
    for (auto& v : g_a) v = cd(u(gen), u(gen));
    for (int32_t i = 0; i < n; ++i) g_a[std::size_t(i) * n + i] += cd(n, 0.0);
    g_b.assign(std::size_t(n) * 2, cd{});
    for (auto& v : g_b) v = cd(u(gen), u(gen));
}

void start(int32_t n, int32_t storage, int32_t priority) {
    zebct3 = {};
    zebct3.formulation = kHelmholtz;
    zebct3.storage = storage;
    zebct3.priority = priority;
    zebct3.n = zebct3.rows = zebct3.unknowns = n;
    zebct3.load_cases = 2;
    zebct3.load_kind(1) = zebct3.load_kind(2) = 2;
    zebct0 = Name8("BENCH");
    allocate_array("B", matri9.b, int64_t{n} * 2);
    matri9.ld = n;
    std::copy(g_b.begin(), g_b.end(), matri9.b.ptr);
}

double residual(int32_t n) {
    double r = 0.0;
    for (int32_t i = 0; i < n; i += std::max(1, n / 50)) {
        cd s = -g_b[std::size_t(i)];
        for (int32_t j = 0; j < n; ++j) s += g_a[std::size_t(j) * n + i] * matri9.b(j + 1);
        r = std::max(r, std::abs(s));
    }
    release_array("B", matri9.b);
    return r;
}

struct Result {
    double time, residual, mbytes;
};

Result memory(int32_t n) {
    start(n, kMemory, 0);
    allocate_array("A", matri1, int64_t{n} * n);
    std::copy(g_a.begin(), g_a.end(), matri1.ptr);
    const auto t0 = Clock::now();
    solmem();
    const double t = seconds_since(t0);
    return {t, residual(n), 0.0};
}

Result swapping(int32_t n) {
    start(n, kBlocks, 1);
    inimat();
    opnmtw("MATABLC ", 1, n, n);
    preblc(n, n);
    const int32_t nb = blcdi2.block_rows;
    std::vector<cd> tile(128 * 128);
    for (int32_t a = 1; a <= nb; ++a)
        for (int32_t b = 1; b <= nb; ++b) {
            const int32_t nr = std::min(128, n - 128 * (a - 1)), nc = std::min(128, n - 128 * (b - 1));
            for (int32_t c = 0; c < nc; ++c)
                for (int32_t r = 0; r < nr; ++r)
                    tile[std::size_t(c) * 128 + r] = g_a[std::size_t(128 * (b - 1) + c) * n + 128 * (a - 1) + r];
            putmt(1, a, b, nr, nc, tile);
        }
    const int32_t r0 = zebct3.block_reads, w0 = zebct3.block_writes;
    const auto t0 = Clock::now();
    solbc1();
    const double t = seconds_since(t0);
    const double mb = double(zebct3.block_reads - r0 + zebct3.block_writes - w0) * 262160.0 / 1048576.0;
    clsmt(1);
    del("MATABLC ");
    return {t, residual(n), mb};
}

Result diskstor(int32_t n) {
    start(n, kBlocks, 2);
    prepbc();
    const int32_t nb = blcdi2.block_rows;
    std::vector<cd> block(256 * 256);
    for (int32_t a = 1; a <= nb; ++a)
        for (int32_t b = 1; b <= nb; ++b) {
            std::fill(block.begin(), block.end(), cd{});
            const int32_t nr = std::min(256, n - 256 * (a - 1)), nc = std::min(256, n - 256 * (b - 1));
            for (int32_t c = 0; c < nc; ++c)
                for (int32_t r = 0; r < nr; ++r)
                    block[std::size_t(c) * 256 + r] = g_a[std::size_t(256 * (b - 1) + c) * n + 256 * (a - 1) + r];
            ioblc(a, b, block, 2, 1);
        }
    const int32_t r0 = zebct3.block_reads, w0 = zebct3.block_writes;
    const auto t0 = Clock::now();
    solbc2();
    const double t = seconds_since(t0);
    const double mb = double(zebct3.block_reads - r0 + zebct3.block_writes - w0);
    std::byte none{};
    frdblk("BENCH", "MATABLC ", -1, &none, 0, blcdi2.block_unit);
    clsf(blcdi2.block_unit);
    del("MATABLC ");
    return {t, residual(n), mb};
}

Result skyline(int32_t n) {
    start(n, kSkyline, 0);
    prepca();
    const int32_t np = zebct3.pages;
    const std::span<cd> up = matri3.span(), low = matri4.span();
    for (int32_t p = 1; p <= np; ++p) {
        const int64_t t2 = zebct3.page_table(2, p), t3 = zebct3.page_table(3, p);
        for (int64_t c = t2; c < t3; ++c) {
            const int64_t s = c * (c - 1) / 2 - (t2 - 1) * t2 / 2;
            for (int64_t r = 1; r <= c; ++r) {
                up[std::size_t(s + c - r)] = g_a[std::size_t(c - 1) * n + std::size_t(r - 1)];
                low[std::size_t(s + c - r)] = g_a[std::size_t(r - 1) * n + std::size_t(c - 1)];
            }
        }
        // Every page written, the last one also left in memory, as the free terms leave them.
        int32_t desc[4] = {p, 1, static_cast<int32_t>(t2), static_cast<int32_t>(t3)};
        ewrtap(zebct3.col_unit, p, up, desc, 2);
        ewrtap(zebct3.blc_unit, p, low, desc, 2);
    }
    const int32_t r0 = zebct3.page_reads, w0 = zebct3.page_writes;
    const auto t0 = Clock::now();
    solca();
    const double t = seconds_since(t0);
    const double mb =
        double(zebct3.page_reads - r0 + zebct3.page_writes - w0) * 16.0 * (zebct3.page_terms + 1) / 1048576.0;
    clsf(zebct3.col_unit);
    clsf(zebct3.blc_unit);
    del("MATACOL ");
    del("MATABLC ");
    return {t, residual(n), mb};
}

}  // namespace

int main(int argc, char** argv) {
    zebbench::start_runtime();
    const std::vector<int32_t> orders = zebbench::orders(argc, argv, {2000, 6000});
    const char* bound = std::getenv("ZEB_BENCH_SKYLINE_MAX");
    const int32_t skyline_max = bound != nullptr ? std::atoi(bound) : 1 << 30;
    std::printf("%6s %-9s %9s %7s %10s %10s\n", "n", "storage", "seconds", "ratio", "store MB", "residual");
    for (int32_t n : orders) {
        make(n);
        const Result m = memory(n), s = swapping(n), d = diskstor(n);
        std::vector<std::pair<const char*, Result>> rows = {{"MEMORY", m}, {"SWAPPING", s}, {"DISKSTOR", d}};
        if (n <= skyline_max) rows.emplace_back("SKYLINE", skyline(n));
        for (const auto& [name, r] : rows)
            std::printf("%6d %-9s %9.2f %7.2f %10.0f %10.2e\n", n, name, r.time, r.time / m.time, r.mbytes, r.residual);
        std::fflush(stdout);
    }
    return 0;
}
