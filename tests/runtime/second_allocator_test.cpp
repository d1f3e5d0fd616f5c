// The coupling programs' allocator of named arrays: where element 1 lies, the exhausted-memory index,
// the GETSVM trace, the reports of damage found at release, the argument errors, and arrays whose byte
// count passes the 32-bit range.
#include "runtime/second_allocator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "runtime/named_arrays.h"

namespace {

using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using cplx = std::complex<double>;

int64_t address(const void* p) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(p)); }

template <class F>
std::string standard_output(F f) {
    ::testing::internal::CaptureStdout();
    f();
    return ::testing::internal::GetCapturedStdout();
}

std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t nl; (nl = s.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(s.substr(start, nl - start));
    return out;
}

// Anchors on a 16-byte boundary, as the heap's blocks are: the block then lies a multiple of 16 bytes
// away from them.
struct alignas(16) Anchors {
    zeb::Anchor<cplx> c;
    alignas(16) zeb::Anchor<int32_t> i;
};

class SecondAllocator : public ::testing::Test {
protected:
    void SetUp() override { zeb::vor::install_second_allocator(); }
    void TearDown() override {
        zeb::set_array_allocator(nullptr);
        ::unsetenv("GETSVM");
    }
};

// The block's start, read from the trace of the allocation.
int64_t traced_block(const std::string& out) {
    std::smatch m;
    const std::string line = lines_of(out).at(1);
    EXPECT_TRUE(std::regex_search(line, m, std::regex("address = +([0-9A-F]+),"))) << line;
    return std::stoll(m[1], nullptr, 16);
}

TEST_F(SecondAllocator, ElementOneLiesPastTheHeaderOnAWholeNumberOfElements) {
    ::setenv("GETSVM", "1", 1);
    Anchors a;
    // Size 16: element 1 sixteen bytes into the block (header at bytes 8 to 15); size 4: eight bytes in.
    // N = 0 allocates one element and the header; the guard then lies right after the header.
    struct Case {
        bool complex;
        int64_t n;
        int64_t into_block;
    };
    for (const Case& c : {Case{true, 5, 16}, Case{false, 5, 8}, Case{true, 0, 16}, Case{false, 0, 8}}) {
        SCOPED_TRACE(std::to_string(c.n) + (c.complex ? " x 16" : " x 4"));
        const int32_t elsize = c.complex ? 16 : 4;
        const void* anchor = c.complex ? static_cast<const void*>(&a.c) : &a.i;
        std::string out = standard_output([&] {
            if (c.complex)
                zeb::getsvm(a.c, c.n, elsize);
            else
                zeb::getsvm(a.i, c.n, elsize);
        });
        const void* first = c.complex ? static_cast<const void*>(a.c.ptr) : a.i.ptr;
        const int64_t iptr = c.complex ? a.c.iptr : a.i.iptr;
        const int64_t block = traced_block(out);
        EXPECT_EQ(address(first) - block, c.into_block);
        EXPECT_EQ(address(first) - address(anchor), iptr * elsize);
        // The size the trace gives is ELSIZE x (N + 1) + 12.
        EXPECT_THAT(lines_of(out).at(1),
                    HasSubstr("size =" + std::string(9 - std::to_string(elsize * (c.n + 1) + 12).size(), ' ') +
                              std::to_string(elsize * (c.n + 1) + 12) + " bytes, IPTR ="));
        out = standard_output([&] {
            if (c.complex)
                zeb::freevs(a.c, c.n, elsize);
            else
                zeb::freevs(a.i, c.n, elsize);
        });
        EXPECT_EQ(lines_of(out).size(), 2u) << out;  // the release's trace, no report
    }
}

TEST_F(SecondAllocator, TraceLinesHaveTheirColumns) {
    ::setenv("GETSVM", "YES", 1);
    zeb::Anchor<cplx> a;
    std::string out = standard_output([&] { zeb::getsvm(a, 100, 16); });
    const std::string iptr = std::to_string(a.iptr);
    out += standard_output([&] { zeb::freevs(a, 100, 16); });
    const auto lines = lines_of(out);
    ASSERT_EQ(lines.size(), 4u) << out;
    std::string ref(12, ' ');
    char hex[32];
    std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(address(&a)));
    ref.replace(12 - std::strlen(hex), std::strlen(hex), hex);
    for (const std::string who : {"GETSVM", "FREEVS"}) {
        const std::size_t at = who == "GETSVM" ? 0 : 2;
        EXPECT_EQ(lines[at], " " + who + " : Ref.addr =" + ref + ",    100 *  16 bytes");
        EXPECT_TRUE(std::regex_match(
            lines[at + 1],
            std::regex(" " + who + " : address = [ 0-9A-F]{12}, size =     1628 bytes, IPTR =[ -]*[0-9]+")))
            << lines[at + 1];
    }
    EXPECT_EQ(lines[1].substr(9), lines[3].substr(9));  // the same block, size and index at both ends
    // The index in its 12 columns when it fits them, whole when 64-bit addresses make it wider.
    EXPECT_EQ(lines[1].substr(lines[1].find("IPTR =") + 6),
              iptr.size() < 12 ? std::string(12 - iptr.size(), ' ') + iptr : iptr);
}

TEST_F(SecondAllocator, BlankOrEmptyGetsvmGivesNoTrace) {
    for (const char* value : {"", "        "}) {
        ::setenv("GETSVM", value, 1);
        zeb::Anchor<int32_t> a;
        const std::string out = standard_output([&] {
            zeb::getsvm(a, 3, 4);
            zeb::freevs(a, 3, 4);
        });
        EXPECT_EQ(out, "") << '"' << value << '"';
    }
}

TEST_F(SecondAllocator, ReleaseOfNothingIsSilentEvenWhenTracing) {
    ::setenv("GETSVM", "1", 1);
    for (int64_t iptr : {int64_t{0}, int64_t{-1}}) {
        zeb::Anchor<cplx> a;
        a.iptr = iptr;
        EXPECT_EQ(standard_output([&] { zeb::freevs(a, 10, 16); }), "") << iptr;
        EXPECT_EQ(a.iptr, iptr);
    }
}

TEST_F(SecondAllocator, WriteOnePastTheEndIsReportedAtReleaseAndTheBlockReleased) {
    zeb::Anchor<int32_t> a;
    zeb::getsvm(a, 10, 4);
    const int64_t guard = address(a.ptr) + 40;  // element 11, where the guard word lies
    const std::string iptr = std::to_string(a.iptr);
    a.ptr[10] = 77;
    const std::string out = standard_output([&] { zeb::freevs(a, 10, 4); });
    const auto lines = lines_of(out);
    ASSERT_EQ(lines.size(), 6u) << out;
    EXPECT_EQ(lines[0], " FREEVS : The memory block has overrun...");
    EXPECT_EQ(lines[1], "          Reference address = " + std::to_string(address(&a)));
    EXPECT_EQ(lines[2], "          Given pointer = " + iptr);
    EXPECT_TRUE(std::regex_match(lines[3], std::regex("          IADR1, IADR, Nbytes = [0-9]+ [0-9]+ 56"))) << lines[3];
    EXPECT_EQ(lines[4], "         10 elements of 4 bytes.");
    EXPECT_EQ(lines[5], "          Contents of " + std::to_string(guard) + " is not equal to 77.");
    EXPECT_FALSE(a.allocated());
}

TEST_F(SecondAllocator, DamagedHeaderIsReportedAndTheBlockNotGivenBack) {
    zeb::Anchor<int32_t> a;
    zeb::getsvm(a, 4, 4);
    // Header word 1, just below H - 4: its damage makes the block's address untrustworthy.
    const uint32_t garbage = 0x00FFFFF0;
    std::memcpy(reinterpret_cast<std::byte*>(a.ptr) - 8, &garbage, sizeof garbage);
    void* const block = a.block;
    const std::string out = standard_output([&] { zeb::freevs(a, 4, 4); });
    const auto lines = lines_of(out);
    ASSERT_EQ(lines.size(), 5u) << out;
    EXPECT_EQ(lines[0], " FREEVS : A memory block has overrun...");
    EXPECT_FALSE(a.allocated());
    std::free(block);  // left to the process by the allocator; given back here for the leak check
}

TEST_F(SecondAllocator, ReleaseWithAnotherCountIsASizeReport) {
    zeb::Anchor<cplx> a;
    zeb::getsvm(a, 10, 16);
    const std::string out = standard_output([&] { zeb::freevs(a, 12, 16); });
    const auto lines = lines_of(out);
    ASSERT_EQ(lines.size(), 5u) << out;
    EXPECT_EQ(lines[0], " FREEVS : A memory block has been corrupted...");
    EXPECT_TRUE(std::regex_match(lines[3], std::regex("          IADR1, IADR, Nbytes = [0-9]+ [0-9]+ 188")))
        << lines[3];
    EXPECT_EQ(lines[4], "         12 elements of 16 bytes.");
}

TEST_F(SecondAllocator, ArgumentErrorsEndTheProcessWithCodeOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        bool get;
        int64_t n;
        int32_t elsize;
        const char* line;
    };
    const Case cases[] = {
        {true, 1, 0, "GETSVM : Taille d'un \xe9l\xe9ment non positive : 0"},
        {true, -1, 4, "GETSVM : Nombre d'\xe9l\xe9ments demand\xe9s non positif : -1"},
        {false, 1, 0, "FREEVS : Taille d'un \xe9l\xe9ment non positive : 0"},
        {false, -3, 4, "FREEVS : Nombre d'\xe9l\xe9ments demand\xe9s non positif : -3"},
    };
    for (const Case& c : cases) {
        zeb::Anchor<int32_t> a;
        EXPECT_EXIT(
            {
                std::fflush(stdout);
                ::dup2(STDERR_FILENO, STDOUT_FILENO);
                zeb::vor::install_second_allocator();
                if (c.get)
                    zeb::getsvm(a, c.n, c.elsize);
                else
                    zeb::freevs(a, c.n, c.elsize);
            },
            ExitedWithCode(1), HasSubstr(c.line))
            << c.line;
    }
}

TEST_F(SecondAllocator, SizeBeyondSixtyThreeBitsIsExhaustedMemoryNotAWrappedBlock) {
    zeb::Anchor<cplx> a;
    const std::string out = standard_output([&] { zeb::getsvm(a, int64_t{1} << 62, 16); });
    EXPECT_EQ(out, " GETSVM : Impossible to get 73786976294838206492 bytes of dynamic memory.\n");
    EXPECT_TRUE(a.exhausted());
    EXPECT_EQ(a.iptr, -1);
    EXPECT_EQ(standard_output([&] { zeb::freevs(a, int64_t{1} << 62, 16); }), "");
}

// 2^27 + 1 elements of 16 bytes: 2 GiB and 28 bytes, past what a 32-bit count holds. Either the block is
// had, with both ends usable and a clean release, or the memory is refused with its line.
TEST_F(SecondAllocator, ArrayOverTwoGibibytesWorksOrFailsCleanly) {
    const int64_t n = (int64_t{1} << 27) + 1;
    EXPECT_EQ(zeb::vor::block_bytes(n, 16), int64_t{16} * (n + 1) + 12);
    zeb::Anchor<cplx> a;
    std::string out = standard_output([&] { zeb::getsvm(a, n, 16); });
    if (a.exhausted()) {
        EXPECT_EQ(out, " GETSVM : Impossible to get 2147483692 bytes of dynamic memory.\n");
        return;
    }
    EXPECT_EQ(out, "");
    a(1) = {1.0, 2.0};
    a(n) = {3.0, 4.0};
    out = standard_output([&] { zeb::freevs(a, n, 16); });
    EXPECT_EQ(out, "");
    EXPECT_FALSE(a.allocated());
}

TEST(SecondAllocatorSystem, NegativeByteCountsAreNeverAskedFor) {
    EXPECT_EQ(zeb::vor::vor_malloc(-1), nullptr);
    zeb::vor::vor_free(nullptr, -1);  // nothing done
    EXPECT_EQ(zeb::vor::block_bytes(-1, 16), -1);
    EXPECT_EQ(zeb::vor::block_bytes(0, 16), 28);
}

}  // namespace
