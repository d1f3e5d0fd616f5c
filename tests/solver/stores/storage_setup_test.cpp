// The storage set-up of the out-of-core matrix: the SKYLINE page partition and its limits, the page
// files with every page but the last written as zeros, the DISKSTOR block partition with every block
// written as zeros, the listing report and the stop when a buffer cannot be allocated.
#include "solver/stores/storage_setup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/file_names.h"
#include "runtime/named_arrays.h"
#include "solver/state/run_blocks.h"
#include "solver/state/store_blocks.h"
#include "tests/solver/control/command_session.h"

using namespace zeb;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// A run started with an empty command file: the listing and the terminal on files of the job CASE.
class StorageSetup : public ::testing::Test {
protected:
    // Zeroes zebct3 and blcdi2 so that no unit, count or partition from an earlier test carries
    // over, and names the job CASE, whose files the listing, terminal and page files are.
    StorageSetup() {
        zebct3 = {};
        blcdi2 = {};
        zebct0 = Name8("CASE");
    }
    // A unit number of 0 stands for no open unit, so only the units that a set-up opened are
    // closed.
    ~StorageSetup() override {
        for (Anchor<dcomplex>* a : {&matri2, &matri3, &matri4, &matri5, &matri6}) freevs(*a, a->n, 16);
        for (int32_t* lu : {&zebct3.col_unit, &zebct3.blc_unit, &blcdi2.block_unit})
            if (*lu != 0) clsf(*lu);
    }

    // Resolves a logical name such as MATACOL to its file path: modnam selects the name and
    // current_path gives the path for it.
    static std::string path_of(std::string_view lname) {
        modnam(lname);
        return std::string(current_path());
    }
    static std::vector<unsigned char> bytes_of(std::string_view lname) { return zebtest::read_bytes(path_of(lname)); }

    zebtest::CommandSession session{"* storage\nEND\n", 1};
};

std::string text(const std::string& key, int num) { return zebtest::message_text(key, num, 1); }

// The expected partition of n columns: the page count, the terms of the largest page and the
// largest number of columns of a page plus one.
struct Partition {
    int32_t n, pages, largest, columns_plus_one;
};

// Column j holds j upper terms, so n = 180 gives 180 x 181 / 2 = 16290 terms, under 16384, in one
// page; column 181 would bring that page to 16471, so it opens page 2. The largest page of 9913 is
// columns 8191 and 8192, 16383 terms.
TEST_F(StorageSetup, SkylinePagesHoldFewerThan16384TermsEach) {
    const Partition cases[] = {
        {1, 1, 1, 2},
        {180, 1, 16290, 181},
        {181, 2, 16290, 181},
        {9913, 4096, 16383, 181},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(skyline_pages(c.n), c.pages);
        EXPECT_EQ(zebct3.pages, c.pages);
        EXPECT_EQ(zebct3.page_terms, c.largest);
        EXPECT_EQ(zebct3.page_columns, c.columns_plus_one);
        // The table covers the columns without gaps, every page under the bound and full: its next
        // column would have reached it.
        int64_t largest = 0;
        for (int32_t k = 1; k <= c.pages; ++k) {
            // Entry 2 of a page is its first column and entry 3 is one past its last, so
            // consecutive pages share a bound.
            const auto t = [k](int32_t entry) { return zebct3.page_table(entry, k); };
            EXPECT_EQ(t(1), 1);
            EXPECT_EQ(t(2), k == 1 ? 1 : zebct3.page_table(3, k - 1));
            int64_t total = 0;
            // The sum of the column indices is the page's term count.
            for (int64_t j = t(2); j < t(3); ++j) total += j;
            EXPECT_LT(total, 16384);
            if (k < c.pages) {
                // Every page but the last is full: adding column t(3) would reach the bound, so
                // the partition fills each page greedily.
                EXPECT_GE(total + t(3), 16384);
            }
            largest = std::max(largest, total);
        }
        EXPECT_EQ(zebct3.page_table(3, c.pages), c.n + 1);
        EXPECT_EQ(largest, c.largest);
    }
    // From column 8193 on every column is a page of its own.
    EXPECT_EQ(skyline_pages(9913), 4096);
    EXPECT_EQ(zebct3.page_table(2, 4096), 9913);
    EXPECT_EQ(zebct3.page_table(2, 4095), 9912);
    EXPECT_EQ(skyline_pages(9914), 4097);
}

// With one page the whole skyline stays in the buffers: a record is 16290 terms plus one 16-byte
// slot for the four-integer descriptor, 16 x 16291 = 260656 bytes, reported as 254.55 KB.
TEST_F(StorageSetup, OnePageIsKeptInMemoryAndNothingWritten) {
    zebct3.n = 180;
    prepca();
    EXPECT_EQ(zebct3.pages, 1);
    EXPECT_EQ(zebct3.page_terms, 16290);
    EXPECT_EQ(zebct3.page_columns, 181);
    EXPECT_EQ(zebct3.records_per_page, 1);
    EXPECT_EQ(zebct3.terms_per_record, 16291);
    const int32_t desc[4] = {1, 1, 1, 181};
    EXPECT_TRUE(std::equal(desc, desc + 4, zebct3.col_page_desc));
    EXPECT_TRUE(std::equal(desc, desc + 4, zebct3.blc_page_desc));
    EXPECT_EQ(rio::record_length(zebct3.col_unit), 16 * 16291);
    EXPECT_EQ(rio::record_length(zebct3.blc_unit), 16 * 16291);
    EXPECT_TRUE(bytes_of("MATACOL").empty());
    EXPECT_TRUE(bytes_of("MATABLC").empty());
    EXPECT_EQ(zebct3.page_writes, 0);
    for (Anchor<dcomplex>* a : {&matri3, &matri4, &matri5, &matri6}) EXPECT_EQ(a->n, 16290);
    EXPECT_TRUE(std::all_of(matri3.ptr, matri3.ptr + 16290, [](dcomplex z) { return z == dcomplex{}; }));
    EXPECT_TRUE(std::all_of(matri4.ptr, matri4.ptr + 16290, [](dcomplex z) { return z == dcomplex{}; }));

    const std::string lst = session.listing();
    EXPECT_THAT(lst, HasSubstr(text("PREPCA", 3)));
    EXPECT_THAT(lst, HasSubstr("Number of pages: 1"));
    EXPECT_THAT(lst, HasSubstr("Terms of the largest page: 16290"));
    EXPECT_THAT(lst, HasSubstr("Largest number of columns of a page, plus one: 181"));
    EXPECT_THAT(lst, HasSubstr("Records in all: 1"));
    EXPECT_THAT(lst, HasSubstr("Record length in bytes: 260656"));
    EXPECT_THAT(lst, HasSubstr("Size of each file:     254.55 KB"));
}

// With n = 181 only page 1 goes to file; page 2, the last, stays in memory, so its descriptor {2,
// 1, 181, 182} is the current one and the page-write count is 2.
TEST_F(StorageSetup, EveryPageButTheLastIsWrittenAsZerosWithItsDescriptor) {
    // A file left by an earlier run is replaced.
    zebtest::write_file(path_of("MATACOL"), std::string(1000000, 'x'));
    zebct3.n = 181;
    prepca();
    ASSERT_EQ(zebct3.pages, 2);
    const int32_t last[4] = {2, 1, 181, 182};
    EXPECT_TRUE(std::equal(last, last + 4, zebct3.col_page_desc));
    EXPECT_TRUE(std::equal(last, last + 4, zebct3.blc_page_desc));
    EXPECT_EQ(zebct3.page_writes, 2);
    for (const char* file : {"MATACOL", "MATABLC"}) {
        SCOPED_TRACE(file);
        // Both units are flushed so that the record written by prepca is on file before the bytes
        // are read.
        rio::flush(zebct3.col_unit);
        rio::flush(zebct3.blc_unit);
        const auto b = bytes_of(file);
        // One record exactly: the million-byte file left beforehand was replaced, not overwritten
        // in place.
        ASSERT_EQ(b.size(), 16u * 16291u);
        EXPECT_TRUE(std::all_of(b.begin(), b.begin() + 16 * 16290, [](unsigned char c) { return c == 0; }));
        int32_t desc[4];
        std::memcpy(desc, b.data() + 16 * 16290, 16);
        EXPECT_THAT(desc, ::testing::ElementsAre(1, 1, 1, 181));
    }
}

TEST_F(StorageSetup, LargeFilesAreReportedInMegabytes) {
    zebct3.n = 400;
    prepca();
    EXPECT_EQ(zebct3.pages, 5);
    const std::string lst = session.listing();
    EXPECT_THAT(lst, HasSubstr(" MB"));
    EXPECT_THAT(lst, Not(HasSubstr(" KB")));
}

// The expected stop for n columns: the message number and a text the listing must hold ("" matches
// any listing).
struct SkylineStop {
    int32_t n;
    int num;
    std::string values;
};

// 9914 columns need 4097 pages and stop with message 2; 16384 columns stop with message 1, quoting
// 16385 terms. MATACOL must not exist, so each stop comes before any page file is opened.
TEST_F(StorageSetup, SkylineStopsBeforeAnyFileWhenTheMatrixDoesNotFit) {
    const SkylineStop cases[] = {{9914, 2, ""}, {16384, 1, "16385 terms, more than the 16384 terms"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        zebct3.n = c.n;
        EXPECT_EXIT(prepca(), ::testing::ExitedWithCode(3), "");
        const std::string lst = session.listing();
        EXPECT_THAT(lst, HasSubstr(text("PREPCA", c.num)));
        EXPECT_THAT(lst, HasSubstr(c.values));
        EXPECT_FALSE(std::filesystem::exists(path_of("MATACOL")));
    }
}

struct Blocks {
    int32_t n, nb;
};

// Blocks are 256 x 256, so nb is n / 256 rounded up: 1 and 256 give 1, 257 gives 2, 600 gives 3. A
// block record is 65536 terms of 16 bytes, 1 MiB, and all nb x nb blocks are written as zeros.
TEST_F(StorageSetup, DiskstorWritesEveryBlockAsZeros) {
    const Blocks cases[] = {{1, 1}, {256, 1}, {257, 2}, {600, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        // A longer file left by an earlier case is replaced, not overwritten.
        zebtest::write_file(path_of("MATABLC"), std::string(10 << 20, 'x'));
        zebct3.n = c.n;
        zebct3.block_writes = 0;
        prepbc();
        EXPECT_EQ(blcdi2.block_rows, c.nb);
        EXPECT_EQ(blcdi2.block_columns, c.nb);
        EXPECT_EQ(zebct3.block_dim, 256);
        EXPECT_EQ(zebct3.page_terms, 65536);
        EXPECT_EQ(zebct3.records_per_page, 1);
        EXPECT_EQ(zebct3.terms_per_record, 65536);
        EXPECT_EQ(zebct3.block_writes, c.nb * c.nb);
        EXPECT_EQ(matri2.n, 8 * 65536);
        // The block unit is closed so the file is complete before it is read.
        clsf(blcdi2.block_unit);
        const auto b = bytes_of("MATABLC");
        EXPECT_EQ(b.size(), std::size_t(c.nb) * c.nb * (1u << 20));
        EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](unsigned char x) { return x == 0; }));
        // The buffer is freed in each case so that the next prepbc can allocate it again.
        freevs(matri2, matri2.n, 16);
    }
    // The listing checked is the one left by the last case, n = 600: 3 by 3 blocks, 9 records of 1
    // MiB, 9.00 MB.
    const std::string lst = session.listing();
    EXPECT_THAT(lst, HasSubstr(text("PREPBC", 1)));
    EXPECT_THAT(lst, HasSubstr("Number of blocks: 3 by 3"));
    EXPECT_THAT(lst, HasSubstr("Block dimension: 256"));
    EXPECT_THAT(lst, HasSubstr("Records in all: 9"));
    EXPECT_THAT(lst, HasSubstr("Record length in bytes: 1048576"));
    EXPECT_THAT(lst, HasSubstr("Size of the file:       9.00 MB"));
}

using zebtest::NoMemory;

TEST_F(StorageSetup, ExhaustedMemoryStopsTheSetUp) {
    struct Case {
        void (*setup)();
        int32_t n;
        const char* key;
        int num;
        const char* array;
    };
    // Each case pairs a set-up with the message number and the name of the buffer it cannot
    // allocate.
    const Case cases[] = {{prepca, 181, "PREPCA", 13, "CDA"}, {prepbc, 300, "PREPBC", 10, "BLC"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        zebct3.n = c.n;
        EXPECT_EXIT(
            {
                static NoMemory none;
                set_array_allocator(&none);
                c.setup();
            },
            ::testing::ExitedWithCode(3), "");
        // The stop names the buffer after the message, and the same line must reach both the
        // listing and the terminal.
        const std::string message = text(c.key, c.num) + " " + c.array;
        EXPECT_THAT(session.listing(), HasSubstr(message));
        EXPECT_THAT(session.terminal(), HasSubstr(message));
    }
}

}  // namespace
