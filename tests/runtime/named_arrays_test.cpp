// Named dynamic arrays: allocation and release through anchors, argument errors, exhausted memory,
// the GETSVM trace, the damage reports at release, and the listing reports with the running total.
#include "runtime/named_arrays.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/platform/record_io.h"
#include "tests/support/test_support.h"

namespace {

using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

template <class F>
std::string standard_output(F f) {
    ::testing::internal::CaptureStdout();
    f();
    return ::testing::internal::GetCapturedStdout();
}

// Runs F with standard output joined to standard error, so that a death test sees it.
template <class F>
void merged(F f) {
    // Flush first so text already buffered for standard output leaves by the old descriptor, and
    // only what F prints afterwards goes to standard error.
    std::fflush(stdout);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    f();
}

// Splits on newline and drops the newlines, keeping a final piece that has no newline: "a\nb"
// gives "a" and "b", "a\n" gives only "a", and an empty string gives no lines.
std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t nl; (nl = s.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(s.substr(start, nl - start));
    if (start < s.size()) out.push_back(s.substr(start));
    return out;
}

class NamedArrays : public ::testing::Test {
protected:
    // Clears the trace switch after each test so that a trace turned on by one test cannot add
    // output to the next.
    void TearDown() override { ::unsetenv("GETSVM"); }
};

// Allocates, fills and releases N elements of T; nothing is printed and the anchor is empty after.
template <class T>
void round_trip(int64_t n) {
    zeb::Anchor<T> a;
    std::string out = standard_output([&] {
        zeb::getsvm(a, n, sizeof(T));
        ASSERT_TRUE(a.allocated());
        EXPECT_EQ(a.n, n);
        EXPECT_EQ(address(a.ptr) % alignof(T), 0u);
        // Element 1 lies IPTR elements from the anchor.
        EXPECT_EQ(static_cast<int64_t>(address(a.ptr) - address(&a)), a.iptr * static_cast<int64_t>(sizeof(T)));
        EXPECT_NE(a.iptr, 0);
        EXPECT_NE(a.iptr, -1);
        // Writes every element from 1 to N through the 1-based accessor, and none when N is 0. The
        // release below must then find its guard intact and print nothing.
        for (int64_t i = 1; i <= n; ++i) std::memset(static_cast<void*>(&a(i)), 0x7f, sizeof(T));
        zeb::freevs(a, n, sizeof(T));
    });
    // The element size and count are streamed so that a failure shows which of the sixteen
    // combinations broke.
    EXPECT_EQ(out, "") << sizeof(T) << " x " << n;
    EXPECT_FALSE(a.allocated());
    EXPECT_EQ(a.ptr, nullptr);
}

// Element sizes of 4, 8, 12 and 16 bytes, each with counts that include zero.
TEST_F(NamedArrays, EveryElementSizeAllocatesAndReleasesCleanly) {
    for (int64_t n : {0, 1, 7, 1000}) {
        round_trip<int32_t>(n);
        round_trip<double>(n);
        round_trip<std::array<float, 3>>(n);
        round_trip<std::complex<double>>(n);
    }
}

// Even with the trace switched on, releasing an anchor that never held a block, or one marked -1,
// prints nothing and leaves the -1 in place.
TEST_F(NamedArrays, ReleaseOfNothingDoesNothing) {
    ::setenv("GETSVM", "1", 1);
    zeb::Anchor<double> never;
    zeb::Anchor<double> failed;
    failed.iptr = -1;
    std::string out = standard_output([&] {
        zeb::freevs(never, 10, 8);
        zeb::freevs(failed, 10, 8);
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(failed.iptr, -1);
}

// Each case runs in a death-test child. Output is merged because the messages are printed on
// standard output and the matcher reads standard error. Sizes 2, 6 and 0 give the ilen message, a
// negative size gives the size message, and a negative count gives the count message. A size of 8
// against 4-byte elements is reported as a mismatch, not as ilen.
TEST_F(NamedArrays, ArgumentErrorsEndTheProcessWithCodeOne) {
    struct Case {
        bool get;
        int64_t n;
        int32_t elsize;
        std::string line;
    };
    const std::string taille = "GETSVM : Taille d''un \xe9l\xe9ment non positive : ";
    const std::string nombre = "GETSVM : Nombre d''\xe9l\xe9ments demand\xe9s non positif : ";
    const Case cases[] = {
        {true, 10, 2, "GETSVM : ilen !=4 : 2\n"},
        {true, 10, 6, "GETSVM : ilen !=4 : 6\n"},
        {true, 10, 0, "GETSVM : ilen !=4 : 0\n"},
        {true, 10, -4, taille + "-4\n"},
        {true, -1, 4, nombre + "-1\n"},
        {false, 10, -4, taille + "-4\n"},
        {false, -3, 4, nombre + "-3\n"},
        // Stated sizes that are not the anchor's element.
        {true, 10, 8, "GETSVM : element size 8 is not the 4 bytes of the anchor's elements\n"},
        {false, 10, 16, "FREEVS : element size 16 is not the 4 bytes of the anchor's elements\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(merged([&] {
                        zeb::Anchor<int32_t> a;
                        if (c.get)
                            zeb::getsvm(a, c.n, c.elsize);
                        else
                            zeb::freevs(a, c.n, c.elsize);
                    }),
                    ExitedWithCode(1), HasSubstr(c.line))
            << c.line;
    }
}

TEST_F(NamedArrays, SizeThatDoesNotFitIsExhaustedMemory) {
    // 16 * (N + 2) + 24 bytes, refused as they stand, never wrapped to a small block.
    const std::pair<int64_t, const char*> cases[] = {
        {int64_t{1} << 62, "73786976294838206520"},
        {INT64_MAX, "147573952589676412968"},
    };
    // Worked example for 2^62: 16 * (2^62 + 2) + 24 = 2^66 + 56. That exceeds 64 bits, so the
    // exact decimal count is printed and the anchor is left exhausted.
    for (const auto& [n, bytes] : cases) {
        zeb::Anchor<std::complex<double>> a;
        std::string out = standard_output([&] { zeb::getsvm(a, n, 16); });
        EXPECT_EQ(out, std::string("GETSVM : Impossible to get ") + bytes + " bytes of dynamic memory.");
        EXPECT_TRUE(a.exhausted());
        EXPECT_FALSE(a.allocated());
        // Releasing an exhausted anchor leaves it marked exhausted.
        zeb::freevs(a, n, 16);  // nothing to release
        EXPECT_TRUE(a.exhausted());
    }
}

#if !defined(__SANITIZE_ADDRESS__)
TEST_F(NamedArrays, SystemWithoutMemoryIsExhaustedMemory) {
    zeb::Anchor<std::complex<double>> a;
    // 16 * (2^58 + 2) + 24 = 2^62 + 56 bytes. This fits in 64 bits, so the request reaches the
    // system, and it is the system's refusal that gets reported.
    std::string out = standard_output([&] { zeb::getsvm(a, int64_t{1} << 58, 16); });
    EXPECT_EQ(out, "GETSVM : Impossible to get 4611686018427387960 bytes of dynamic memory.");
    EXPECT_TRUE(a.exhausted());
}
#endif

// An empty value still counts as defined and turns the trace on. Each call prints three lines: the
// anchor address, the block with its size and IPTR, and IPTR times 4.
TEST_F(NamedArrays, TraceShowsBothEndsOfAnArray) {
    ::setenv("GETSVM", "", 1);  // defined, even empty
    zeb::Anchor<std::complex<double>> a;
    std::string out = standard_output([&] {
        zeb::getsvm(a, 100, 16);
        zeb::freevs(a, 100, 16);
    });
    auto lines = lines_of(out);
    ASSERT_EQ(lines.size(), 6u) << out;
    const std::string ref = std::to_string(address(&a));
    std::smatch m;
    for (std::string who : {"GETSVM", "FREEVS"}) {
        int base = who == "GETSVM" ? 0 : 3;
        EXPECT_EQ(lines[base], who + " : Ref.addr = " + ref + ",  100 * 16 bytes");
        // 1656 is 16 * (100 + 2) + 24, the same block size rule used in the exhausted-memory
        // cases.
        ASSERT_TRUE(std::regex_match(lines[base + 1], m,
                                     std::regex(who + " : address  = ([0-9]+)   size = 1656 bytes, IPTR = (-?[0-9]+)")))
            << lines[base + 1];
        int64_t iptr = std::stoll(m[2]);
        EXPECT_EQ(lines[base + 2], who + " : iwrk     = " + std::to_string(iptr * 4));
    }
    // FREEVS and GETSVM are both six letters long, so renaming the release's block line in place
    // must give exactly the allocation's line.
    EXPECT_EQ(lines[1], lines[4].replace(0, 6, "GETSVM"));  // same block, same size, same index
}

TEST_F(NamedArrays, WriteOnePastTheEndIsReportedAndTheBlockStillReleased) {
    zeb::Anchor<std::complex<double>> a;
    zeb::getsvm(a, 10, 16);
    const std::string ref = std::to_string(address(&a));
    const std::string iptr = std::to_string(a.iptr);
    // The guard is the first byte after element 10. The block is 16 * (10 + 2) + 24 = 216 bytes,
    // so the write below stays inside it.
    const uintptr_t guard = address(a.ptr) + 10 * 16;
    a.ptr[10] = {1.0, 2.0};  // element 11 of 10, inside the block
    const std::complex<double> written = a.ptr[10];
    std::string out = standard_output([&] { zeb::freevs(a, 10, 16); });
    auto lines = lines_of(out);
    ASSERT_EQ(lines.size(), 6u) << out;
    EXPECT_EQ(lines[0], "FREEVS0 : The memory block has overrun...");
    EXPECT_EQ(lines[1], "         Reference address = " + ref);
    EXPECT_EQ(lines[2], "         Given pointer = " + iptr);
    EXPECT_THAT(lines[3], MatchesRegex("         IADR1, IADR, Nbytes = [0-9]+ [0-9]+ 216"));
    EXPECT_EQ(lines[4], "        ,10 elements of 16 bytes.");
    // The report prints the first 8 bytes of the damaged element as a 64-bit integer, so the
    // expectation is rebuilt from the same bytes.
    int64_t found;  // the first 8 bytes of element 11
    std::memcpy(&found, &written, sizeof found);
    EXPECT_EQ(lines[5], "         Contents of " + std::to_string(guard) + " is not equal to " + std::to_string(found));
    EXPECT_FALSE(a.allocated());
}

TEST_F(NamedArrays, DamagedHeaderIsReportedAndTheAnchorsBlockReleased) {
    zeb::Anchor<int32_t> a;
    zeb::getsvm(a, 4, 4);
    // Overwrite the block address in the header below element 1: a release through it would crash.
    const uint64_t garbage = 0x1234;
    // The block address is stored 16 bytes below element 1. 0x1234 is 4660, which the report shows
    // as IADR. The size is 4 * (4 + 2) + 24 = 48.
    std::memcpy(reinterpret_cast<std::byte*>(a.ptr) - 16, &garbage, sizeof garbage);
    std::string out = standard_output([&] { zeb::freevs(a, 4, 4); });
    auto lines = lines_of(out);
    ASSERT_EQ(lines.size(), 6u) << out;
    EXPECT_EQ(lines[0], "FREEVS1 : The memory block has overrun...");
    EXPECT_THAT(lines[3], MatchesRegex("         IADR1, IADR, Nbytes = [0-9]+ 4660 48"));
    EXPECT_EQ(lines[4], "        ,4 elements of 4 bytes.");
    EXPECT_FALSE(a.allocated());
}

TEST_F(NamedArrays, ReleaseWithAnotherCountIsASizeReport) {
    zeb::Anchor<double> a;
    zeb::getsvm(a, 5, 8);
    // The block held 5 elements, and the release states 6. The report gives Nbytes as 80 = 8 * (5
    // + 2) + 24, the size actually allocated, while the last line repeats the stated 6. There is
    // no contents line, so the report has five lines.
    std::string out = standard_output([&] { zeb::freevs(a, 6, 8); });
    auto lines = lines_of(out);
    ASSERT_EQ(lines.size(), 5u) << out;
    EXPECT_EQ(lines[0], "FREEVS2 : The memory block has overrun...");
    EXPECT_THAT(lines[3], MatchesRegex("         IADR1, IADR, Nbytes = [0-9]+ [0-9]+ 80"));
    EXPECT_EQ(lines[4], "        ,6 elements of 8 bytes.");
}

// An allocator of the coupling programs' kind, standing in for the runtime's.
class RecordingAllocator : public zeb::ArrayAllocator {
public:
    // Records only the count, so the test can see that getsvm consulted this allocator before
    // allocating.
    void check_arguments(Entry, int64_t n, int32_t) override { checked = n; }
    zeb::Allocation allocate(const void*, int64_t n, int32_t elsize) override {
        // Zero-filled storage of N * ELSIZE bytes serves as both the block and element 1, with a
        // fixed IPTR of 42 that the test checks on the anchor.
        storage.assign(static_cast<std::size_t>(n * elsize), std::byte{0});
        return {storage.data(), storage.data(), 42};
    }
    void release(const void*, int64_t, int32_t, int64_t allocated_n, const zeb::Allocation& a) override {
        // Records the allocated count only when the block handed back is this allocator's own
        // storage, and -1 otherwise.
        released = a.block == storage.data() ? allocated_n : -1;
    }
    std::vector<std::byte> storage;
    int64_t checked = -1, released = -1;
};

TEST_F(NamedArrays, InstalledAllocatorServesEveryAnchor) {
    RecordingAllocator other;
    zeb::set_array_allocator(&other);
    zeb::Anchor<float> a;
    zeb::getsvm(a, 3, 4);
    EXPECT_EQ(other.checked, 3);
    EXPECT_EQ(a.iptr, 42);
    EXPECT_EQ(static_cast<void*>(a.ptr), static_cast<void*>(other.storage.data()));
    zeb::freevs(a, 3, 4);
    EXPECT_EQ(other.released, 3);
    // Resetting with nullptr restores the runtime allocator. This must happen before OTHER leaves
    // scope, or later tests would allocate through a destroyed object.
    zeb::set_array_allocator(nullptr);
    EXPECT_EQ(&zeb::array_allocator(), &zeb::runtime_array_allocator());
}

// The listing reports, written on a listing file.
class MemoryReports : public NamedArrays {
protected:
    void SetUp() override {
        zeb::rio::initialise();
        zeb::lvlctr.language = 1;
        // A page length this large keeps page breaks out of the listing, so only the report lines
        // appear in it.
        zeb::ctrimp.print_level = 4;
        zeb::ctrimp.lines_per_page = 10000;
        zeb::ctrimp.line_count = 0;
        ASSERT_EQ(zeb::rio::open_unit(kListing, "run.lst", {}), 0);
        zeb::lunit.listing = kListing;
        // The running total is read and written through this pointer. Aiming it at WORD40_ lets
        // tests set and inspect the total, and TearDown puts the saved pointer back.
        saved_word_ = zeb::dynamic_total_word;
        zeb::dynamic_total_word = &word40_;
    }
    void TearDown() override {
        zeb::dynamic_total_word = saved_word_;
        NamedArrays::TearDown();
    }
    std::vector<std::string> listing() {
        // Closing the unit flushes the listing before it is read, so call this only once, after
        // the last report.
        zeb::rio::close_unit(kListing);
        return lines_of(zebtest::read_file("run.lst"));
    }
    static constexpr int kListing = 70;
    zebtest::TempDir dir_;
    int32_t word40_ = 0;
    int32_t* saved_word_ = nullptr;
};

// 1023999 bytes / 1024 = 999.9990234375 KB, printed rounded as 1000.00 KB. 1024000 bytes is
// exactly 1000 KB, so it switches to MB: 1024000 / 1048576 = 0.9765625, printed as 0.98.
TEST_F(MemoryReports, ArrayReportsSwitchToMegabytesAtOneThousandKilobytes) {
    struct Case {
        int64_t bytes;
        int32_t mode;
        float value;
        std::string line;
    };
    const Case cases[] = {
        {1024000 - 1, 1, 999.9990234375f, " Dynamic array XMATJ    allocated:    1000.00 KB"},
        {1024000, 1, 0.9765625f, " Dynamic array XMATJ    allocated:       0.98 MB"},
        {1024000 - 1, 2, 999.9990234375f, " Dynamic array XMATJ    released:    1000.00 KB"},
        {1024000, 2, 0.9765625f, " Dynamic array XMATJ    released:       0.98 MB"},
        {0, 1, 0.0f, " Dynamic array XMATJ    allocated:       0.00 KB"},
    };
    for (const auto& c : cases) {
        zeb::tabdyn("XMATJ ", c.bytes, c.mode);
        EXPECT_EQ(zeb::lvlctr.get_text(4), zeb::Name8("XMATJ"));
        EXPECT_EQ(zeb::lvlctr.get_real(6), c.value) << c.bytes;
    }
    // Each report is an empty line and the line of the array.
    auto lines = listing();
    ASSERT_EQ(lines.size(), 2 * std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(lines[2 * i], " ");
        EXPECT_EQ(lines[2 * i + 1], cases[i].line);
    }
    // Each report adds two lines to the page line count.
    EXPECT_EQ(zeb::ctrimp.line_count, 2 * static_cast<int32_t>(std::size(cases)));
}

TEST_F(MemoryReports, RunningTotalComesBackToItsStart) {
    word40_ = 4096;
    const int64_t big = int64_t{5} << 30;  // beyond what a 32-bit word holds
    zeb::impdyn(2048, 1);
    EXPECT_EQ(word40_, 6144);
    // The word saturates at INT32_MAX, yet the listing shows 5120.01 MB (5 GiB plus 6144 bytes).
    // Releasing the same amount brings the word back to 6144, so the total is kept in a value
    // wider than the word.
    zeb::impdyn(big, 1);
    EXPECT_EQ(word40_, INT32_MAX);
    zeb::impdyn(big, 2);
    zeb::impdyn(2048, 2);
    EXPECT_EQ(word40_, 4096);
    // A release larger than the total drives it negative, with no floor at zero.
    zeb::impdyn(8192, 2);  // a release reported without its allocation
    EXPECT_EQ(word40_, -4096);
    // Total reports add no empty line, unlike the array reports.
    auto lines = listing();
    std::vector<std::string> expected = {
        " Total dynamic memory in use:       6.00 KB", " Total dynamic memory in use:    5120.01 MB",
        " Total dynamic memory in use:       6.00 KB", " Total dynamic memory in use:       4.00 KB",
        " Total dynamic memory in use:      -4.00 KB",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(MemoryReports, TotalWordSetFromOutsideIsTakenAsItStands) {
    zeb::impdyn(1024, 1);
    // The next report starts from the stored 0, giving 1024 rather than 2048.
    word40_ = 0;  // start values stored again
    zeb::impdyn(1024, 1);
    EXPECT_EQ(word40_, 1024);
}

TEST_F(MemoryReports, AllocationAndReleaseTriplesReportOnTheListing) {
    // The system matrix of 500 nodes: 250000 double complex values, 4000000 bytes.
    zeb::Anchor<std::complex<double>> a;
    // 250000 elements of 16 bytes make 4000000 bytes, which is 4000000 / 1048576 = 3.81 MB.
    const int64_t n = 250000, bytes = n * 16;
    zeb::tabdyn("A", bytes, 1);
    zeb::getsvm(a, n, 16);
    ASSERT_FALSE(a.exhausted());
    zeb::impdyn(bytes, 1);
    EXPECT_EQ(word40_, 4000000);
    // Writing the last element stays inside the block, so the release prints no damage report.
    a(n) = {1.0, -1.0};
    zeb::tabdyn("A", bytes, 2);
    zeb::freevs(a, n, 16);
    zeb::impdyn(bytes, 2);
    EXPECT_EQ(word40_, 0);
    std::vector<std::string> expected = {
        " ", " Dynamic array A        allocated:       3.81 MB", " Total dynamic memory in use:       3.81 MB",
        " ", " Dynamic array A        released:       3.81 MB",  " Total dynamic memory in use:       0.00 KB",
    };
    EXPECT_EQ(listing(), expected);
}

}  // namespace
