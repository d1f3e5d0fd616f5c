// A staged file reaches the disk before it takes its name, and its new name after: the system's syncs are
// watched here (this program's own fdatasync and fsync stand in front of the C library's), with what each
// was given and which of the file's two names existed at that moment.
#include <dlfcn.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/platform/record_io.h"
#include "tests/support/test_support.h"

namespace {

std::vector<std::string> syncs;  // "data NAME" or "folder NAME", with the names present: "[x.dat.part]"
int fail_data_sync = 0;          // the error of the next data sync, 0: none

std::string fd_name(int fd) {
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    return n > 0 ? std::filesystem::path(std::string(path, static_cast<std::size_t>(n))).filename().string() : "?";
}

void note(const char* kind, int fd) {
    std::string present;
    for (const char* name : {"x.dat", "x.dat.part"})
        if (::access(name, F_OK) == 0) present += std::string(present.empty() ? "" : " ") + name;
    syncs.push_back(std::string(kind) + " " + fd_name(fd) + " [" + present + "]");
}

}  // namespace

extern "C" int fdatasync(int fd) {
    static auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fdatasync"));
    note("data", fd);
    if (fail_data_sync != 0) return errno = std::exchange(fail_data_sync, 0), -1;
    return real(fd);
}

extern "C" int fsync(int fd) {
    static auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    note("folder", fd);
    return real(fd);
}

namespace {

using namespace zeb::rio;
using ::testing::ElementsAre;

constexpr int kLu = 64;

class StagedSync : public ::testing::Test {
protected:
    void SetUp() override {
        initialise();
        folder = std::filesystem::current_path().filename().string();
        syncs.clear();
    }
    zebtest::TempDir dir;
    std::string folder;
};

TEST_F(StagedSync, TheDataIsSyncedBeforeTheRenameAndTheFolderAfterIt) {
    OpenOptions opts{Access::Direct, Form::Unformatted, Status::Unknown, 4};
    opts.staged = true;
    ASSERT_EQ(open_unit(kLu, "x.dat", opts), 0);
    ASSERT_EQ(write_direct(kLu, 1, std::as_bytes(std::span("abcd", 4))), 0);
    ASSERT_EQ(close_unit(kLu), 0);
    EXPECT_THAT(syncs, ElementsAre("data x.dat.part [x.dat.part]", "folder " + folder + " [x.dat]"));
}

// A sync that fails (a full disk met when the system allocates the blocks it had put off, an I/O error) is a
// file that did not reach its name: the earlier file stays.
TEST_F(StagedSync, AFailedSyncIsAFailedCommitAndTheEarlierFileStays) {
    zebtest::write_file("x.dat", "before");
    OpenOptions opts{Access::Sequential, Form::Formatted};
    opts.staged = true;
    ASSERT_EQ(open_unit(kLu, "x.dat", opts), 0);
    write_line(kLu, "after");
    fail_data_sync = EIO;
    EXPECT_EQ(close_unit(kLu), EIO);
    EXPECT_EQ(zebtest::read_file("x.dat"), "before");
    EXPECT_FALSE(std::filesystem::exists("x.dat.part"));
}

}  // namespace
