// The record of the case: a hand-written record reads as its lines say, what the writer writes reads back
// the same, and a record cut short, of an earlier layout, or with a damaged line is told from a whole one.
#include "exchange/made_by.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/platform/record_io.h"
#include "tests/support/test_support.h"

namespace {

using namespace zeb;
using namespace zeb::exchange;

// Unit number used for every record in this file; read closes it after each use, so the next open
// of the same unit finds it free.
constexpr int32_t kLu = 64;

// The head of a whole record: the writer's line, then keyword lines with their values padded to a
// fixed column. The first test expects write_made_by to give back these exact bytes, so any change
// of spacing or number format here must match the writer.
const std::string kHead =
    "ZEBVORLINK\n"
    "FREQUENCY   2.38732407E+02\n"
    "SOUNDSPEED    1.5000000000000000E+03\n"
    "NODES              74\n"
    "EQUATIONS          74\n"
    "LOADCASES           2\n"
    "TIMEDEP     +IWT\n"
    "MESH        0123456789abcdef\n"
    "METHOD      fedcba9876543210\n"
    "LOADS       00000000000000ff\n";
// Each FILE line holds a name, a size and a checksum of 16 hex digits; the second test shows that
// 15 digits or a negative size make the record damaged.
const std::string kFiles =
    "FILE        MATBX  88800 148a2fdf3ea2c6e5\n"
    "FILE        PRESB  1200 e16594a453a2149b\n";

class Record : public ::testing::Test {
protected:
    void SetUp() override { rio::initialise(); }
    // Writes the text to a file, opens it on kLu with default options, fills m through
    // read_made_by and closes the unit before returning the state. EXPECT is used for the open
    // because ASSERT cannot sit in a function that returns a value.
    RecordState read(const std::string& text, MadeBy& m) {
        zebtest::write_file("case.madeby", text);
        EXPECT_EQ(rio::open_unit(kLu, "case.madeby", {}), 0);
        const RecordState s = read_made_by(kLu, m);
        rio::close_unit(kLu);
        return s;
    }
    zebtest::TempDir dir;
};

TEST_F(Record, AHandWrittenRecordReadsAsItsLinesSayAndTheWriterWritesItBack) {
    MadeBy m;
    // ASSERT stops the test here, so the field checks below never run on a record that was not
    // read whole.
    ASSERT_EQ(read(kHead + kFiles + "END\n", m), RecordState::complete);
    EXPECT_EQ(m.writer, SetWriter::vorlink);
    EXPECT_EQ(m.frequency, 238.732407f);
    EXPECT_EQ(m.sound_speed, 1500.0);
    EXPECT_EQ(m.nodes, 74);
    EXPECT_EQ(m.load_cases, 2);
    EXPECT_EQ(m.time_sign, 1.0f);
    // The three hex lines MESH, METHOD and LOADS fill the digest in the order of the lines; the
    // leading zeros of LOADS still read as 0xff.
    EXPECT_EQ(m.digest, (CaseDigest{0x0123456789abcdefULL, 0xfedcba9876543210ULL, 0xffULL}));
    ASSERT_EQ(m.files.size(), 2u);
    EXPECT_EQ(m.files[0], (SetFile{"MATBX", 88800, 0x148a2fdf3ea2c6e5ULL}));
    EXPECT_EQ(m.files[1], (SetFile{"PRESB", 1200, 0xe16594a453a2149bULL}));

    // Writing the record just read must reproduce the hand-written text byte for byte, END line
    // included.
    ASSERT_EQ(rio::open_unit(kLu, "written.madeby", {}), 0);
    write_made_by(kLu, m);
    rio::close_unit(kLu);
    EXPECT_EQ(zebtest::read_file("written.madeby"), kHead + kFiles + "END\n");

    // The writers of the bound files' records read back as themselves.
    for (const SetWriter writer : {SetWriter::storage, SetWriter::zebap}) {
        m.writer = writer;
        // Replace lets each pass of the loop overwrite the file the previous writer left.
        ASSERT_EQ(rio::open_unit(kLu, "bound.madeby", {.status = rio::Status::Replace}), 0);
        write_made_by(kLu, m);
        rio::close_unit(kLu);
        MadeBy back;
        // Only the writer line differs from the first record, and the whole MadeBy is compared
        // with operator==.
        ASSERT_EQ(read(zebtest::read_file("bound.madeby"), back), RecordState::complete);
        EXPECT_EQ(back, m);
    }
}

TEST_F(Record, ACutDamagedOrEarlierRecordIsToldFromAWholeOne) {
    struct Row {
        const char* name;
        std::string text;
        RecordState state;
    };
    // Closing the lines with END gives complete even with no FILE line. INCOMPLETE right after the
    // writer line gives incomplete, but damaged once END follows it. A missing END, a head cut
    // before MESH, a bad FILE line, a line after END and an unknown writer line each give damaged.
    const Row rows[] = {
        {"a set begun and not finished", "ZEBSOLVE PRE-VOR\nINCOMPLETE\n", RecordState::incomplete},
        {"no file", kHead + "END\n", RecordState::complete},
        {"cut before its end", kHead + kFiles, RecordState::damaged},
        {"of the layout before the set's checksums", kHead.substr(0, kHead.find("MESH")), RecordState::damaged},
        {"a checksum of 15 digits", kHead + "FILE        MATBX  88800 148a2fdf3ea2c6e\nEND\n", RecordState::damaged},
        {"a negative size", kHead + "FILE        MATBX  -1 148a2fdf3ea2c6e5\nEND\n", RecordState::damaged},
        {"a line after its end", kHead + kFiles + "END\nFILE        MATBZ  1 0000000000000001\n", RecordState::damaged},
        {"another writer", "ZEBLG\n" + kHead.substr(kHead.find('\n') + 1) + "END\n", RecordState::damaged},
        {"INCOMPLETE and more", "ZEBSOLVE PRE-VOR\nINCOMPLETE\nEND\n", RecordState::damaged},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MadeBy m;
        EXPECT_EQ(read(row.text, m), row.state);
    }
}

}  // namespace
