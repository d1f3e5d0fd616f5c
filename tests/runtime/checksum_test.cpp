// The checksum of bytes and of files against the values `xxhsum -H1` prints for them, whatever the pieces
// the bytes come in; and the seal of a file: its size and checksum, or the reason it cannot be read.
#include "runtime/platform/checksum.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform/record_io.h"
#include "tests/support/test_support.h"

namespace {

using zeb::rio::Checksum;
using zeb::rio::FileSeal;

// 100003 bytes (i * 7 + 3) mod 251: every branch of the sum (stripes, 8, 4 and 1-byte tails).
std::string pattern() {
    std::string s(100003, '\0');
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>((i * 7 + 3) % 251);
    return s;
}

uint64_t sum_in_pieces(std::string_view text, std::size_t piece) {
    Checksum c;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        const std::string_view p = text.substr(at, piece);
        c.add(std::as_bytes(std::span<const char>(p.data(), p.size())));
    }
    return c.value();
}

TEST(Checksum, GivesWhatXxhsumPrintsWhateverThePieces) {
    struct Row {
        std::string text;
        uint64_t xxhsum;
    };
    const Row rows[] = {
        {"", 0xef46db3751d8e999ULL},
        {"abc", 0x44bc2cf5ad770999ULL},
        {"The record of the case names every file of its set.", 0xe16594a453a2149bULL},
        {pattern(), 0x148a2fdf3ea2c6e5ULL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.size());
        for (std::size_t piece :
             {std::size_t{1}, std::size_t{7}, std::size_t{32}, std::size_t{33}, row.text.size() + 1})
            EXPECT_EQ(sum_in_pieces(row.text, piece), row.xxhsum) << "pieces of " << piece;
    }
}

TEST(Checksum, SealsAFileByItsSizeAndSumAndReportsOneThatCannotBeRead) {
    zebtest::TempDir dir;
    zebtest::write_file("set.bin", pattern());
    FileSeal seal;
    ASSERT_EQ(zeb::rio::seal_file("set.bin", seal), 0);
    EXPECT_EQ(seal, (FileSeal{100003, 0x148a2fdf3ea2c6e5ULL}));
    EXPECT_EQ(zeb::rio::seal_file("missing.bin", seal), ENOENT);
    EXPECT_EQ(seal, (FileSeal{100003, 0x148a2fdf3ea2c6e5ULL})) << "left as it was";
}

// A device or a FIFO at the name has no end to read to, or none to wait for: refused unread, the seal left as it was.
// A limit reads one byte past it at most, which tells a longer file; a file within it seals whole.
TEST(Checksum, RefusesWhatIsNoRegularFileAndReadsNoMoreThanItsLimit) {
    zebtest::TempDir dir;
    zebtest::write_file("set.bin", pattern());
    ASSERT_EQ(::mkfifo("fifo", 0644), 0);
    FileSeal seal{7, 7};
    for (const char* path : {"/dev/zero", "fifo", "."})
        EXPECT_EQ(zeb::rio::seal_file(path, seal), zeb::rio::kNotRegularFile) << path;
    EXPECT_EQ(seal, (FileSeal{7, 7}));
    ASSERT_EQ(zeb::rio::seal_file("set.bin", seal, 100003), 0);
    EXPECT_EQ(seal, (FileSeal{100003, 0x148a2fdf3ea2c6e5ULL}));
    ASSERT_EQ(zeb::rio::seal_file("set.bin", seal, 10), 0);
    EXPECT_EQ(seal.size, 11);
    ASSERT_EQ(zeb::rio::seal_file("set.bin", seal, 0), 0);
    EXPECT_EQ(seal.size, 1);
}

}  // namespace
