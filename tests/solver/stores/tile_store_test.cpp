// The files of BLOCKS storage read back by an independent reader: the zero-filled column file, the tile
// file after the conversion (header record, tile (3, 2) of a 300 x 300 matrix at record 9 with 44 rows),
// the DISKSTOR block file filled through the element columns; the free-term checks of both priorities;
// the symmetry completion in both stores against the in-memory one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "runtime/block_files.h"
#include "runtime/file_names.h"
#include "runtime/units.h"
#include "solver/assembly/assembly.h"
#include "solver/solution/solution.h"
#include "solver/state/array_triples.h"
#include "solver/state/run_blocks.h"
#include "solver/state/store_blocks.h"
#include "solver/stores/storage_setup.h"
#include "solver/stores/stores.h"
#include "tests/solver/control/command_session.h"

using namespace zeb;

namespace {

using cd = std::complex<double>;

// A term that names its row and column.
cd term(int32_t i, int32_t j) { return cd(i, 1000.0 * j); }

void blocks_case(int32_t n, int32_t priority) {
    zebct3 = {};
    zebct3.formulation = kHelmholtz;
    zebct3.storage = kBlocks;
    zebct3.priority = priority;
    zebct3.n = zebct3.rows = zebct3.unknowns = n;
    zebct0 = Name8("CASE");
}

// Every column of MATRIX (column-major, n x n) added through "ACOL8": the first column of each group of
// eight twice at half its value, as an element that repeats a node.
void inject(int32_t n, const std::vector<cd>& matrix) {
    allocate_array("ACOL8", matri8, 8 * int64_t{n});
    for (int32_t j0 = 1; j0 <= n; j0 += 7) {
        const int32_t cnt = std::min(7, n - j0 + 1);
        std::vector<int32_t> cols = {j0};
        for (int32_t i = 1; i <= n; ++i) matri8(i) = 0.5 * matrix[std::size_t(j0 - 1) * n + i - 1];
        for (int32_t c = 0; c < cnt; ++c) {
            cols.push_back(j0 + c);
            for (int32_t i = 1; i <= n; ++i)
                matri8(int64_t{c + 1} * n + i) = (c == 0 ? 0.5 : 1.0) * matrix[std::size_t(j0 + c - 1) * n + i - 1];
        }
        cldsk1(cnt + 1, cols);
    }
    release_array("ACOL8", matri8);
}

std::vector<unsigned char> file_bytes(std::string_view lname) {
    modnam(lname);
    return zebtest::read_bytes(std::string(current_path()));
}

template <class T>
T at(const std::vector<unsigned char>& bytes, std::size_t offset) {
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

TEST(TileStore, ColumnFileZeroFilledThenTilesOfThreeHundredSquare) {
    zebtest::CommandSession session("END\n", 1);
    const int32_t n = 300;
    blocks_case(n, 1);
    prepfc();
    // The set-up: 300 records of 300 zero terms, one column each.
    const auto empty = file_bytes("MATACOL ");
    ASSERT_EQ(empty.size(), std::size_t(300) * 300 * 16);
    EXPECT_EQ(std::count(empty.begin(), empty.end(), 0), std::ptrdiff_t(empty.size()));
    EXPECT_EQ(stokc7.records, 1);
    EXPECT_EQ(stokc7.record_terms, 300);

    std::vector<cd> a(std::size_t(n) * n);
    for (int32_t j = 1; j <= n; ++j)
        for (int32_t i = 1; i <= n; ++i) a[std::size_t(j - 1) * n + i - 1] = term(i, j);
    prepbl();
    inject(n, a);
    colblc();
    clsmt(1);
    EXPECT_NE(presnt("MATACOL "), 1);

    const auto bytes = file_bytes("MATABLC ");
    constexpr std::size_t kRecord = 262160;
    ASSERT_EQ(bytes.size(), 10 * kRecord);
    EXPECT_EQ(at<int32_t>(bytes, 0), 300);
    EXPECT_EQ(at<int32_t>(bytes, 4), 300);
    EXPECT_EQ(at<int32_t>(bytes, 8), 128);
    // Tile (3, 2): index (3 - 1) 3 + 1 = 7, record 9: rows 257-300, columns 129-256.
    const std::size_t rec9 = 8 * kRecord;
    EXPECT_EQ(at<int32_t>(bytes, rec9), 44);
    EXPECT_EQ(at<int32_t>(bytes, rec9 + 4), 128);
    for (int32_t c : {1, 77, 128})
        for (int32_t r : {1, 30, 44}) {
            const std::size_t off = rec9 + 8 + 16 * (std::size_t(c - 1) * 128 + (r - 1));
            EXPECT_EQ(cd(at<double>(bytes, off), at<double>(bytes, off + 8)), term(256 + r, 128 + c)) << r << ' ' << c;
        }
    // Tile (2, 3): index 5, record 7, 128 rows and 44 columns.
    EXPECT_EQ(at<int32_t>(bytes, 6 * kRecord), 128);
    EXPECT_EQ(at<int32_t>(bytes, 6 * kRecord + 4), 44);
    for (int32_t i = 3; i >= 1; --i) release_array("XMATJ ", stokc1.xmatj(i));
    del("MATABLC ");
}

TEST(TileStore, DiskstorBlockFileFilledThroughTheElementColumns) {
    zebtest::CommandSession session("END\n", 1);
    const int32_t n = 600;
    blocks_case(n, 2);
    prepfc();
    prepbc();
    std::vector<cd> a(std::size_t(n) * n);
    for (int32_t j = 1; j <= n; ++j)
        for (int32_t i = 1; i <= n; ++i) a[std::size_t(j - 1) * n + i - 1] = term(i, j);
    inject(n, a);
    std::byte none{};
    frdblk("CASE", "MATABLC ", -1, &none, 0, blcdi2.block_unit);
    clsf(blcdi2.block_unit);
    const auto bytes = file_bytes("MATABLC ");
    constexpr std::size_t kBlock = 1u << 20;
    ASSERT_EQ(bytes.size(), 9 * kBlock);
    // Block (2, 3) is record 8: rows 257-512, columns 513-600 and, past n, zero columns.
    for (int32_t c : {1, 88, 89, 256})
        for (int32_t r : {1, 256}) {
            const std::size_t off = 7 * kBlock + 16 * (std::size_t(c - 1) * 256 + (r - 1));
            const cd want = c <= 88 ? term(256 + r, 512 + c) : cd{};
            EXPECT_EQ(cd(at<double>(bytes, off), at<double>(bytes, off + 8)), want) << r << ' ' << c;
        }
    // Block (3, 1), record 3: its rows past 600 stay zero.
    const std::size_t off = 2 * kBlock + 16 * (std::size_t(4) * 256 + 100);
    EXPECT_EQ(cd(at<double>(bytes, off), at<double>(bytes, off + 8)), cd{});
    release_array("BLC", matri2);
    del("MATABLC ");
}

// ANGBC1 stops at the first node out of range; ANGBC2 reports every such node (0 is out of its range; one that
// is not a number in words, SOLCN 26, whose text names the solid-angle coefficient too), lists all the
// coefficients and stops.
TEST(TileStore, FreeTermChecksOfBothPriorities) {
    for (int32_t priority : {1, 2}) {
        SCOPED_TRACE(priority);
        zebtest::CommandSession session("END\n", 1);
        const int32_t n = 5;
        blocks_case(n, priority);
        prepfc();
        if (priority == 1) {
            prepbl();
            inject(n, std::vector<cd>(25, cd(1.0, 0.0)));
            colblc();
        } else {
            prepbc();
        }
        for (int32_t i = 1; i <= n; ++i) matr13(i) = 0.5;
        matr13(2) = priority == 1 ? 1.0011 : 0.0;
        matr13(4) = 1.0011;
        if (priority == 2) matr13(3) = std::numeric_limits<double>::quiet_NaN();
        EXPECT_EXIT(priority == 1 ? angbc1() : angbc2(), ::testing::ExitedWithCode(3), "");
        const std::string lst = session.listing();
        const std::string node = "Node";
        std::size_t count = 0;
        for (std::size_t p = lst.find("solid-angle coefficient"); p != std::string::npos;
             p = lst.find("solid-angle coefficient", p + 1))
            ++count;
        EXPECT_EQ(count, priority == 1 ? 1u : 3u) << lst;
        EXPECT_EQ(lst.find("Node 3 : a value there is not a number") != std::string::npos, priority == 2) << lst;
        EXPECT_EQ(lst.find(" Alpha(    5) ") != std::string::npos, priority == 2) << lst;
    }
}

// One plane: nodes 1-4 on it, 5-12 generating off it with images 13-20. The completion in either store
// gives the in-memory completion.
TEST(TileStore, SymmetryCompletionInBothStoresEqualsTheInMemoryOne) {
    const int32_t n = 20;
    std::vector<cd> a(std::size_t(n) * n);
    for (int32_t j = 1; j <= 12; ++j)
        for (int32_t i = 1; i <= n; ++i) a[std::size_t(j - 1) * n + i - 1] = cd(i * 0.37 + j, std::sin(i * j * 1.0));
    const auto symmetry = [&] {
        sympb2.free_images = 1;
        for (int32_t i = 1; i <= n; ++i) {
            sympb2.node_flag(i) = i <= 12 ? 1 : 2;
            sympb2.inod(i, 1) = i <= 4 ? i : (i <= 12 ? i + 8 : i - 8);
        }
    };
    std::vector<cd> memory;
    {
        zebtest::CommandSession session("END\n", 1);
        zebct3 = {};
        zebct3.storage = kMemory;
        zebct3.n = zebct3.rows = zebct3.unknowns = n;
        symmetry();
        allocate_array("A", matri1, int64_t{n} * n);
        std::copy(a.begin(), a.end(), matri1.ptr);
        symat1();
        memory.assign(matri1.ptr, matri1.ptr + n * n);
        release_array("A", matri1);
    }
    for (int32_t priority : {1, 2}) {
        SCOPED_TRACE(priority);
        zebtest::CommandSession session("END\n", 1);
        blocks_case(n, priority);
        symmetry();
        prepfc();
        if (priority == 2) prepbc();
        inject(n, a);
        allocate_array("ACOL8", matri8, 8 * int64_t{n});
        symat2();
        std::vector<cd> got(std::size_t(n) * n);
        if (priority == 1) {
            std::vector<cd> col(matrix_column_terms());
            for (int32_t j = 1; j <= n; ++j) {
                read_matrix_column(j, col);
                std::copy_n(col.begin(), n, got.begin() + std::ptrdiff_t(j - 1) * n);
            }
            clsf(stokc7.unit);
        } else {
            for (int32_t j = 1; j <= n; ++j) {
                const int32_t one[1] = {j};
                bcdskr(1, one);
                std::copy_n(matri8.ptr, n, got.begin() + std::ptrdiff_t(j - 1) * n);
            }
            release_array("BLC", matri2);
            std::byte none{};
            frdblk("CASE", "MATABLC ", -1, &none, 0, blcdi2.block_unit);
            clsf(blcdi2.block_unit);
        }
        release_array("ACOL8", matri8);
        for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(std::abs(got[k] - memory[k]), 0.0, 1e-12) << k;
    }
}

}  // namespace
