// Block files on disk and in memory: records at their byte offsets, the marker file of a file held in
// memory, the limits of in-memory files, and the reports and stops of failed accesses.
#include "runtime/block_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/named_arrays.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"
#include "tests/support/test_support.h"

namespace {

using ::testing::AllOf;
using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using Record = std::array<unsigned char, 16>;

// Byte i of the record is first + i, kept to eight bits, so pattern(250) runs 250 to 255 and then
// 0 to 9; patterns with different starts tell records apart after a read.
Record pattern(unsigned char first) {
    Record r;
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<unsigned char>(first + i);
    return r;
}

// Every call names the job "PLATE   ", blank-padded to eight characters. The tests then find the
// files under names built from it, such as plate/plate.mata for MATA and plate.blk for BLK.
void write(std::string_view lname, int32_t irec, const void* buf, int32_t nbytes, int32_t lu) {
    zeb::fwrblk("PLATE   ", lname, irec, buf, nbytes, lu);
}
void read(std::string_view lname, int32_t irec, void* buf, int32_t nbytes, int32_t lu) {
    zeb::frdblk("PLATE   ", lname, irec, buf, nbytes, lu);
}
// A read with an empty name, record 0, no buffer and no bytes is the call these tests use to close
// whatever is held under key lu.
void close(int32_t lu) { zeb::frdblk("PLATE   ", "", 0, nullptr, 0, lu); }

// Runs F with standard output joined to standard error, so that a death test sees both.
template <class F>
void merged(F f) {
    // Flushing first sends what is already buffered to the real standard output, so only the
    // output of F reaches the merged stream.
    std::fflush(stdout);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    // Under EXPECT_EXIT this runs in the child process, so the redirect never reaches the test
    // process itself.
    f();
}

// Terminal output of F (the file layer's unit 6).
template <class F>
std::string terminal_output(F f) {
    ::testing::internal::CaptureStdout();
    f();
    // Unit 6 may hold output in its own buffer. Flushing it before the capture ends puts its
    // messages into the returned text.
    zeb::rio::flush(6);
    return ::testing::internal::GetCapturedStdout();
}

// SetUp resets the record layer and the job before each test. TearDown undoes every INCORE_
// variable that keep_in_memory set, so no test inherits another's in-memory files.
class BlockFiles : public ::testing::Test {
protected:
    void SetUp() override {
        zeb::rio::initialise();
        zeb::inilv0();  // the unit pool and the terminal units of a started run, for the messages of its ends
        zeb::vaxvm1.job = "PLATE";
    }
    void TearDown() override {
        for (const auto& v : set_) ::unsetenv(v.c_str());
    }
    // Sets INCORE_<lname> to YES, which is how these tests ask for a logical name's file to be
    // held in memory. The name is kept in set_ so that TearDown can clear it.
    void keep_in_memory(const std::string& lname) {
        std::string v = "INCORE_" + lname;
        ::setenv(v.c_str(), "YES", 1);
        set_.push_back(v);
    }

    // Scratch directory for the test's files, which the tests address by relative names such as
    // plate.blk.
    zebtest::TempDir dir_;
    std::vector<std::string> set_;
};

// The same records, written out of order and overwritten, read back alike on disk and in memory.
class RecordsOnDiskAndInMemory : public BlockFiles, public ::testing::WithParamInterface<bool> {};

TEST_P(RecordsOnDiskAndInMemory, RecordsReadBackAsWritten) {
    const bool in_memory = GetParam();
    if (in_memory) keep_in_memory("MATA");
    const int32_t lu = 64;
    Record r5 = pattern(1), r2 = pattern(100), r5b = pattern(200), got{};
    // Record 5 is written before record 2, so the disk file must grow past records that are not
    // yet written.
    write("MATA", 5, r5.data(), 16, lu);
    write("MATA", 2, r2.data(), 16, lu);
    read("MATA", 5, got.data(), 16, lu);
    EXPECT_EQ(got, r5);
    // Overwriting record 5 must replace its bytes in place; the later reads check that record 2 is
    // not disturbed.
    write("MATA", 5, r5b.data(), 16, lu);
    read("MATA", 5, got.data(), 16, lu);
    EXPECT_EQ(got, r5b);
    read("MATA", 2, got.data(), 16, lu);
    EXPECT_EQ(got, r2);
    close(lu);

    auto bytes = zebtest::read_bytes("plate/plate.mata");
    if (in_memory) {
        // A file held in memory leaves only a marker on disk: INCORE_ followed by the name
        // blank-padded to eight characters ("MATA    ").
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "INCORE_MATA    ");
    } else {
        // Record 5 of 16 bytes ends the file at byte 80; what was never written reads as zeros.
        ASSERT_EQ(bytes.size(), 80u);
        // Record n starts at byte (n - 1) * 16, so record 2 fills bytes 16 to 31 and record 5
        // fills bytes 64 to 79. Records 1, 3 and 4 are never written and stay zero.
        std::vector<unsigned char> expected(80, 0);
        std::copy(r2.begin(), r2.end(), expected.begin() + 16);
        std::copy(r5b.begin(), r5b.end(), expected.begin() + 64);
        EXPECT_EQ(bytes, expected);
    }
}

// Bool gives false and then true, so each storage mode runs once and gets a readable test name.
INSTANTIATE_TEST_SUITE_P(Storage, RecordsOnDiskAndInMemory, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "InMemory" : "OnDisk"; });

TEST_F(BlockFiles, DiskFileKeepsItsRecordsAfterClosing) {
    Record r = pattern(7), got{};
    write("BLK", 1, r.data(), 16, 65);
    close(65);
    // The read uses key 66, not the key that wrote the file, so the file is opened again by its
    // name and must still hold what key 65 closed.
    read("BLK", 1, got.data(), 16, 66);
    close(66);
    EXPECT_EQ(got, r);
}

TEST_F(BlockFiles, OffsetsBeyondFourGigabytesAreExact) {
    // (IREC - 1) * NBYTES = 2^32 + 2 * 4096: formed in 64 bits, it lands exactly there.
    const int32_t irec = 1048579, nbytes = 4096;
    std::vector<unsigned char> rec(nbytes, 0x5a), got(nbytes);
    write("BIG", irec, rec.data(), nbytes, 67);
    read("BIG", irec, got.data(), nbytes, 67);
    close(67);
    EXPECT_EQ(got, rec);
    // The record ends the file: offset 2^32 + 8192 plus its 4096 bytes. A 32-bit product would
    // wrap to 8192 and give a file of only 12288 bytes.
    EXPECT_EQ(std::filesystem::file_size("plate.big"), (uint64_t{1} << 32) + 3 * 4096);
}

TEST_F(BlockFiles, ReadPastTheEndReportsAndGoesOn) {
    Record r = pattern(1);
    write("BLK", 1, r.data(), 16, 68);
    write("BLK", 2, r.data(), 16, 68);
    Record got;
    // Filling the buffer with 0xee shows that the failed read copies nothing into it.
    got.fill(0xee);
    std::string out = terminal_output([&] { read("BLK", 3, got.data(), 16, 68); });
    close(68);
    // One line on the terminal reports the failed read of record 3, with the read flag 0 before
    // it. The run goes on, because no EXPECT_EXIT surrounds the call.
    EXPECT_THAT(out, ::testing::MatchesRegex(" FD,I,IWR,IREC = +[0-9]+ +0 +0 +3 +in FRDWRBLK\\.\\.\\.\n"));
    Record untouched;
    untouched.fill(0xee);
    EXPECT_EQ(got, untouched);
}

TEST_F(BlockFiles, CloseOfAKeyWithNothingOpenDoesNothing) {
    // Key 69 was never opened in this test, so closing it prints nothing and does not stop the
    // run.
    std::string out = terminal_output([] { close(69); });
    EXPECT_EQ(out, "");
}

TEST_F(BlockFiles, InMemoryWriteShorterThanTheRecordStoresWhatItIsGiven) {
    keep_in_memory("MATA");
    Record r = pattern(1), half = pattern(50), got{};
    write("MATA", 1, r.data(), 16, 64);  // the record size: 16 bytes
    write("MATA", 2, half.data(), 8, 64);
    read("MATA", 2, got.data(), 8, 64);
    // Only the eight bytes that were written are compared; the rest of the record is not checked.
    EXPECT_TRUE(std::equal(half.begin(), half.begin() + 8, got.begin()));
    read("MATA", 2, got.data(), 16, 64);  // the full record was allocated
    EXPECT_TRUE(std::equal(half.begin(), half.begin() + 8, got.begin()));
    close(64);
}

TEST_F(BlockFiles, EleventhInMemoryFileGoesToDisk) {
    Record r = pattern(3);
    // Each of the eleven files asks to be held in memory, each under its own key 1 to 11.
    for (int i = 1; i <= 11; ++i) {
        std::string name = "F" + std::to_string(i);
        keep_in_memory(name);
        write(name, 1, r.data(), 16, i);
    }
    for (int i = 1; i <= 11; ++i) close(i);
    // Only the first ten files get the marker, which shows the limit of ten in-memory files.
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(zebtest::read_file("plate.f" + std::to_string(i)),
                  "INCORE_" + zeb::Name8("F" + std::to_string(i)).str())
            << i;
    // The eleventh file fell back to disk, so it holds its one 16-byte record as raw bytes.
    auto eleventh = zebtest::read_bytes("plate.f11");
    EXPECT_EQ(eleventh, std::vector<unsigned char>(r.begin(), r.end()));
}

TEST_F(BlockFiles, InMemoryFileOfRecordsShorterThanAWordKeepsItsSlot) {
    // A file opened with fewer than 4 bytes has records of 0 words; its slot must stay taken, or the
    // next file would share it and lose its records when the first one closes.
    keep_in_memory("A");
    keep_in_memory("B");
    Record r = pattern(9), got{};
    // Two bytes make records of 0 words (2 / 4 rounds down), which is the edge case that must
    // still take a slot.
    write("A", 1, r.data(), 2, 70);
    write("B", 1, r.data(), 16, 71);
    // Closing A must release only A's slot; the read of B that follows proves B's record survived.
    close(70);
    read("B", 1, got.data(), 16, 71);
    close(71);
    EXPECT_EQ(got, r);
}

// An allocator that counts the records it holds, in front of the runtime's.
class CountingAllocator : public zeb::ArrayAllocator {
public:
    // Checks are passed straight to the runtime's allocator; only allocate and release are
    // counted.
    void check_arguments(Entry e, int64_t n, int32_t elsize) override {
        zeb::runtime_array_allocator().check_arguments(e, n, elsize);
    }
    zeb::Allocation allocate(const void* ref, int64_t n, int32_t elsize) override {
        ++live;
        return zeb::runtime_array_allocator().allocate(ref, n, elsize);
    }
    void release(const void* ref, int64_t n, int32_t elsize, int64_t allocated_n, const zeb::Allocation& a) override {
        --live;
        zeb::runtime_array_allocator().release(ref, n, elsize, allocated_n, a);
    }
    // Allocations minus releases, which is the number of records held at that moment.
    int live = 0;
};

TEST_F(BlockFiles, InMemoryRecordsAreNamedArraysReleasedAtClose) {
    keep_in_memory("MATA");
    CountingAllocator counting;
    zeb::set_array_allocator(&counting);
    Record r = pattern(1);
    // Records 1, 2 and 800 each get an allocation. The second write of record 2 reuses the first
    // one, so three stay live. Record 800 is the highest accepted; 801 stops the run below.
    for (int32_t irec : {1, 2, 800, 2}) write("MATA", irec, r.data(), 16, 64);
    EXPECT_EQ(counting.live, 3);
    // Closing the file releases every record, which brings the count back to zero.
    close(64);
    EXPECT_EQ(counting.live, 0);
    zeb::set_array_allocator(nullptr);

    // Opened again under the same name, the file starts empty.
    EXPECT_EXIT(merged([&] { read("MATA", 1, r.data(), 16, 64); }), ExitedWithCode(1),
                HasSubstr("STOP Unwritten record in FRDBLK. statement executed"));
}

// An allocator whose memory is exhausted.
class ExhaustedAllocator : public zeb::ArrayAllocator {
public:
    void check_arguments(Entry, int64_t, int32_t) override {}
    // Gives back an allocation with no memory, which the runtime reports as exhaustion in the last
    // case below.
    zeb::Allocation allocate(const void*, int64_t, int32_t) override { return {nullptr, nullptr, -1}; }
    void release(const void*, int64_t, int32_t, int64_t, const zeb::Allocation&) override {}
};

TEST_F(BlockFiles, InMemoryStopsEndWithCodeOne) {
    keep_in_memory("MATA");
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* text;
    };
    Record r = pattern(1);
    // Thirty-two bytes, twice the sixteen-byte record size that each case's first write fixes.
    std::array<unsigned char, 32> big{};
    const Case cases[] = {
        {"unwritten record",
         [&] {
             // Record 1 exists but record 2 was never written, so reading it is a stop rather than
             // a report.
             write("MATA", 1, r.data(), 16, 64);
             read("MATA", 2, r.data(), 16, 64);
         },
         "Unwritten record in FRDBLK."},
        {"record above 800", [&] { write("MATA", 801, r.data(), 16, 64); }, "Record number above 800 in FRDWRBLK..."},
        {"read above 800",
         [&] {
             write("MATA", 1, r.data(), 16, 64);
             read("MATA", 9999, r.data(), 16, 64);
         },
         "Record number above 800 in FRDWRBLK..."},
        {"first write larger",
         [&] {
             write("MATA", 1, r.data(), 16, 64);
             // A new record larger than the size fixed by the first write stops the run, just as a
             // larger rewrite or read does in the next cases.
             write("MATA", 2, big.data(), 32, 64);
         },
         "Record size incorrect in FRDWRBLK..."},
        {"rewrite larger",
         [&] {
             write("MATA", 1, r.data(), 16, 64);
             write("MATA", 1, big.data(), 32, 64);
         },
         "Record size incorrect in FRDWRBLK..."},
        {"read larger",
         [&] {
             write("MATA", 1, r.data(), 16, 64);
             read("MATA", 1, big.data(), 32, 64);
         },
         "Record size incorrect in FRDWRBLK..."},
        {"negative length",
         [&] {
             write("MATA", 1, r.data(), 16, 64);
             // A negative length counts as a wrong record size for a file held in memory. On disk
             // it fails at the seek instead, as a later test shows.
             read("MATA", 1, big.data(), -4, 64);
         },
         "Record size incorrect in FRDWRBLK..."},
        {"memory exhausted",
         [&] {
             static ExhaustedAllocator none;
             // The exhausted allocator is installed only inside the death-test child, so later
             // tests never see it.
             zeb::set_array_allocator(&none);
             write("MATA", 1, r.data(), 16, 64);
         },
         "No more memory available for FWRBLK."},
    };
    // Each action runs in its own child process, so records written by one case never reach the
    // next. Output is merged because the STOP text is checked on standard error.
    for (const auto& c : cases) {
        EXPECT_EXIT(merged(c.act), ExitedWithCode(1), HasSubstr(std::string("STOP ") + c.text + " statement executed"))
            << c.what;
    }
}

TEST_F(BlockFiles, KeyOutsideTheTableEndsTheRun) {
    Record r{};
    // Keys 0, 101 and -5 are each rejected, while keys 1 to 71 are accepted elsewhere in this
    // file.
    for (int32_t lu : {0, 101, -5}) {
        EXPECT_EXIT(merged([&] { write("BLK", 1, r.data(), 16, lu); }), ExitedWithCode(1),
                    AllOf(HasSubstr(" Invalid value: " + std::to_string(lu) + " for LU in FRDWRBLK..."),
                          HasSubstr("ERRTRA called")))
            << lu;
    }
}

TEST_F(BlockFiles, FileThatCannotBeOpenedEndsTheRun) {
    // A directory at the file's path makes opening fail with "Is a directory", and the run ends.
    std::filesystem::create_directory("plate.blk");
    Record r{};
    EXPECT_EXIT(merged([&] { write("BLK", 1, r.data(), 16, 64); }), ExitedWithCode(1),
                AllOf(HasSubstr("FRDWRBLK: Is a directory"), HasSubstr(" Error opening the file plate.blk"),
                      HasSubstr("ERRTRA called")));
}

TEST_F(BlockFiles, RecordThatCannotBePositionedEndsTheRun) {
    // A pipe cannot be positioned: neither a write nor a read may go on without its record.
    ASSERT_EQ(::mkfifo("plate.blk", 0600), 0);
    Record r{};
    // Both directions are checked. The report shows record size 16, the write flag 1 or 0, and
    // record 3.
    for (bool writing : {true, false}) {
        EXPECT_EXIT(merged([&] {
                        if (writing)
                            write("BLK", 3, r.data(), 16, 64);
                        else
                            read("BLK", 3, r.data(), 16, 64);
                    }),
                    ExitedWithCode(1),
                    AllOf(HasSubstr("FRDWRBLK (seek): Illegal seek"),
                          ::testing::ContainsRegex(" FD,ISIZE,IWR,IREC = +[0-9]+ +16 +" +
                                                   std::string(writing ? "1" : "0") + " +3 +in FRDWRBLK"),
                          HasSubstr("ERRTRA called")))
            << writing;
    }
}

TEST_F(BlockFiles, NegativeRecordLengthOnDiskEndsTheRun) {
    Record r{};
    // On disk a length of -16 gets as far as the seek, which fails with "Invalid argument"; the
    // report keeps -16, flag 0 and record 1.
    EXPECT_EXIT(merged([&] { read("BLK", 1, r.data(), -16, 64); }), ExitedWithCode(1),
                AllOf(HasSubstr("FRDWRBLK (seek): Invalid argument"),
                      ::testing::ContainsRegex("FD,ISIZE,IWR,IREC = +[0-9]+ +-16 +0 +1 ")));
}

TEST_F(BlockFiles, FullDiskEndsTheRun) {
    // Writes to /dev/full fail with "No space left on device", which ends the run with the
    // disk-full message.
    std::filesystem::create_symlink("/dev/full", "plate.blk");
    Record r{};
    EXPECT_EXIT(merged([&] { write("BLK", 2, r.data(), 16, 64); }), ExitedWithCode(1),
                AllOf(HasSubstr("FRDWRBLK: No space left on device"),
                      ::testing::ContainsRegex(" FD,I,IWR,IREC = +[0-9]+ +-1 +1 +2 +in FRDWRBLK"),
                      HasSubstr(" FRDWRBLK failed : disk is full, job aborted."), HasSubstr("ERRTRA called")));
}

}  // namespace
