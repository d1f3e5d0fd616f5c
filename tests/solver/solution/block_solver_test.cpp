// The out-of-core solutions against the in-memory one: one diagonally dominant random complex system,
// put into the stores through their element-column interface (half of each column added after the
// other, so the accumulation counts), with its free terms, solved with two load cases and 11 monostatic
// vectors in MEMORY, SWAPPING (tiles of 128), DISKSTOR (blocks of 256) and SKYLINE (column-segment
// pages), for orders on both sides of the tile, block and page sizes; the transfer counts and their
// lines; the stops on a singular diagonal block and on a zero pivot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <random>
#include <vector>

#include "runtime/block_files.h"
#include "runtime/units.h"
#include "solver/assembly/assembly.h"
#include "solver/solution/solution.h"
#include "solver/state/array_triples.h"
#include "solver/state/run_blocks.h"
#include "solver/state/store_blocks.h"
#include "solver/stores/storage_setup.h"
#include "solver/stores/stores.h"
#include "tests/solver/solution/solution_fixture.h"

namespace {

using namespace zeb;
using zebtest::cd;

constexpr int32_t kLoads = 2;
constexpr int32_t kMono = 11;
constexpr double kAlpha = 0.5;  // the free term of every node

struct Solved {
    std::vector<cd> b;     // the load cases, n x 2
    std::vector<cd> mono;  // the monostatic vectors, n x 11
};

class BlockSolver : public zebtest::SolutionTest {
protected:
    // The assembled matrix (free term not yet on the diagonal), right-hand sides and monostatic vectors.
    void make_case(int32_t n, unsigned seed) {
        n_ = n;
        std::mt19937 gen(seed);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        a_.assign(std::size_t(n) * n, cd{});
        for (auto& v : a_) v = cd(u(gen), u(gen));
        for (int32_t i = 0; i < n; ++i) a_[std::size_t(i) * n + i] += cd(n + 2.0, 0.5);
        rhs_.assign(std::size_t(n) * kLoads, cd{});
        for (auto& v : rhs_) v = cd(u(gen), u(gen));
        mono_.assign(std::size_t(n) * kMono, cd{});
        for (auto& v : mono_) v = cd(u(gen), u(gen));
    }

    // The case's blocks and files for one storage; VECMST holds the monostatic vectors.
    void start(int32_t storage, int32_t priority) {
        const int32_t n = n_;
        zebct3 = {};
        zebct3.formulation = kHelmholtz;
        zebct3.storage = storage;
        zebct3.priority = priority;
        zebct3.n = zebct3.rows = zebct3.unknowns = n;
        zebct3.terms = n * n;
        zebct3.load_cases = kLoads;
        for (int32_t l = 1; l <= kLoads; ++l) zebct3.load_kind(l) = 2;
        zebct0 = Name8("CASE");
        for (int32_t i = 1; i <= n; ++i) matr13(i) = kAlpha;
        allocate_array("B", matri9.b, int64_t{n} * kLoads);
        matri9.ld = n;
        std::copy(rhs_.begin(), rhs_.end(), matri9.b.ptr);
        dirc7.nfar = 2;
        dirc7.mode(1) = 1;
        dirc7.ndir(1) = 8;
        dirc7.mode(2) = 1;
        dirc7.ndir(2) = 3;
        dirc7.mono_records = 1;
        dirc7.mono_values = n;
        dirc7.mono_record_bytes = 16 * n;
        if (dirc7.vecmst_unit == 0) taklu(dirc7.vecmst_unit);
        for (int32_t v = 1; v <= kMono; ++v)
            fwrblk("CASE", "VECMST  ", v, &mono_[std::size_t(v - 1) * n], 16 * n, dirc7.vecmst_unit);
    }

    Solved finish() {
        const int32_t n = n_;
        Solved s{std::vector<cd>(matri9.b.ptr, matri9.b.ptr + std::size_t(n) * kLoads),
                 std::vector<cd>(std::size_t(n) * kMono)};
        for (int32_t v = 1; v <= kMono; ++v)
            frdblk("CASE", "VECMST  ", v, &s.mono[std::size_t(v - 1) * n], 16 * n, dirc7.vecmst_unit);
        release_array("B", matri9.b);
        return s;
    }

    // The matrix columns added through "ACOL8", eight columns at a time, each column in two halves.
    void inject() {
        const int32_t n = n_;
        allocate_array("ACOL8", matri8, 8 * int64_t{n});
        for (int32_t half = 0; half < 2; ++half)
            for (int32_t j0 = 1; j0 <= n; j0 += 8) {
                const int32_t cnt = std::min(8, n - j0 + 1);
                std::vector<int32_t> cols(static_cast<std::size_t>(cnt));
                for (int32_t c = 0; c < cnt; ++c) {
                    cols[std::size_t(c)] = j0 + c;
                    for (int32_t i = 1; i <= n; ++i) {
                        const cd v = a_[std::size_t(j0 + c - 1) * n + (i - 1)];
                        matri8(int64_t{c} * n + i) = half == 0 ? v * 0.25 : v * 0.75;
                    }
                }
                if (zebct3.storage == kSkyline)
                    cldsk2(cnt, cols);
                else
                    cldsk1(cnt, cols);
            }
        release_array("ACOL8", matri8);
    }

    Solved memory() {
        start(kMemory, 0);
        const int32_t n = n_;
        allocate_array("A", matri1, int64_t{n} * n);
        std::copy(a_.begin(), a_.end(), matri1.ptr);
        for (int32_t i = 1; i <= n; ++i) matri1(int64_t{i - 1} * n + i) -= kAlpha;
        solmem();
        return finish();
    }

    Solved swapping(int32_t* reads = nullptr, int32_t* writes = nullptr) {
        start(kBlocks, 1);
        prepfc();
        prepbl();
        inject();
        colblc();
        angbc1();
        for (int32_t i = (n_ + 127) / 128; i >= 1; --i) release_array("XMATJ ", stokc1.xmatj(i));
        const int32_t r0 = zebct3.block_reads, w0 = zebct3.block_writes;
        solbc1();
        if (reads != nullptr) *reads = zebct3.block_reads - r0;
        if (writes != nullptr) *writes = zebct3.block_writes - w0;
        endres();
        return finish();
    }

    Solved diskstor() {
        start(kBlocks, 2);
        prepfc();
        prepbc();
        inject();
        angbc2();
        solbc2();
        endres();
        return finish();
    }

    // The pages filled as the assembly leaves them (the pages in memory written when there are several),
    // the free terms, the solution; the page transfers of the solution into READS and WRITES.
    Solved skyline(int32_t* reads = nullptr, int32_t* writes = nullptr) {
        start(kSkyline, 0);
        prepca();
        inject();
        if (zebct3.pages > 1) caflsh();
        angca();
        const int32_t r0 = zebct3.page_reads, w0 = zebct3.page_writes;
        solca();
        if (reads != nullptr) *reads = zebct3.page_reads - r0;
        if (writes != nullptr) *writes = zebct3.page_writes - w0;
        endres();
        return finish();
    }

    int32_t n_ = 0;
    std::vector<cd> a_, rhs_, mono_;
};

double relative(const std::vector<cd>& x, const std::vector<cd>& ref) {
    double num = 0.0, den = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        num = std::max(num, std::abs(x[i] - ref[i]));
        den = std::max(den, std::abs(ref[i]));
    }
    return num / den;
}

TEST_F(BlockSolver, SwappingAndDiskstorGiveTheInMemorySolution) {
    for (int32_t n : {1, 127, 128, 129, 255, 256, 257, 300, 600}) {
        SCOPED_TRACE(n);
        make_case(n, 17u + unsigned(n));
        const Solved mem = memory();
        // The in-memory solution solves the system: the residual of load case 1 is at rounding level.
        double res = 0.0;
        for (int32_t i = 0; i < n; ++i) {
            cd s = -rhs_[std::size_t(i)];
            for (int32_t j = 0; j < n; ++j)
                s += (a_[std::size_t(j) * n + i] - (i == j ? kAlpha : 0.0)) * mem.b[std::size_t(j)];
            res = std::max(res, std::abs(s));
        }
        EXPECT_LT(res, 1e-11);
        const Solved swap = swapping();
        EXPECT_LT(relative(swap.b, mem.b), 1e-10);
        EXPECT_LT(relative(swap.mono, mem.mono), 1e-10);
        const Solved disk = diskstor();
        EXPECT_LT(relative(disk.b, mem.b), 1e-10);
        EXPECT_LT(relative(disk.mono, mem.mono), 1e-10);
        // Every monostatic vector was solved, not only the first batch.
        EXPECT_GT(relative(mem.mono, mono_), 1e-3);
        EXPECT_GT(std::abs(disk.mono.back() - mono_.back()), 1e-6);
    }
}

// DISKSTOR with its block file held in memory (INCORE_MATABLC), whose records are whole blocks: the
// columns added during the assembly reach the blocks as they do on disk.
TEST_F(BlockSolver, DiskstorWithItsBlockFileInMemory) {
    for (int32_t n : {200, 600}) {
        SCOPED_TRACE(n);
        make_case(n, 5u + unsigned(n));
        const Solved mem = memory();
        ::setenv("INCORE_MATABLC", "YES", 1);
        const Solved disk = diskstor();
        ::unsetenv("INCORE_MATABLC");
        EXPECT_LT(relative(disk.b, mem.b), 1e-10);
        EXPECT_LT(relative(disk.mono, mem.mono), 1e-10);
    }
}

// One page (n <= 180), the first page full and the next of one column (181), two pages (182) and 11 pages
// (600).
TEST_F(BlockSolver, SkylineGivesTheInMemorySolution) {
    for (int32_t n : {1, 100, 180, 181, 182, 600}) {
        SCOPED_TRACE(n);
        make_case(n, 29u + unsigned(n));
        const Solved mem = memory();
        const Solved sky = skyline();
        EXPECT_LT(relative(sky.b, mem.b), 1e-10);
        EXPECT_LT(relative(sky.mono, mem.mono), 1e-10);
        EXPECT_GT(std::abs(sky.mono.back() - mono_.back()), 1e-6);
    }
}

// Five pages: the factorisation reads both halves of every active page and of its previous pages, but
// for page 3 page 1, which the copy of page 1 made when page 2 started still holds, and writes each
// active page to both files; each substitution reads every page of one file once, for the load cases and for the
// one batch of monostatic vectors; the end of the solution prints the totals of the run.
TEST_F(BlockSolver, SkylineTransferCountsOfFivePagesAndTheirLine) {
    make_case(400, 7u);
    int32_t reads = 0, writes = 0;
    skyline(&reads, &writes);
    ASSERT_EQ(zebct3.pages, 5);
    int32_t factor_reads = 2 * 5;
    for (int32_t p = 3; p <= 5; ++p) factor_reads += 2 * (p == 3 ? 1 : p - 1);
    EXPECT_EQ(reads, factor_reads + 2 * (5 + 5));
    EXPECT_EQ(writes, 2 * 5);
    const std::string line = zebtest::line_with(listing(), "records read:");
    EXPECT_NE(line.find(std::to_string(zebct3.page_reads)), std::string::npos) << line;
    EXPECT_NE(line.find(std::to_string(zebct3.page_writes)), std::string::npos) << line;
    EXPECT_NE(zebtest::line_with(listing(), "Monostatic vectors solved together:").find("11"), std::string::npos);
}

// Without pivoting, a zero assembled diagonal term is reported and the elimination goes on when the
// pivot it leads to is not zero; a pivot that becomes zero stops the run with its column, exit 3,
// instead of dividing by zero and printing NaN.
TEST_F(BlockSolver, SkylineZeroDiagonalGoesOnAndZeroPivotStops) {
    // [[2, 1], [1, 0]] after the free terms: U(2, 2) = -0.5.
    make_case(2, 3u);
    a_ = {cd(2.0 + kAlpha), cd(1.0), cd(1.0), cd(kAlpha)};
    const Solved mem = memory();
    const Solved sky = skyline();
    EXPECT_LT(relative(sky.b, mem.b), 1e-12);
    EXPECT_NE(listing().find("Zero assembled diagonal term in column 2"), std::string::npos) << listing();
    // [[1, 1, 0], [1, 1, 0], [0, 0, 1]]: the second pivot is 1 - 1 = 0.
    make_case(3, 3u);
    a_.assign(9, cd{});
    a_[0] = a_[1] = a_[3] = a_[4] = a_[8] = cd(1.0);
    for (int32_t i = 0; i < 3; ++i) a_[std::size_t(i) * 3 + i] += kAlpha;
    EXPECT_EXIT(skyline(), ::testing::ExitedWithCode(3), "");
    EXPECT_NE(listing().find("Zero pivot in column 2"), std::string::npos) << listing();
}

// Three tiles a side: forward step I reads 1 + (3 - I) + 2 (3 - I)^2 tiles and writes (3 - I)^2, the last
// block and each backward step I read 1 + (3 - I); the end of the solution prints the totals of the run.
TEST_F(BlockSolver, TransferCountsOfThreeTilesAndTheirLine) {
    make_case(300, 5u);
    int32_t reads = 0, writes = 0;
    swapping(&reads, &writes);
    int32_t forward_reads = 0, forward_writes = 0, backward_reads = 0;
    for (int32_t i = 1; i <= 2; ++i) {
        forward_reads += 1 + (3 - i) + 2 * (3 - i) * (3 - i);
        forward_writes += (3 - i) * (3 - i);
    }
    for (int32_t i = 1; i <= 3; ++i) backward_reads += 1 + (3 - i);
    EXPECT_EQ(reads, forward_reads + backward_reads);
    EXPECT_EQ(writes, forward_writes);
    // Conversion 9 writes; free terms 3 reads and 3 writes.
    EXPECT_EQ(zebct3.block_reads, reads + 3);
    EXPECT_EQ(zebct3.block_writes, writes + 12);
    const std::string line = zebtest::line_with(listing(), "tiles read:");
    EXPECT_NE(line.find(std::to_string(reads + 3)), std::string::npos) << line;
    EXPECT_NE(line.find(std::to_string(writes + 12)), std::string::npos) << line;
    // The reports of the forward elimination and the final ones, with the block numbers.
    const std::string lst = listing();
    EXPECT_NE(lst.find("Forward elimination of the blocks started at"), std::string::npos);
    EXPECT_NE(lst.find("Reciprocal condition of the diagonal blocks"), std::string::npos);
    EXPECT_NE(lst.find("Determinant of the diagonal blocks"), std::string::npos);
}

// A zero last block row leaves a zero reduced diagonal block, which has no inverse: the run stops at it
// with its number, exit 3, instead of dividing by zero.
TEST_F(BlockSolver, SingularDiagonalBlockStops) {
    make_case(300, 9u);
    for (int32_t j = 0; j < 300; ++j)
        for (int32_t i = 256; i < 300; ++i) a_[std::size_t(j) * 300 + i] = 0.0;
    for (int32_t i = 257; i <= 300; ++i) matr13(i) = 0.0;
    EXPECT_EXIT(
        {
            start(kBlocks, 1);
            prepfc();
            prepbl();
            inject();
            colblc();
            for (int32_t i = 257; i <= 300; ++i) matr13(i) = 0.0;
            angbc1();
            solbc1();
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_NE(listing().find("The diagonal block"), std::string::npos);
}

}  // namespace
