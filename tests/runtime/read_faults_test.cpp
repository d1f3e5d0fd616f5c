// Input that cannot be read as its layout says: each fault the record layer meets goes to the program's
// read-failure handler with its kind and the unit's file (the handler here ends the child with a code per
// kind), and an input that must be a regular file is refused at its opening, a FIFO without waiting.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runtime/platform/record_io.h"
#include "tests/support/file_bytes.h"
#include "tests/support/test_support.h"

namespace {

using namespace zeb::rio;
using zebtest::Bytes;

constexpr int kLu = 40;
constexpr int kFirstCode = 20;  // the child's exit code: 20 + the fault's index

void handler(int lu, const std::string& path, ReadFault fault, int) {
    // The unit and its file are handed over with the fault.
    if (lu != kLu || std::filesystem::path(path).filename() != "input.bin") ::_exit(1);
    ::_exit(kFirstCode + static_cast<int>(fault));
}

void open_sequential() {
    OpenOptions o;
    o.form = Form::Unformatted;
    o.read_only = true;
    if (open_unit(kLu, "input.bin", o) != 0) ::_exit(2);
}

Bytes framed(int32_t lead, const Bytes& data, int32_t trail) {
    Bytes b;
    zebtest::put(b, lead);
    b.insert(b.end(), data.begin(), data.end());
    zebtest::put(b, trail);
    return b;
}

TEST(ReadFaults, EachFaultReachesTheHandlerWithItsKindAndFile) {
    const Bytes eight(8, 1);
    Bytes cut = framed(8, eight, 8);
    cut.resize(cut.size() - 6);
    struct Case {
        const char* what;
        Bytes file;
        std::function<void()> read;
        ReadFault fault;
    };
    auto whole = [] {
        std::vector<std::byte> v;
        read_record(kLu, v);
    };
    const std::vector<Case> cases = {
        {"data cut short", cut, whole, ReadFault::incomplete},
        {"a marker cut short", Bytes{8, 0}, whole, ReadFault::incomplete},
        {"markers that disagree", framed(8, eight, 9), whole, ReadFault::markers},
        {"a marker that is no length", framed(INT32_MIN, {}, 0), whole, ReadFault::markers},
        {"a record shorter than the list", framed(8, eight, 8),
         [] {
             std::byte into[12];
             read_record(kLu, std::span<std::byte>(into));
         },
         ReadFault::short_record},
        {"values taken past the record's end", framed(8, eight, 8),
         [] {
             RecordIn in = next_record(kLu);
             in.get<double>();
             in.get<int32_t>();
         },
         ReadFault::short_record},
        {"a record read past the file's end", framed(8, eight, 8),
         [] {
             next_record(kLu);
             next_record(kLu);
         },
         ReadFault::past_end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zebtest::TempDir dir;
        zebtest::write_bytes("input.bin", c.file);
        EXPECT_EXIT(
            {
                initialise();
                on_read_failure(handler);
                open_sequential();
                c.read();
                ::_exit(0);
            },
            ::testing::ExitedWithCode(kFirstCode + static_cast<int>(c.fault)), "");
    }
    {
        SCOPED_TRACE("a direct record beyond the file's end");
        zebtest::TempDir dir;
        zebtest::write_bytes("input.bin", Bytes(16, 0));
        EXPECT_EXIT(
            {
                initialise();
                on_read_failure(handler);
                OpenOptions o;
                o.access = Access::Direct;
                o.form = Form::Unformatted;
                o.recl = 16;
                o.read_only = true;
                if (open_unit(kLu, "input.bin", o) != 0) ::_exit(2);
                std::byte into[16];
                read_direct(kLu, 2, std::span<std::byte>(into));
                ::_exit(0);
            },
            ::testing::ExitedWithCode(kFirstCode + static_cast<int>(ReadFault::past_end)), "");
    }
}

// Without a handler the layer's own report ends the process, as before.
TEST(ReadFaults, WithoutAHandlerTheLayersReportEndsTheProcess) {
    zebtest::TempDir dir;
    zebtest::write_bytes("input.bin", Bytes{8, 0});
    EXPECT_EXIT(
        {
            initialise();
            on_read_failure(nullptr);
            open_sequential();
            std::vector<std::byte> v;
            read_record(kLu, v);
            ::_exit(0);
        },
        ::testing::ExitedWithCode(2), "input.bin.*incomplete record");
}

// A FIFO or a folder where an input must be a regular file: refused at once, no unit left open; a
// regular file opens, also read-only.
TEST(ReadFaults, AnInputThatIsNotARegularFileIsRefusedAtItsOpening) {
    zebtest::TempDir dir;
    ASSERT_EQ(::mkfifo("pipe", 0644), 0);
    std::filesystem::create_directory("folder");
    zebtest::write_bytes("input.bin", Bytes(16, 0));
    std::filesystem::permissions("input.bin", std::filesystem::perms::owner_read);
    initialise();
    OpenOptions o;
    o.form = Form::Unformatted;
    o.status = Status::Old;
    o.regular_only = true;
    for (bool read_only : {true, false}) {
        o.read_only = read_only;
        EXPECT_EQ(open_unit(kLu, "pipe", o), kNotRegularFile);
        EXPECT_FALSE(is_open(kLu));
        EXPECT_EQ(open_unit(kLu, "folder", o), kNotRegularFile);
        EXPECT_FALSE(is_open(kLu));
    }
    o.read_only = true;
    EXPECT_EQ(open_unit(kLu, "input.bin", o), 0);
    EXPECT_TRUE(is_open(kLu));
    close_unit(kLu);
}

}  // namespace
