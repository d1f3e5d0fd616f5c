// Output that cannot reach its file: the record layer hands the failing unit, its file and the system's
// error to the program's handler at the failing write, whatever the way the bytes were going out; the
// runtime's handler prints the numbered message naming the file and the reason and ends the run with 1.
#include "runtime/output_faults.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <complex>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runtime/block_files.h"
#include "runtime/blocks.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"
#include "runtime/units.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace zeb::rio;

constexpr int kFull = 90;   // a unit on /dev/full (outside the pool, which the message file uses)
constexpr int kOther = 91;  // a unit on an ordinary file
const OpenOptions kText{};
const OpenOptions kBinary{Access::Sequential, Form::Unformatted};

// The test handler: reports what it was given on standard error, flushes the failed unit again (dropped,
// not reported a second time) and ends with 7.
void test_handler(int lu, const std::string& path, int err) {
    std::fprintf(stderr, "HANDLER unit %d file %s: %s\n", lu, path.c_str(), std::strerror(err));
    flush(lu);
    flush_all();
    std::fflush(stderr);
    ::_exit(7);
}

class OutputFaults : public ::testing::Test {
protected:
    void SetUp() override { initialise(); }
    zebtest::TempDir dir;
};

TEST_F(OutputFaults, EveryWayOutputLeavesReachesTheHandlerAtTheFailingWrite) {
    const std::vector<std::byte> big(std::size_t{3} << 20);  // more than a unit's buffer: written at once
    const std::complex<double> column[2] = {};
    struct Row {
        const char* what;
        OpenOptions options;
        std::function<void()> act;
    };
    const Row rows[] = {
        {"a line, then a flush", kText, [] { write_line(kFull, "pending"), flush(kFull); }},
        {"a line, then the close", kText, [] { write_line(kFull, "pending"), close_unit(kFull); }},
        {"a line, then the flush of every unit", kText, [] { write_line(kFull, "pending"), flush_all(); }},
        {"a record larger than the buffer", kBinary, [&] { write_record(kFull, big); }},
        {"a direct record whose writer reports the failure",
         {Access::Direct, Form::Unformatted, Status::Unknown, 32},
         [&] {
             if (write_direct(kFull, 1, std::as_bytes(std::span(column))) != 0) fatal(kFull, "record not written");
         }},
    };
    for (const Row& row : rows) {
        EXPECT_EXIT(
            {
                on_write_failure(test_handler);
                if (open_unit(kFull, "/dev/full", row.options) != 0) ::_exit(3);
                row.act();
                ::_exit(4);  // the failure went unnoticed
            },
            ExitedWithCode(7), "^HANDLER unit 90 file /dev/full: No space left on device\n$")
            << row.what;
    }
}

TEST_F(OutputFaults, WithoutAHandlerAFailedCloseIsTheCallersToReport) {
    ASSERT_EQ(open_unit(kFull, "/dev/full", kText), 0);
    write_line(kFull, "pending");
    EXPECT_EQ(close_unit(kFull), ENOSPC);
}

// The runtime's message on the terminal and on the listing, in English.
class OutputFaultMessages : public OutputFaults {
protected:
    void SetUp() override {
        OutputFaults::SetUp();
        zeb::inilv0();
        zeb::lvlctr.language = 1;
    }
    // Runs F in a child with the runtime's handler, the terminal on standard error, the listing on LISTING.
    template <class F>
    void run(const std::string& listing, F f) {
        EXPECT_EXIT(
            {
                ::dup2(STDERR_FILENO, STDOUT_FILENO);
                zeb::watch_output_faults();
                zeb::lunit.listing = kOther;
                if (open_unit(kOther, listing, kText) != 0) ::_exit(3);
                write_line(kOther, " listing line before the failure");
                f();
                ::_exit(4);
            },
            ExitedWithCode(1), "");
    }
};

TEST_F(OutputFaultMessages, FileAndReasonOnTheTerminalAndTheListing) {
    run("job.lst", [] {
        if (open_unit(kFull, "/dev/full", kText) != 0) ::_exit(3);
        write_line(kFull, "pending");
        flush(kFull);
    });
    const std::string lst = zebtest::read_file("job.lst");
    EXPECT_THAT(lst, AllOf(HasSubstr(" listing line before the failure\n"),
                           HasSubstr(" Output to a file failed: No space left on device"),
                           HasSubstr(" File: /dev/full"), HasSubstr("Run ended.")));
}

TEST_F(OutputFaultMessages, AListingThatCannotBeWrittenLeavesTheMessageOnTheTerminal) {
    EXPECT_EXIT(
        {
            ::dup2(STDERR_FILENO, STDOUT_FILENO);
            zeb::watch_output_faults();
            zeb::lunit.listing = kFull;
            if (open_unit(kFull, "/dev/full", kText) != 0) ::_exit(3);
            write_line(kFull, " a listing line");
            zeb::G77_exit_0(0);  // the end of a run that thought it had succeeded
        },
        ExitedWithCode(1), "Output to a file failed: No space left on device *\n File: /dev/full");
}

TEST_F(OutputFaultMessages, ALongPathKeepsItsEndWhereTheFileNameIs) {
    // A folder path of about 400 characters, longer than the message can hold, with /dev/full at its end.
    fs::path deep = "d";
    for (int i = 0; i < 20; ++i) deep /= std::string(18, static_cast<char>('a' + i));
    fs::create_directories(deep);
    fs::create_symlink("/dev/full", deep / "case.pat");
    const std::string path = fs::absolute(deep / "case.pat").string();
    ASSERT_GT(path.size(), 330u);
    EXPECT_EXIT(
        {
            ::dup2(STDERR_FILENO, STDOUT_FILENO);
            zeb::watch_output_faults();
            if (open_unit(kFull, path, kText) != 0) ::_exit(3);
            write_line(kFull, "pending");
            flush(kFull);
        },
        ExitedWithCode(1), AllOf(HasSubstr(" File: ...b"), HasSubstr("ttttt/case.pat")));
}

TEST_F(OutputFaultMessages, AFileThatCannotBeOpenedIsNamedWithTheReason) {
    zeb::vaxvm1.job = "JOB";
    zebtest::write_file("job", "a plain file where the job directory should be\n");
    EXPECT_EXIT(
        {
            ::dup2(STDERR_FILENO, STDOUT_FILENO);
            int32_t lu = 0;
            zeb::opnfs("MATA", 80, 'F', lu);
        },
        ExitedWithCode(1), "A file cannot be opened: Not a directory *\n File: job/job\\.mata");
}

TEST_F(OutputFaultMessages, AFullBlockFileIsNamed) {
    zeb::vaxvm1.job = "PLATE";
    fs::create_symlink("/dev/full", "plate.blk");
    const std::byte record[16] = {};
    EXPECT_EXIT(
        {
            ::dup2(STDERR_FILENO, STDOUT_FILENO);
            zeb::fwrblk("PLATE", "BLK", 2, record, 16, 64);
        },
        ExitedWithCode(1), "Output to a file failed: No space left on device *\n File: plate\\.blk");
}

// The remedy follows the cause, whichever step met it: the disk's own error (EIO) at a write, at an opening (a
// `.part` created exclusively, the job's lock) or at a deletion got a full disk's or a missing folder's remedy
// (OUTERR 1, 2, 5); it is OUTERR 23 with the disk's. The other causes keep theirs.
TEST_F(OutputFaultMessages, EachCauseGetsItsRemedyAtAWriteAnOpeningAndADeletion) {
    struct Row {
        const char* what;
        void (*fault)(std::string_view, int);
        int err;
        const char* said;    // the message's first words, with the reason
        const char* remedy;  // the first words of its remedy, after the file
    };
    const Row rows[] = {
        {"a write, the disk's error", zeb::outerr, EIO, "The disk reported an error: Input/output error",
         "Have the disk"},
        {"an opening, the disk's error", zeb::opnerr, EIO, "The disk reported an error: Input/output error",
         "Have the disk"},
        {"a deletion, the disk's error", zeb::delerr, EIO, "The disk reported an error: Input/output error",
         "Have the disk"},
        {"a write, no room", zeb::outerr, ENOSPC, "Output to a file failed: No space left on device",
         "Free some space"},
        {"an opening, over a quota", zeb::opnerr, EDQUOT, "Output to a file failed: Disk quota exceeded",
         "Free some space"},
        {"an opening, no permission", zeb::opnerr, EACCES, "A file cannot be opened: Permission denied", "Check that"},
        {"a write, no permission", zeb::outerr, EACCES, "Writing refused: Permission denied", "Make the file"},
        {"a deletion, no permission", zeb::delerr, EACCES, "A file cannot be deleted: Permission denied", "Check that"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EXIT(
            {
                ::dup2(STDERR_FILENO, STDOUT_FILENO);
                row.fault("case/case.matbx", row.err);
            },
            ExitedWithCode(1),
            ::testing::ContainsRegex(std::string(row.said) + "(.|\n)*File: case/case\\.matbx(.|\n)*" + row.remedy));
    }
}

}  // namespace
