// The DISKSTOR block file: block (NL, NC) is record (NC - 1) NBR + NL of one block, written and read
// back as it lies in memory, with the transfer counts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <vector>

#include "runtime/file_names.h"
#include "runtime/units.h"
#include "solver/solution/solution.h"
#include "solver/state/run_blocks.h"
#include "solver/state/store_blocks.h"
#include "solver/stores/stores.h"
#include "tests/solver/control/command_session.h"

using namespace zeb;

namespace {

TEST(BlockStore, BlockTwoThreeOfThreeBlockRowsIsRecordEight) {
    zebtest::CommandSession session("* blocks\nEND\n", 1);
    zebct3 = {};
    zebct3.page_terms = 65536;
    zebct0 = Name8("CASE");
    blcdi2.block_rows = blcdi2.block_columns = 3;
    blcdi2.block_unit = 0;
    taklu(blcdi2.block_unit);

    std::vector<dcomplex> block(65536);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = dcomplex(double(i), -double(i));
    ioblc(2, 3, block, 2, 2);
    std::vector<dcomplex> back(65536);
    ioblc(2, 3, back, 1, 1);
    EXPECT_EQ(back, block);
    EXPECT_EQ(zebct3.block_writes, 1);
    EXPECT_EQ(zebct3.block_reads, 1);
    clsf(blcdi2.block_unit);

    modnam("MATABLC");
    const auto bytes = zebtest::read_bytes(std::string(current_path()));
    ASSERT_EQ(bytes.size(), 8u << 20);
    double term[2];
    std::memcpy(term, bytes.data() + (7u << 20) + 16 * 300, 16);
    EXPECT_THAT(term, ::testing::ElementsAre(300.0, -300.0));
}

}  // namespace
