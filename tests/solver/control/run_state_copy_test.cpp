// The reading of a job by another program (zebvorlink): the solver's command loop run between a copy of the
// run state and its restore, under a quiet listing, leaves every block it wrote as it was and nothing on
// the listing.
#include "solver/state/run_state_copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/named_arrays.h"
#include "tests/solver/control/command_session.h"

namespace {

// The bytes of the blocks that reading the chain example writes, and the memory total word.
struct Seen {
    std::vector<std::byte> bytes;
    int32_t* total_word = nullptr;
    bool operator==(const Seen&) const = default;
};

template <class... Blocks>
Seen seen(const Blocks&... blocks) {
    Seen s;
    s.bytes.resize((sizeof blocks + ...));
    std::size_t at = 0;
    const auto add = [&](const auto& b) {
        std::memcpy(s.bytes.data() + at, &b, sizeof b);
        at += sizeof b;
    };
    (add(blocks), ...);
    s.total_word = zeb::dynamic_total_word;
    return s;
}

Seen blocks_now() {
    using namespace zeb;
    return seen(zebct1, zebct2, zebct3, zebct4, xyzpt1, elemen, mater, ondpl1, ondpl2, sympb1, sympb2, gauss1, dirc5,
                dirc6, dirc7, lvlctr, ctrimp, program_profile);
}

TEST(RunStateCopy, AJobReadByAnotherProgramLeavesItsBlocksAndItsListingAsTheyWere) {
    using namespace zeb;
    zebtest::CommandSession s(zebtest::read_file(zebtest::source("examples/chain/chain.zeb")), 0);
    // The program's own state, apart from the solver's start values and from what the job sets.
    lvlctr.language = 0;
    ctrimp.print_level = 2;
    zebct3.n = 3;
    zebct2.f = 5.0;
    int32_t own_total = 0;
    dynamic_total_word = &own_total;
    program_profile.writes_files = false;
    const Seen before = blocks_now();
    const std::string listed = s.listing();
    const int32_t page = ctrimp.page;

    const RunStateCopy copy;
    {
        const QuietListing quiet;
        store_start_values();
        s.run();
    }
    EXPECT_EQ(zebct3.n, 74) << "the job was read";
    EXPECT_EQ(lvlctr.language, 1);
    EXPECT_NE(blocks_now(), before);
    copy.restore();

    EXPECT_TRUE(blocks_now() == before) << "a block the reading wrote is not as it was";
    EXPECT_EQ(s.listing(), listed) << "the reading wrote on the listing";
    EXPECT_EQ(ctrimp.page, page);
}

// A refusal while the listing is quiet is told on the listing all the same.
TEST(RunStateCopy, ARefusalWhileTheListingIsQuietReachesTheListing) {
    using namespace zeb;
    zebtest::CommandSession s("* refused\nLANGUAGE ENGLISH\nNODES\n1 0 0\n", 1);
    const QuietListing quiet;
    EXPECT_EXIT(s.run(), ::testing::ExitedWithCode(kRefusedExit), "");
    EXPECT_NE(s.listing().find(zebtest::message_text("LECZEB", 2, 1)), std::string::npos) << s.listing();
}

}  // namespace
