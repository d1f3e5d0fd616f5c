// zebap's allocation of "A": an allocator that finds the memory exhausted stops the run with its
// message and exit code 3 before anything touches the array.
#include "coupling/zebap.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "coupling/vorlink.h"
#include "runtime/blocks.h"
#include "runtime/named_arrays.h"
#include "runtime/startup.h"
#include "tests/solver/control/message_text.h"

namespace {

// Every allocation finds the memory exhausted.
class ExhaustedAllocator : public zeb::ArrayAllocator {
public:
    void check_arguments(Entry, int64_t, int32_t) override {}
    zeb::Allocation allocate(const void*, int64_t, int32_t) override { return {nullptr, nullptr, -1}; }
    void release(const void*, int64_t, int32_t, int64_t, const zeb::Allocation&) override {}
};

TEST(ZebapAllocation, ExhaustedMemoryForAStopsTheRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The terminal and the listing both on standard error, where the death test reads.
            ::dup2(2, 1);
            zeb::iniuse();
            zeb::lunit.listing = zeb::lunit.term_out;
            static ExhaustedAllocator refusing;
            zeb::set_array_allocator(&refusing);
            zeb::vorlink::vcase = {};
            zeb::vorlink::vcase.n = zeb::vorlink::vcase.rows = zeb::vorlink::vcase.columns = 4;
            zeb::vorlink::vcase.geometry = 1;
            zeb::zebap::ficadd();
        },
        ::testing::ExitedWithCode(3), ::testing::HasSubstr(zebtest::message_text("FICADD", 5)));
}

}  // namespace
