// Tests of the record-oriented file layer: the exact bytes of the three record kinds on disk, end of
// file, truncation of rewritten sequential files, the fatal report and the STOP line with their exit
// codes, the standard streams, and the typed records.
#include "runtime/platform/record_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>

#include "tests/support/test_support.h"

namespace {

using namespace zeb::rio;
using Bytes = std::vector<unsigned char>;

// Unit numbers used by every test. Every death-test pattern below quotes "unit 64", "unit 65" or
// "unit 66", so changing these numbers means changing those patterns too. TearDown closes all
// three whatever a test left open.
constexpr int kLu = 64;
constexpr int kLu2 = 65;
constexpr int kLu3 = 66;

// The default options make a formatted unit: write_line succeeds on it, while on an unformatted
// unit it is fatal (see MisuseOfAUnitIsFatal).
const OpenOptions kText{};
// Sequential unformatted records, each framed by byte counts. These are the units that read_record
// and write_record work on.
const OpenOptions kBinary{Access::Sequential, Form::Unformatted};
// Fields in order: access, form, status, record length. Record n starts at byte (n-1)*recl. A
// length of 0 is refused with EINVAL, as OpeningFollowsTheStatus checks.
OpenOptions direct(int64_t recl) { return {Access::Direct, Form::Unformatted, Status::Unknown, recl}; }

template <class T>
std::span<const std::byte> as_bytes_of(const T& v) {
    // Views the container's own storage as bytes without copying. A std::array<int32_t, 3> gives
    // 12 bytes in the host's byte order, which is why the expected files below put the low byte
    // first.
    return std::as_bytes(std::span(v));
}

// Only the characters, no terminator, so text_bytes("ABCD") is exactly 4 bytes and fills a direct
// record of length 4.
std::span<const std::byte> text_bytes(std::string_view s) { return std::as_bytes(std::span(s.data(), s.size())); }

class RecordIo : public ::testing::Test {
protected:
    // initialise() comes before any unit is opened. The death tests rely on it as well, since
    // their children inherit this state.
    void SetUp() override { initialise(); }
    // The closes are unconditional because closing a unit that is not open does nothing
    // (CloseWithoutKeepDeletesTheFile).
    void TearDown() override {
        close_unit(kLu);
        close_unit(kLu2);
        close_unit(kLu3);
    }
    zebtest::TempDir dir;
};

TEST_F(RecordIo, FormattedLinesOnDiskAndBack) {
    ASSERT_EQ(open_unit(kLu, "lines.txt", kText), 0);
    write_line(kLu, " Job: CASE1");
    write_line(kLu, "");
    write_line(kLu, "12 34");
    ASSERT_EQ(close_unit(kLu), 0);
    EXPECT_EQ(zebtest::read_file("lines.txt"), " Job: CASE1\n\n12 34\n");

    ASSERT_EQ(open_unit(kLu, "lines.txt", kText), 0);
    // The string is seeded with junk to show that read_line replaces its content rather than
    // appending to it.
    std::string line = "junk";
    ASSERT_EQ(read_line(kLu, line), 0);
    EXPECT_EQ(line, " Job: CASE1");
    ASSERT_EQ(read_line(kLu, line), 0);
    EXPECT_EQ(line, "");
    ASSERT_EQ(read_line(kLu, line), 0);
    EXPECT_EQ(line, "12 34");
    // At the end, read_line returns -1 and leaves the string empty.
    EXPECT_EQ(read_line(kLu, line), -1);
    EXPECT_EQ(line, "");
    EXPECT_EQ(read_line(kLu, line), -1);  // the end condition holds until a rewind
    // rewind clears the end condition and moves back to the first line.
    rewind(kLu);
    ASSERT_EQ(read_line(kLu, line), 0);
    EXPECT_EQ(line, " Job: CASE1");
}

TEST_F(RecordIo, ReadLineDropsCarriageReturnAndKeepsAnUnterminatedLastLine) {
    // The carriage return before each line feed is dropped. The last line, which has no line feed,
    // is still returned whole, and only the next read reports the end.
    zebtest::write_file("crlf.txt", "NODES\r\n1 0. 0.\r\nEND");
    ASSERT_EQ(open_unit(kLu, "crlf.txt", kText), 0);
    std::string line;
    for (std::string want : {"NODES", "1 0. 0.", "END"}) {
        ASSERT_EQ(read_line(kLu, line), 0);
        EXPECT_EQ(line, want);
    }
    EXPECT_EQ(read_line(kLu, line), -1);
}

TEST_F(RecordIo, LongLinesCrossTheBuffer) {
    // Three million characters with one 'y' in the middle. A line rebuilt in the wrong order, or
    // cut where a read stops, fails the comparison.
    std::string big(3'000'000, 'x');
    big[1'500'000] = 'y';
    ASSERT_EQ(open_unit(kLu, "long.txt", kText), 0);
    write_line(kLu, "a");
    write_line(kLu, big);
    write_line(kLu, "b");
    // The unit is rewound without being closed, so what was written must be readable again through
    // the same unit.
    rewind(kLu);
    std::string line;
    ASSERT_EQ(read_line(kLu, line), 0);
    EXPECT_EQ(line, "a");
    ASSERT_EQ(read_line(kLu, line), 0);
    EXPECT_EQ(line, big);
    ASSERT_EQ(read_line(kLu, line), 0);
    EXPECT_EQ(line, "b");
    EXPECT_EQ(read_line(kLu, line), -1);
}

TEST_F(RecordIo, UnformattedRecordIsFramedByItsByteCount) {
    const std::array<int32_t, 3> values{1, 2, -1};
    ASSERT_EQ(open_unit(kLu, "rec.bin", kBinary), 0);
    // Each record is its byte count in four little-endian bytes, then the data, then the same
    // count again. The 12 data bytes take 20 bytes on disk and the empty record takes 8, so the
    // file is 28 bytes.
    write_record(kLu, as_bytes_of(values));
    write_record(kLu, {});
    ASSERT_EQ(close_unit(kLu), 0);
    const Bytes expected{0x0c, 0,    0,    0, 1, 0, 0, 0, 2, 0, 0, 0, 0xff, 0xff,
                         0xff, 0xff, 0x0c, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0};
    EXPECT_EQ(zebtest::read_bytes("rec.bin"), expected);

    ASSERT_EQ(open_unit(kLu, "rec.bin", kBinary), 0);
    std::vector<std::byte> data;
    // Reading into a vector resizes it to the record's length, here 12.
    ASSERT_EQ(read_record(kLu, data), 0);
    ASSERT_EQ(data.size(), 12u);
    EXPECT_EQ(std::memcmp(data.data(), values.data(), 12), 0);
    ASSERT_EQ(read_record(kLu, data), 0);
    // An empty record reads with status 0 and no data. This is distinct from the end of file,
    // which reads as -1.
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(read_record(kLu, data), -1);
}

// A record longer than one count can say is cut into subrecords (the Fortran compilers' rule): the
// leading count negated while more follow, the trailing count negated after the first. Seen here with
// subrecords of 5 bytes: 12 bytes make 5, 5 and 2. The readers join them, into a vector or into storage
// (skipping the rest of the record), and the next record follows as usual.
TEST_F(RecordIo, LongRecordsAreCutIntoSubrecords) {
    // The bytes are all different, so subrecords joined in the wrong order would show.
    const Bytes data{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const std::array<int32_t, 1> after{7};
    ASSERT_EQ(open_unit(kLu, "sub.bin", kBinary), 0);
    // The third argument is the largest data length of one subrecord. The 4-byte record written
    // next fits within 5 and so keeps the plain layout.
    write_record(kLu, std::as_bytes(std::span(data)), 5);
    write_record(kLu, as_bytes_of(after), 5);
    write_record(kLu, std::as_bytes(std::span(data)), 12);  // fits: the plain layout
    ASSERT_EQ(close_unit(kLu), 0);
    const Bytes expected{0xfb, 0xff, 0xff, 0xff, 1,  2,  3,    4,    5,    5,    0,    0,    0,     // -5 ... 5
                         0xfb, 0xff, 0xff, 0xff, 6,  7,  8,    9,    10,   0xfb, 0xff, 0xff, 0xff,  // -5 ... -5
                         2,    0,    0,    0,    11, 12, 0xfe, 0xff, 0xff, 0xff,                    // 2 ... -2
                         4,    0,    0,    0,    7,  0,  0,    0,    4,    0,    0,    0,           //
                         12,   0,    0,    0,    1,  2,  3,    4,    5,    6,    7,    8,    9,
                         10,   11,   12,   12,   0,  0,  0};
    EXPECT_EQ(zebtest::read_bytes("sub.bin"), expected);

    ASSERT_EQ(open_unit(kLu, "sub.bin", kBinary), 0);
    std::vector<std::byte> rec;
    // Reading into a vector joins the three subrecords back into the 12 bytes.
    ASSERT_EQ(read_record(kLu, rec), 0);
    ASSERT_EQ(rec.size(), 12u);
    EXPECT_EQ(std::memcmp(rec.data(), data.data(), 12), 0);
    int32_t value = 0;
    ASSERT_EQ(read_record(kLu, std::as_writable_bytes(std::span(&value, 1))), 0);
    EXPECT_EQ(value, 7);
    rewind(kLu);
    std::array<unsigned char, 7> head{};
    // Seven bytes span the first subrecord and two bytes of the second. The rest of the record,
    // including its last subrecord, is skipped, so the next read lands on the record holding 7.
    ASSERT_EQ(read_record(kLu, std::as_writable_bytes(std::span(head))), 0);
    EXPECT_EQ(head, (std::array<unsigned char, 7>{1, 2, 3, 4, 5, 6, 7}));
    ASSERT_EQ(read_record(kLu, std::as_writable_bytes(std::span(&value, 1))), 0);
    EXPECT_EQ(value, 7);
    ASSERT_EQ(read_record(kLu, rec), 0);
    EXPECT_EQ(rec.size(), 12u);
    EXPECT_EQ(read_record(kLu, rec), -1);
}

TEST_F(RecordIo, ReadIntoStorageSkipsTheRestOfALongerRecord) {
    const std::array<int32_t, 4> first{10, 20, 30, 40};
    const std::array<int32_t, 1> second{50};
    ASSERT_EQ(open_unit(kLu, "skip.bin", kBinary), 0);
    write_record(kLu, as_bytes_of(first));
    write_record(kLu, as_bytes_of(second));
    rewind(kLu);
    std::array<int32_t, 2> head{};
    // Storage shorter than the record takes its leading bytes, so this gets 10 and 20. The next
    // read then gives 50, not 30.
    ASSERT_EQ(read_record(kLu, std::as_writable_bytes(std::span(head))), 0);
    EXPECT_EQ(head, (std::array<int32_t, 2>{10, 20}));
    std::array<int32_t, 1> next{};
    ASSERT_EQ(read_record(kLu, std::as_writable_bytes(std::span(next))), 0);
    EXPECT_EQ(next[0], 50);
    EXPECT_EQ(read_record(kLu, std::as_writable_bytes(std::span(next))), -1);
}

// Records of every size around the buffer's, mixed, so that counts and data straddle its edges.
TEST_F(RecordIo, LargeAndSmallRecordsRoundTrip) {
    // The sizes include a zero-length record and several odd lengths, so counts and data fall at
    // many different offsets.
    const std::vector<std::size_t> sizes{5, 1 << 20, 3, (1 << 20) - 8, 700'001, 3 << 20, 0, 524'288, 17};
    ASSERT_EQ(open_unit(kLu, "big.bin", kBinary), 0);
    std::size_t total = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        std::vector<std::byte> rec(sizes[i]);
        // The pattern depends on the record's index, so one record read in place of another
        // mismatches. The values wrap modulo 256 in the unsigned char.
        for (std::size_t k = 0; k < rec.size(); ++k) rec[k] = std::byte(static_cast<unsigned char>(k * 7 + i));
        write_record(kLu, rec);
        // The file is exactly the data plus 8 bytes per record. That holds only if each record
        // gets one leading and one trailing count, with no cutting into subrecords at the default
        // limit.
        total += sizes[i] + 8;
    }
    ASSERT_EQ(close_unit(kLu), 0);
    EXPECT_EQ(std::filesystem::file_size("big.bin"), total);

    ASSERT_EQ(open_unit(kLu, "big.bin", kBinary), 0);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        std::vector<std::byte> rec;
        ASSERT_EQ(read_record(kLu, rec), 0) << "record " << i;
        ASSERT_EQ(rec.size(), sizes[i]);
        // ASSERT stops at the first bad byte instead of reporting up to millions of failures.
        for (std::size_t k = 0; k < rec.size(); ++k)
            ASSERT_EQ(rec[k], std::byte(static_cast<unsigned char>(k * 7 + i))) << "record " << i << " byte " << k;
    }
    std::vector<std::byte> rec;
    EXPECT_EQ(read_record(kLu, rec), -1);
}

TEST_F(RecordIo, DirectRecordsSitAtTheirOffsetsAndGrowTheFile) {
    ASSERT_EQ(open_unit(kLu, "d.dat", direct(16)), 0);
    EXPECT_EQ(record_length(kLu), 16);
    std::string r5 = "record-five-16b!";
    std::string r2 = "RECORD-TWO-16-B.";
    // Record 5 starts at byte 64 and ends at 80. Writing it first grows the file to 80 bytes, and
    // records 1 to 4 read as zero bytes.
    ASSERT_EQ(write_direct(kLu, 5, text_bytes(r5)), 0);
    EXPECT_EQ(std::filesystem::file_size("d.dat"), 80u);
    ASSERT_EQ(write_direct(kLu, 2, text_bytes(r2)), 0);
    ASSERT_EQ(close_unit(kLu), 0);

    // Record numbers start at 1, so record 2 lies at bytes 16 to 31 and record 5 at bytes 64 to
    // 79. Everything else stays zero.
    Bytes expected(80, 0);
    std::memcpy(expected.data() + 16, r2.data(), 16);
    std::memcpy(expected.data() + 64, r5.data(), 16);
    EXPECT_EQ(zebtest::read_bytes("d.dat"), expected);

    ASSERT_EQ(open_unit(kLu, "d.dat", direct(16)), 0);
    std::string got(16, ' ');
    read_direct(kLu, 5, std::as_writable_bytes(std::span(got.data(), got.size())));
    EXPECT_EQ(got, r5);
    std::string part(4, ' ');
    read_direct(kLu, 2, std::as_writable_bytes(std::span(part.data(), part.size())));
    EXPECT_EQ(part, "RECO");  // a read shorter than the record takes its first bytes
}

TEST_F(RecordIo, ShortDirectWriteLeavesTheRestOfTheRecordUnwritten) {
    ASSERT_EQ(open_unit(kLu, "s.dat", direct(8)), 0);
    ASSERT_EQ(write_direct(kLu, 1, text_bytes("AAAAAAAA")), 0);
    ASSERT_EQ(write_direct(kLu, 2, text_bytes("CCCCCCCC")), 0);
    // A two-byte write changes only the first two bytes of record 1. The other six bytes of
    // AAAAAAAA stay as written before.
    ASSERT_EQ(write_direct(kLu, 1, text_bytes("BB")), 0);
    ASSERT_EQ(write_direct(kLu, 4, text_bytes("DD")), 0);  // beyond the end: the file reaches record 4's end
    ASSERT_EQ(close_unit(kLu), 0);
    // Record 3 was never written, so its 8 bytes are zeros. Record 4 is DD followed by six zeros.
    Bytes expected{'B', 'B', 'A', 'A', 'A', 'A', 'A', 'A', 'C', 'C', 'C', 'C', 'C', 'C', 'C', 'C',
                   0,   0,   0,   0,   0,   0,   0,   0,   'D', 'D', 0,   0,   0,   0,   0,   0};
    EXPECT_EQ(zebtest::read_bytes("s.dat"), expected);
}

TEST_F(RecordIo, FormattedDirectRecordIsBlankFilled) {
    // A formatted direct unit with record length 6. Only record 2 is written.
    ASSERT_EQ(open_unit(kLu, "f.dat", {Access::Direct, Form::Formatted, Status::Unknown, 6}), 0);
    ASSERT_EQ(write_direct(kLu, 2, text_bytes("AB")), 0);
    ASSERT_EQ(close_unit(kLu), 0);
    // The written record is padded with blanks to its length of 6. The unwritten record 1 before
    // it holds zero bytes, not blanks.
    EXPECT_EQ(zebtest::read_file("f.dat"), std::string(6, '\0') + "AB    ");
}

TEST_F(RecordIo, DirectWriteErrorsReturnAStatus) {
    ASSERT_EQ(open_unit(kLu, "e.dat", direct(4)), 0);
    // Record numbers below 1 and data longer than the record are refused with a non-zero status.
    // Nothing is written, so the file stays at 0 bytes.
    EXPECT_NE(write_direct(kLu, 0, text_bytes("ABCD")), 0);
    EXPECT_NE(write_direct(kLu, -3, text_bytes("ABCD")), 0);
    EXPECT_NE(write_direct(kLu, 1, text_bytes("ABCDE")), 0);  // longer than the record
    EXPECT_EQ(std::filesystem::file_size("e.dat"), 0u);

    // A second unit on the same file, with Status::Old and the last field true. As
    // MisuseOfAUnitIsFatal shows, that flag makes a unit unwritable. A direct write on it returns
    // EBADF and also leaves EBADF in errno, instead of ending the run.
    ASSERT_EQ(open_unit(kLu2, "e.dat", {Access::Direct, Form::Unformatted, Status::Old, 4, true}), 0);
    EXPECT_EQ(write_direct(kLu2, 1, text_bytes("ABCD")), EBADF);
    EXPECT_EQ(errno, EBADF);
}

// A record given in pieces is the pieces one after the other at the record's offset, read back in pieces
// of other lengths; more pieces than one system call takes still all arrive, in order.
TEST_F(RecordIo, DirectRecordInPiecesIsOneRecord) {
    ASSERT_EQ(open_unit(kLu, "p.dat", direct(12)), 0);
    // The pieces hold 2, 0 and 6 bytes, so 8 bytes land at record 3's offset of 24. The empty
    // piece adds nothing.
    const std::span<const std::byte> three[3] = {text_bytes("ab"), text_bytes(""), text_bytes("cdefgh")};
    ASSERT_EQ(write_direct_parts(kLu, 3, three), 0);
    EXPECT_EQ(std::filesystem::file_size("p.dat"), 36u);  // the short record still reaches its end
    const std::span<const std::byte> too_long[2] = {text_bytes("1234567"), text_bytes("890123")};
    // 7 + 6 = 13 bytes exceed the record length of 12, so the call returns EINVAL. Record 1 stays
    // all zeros, as the expected bytes check.
    EXPECT_EQ(write_direct_parts(kLu, 1, too_long), EINVAL);
    Bytes expected(36, 0);
    std::memcpy(expected.data() + 24, "abcdefgh", 8);
    EXPECT_EQ(zebtest::read_bytes("p.dat"), expected);

    std::string head(3, ' '), tail(5, ' ');
    const std::span<std::byte> two[2] = {std::as_writable_bytes(std::span(head)),
                                         std::as_writable_bytes(std::span(tail))};
    // The same 8 bytes are read back in pieces of 3 and 5, a split unrelated to the one used to
    // write them.
    read_direct_parts(kLu, 3, two);
    EXPECT_EQ(head + "|" + tail, "abc|defgh");

    constexpr int kMany = 3000;  // beyond IOV_MAX
    ASSERT_EQ(open_unit(kLu2, "many.dat", direct(kMany)), 0);
    std::vector<unsigned char> values(kMany);
    // The values run 7, 8, ... and wrap at 256. Each value is its own one-byte piece, written as
    // record 2 at offset 3000.
    std::iota(values.begin(), values.end(), static_cast<unsigned char>(7));
    std::vector<std::span<const std::byte>> out;
    for (const auto& v : values) out.push_back(std::as_bytes(std::span(&v, 1)));
    ASSERT_EQ(write_direct_parts(kLu2, 2, out), 0);
    Bytes expected_many(2 * kMany, 0);
    std::copy(values.begin(), values.end(), expected_many.begin() + kMany);
    EXPECT_EQ(zebtest::read_bytes("many.dat"), expected_many);
    std::vector<unsigned char> back(kMany, 0);
    std::vector<std::span<std::byte>> in;
    for (auto& v : back) in.push_back(std::as_writable_bytes(std::span(&v, 1)));
    read_direct_parts(kLu2, 2, in);
    EXPECT_EQ(back, values);
}

// A sequential file written from a point inside it ends after the last record written.
TEST_F(RecordIo, RewrittenSequentialFileEndsAfterTheLastRecord) {
    ASSERT_EQ(open_unit(kLu, "t.txt", kText), 0);
    // Three lines are written, then the unit is rewound and one line is written. The file is cut
    // after that line, so the other lines are gone.
    for (auto s : {"one", "two", "three"}) write_line(kLu, s);
    rewind(kLu);
    write_line(kLu, "ONE");
    ASSERT_EQ(close_unit(kLu), 0);
    EXPECT_EQ(zebtest::read_file("t.txt"), "ONE\n");

    // Reopening an existing file and writing replaces it from its start.
    ASSERT_EQ(open_unit(kLu, "t.txt", kText), 0);
    write_line(kLu, "X");
    ASSERT_EQ(close_unit(kLu), 0);
    EXPECT_EQ(zebtest::read_file("t.txt"), "X\n");

    // After reading part way, a write replaces what followed.
    const std::array<int16_t, 1> a{0x0101}, b{0x0202}, c{0x0303};
    ASSERT_EQ(open_unit(kLu, "t.bin", kBinary), 0);
    write_record(kLu, as_bytes_of(a));
    write_record(kLu, as_bytes_of(b));
    write_record(kLu, as_bytes_of(b));
    rewind(kLu);
    std::vector<std::byte> rec;
    ASSERT_EQ(read_record(kLu, rec), 0);
    write_record(kLu, as_bytes_of(c));
    // The write ended the file, so the read after it reports the end.
    EXPECT_EQ(read_record(kLu, rec), -1);
    ASSERT_EQ(close_unit(kLu), 0);
    const Bytes expected{2, 0, 0, 0, 1, 1, 2, 0, 0, 0, 2, 0, 0, 0, 3, 3, 2, 0, 0, 0};
    EXPECT_EQ(zebtest::read_bytes("t.bin"), expected);
}

// A staged opening keeps the conditions of the status: a staged file that must be new is not opened over
// the file there (which its close would replace).
TEST_F(RecordIo, OpeningFollowsTheStatus) {
    struct Case {
        Status status;
        bool exists;
        int expected;
    };
    // Every status case is tried both with a plain open and with a staged one.
    for (const bool staged : {false, true})
        for (auto [status, exists, expected] :
             {Case{Status::Unknown, false, 0}, Case{Status::Unknown, true, 0}, Case{Status::Old, false, ENOENT},
              Case{Status::Old, true, 0}, Case{Status::New, true, EEXIST}, Case{Status::New, false, 0},
              Case{Status::Replace, true, 0}}) {
            SCOPED_TRACE(::testing::Message()
                         << "status " << static_cast<int>(status) << " exists " << exists << " staged " << staged);
            // Each case starts from the state its exists flag asks for: no file, or one holding
            // old.
            std::filesystem::remove("o.txt");
            if (exists) zebtest::write_file("o.txt", "old\n");
            // errno is cleared first, so the check two lines down shows two things. A successful
            // open leaves errno at 0, and a failed one leaves the code it returns.
            errno = 0;
            OpenOptions opts{Access::Sequential, Form::Formatted, status};
            opts.staged = staged;
            EXPECT_EQ(open_unit(kLu, "o.txt", opts), expected);
            EXPECT_EQ(errno, expected);
            EXPECT_EQ(is_open(kLu), expected == 0);
            if (expected == 0) write_line(kLu, "new");
            close_unit(kLu);
            // A failed open never creates the file, and it leaves an existing file untouched.
            EXPECT_EQ(std::filesystem::exists("o.txt"), exists || expected == 0);
            EXPECT_FALSE(std::filesystem::exists("o.txt.part"));
            if (std::filesystem::exists("o.txt")) {
                // After a successful open the file holds only new, with the old line replaced.
                // After a failed one it still holds old.
                EXPECT_EQ(zebtest::read_file("o.txt"), expected == 0 ? "new\n" : "old\n");
            }
        }
    std::filesystem::create_directory("sub");
    // A directory gives EISDIR, a missing parent folder gives ENOENT, and a direct length of 0
    // gives EINVAL. After these failures the unit is not open and has no path.
    EXPECT_EQ(open_unit(kLu, "sub", kText), EISDIR);
    EXPECT_EQ(open_unit(kLu, "missing/dir/x", kText), ENOENT);
    EXPECT_EQ(open_unit(kLu, "no-length.dat", direct(0)), EINVAL);
    EXPECT_FALSE(is_open(kLu));
    EXPECT_EQ(unit_path(kLu), "");
}

TEST_F(RecordIo, ReadOnlyFileOpensForReading) {
    zebtest::write_file("ro.txt", "only line\n");
    // The file is made readable by its owner only. Opening with the read-only flag set still
    // succeeds.
    std::filesystem::permissions("ro.txt", std::filesystem::perms::owner_read);
    ASSERT_EQ(open_unit(kLu, "ro.txt", {Access::Sequential, Form::Formatted, Status::Unknown, 0, true}), 0);
    std::string line;
    ASSERT_EQ(read_line(kLu, line), 0);
    EXPECT_EQ(line, "only line");
}

TEST_F(RecordIo, OpeningAnOpenUnitClosesItFirst) {
    ASSERT_EQ(open_unit(kLu, "first.txt", kText), 0);
    write_line(kLu, "kept");
    ASSERT_EQ(open_unit(kLu, "second.txt", kText), 0);
    EXPECT_EQ(unit_path(kLu), "second.txt");
    // first.txt was never closed by the test. Its line is on disk because opening the unit again
    // closed the first file.
    EXPECT_EQ(zebtest::read_file("first.txt"), "kept\n");
}

TEST_F(RecordIo, CloseWithoutKeepDeletesTheFile) {
    ASSERT_EQ(open_unit(kLu, "scratch.bin", kBinary), 0);
    write_record(kLu, text_bytes("x"));
    // Passing false as the second argument closes the unit and deletes the file.
    ASSERT_EQ(close_unit(kLu, false), 0);
    EXPECT_FALSE(std::filesystem::exists("scratch.bin"));
    EXPECT_FALSE(is_open(kLu));
    EXPECT_EQ(close_unit(kLu), 0);  // closing a unit that is not open does nothing
}

TEST_F(RecordIo, LostOutputIsReportedAtClose) {
    // /dev/full opens, but every write to it fails with ENOSPC. Here write_line reports nothing,
    // and the lost line shows only as close_unit's status.
    ASSERT_EQ(open_unit(kLu, "/dev/full", kText), 0);
    write_line(kLu, "nowhere to go");
    EXPECT_EQ(close_unit(kLu), ENOSPC);
}

TEST_F(RecordIo, TypedRecordsRoundTrip) {
    const std::array<double, 3> xyz{1.5, -2.0, 1e300};
    RecordOut out;
    // The puts chain, and the items lie back to back with no padding: 4 + 24 + 4 = 32 bytes.
    out.put(int32_t{7}).put(std::span<const double>(xyz)).put(float{0.25f});
    ASSERT_EQ(out.bytes().size(), 4u + 24u + 4u);
    ASSERT_EQ(open_unit(kLu, "typed.bin", kBinary), 0);
    write_record(kLu, out.bytes());
    rewind(kLu);
    RecordIn in = next_record(kLu);
    EXPECT_EQ(in.get<int32_t>(), 7);
    std::array<double, 3> back{};
    in.get(std::span<double>(back));
    EXPECT_EQ(back, xyz);
    EXPECT_EQ(in.get<float>(), 0.25f);
    // The gets take the items back in the order and types they were put. Nothing is left over when
    // they all match.
    EXPECT_EQ(in.remaining(), 0u);
}

TEST_F(RecordIo, ArgumentWords) {
    std::array<char*, 3> argv{const_cast<char*>("/usr/bin/zebsolve"), const_cast<char*>("case"),
                              const_cast<char*>("zeb")};
    set_args(3, argv.data());
    EXPECT_EQ(arg_count(), 3);
    EXPECT_EQ(arg(0), "/usr/bin/zebsolve");
    EXPECT_EQ(arg(2), "zeb");
    // An index past the last word, or below 0, gives an empty string rather than an error.
    EXPECT_EQ(arg(3), "");
    EXPECT_EQ(arg(-1), "");
}

// ---- Ends of the process ----

using RecordIoDeath = RecordIo;

TEST_F(RecordIoDeath, DirectReadBeyondTheEndIsFatal) {
    ASSERT_EQ(open_unit(kLu, "x.dat", direct(8)), 0);
    ASSERT_EQ(write_direct(kLu, 2, text_bytes("12345678")), 0);
    std::array<std::byte, 8> buf{};
    read_direct(kLu, 2, buf);
    // Record 2 ends the 16-byte file, so record 3 is beyond it. The run ends with code 2 and a
    // report naming the unit and the file. The final line feed is matched by the $ anchor.
    EXPECT_EXIT(read_direct(kLu, 3, buf), ::testing::ExitedWithCode(2),
                ": unit 64 \\(file x\\.dat\\): read beyond end of file\n$");
}

TEST_F(RecordIoDeath, ShortFinalDirectRecordIsFatal) {
    // Eleven bytes with a record length of 8 leave record 2 with only 3 bytes.
    zebtest::write_file("short.dat", "12345678abc");
    ASSERT_EQ(open_unit(kLu, "short.dat", direct(8)), 0);
    std::array<std::byte, 3> three{};
    read_direct(kLu, 2, three);  // the bytes asked for are there
    std::array<std::byte, 8> buf{};
    EXPECT_EXIT(read_direct(kLu, 2, buf), ::testing::ExitedWithCode(2), "read beyond end of file");
}

TEST_F(RecordIoDeath, ReadingMoreThanTheRecordHoldsIsFatal) {
    const std::array<int32_t, 3> values{1, 2, 3};
    ASSERT_EQ(open_unit(kLu, "r.bin", kBinary), 0);
    write_record(kLu, as_bytes_of(values));
    ASSERT_EQ(open_unit(kLu2, "r.dat", direct(8)), 0);
    ASSERT_EQ(write_direct(kLu2, 1, text_bytes("12345678")), 0);
    rewind(kLu);
    // Each read sits in a lambda, so it runs only in the death test's child process.
    auto take_four_items = [] {
        RecordIn in = next_record(kLu);
        std::array<int32_t, 4> four{};
        in.get(std::span<int32_t>(four));
    };
    auto read_four_items = [] {
        std::array<int32_t, 4> four{};
        read_record(kLu, std::as_writable_bytes(std::span(four)));
    };
    // Asking for more than the record holds is fatal. This contrasts with storage shorter than the
    // record, whose extra bytes are skipped.
    EXPECT_EXIT(take_four_items(), ::testing::ExitedWithCode(2),
                "unit 64 \\(file r\\.bin\\): read list longer than the record");
    rewind(kLu);  // the child of the first death test moved the shared file offset
    EXPECT_EXIT(read_four_items(), ::testing::ExitedWithCode(2),
                "unit 64 \\(file r\\.bin\\): read list longer than the record");
    std::array<std::byte, 9> nine{};
    // The direct record is 8 bytes. Nine bytes are too many whether asked for whole or split as 5
    // + 4.
    EXPECT_EXIT(read_direct(kLu2, 1, nine), ::testing::ExitedWithCode(2),
                "unit 65 \\(file r\\.dat\\): read list longer than the record");
    std::array<std::byte, 5> five{}, four{};
    const std::span<std::byte> nine_in_two[2] = {five, four};
    EXPECT_EXIT(read_direct_parts(kLu2, 1, nine_in_two), ::testing::ExitedWithCode(2),
                "unit 65 \\(file r\\.dat\\): read list longer than the record");
}

TEST_F(RecordIoDeath, MisuseOfAUnitIsFatal) {
    ASSERT_EQ(open_unit(kLu, "m.bin", kBinary), 0);
    ASSERT_EQ(open_unit(kLu2, "m.dat", direct(4)), 0);
    ASSERT_EQ(open_unit(kLu3, "m.txt", {Access::Sequential, Form::Formatted, Status::Unknown, 0, true}), 0);
    std::vector<std::byte> rec;
    // m.bin is empty. At the end of the file next_record is fatal, where read_record returns -1.
    EXPECT_EXIT(next_record(kLu), ::testing::ExitedWithCode(2), "unit 64 \\(file m\\.bin\\): read beyond end of file");
    // Unit 77 was never opened.
    EXPECT_EXIT(write_line(77, "x"), ::testing::ExitedWithCode(2), "unit 77: unit is not open");
    EXPECT_EXIT(write_line(kLu, "x"), ::testing::ExitedWithCode(2), "formatted transfer on an unformatted unit");
    EXPECT_EXIT(read_record(kLu2, rec), ::testing::ExitedWithCode(2), "sequential transfer on a direct-access unit");
    EXPECT_EXIT(write_direct(kLu, 1, {}), ::testing::ExitedWithCode(2), "direct-access transfer on a sequential unit");
    EXPECT_EXIT(write_line(kLu3, "x"), ::testing::ExitedWithCode(2),
                "unit 66 \\(file m\\.txt\\): unit is not open for writing");
}

TEST_F(RecordIoDeath, DamagedRecordFramingIsFatal) {
    const Bytes counts_differ{4, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0};
    const Bytes cut_short{8, 0, 0, 0, 1, 2, 3};
    // A continued subrecord whose successor is missing, and a first subrecord with a negated trailer.
    const Bytes no_successor{0xfe, 0xff, 0xff, 0xff, 1, 2, 2, 0, 0, 0};
    const Bytes negated_first{2, 0, 0, 0, 1, 2, 0xfe, 0xff, 0xff, 0xff};
    zebtest::write_file("lone.bin", std::string(no_successor.begin(), no_successor.end()));
    zebtest::write_file("neg.bin", std::string(negated_first.begin(), negated_first.end()));
    zebtest::write_file("differ.bin", std::string(counts_differ.begin(), counts_differ.end()));
    zebtest::write_file("cut.bin", std::string(cut_short.begin(), cut_short.end()));
    std::vector<std::byte> rec;
    ASSERT_EQ(open_unit(kLu, "differ.bin", kBinary), 0);
    // Here the leading and trailing counts disagree.
    EXPECT_EXIT(read_record(kLu, rec), ::testing::ExitedWithCode(2), "record length markers do not match");
    ASSERT_EQ(open_unit(kLu2, "cut.bin", kBinary), 0);
    // Here the file ends before the record's data and trailing count.
    EXPECT_EXIT(read_record(kLu2, rec), ::testing::ExitedWithCode(2), "incomplete record at the end of the file");
    ASSERT_EQ(open_unit(kLu3, "lone.bin", kBinary), 0);
    EXPECT_EXIT(read_record(kLu3, rec), ::testing::ExitedWithCode(2), "incomplete record at the end of the file");
    close_unit(kLu3);
    ASSERT_EQ(open_unit(kLu3, "neg.bin", kBinary), 0);
    EXPECT_EXIT(read_record(kLu3, rec), ::testing::ExitedWithCode(2), "record length markers do not match");
}

// A damaged leading marker may announce far more bytes than the file holds: the reader reports the
// short record as for any other, without first taking memory for what the marker says. The child runs
// with its address space limited to 1 GB more than it holds (not under AddressSanitizer, which reserves more), so that
// a reader that sizes the record by its marker fails there instead of reaching the report.
TEST_F(RecordIoDeath, MarkerOfGigabytesInAShortFileIsAShortRecord) {
    const Bytes huge{0x00, 0x94, 0x35, 0x77, 1, 2, 3, 4, 5, 6, 7, 8};  // 2,000,000,000 bytes announced
    zebtest::write_file("huge.bin", std::string(huge.begin(), huge.end()));
    ASSERT_EQ(open_unit(kLu, "huge.bin", kBinary), 0);
    auto read_limited = [] {
#if !defined(__SANITIZE_ADDRESS__)
        // The first field of statm is the process's total size in pages. Multiplied by the page
        // size and raised by 2^30 bytes, it sets both the soft and the hard address-space limit.
        std::ifstream statm("/proc/self/statm");
        rlim_t pages = 0;
        statm >> pages;
        const rlim_t limit = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{1} << 30);
        const rlimit one_more_gigabyte{limit, limit};
        // The limit is set inside the child, so the parent test process is not limited.
        setrlimit(RLIMIT_AS, &one_more_gigabyte);
#endif
        std::vector<std::byte> rec;
        read_record(kLu, rec);
    };
    EXPECT_EXIT(read_limited(), ::testing::ExitedWithCode(2),
                "unit 64 \\(file huge\\.bin\\): incomplete record at the end of the file");
}

TEST_F(RecordIoDeath, WriteErrorIsFatal) {
    ASSERT_EQ(open_unit(kLu, "/dev/full", kText), 0);
    write_line(kLu, "pending");
    // flush is fatal where close_unit only returned a status. The report ends with the system's
    // text for ENOSPC.
    EXPECT_EXIT(flush(kLu), ::testing::ExitedWithCode(2),
                "unit 64 \\(file /dev/full\\): write error: No space left on device");
    // The parent's unit still holds the pending line, and its close status is not checked.
    close_unit(kLu);
}

TEST_F(RecordIoDeath, FatalEndFlushesWhatWasWritten) {
    ASSERT_EQ(open_unit(kLu, "before.txt", kText), 0);
    EXPECT_EXIT(
        {
            write_line(kLu, "written before the failure");
            fatal(kLu, "some cause");
        },
        ::testing::ExitedWithCode(2), "unit 64 \\(file before\\.txt\\): some cause");
    // The parent reads the line that the child wrote. fatal flushed the unit before the process
    // ended.
    EXPECT_EQ(zebtest::read_file("before.txt"), "written before the failure\n");
}

TEST_F(RecordIoDeath, StopWritesItsLineAndEndsWithItsCode) {
    // Standard output is flushed before forking, so the child does not repeat output that was
    // pending in the parent.
    flush(6);
    EXPECT_EXIT(stop("Unwritten record in FRDBLK."), ::testing::ExitedWithCode(0),
                "^STOP Unwritten record in FRDBLK\\. statement executed\n$");
    EXPECT_EXIT(stop("x", 3), ::testing::ExitedWithCode(3), "^STOP x statement executed\n$");
    ASSERT_EQ(open_unit(kLu, "stopped.txt", kText), 0);
    EXPECT_EXIT(
        {
            write_line(kLu, "flushed");
            stop("now");
        },
        ::testing::ExitedWithCode(0), "STOP now");
    // stop also flushes open units before ending.
    EXPECT_EQ(zebtest::read_file("stopped.txt"), "flushed\n");
}

// The shutdown at process end flushes every unit; standard output and error keep the order in
// which they were written when they share one file.
TEST_F(RecordIoDeath, ProcessEndFlushesUnitsInWritingOrder) {
    flush(6);
    flush(0);
    ASSERT_EQ(open_unit(kLu, "unit.txt", kText), 0);
    // Both standard units are flushed before the fork. In the child, O_APPEND makes descriptors 1
    // and 2 write at the shared end of one file, so their order on disk is the order of the
    // writes. std::exit(0) then runs the shutdown that flushes every unit.
    EXPECT_EXIT(
        {
            int fd = ::open("both.txt", O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            write_line(6, "out 1");
            write_line(kLu, "in the file");
            write_line(0, "err 1");
            write_line(6, "out 2");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(zebtest::read_file("both.txt"), "out 1\nerr 1\nout 2\n");
    EXPECT_EQ(zebtest::read_file("unit.txt"), "in the file\n");
}

// The terminal input keeps its end condition until rewound; the rewind does not move the stream,
// so reading resumes with whatever arrived since.
TEST_F(RecordIoDeath, RewindClearsTheEndConditionOfTheTerminalInput) {
    zebtest::write_file("answers.txt", "case\n");
    // In the child, standard input becomes a file holding only case. After the end is reported,
    // the file is rewritten with a second line. The end still holds until rewind(5), and then zeb
    // follows, because the descriptor's offset stayed just after case. Any mismatch exits with 1.
    EXPECT_EXIT(
        {
            int fd = ::open("answers.txt", O_RDONLY);
            ::dup2(fd, 0);
            std::string line;
            bool ok = read_line(5, line) == 0 && line == "case" && read_line(5, line) == -1;
            zebtest::write_file("answers.txt", "case\nzeb\n");
            ok = ok && read_line(5, line) == -1;
            rewind(5);
            ok = ok && read_line(5, line) == 0 && line == "zeb" && read_line(5, line) == -1;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// A staged file: its bytes under PATH.part until its unit closes, then under PATH; a file already at PATH
// is copied first (a rewrite in place) and keeps its old content until then.
TEST_F(RecordIo, AStagedFileTakesItsNameOnlyWhenItsUnitClosesSuccessfully) {
    OpenOptions staged = direct(4);
    staged.staged = true;
    // A direct unit of length 4, staged. The next checks show the data under the .part name while
    // unit_path reports the final name.
    ASSERT_EQ(open_unit(kLu, "new.dat", staged), 0);
    ASSERT_EQ(write_direct(kLu, 2, text_bytes("abcd")), 0);
    EXPECT_FALSE(std::filesystem::exists("new.dat"));
    EXPECT_TRUE(std::filesystem::exists("new.dat.part"));
    EXPECT_EQ(unit_path(kLu), "new.dat");
    ASSERT_EQ(close_unit(kLu), 0);
    EXPECT_EQ(zebtest::read_file("new.dat"), std::string(4, '\0') + "abcd");
    EXPECT_FALSE(std::filesystem::exists("new.dat.part"));

    ASSERT_EQ(open_unit(kLu, "new.dat", staged), 0);
    ASSERT_EQ(write_direct(kLu, 1, text_bytes("wxyz")), 0);
    // Reopening the existing file copies it to the .part name first. Record 2 keeps abcd while
    // record 1 is written, and the real file changes only at the close.
    EXPECT_EQ(zebtest::read_file("new.dat"), std::string(4, '\0') + "abcd") << "the old content until the close";
    ASSERT_EQ(close_unit(kLu, false), 0);  // a unit closed without keeping it leaves the file as it was
    EXPECT_EQ(zebtest::read_file("new.dat"), std::string(4, '\0') + "abcd");
    EXPECT_FALSE(std::filesystem::exists("new.dat.part"));
}

// A symbolic link at a staged file's path stays, and the file it leads to (in another folder, through a second
// link, or not there yet) takes the new content, its temporary made beside it: the link is not replaced by a
// plain file.
TEST_F(RecordIo, AStagedFileWritesThroughASymbolicLink) {
    namespace fs = std::filesystem;
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link, what it holds
        const char* target;
        bool target_exists;
    };
    // A relative link target is resolved from the link's own folder. So store/y.dat holding x2.dat
    // leads to store/x2.dat.
    const Row rows[] = {
        {"into another folder", {{"x.dat", "store/x.dat"}}, "store/x.dat", true},
        {"through a second link", {{"x.dat", "store/y.dat"}, {"store/y.dat", "x2.dat"}}, "store/x2.dat", true},
        {"to a file not there yet", {{"x.dat", "store/x.dat"}}, "store/x.dat", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all("store");
        fs::remove("x.dat");
        fs::create_directory("store");
        if (row.target_exists) zebtest::write_file(row.target, "old\n");
        for (const auto& [link, to] : row.links) fs::create_symlink(to, link);
        OpenOptions opts = kText;
        opts.staged = true;
        ASSERT_EQ(open_unit(kLu, "x.dat", opts), 0);
        // The temporary is made beside the final target, not beside the link.
        EXPECT_TRUE(fs::exists(std::string(row.target) + ".part"));
        write_line(kLu, "new");
        ASSERT_EQ(close_unit(kLu), 0);
        for (const auto& [link, to] : row.links) {
            EXPECT_TRUE(fs::is_symlink(link)) << link;
            EXPECT_EQ(fs::read_symlink(link), to);
        }
        EXPECT_EQ(zebtest::read_file(row.target), "new\n");
        // Read through the link, the file gives the new content.
        EXPECT_EQ(zebtest::read_file("x.dat"), "new\n");
        EXPECT_FALSE(fs::exists(std::string(row.target) + ".part"));
        EXPECT_FALSE(fs::exists("x.dat.part"));
    }
    // Links that lead round in a circle are no file to write.
    fs::remove("x.dat");
    fs::create_symlink("y.dat", "x.dat");
    fs::create_symlink("x.dat", "y.dat");
    OpenOptions opts = kText;
    opts.staged = true;
    // x.dat and y.dat point at each other. The open fails with ELOOP and leaves the link in place.
    EXPECT_EQ(open_unit(kLu, "x.dat", opts), ELOOP);
    EXPECT_TRUE(fs::is_symlink("x.dat"));
}

// Only an end with code 0 commits what is still pending; any other end removes it, the earlier file kept.
TEST(RecordIoEnds, PendingStagedFilesAreCommittedAtAnEndWithZeroAndRemovedAtAnyOther) {
    // Each code runs in a child process with its own TempDir. The test has no fixture, so the
    // child calls initialise itself before opening.
    for (const int code : {0, 3}) {
        SCOPED_TRACE(code);
        zebtest::TempDir dir;
        zebtest::write_file("kept.dat", "before");
        EXPECT_EXIT(
            {
                initialise();
                OpenOptions staged = kBinary;
                staged.staged = true;
                open_unit(kLu, "kept.dat", staged);
                write_record(kLu, text_bytes("after"));
                end_process(code);
            },
            ::testing::ExitedWithCode(code), "");
        EXPECT_FALSE(std::filesystem::exists("kept.dat.part"));
        const std::string kept = zebtest::read_file("kept.dat");
        // kept.dat still holds before exactly when the code was not 0.
        EXPECT_EQ(kept == "before", code != 0) << kept;
    }
}

}  // namespace
