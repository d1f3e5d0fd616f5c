// The page transfer of SKYLINE storage: the record layout of a page (its terms record after record,
// the descriptor after the last term), the read back into the buffer and the descriptor, and the
// transfer counts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <vector>

#include "runtime/platform/record_io.h"
#include "solver/solution/solution.h"
#include "solver/state/run_blocks.h"
#include "solver/stores/stores.h"
#include "tests/support/test_support.h"

using namespace zeb;

namespace {

TEST(ColumnPageStore, APageSpreadOverTwoRecordsEndsWithItsDescriptor) {
    zebtest::TempDir dir;
    rio::initialise();
    zebct3 = {};
    // Five terms a page, three terms a record: records 2p - 1 and 2p.
    zebct3.page_terms = 5;
    zebct3.records_per_page = 2;
    zebct3.terms_per_record = 3;
    constexpr int lu = 70;
    rio::OpenOptions opts;
    opts.access = rio::Access::Direct;
    opts.form = rio::Form::Unformatted;
    opts.recl = 48;
    ASSERT_EQ(rio::open_unit(lu, "pages", opts), 0);

    std::vector<dcomplex> page{{1, -1}, {2, -2}, {3, -3}, {4, -4}, {5, -5}};
    int32_t desc[4] = {2, 1, 7, 9};
    ewrtap(lu, 2, page, desc, 2);
    ewrtap(lu, 2, page, desc, 3);  // any other mode transfers nothing
    rio::flush(lu);
    const auto bytes = zebtest::read_bytes("pages");
    ASSERT_EQ(bytes.size(), 4u * 48u);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.begin() + 96, [](unsigned char c) { return c == 0; }));
    double first[6];
    std::memcpy(first, bytes.data() + 96, 48);
    EXPECT_THAT(first, ::testing::ElementsAre(1, -1, 2, -2, 3, -3));
    double rest[4];
    std::memcpy(rest, bytes.data() + 144, 32);
    EXPECT_THAT(rest, ::testing::ElementsAre(4, -4, 5, -5));
    int32_t stored[4];
    std::memcpy(stored, bytes.data() + 176, 16);
    EXPECT_THAT(stored, ::testing::ElementsAre(2, 1, 7, 9));

    std::vector<dcomplex> back(5, dcomplex{9, 9});
    int32_t back_desc[4] = {};
    ewrtap(lu, 2, back, back_desc, 1);
    EXPECT_EQ(back, page);
    EXPECT_THAT(back_desc, ::testing::ElementsAre(2, 1, 7, 9));
    EXPECT_EQ(zebct3.page_writes, 1);
    EXPECT_EQ(zebct3.page_reads, 1);
    rio::close_unit(lu);
}

}  // namespace
