// The column-segment pages of SKYLINE storage read back by an independent reader of the page files (a
// record of W terms and the descriptor per page, upper term (r, c) at c (c + 1) / 2 - (T2 - 1) T2 / 2 -
// r + 1 of the page of column c, lower term (r, c) at the place of upper term (c, r)); the page walks of
// one element and their transfers; the columns read back; the free terms; the symmetry completion in the
// pages against the in-memory one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/file_names.h"
#include "runtime/units.h"
#include "solver/assembly/assembly.h"
#include "solver/state/array_triples.h"
#include "solver/state/run_blocks.h"
#include "solver/stores/storage_setup.h"
#include "solver/stores/stores.h"
#include "tests/solver/control/command_session.h"

using namespace zeb;

namespace {

using cd = std::complex<double>;

// A term that names its row and column.
cd term(int32_t i, int32_t j) { return cd(i, 1000.0 * j); }

class SkylineStore : public ::testing::Test {
protected:
    ~SkylineStore() override {
        for (Anchor<dcomplex>* a : {&matri3, &matri4, &matri5, &matri6, &matri8, &matri1})
            if (a->allocated()) freevs(*a, a->n, 16);
        for (int32_t* lu : {&zebct3.col_unit, &zebct3.blc_unit})
            if (*lu != 0) clsf(*lu);
    }
    void start(int32_t n) {
        zebct3 = {};
        zebct3.formulation = kHelmholtz;
        zebct3.storage = kSkyline;
        zebct3.n = zebct3.rows = zebct3.unknowns = n;
        zebct0 = Name8("CASE");
        prepca();
        allocate_array("ACOL8", matri8, 8 * int64_t{n});
    }
    // Every column of the matrix term(i, j) added through "ACOL8", seven columns an element, the first of
    // them twice at half its value, as an element that repeats a node; the pages in memory then written.
    void fill(int32_t n) {
        for (int32_t j0 = 1; j0 <= n; j0 += 7) {
            const int32_t cnt = std::min(7, n - j0 + 1);
            std::vector<int32_t> cols = {j0};
            for (int32_t i = 1; i <= n; ++i) matri8(i) = 0.5 * term(i, j0);
            for (int32_t c = 0; c < cnt; ++c) {
                cols.push_back(j0 + c);
                for (int32_t i = 1; i <= n; ++i)
                    matri8(int64_t{c + 1} * n + i) = (c == 0 ? 0.5 : 1.0) * term(i, j0 + c);
            }
            cldsk2(cnt + 1, cols);
        }
        caflsh();
        rio::flush(zebct3.col_unit);
        rio::flush(zebct3.blc_unit);
    }
    // Record P of a page file: its W terms and its descriptor.
    struct Page {
        std::vector<cd> terms;
        int32_t desc[4];
    };
    static Page page(const char* lname, int32_t p, int32_t w) {
        modnam(lname);
        const auto bytes = zebtest::read_bytes(std::string(current_path()));
        const std::size_t rec = 16u * std::size_t(w + 1);
        Page pg{std::vector<cd>(std::size_t(w)), {}};
        EXPECT_GE(bytes.size(), rec * std::size_t(p));
        if (bytes.size() < rec * std::size_t(p)) return pg;
        std::memcpy(pg.terms.data(), bytes.data() + rec * (p - 1), 16u * std::size_t(w));
        std::memcpy(pg.desc, bytes.data() + rec * (p - 1) + 16u * std::size_t(w), 16);
        return pg;
    }
    zebtest::CommandSession session{"END\n", 1};
};

// Upper term (r, c) (r <= c) of a page whose first column is T2, lower term (c, r) at the same place;
// positions from 1.
int64_t position(int64_t r, int64_t c, int64_t t2) { return c * (c + 1) / 2 - (t2 - 1) * t2 / 2 - r + 1; }

TEST_F(SkylineStore, PagesHoldTheUpperColumnsAndTheLowerRowsAtTheirPositions) {
    struct Case {
        int32_t n, pages, w;         // w 0: whatever the partition gives
        std::vector<int32_t> first;  // first column of each page, then n + 1
    };
    const Case cases[] = {{100, 1, 5050, {1, 101}}, {181, 2, 16290, {1, 181, 182}}, {400, 5, 0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        start(c.n);
        ASSERT_EQ(zebct3.pages, c.pages);
        if (c.w != 0) {
            ASSERT_EQ(zebct3.page_terms, c.w);
        }
        const int32_t w = zebct3.page_terms;
        fill(c.n);
        for (int32_t p = 1; p <= c.pages; ++p) {
            const Page up = page("MATACOL", p, w), low = page("MATABLC", p, w);
            const int32_t t2 = up.desc[2], t3 = up.desc[3];
            EXPECT_THAT(up.desc, ::testing::ElementsAre(p, 1, t2, t3));
            EXPECT_THAT(low.desc, ::testing::ElementsAre(p, 1, t2, t3));
            if (!c.first.empty()) {
                EXPECT_EQ(t2, c.first[std::size_t(p - 1)]);
                EXPECT_EQ(t3, c.first[std::size_t(p)]);
            }
            EXPECT_EQ(t3, p == c.pages ? c.n + 1 : zebct3.page_table(2, p + 1));
            int32_t wrong = 0;
            for (int32_t col = t2; col < t3; ++col)
                for (int32_t r = 1; r <= col; ++r) {
                    const auto at = std::size_t(position(r, col, t2) - 1);
                    wrong += up.terms[at] != term(r, col);
                    wrong += low.terms[at] != term(col, r);
                }
            EXPECT_EQ(wrong, 0);
        }
        if (c.n == 100) {
            EXPECT_EQ(page("MATACOL", 1, c.w).terms[4], term(2, 3));
            EXPECT_EQ(page("MATABLC", 1, c.w).terms[4], term(3, 2));
        }
        if (c.n == 181) {
            EXPECT_EQ(page("MATACOL", 2, c.w).terms[0], term(181, 181));
            EXPECT_EQ(page("MATACOL", 2, c.w).terms[180], term(1, 181));
        }
        clsf(zebct3.col_unit);
        clsf(zebct3.blc_unit);
        zebct3.col_unit = zebct3.blc_unit = 0;
        for (Anchor<dcomplex>* a : {&matri3, &matri4, &matri5, &matri6, &matri8}) freevs(*a, a->n, 16);
    }
}

// Nodes 3, 181 and 7 with page 2 in memory: the upper walk starts at node 181 and changes once, to page 1;
// the lower walk visits page 2 in memory, then page 1. Reading the columns back right after returns what
// was added, the page in memory of each store written once.
TEST_F(SkylineStore, OneElementWalksEachStoreOnceAndReadsBackItsColumns) {
    const int32_t n = 181;
    start(n);
    const int32_t nodes[3] = {3, 181, 7};
    for (int32_t k = 0; k < 3; ++k)
        for (int32_t i = 1; i <= n; ++i) matri8(int64_t{k} * n + i) = term(i, nodes[k]) + cd(k, 0);
    const std::vector<cd> added(matri8.ptr, matri8.ptr + 3 * n);
    const int32_t r0 = zebct3.page_reads, w0 = zebct3.page_writes;
    cldsk2(3, nodes);
    EXPECT_EQ(zebct3.page_reads - r0, 2);
    EXPECT_EQ(zebct3.page_writes - w0, 2);
    EXPECT_EQ(zebct3.col_page_desc[0], 1);
    EXPECT_EQ(zebct3.blc_page_desc[0], 1);
    std::fill_n(matri8.ptr, 3 * n, cd{});
    cldskr(3, nodes);
    EXPECT_EQ(std::vector<cd>(matri8.ptr, matri8.ptr + 3 * n), added);
    EXPECT_EQ(zebct3.page_reads - r0, 4);
    EXPECT_EQ(zebct3.page_writes - w0, 4);
    // Nothing else was touched: column 4 reads back zero.
    const int32_t four[1] = {4};
    cldskr(1, four);
    EXPECT_TRUE(std::all_of(matri8.ptr, matri8.ptr + n, [](cd z) { return z == cd{}; }));
}

// Free terms of 0.5 at every node: each node's free term is listed at print level 2 and each diagonal term
// of the upper store is 0.5 lower on file, the lower store untouched. Then a free term of 1.2 and one of 0:
// both nodes reported, every other node still processed and every page written before the run ends (exit 3).
TEST_F(SkylineStore, FreeTermsOnTheUpperDiagonalAndEveryBadNodeReported) {
    const int32_t n = 181;
    start(n);
    fill(n);
    ctrimp.print_level = 2;
    for (int32_t i = 1; i <= n; ++i) matr13(i) = 0.5;
    angca();
    rio::flush(zebct3.col_unit);
    for (int32_t j : {1, 12, 180, 181}) {
        const int32_t p = j < 181 ? 1 : 2, t2 = j < 181 ? 1 : 181;
        EXPECT_EQ(page("MATACOL", p, 16290).terms[std::size_t(position(j, j, t2) - 1)], term(j, j) - 0.5) << j;
        EXPECT_EQ(page("MATABLC", p, 16290).terms[std::size_t(position(j, j, t2) - 1)], term(j, j)) << j;
    }
    EXPECT_NE(session.listing().find("  Alpha (   12) =  5.000E-01"), std::string::npos) << session.listing();

    matr13(12) = 1.2;
    matr13(181) = 0.0;
    EXPECT_EXIT(angca(), ::testing::ExitedWithCode(3), "");
    const std::string lst = session.listing();
    std::size_t count = 0;
    for (std::size_t at = lst.find("solid-angle coefficient"); at != std::string::npos;
         at = lst.find("solid-angle coefficient", at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << lst;
    // The child wrote both pages: node 13 lower again, nodes 12 and 181 as they were.
    EXPECT_EQ(page("MATACOL", 1, 16290).terms[std::size_t(position(13, 13, 1) - 1)], term(13, 13) - 1.0);
    EXPECT_EQ(page("MATACOL", 1, 16290).terms[std::size_t(position(12, 12, 1) - 1)], term(12, 12) - 0.5);
    EXPECT_EQ(page("MATACOL", 2, 16290).terms[0], term(181, 181) - 0.5);
}

// A half model over five pages: nodes 1-40 on the plane, 41-220 generating with their images 221-400.
// The completion in the pages gives the in-memory completion.
TEST_F(SkylineStore, SymmetryCompletionInThePagesEqualsTheInMemoryOne) {
    const int32_t n = 400;
    std::vector<cd> a(std::size_t(n) * n);
    for (int32_t j = 1; j <= 220; ++j)
        for (int32_t i = 1; i <= n; ++i) a[std::size_t(j - 1) * n + i - 1] = cd(i * 0.37 + j, std::sin(i * j * 1.0));
    const auto symmetry = [&] {
        sympb2.free_images = 1;
        for (int32_t i = 1; i <= n; ++i) {
            sympb2.node_flag(i) = i <= 220 ? 1 : 2;
            sympb2.inod(i, 1) = i <= 40 ? i : (i <= 220 ? i + 180 : i - 180);
        }
    };
    zebct3 = {};
    zebct3.storage = kMemory;
    zebct3.n = zebct3.rows = zebct3.unknowns = n;
    symmetry();
    allocate_array("A", matri1, int64_t{n} * n);
    std::copy(a.begin(), a.end(), matri1.ptr);
    symat1();
    const std::vector<cd> memory(matri1.ptr, matri1.ptr + std::size_t(n) * n);
    release_array("A", matri1);

    start(n);
    ASSERT_EQ(zebct3.pages, 5);
    symmetry();
    for (int32_t j0 = 1; j0 <= n; j0 += 8) {
        std::vector<int32_t> cols;
        for (int32_t j = j0; j < std::min(j0 + 8, n + 1); ++j) {
            std::copy_n(a.begin() + std::ptrdiff_t(j - 1) * n, n, matri8.ptr + std::ptrdiff_t(cols.size()) * n);
            cols.push_back(j);
        }
        cldsk2(static_cast<int32_t>(cols.size()), cols);
    }
    caflsh();
    symat3();
    double worst = 0.0;
    for (int32_t j = 1; j <= n; ++j) {
        const int32_t one[1] = {j};
        cldskr(1, one);
        for (int32_t i = 1; i <= n; ++i)
            worst = std::max(worst, std::abs(matri8(i) - memory[std::size_t(j - 1) * n + i - 1]));
    }
    EXPECT_LT(worst, 1e-12);
}

}  // namespace
