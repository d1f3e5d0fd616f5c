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
int fail_data_sync_at = 1;       // ... at the data sync of this count
int fail_folder_sync = 0;        // the error of the next folder sync, 0: none
std::string fail_rename_to;      // the next rename onto this name fails with ENOSPC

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
    if (fail_data_sync != 0 && --fail_data_sync_at == 0) return errno = std::exchange(fail_data_sync, 0), -1;
    return real(fd);
}

extern "C" int fsync(int fd) {
    static auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    note("folder", fd);
    if (fail_folder_sync != 0) return errno = std::exchange(fail_folder_sync, 0), -1;
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
    static auto real = reinterpret_cast<int (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "rename"));
    if (!fail_rename_to.empty() && fail_rename_to == to) {
        fail_rename_to.clear();
        return errno = ENOSPC, -1;
    }
    return real(from, to);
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
    fail_data_sync_at = 1;
    EXPECT_EQ(close_unit(kLu), EIO);
    EXPECT_EQ(zebtest::read_file("x.dat"), "before");
    EXPECT_FALSE(std::filesystem::exists("x.dat.part"));
}

// The files pending at a successful end are put in place all or none, with the input the run consumes: a failure
// at any step (a data sync, a rename, the folder's sync after the renames) leaves the earlier files, no file
// where there was none, the input, and neither a temporary nor a kept earlier file.
TEST_F(StagedSync, TheGroupAtTheEndIsPutInPlaceAllOrNone) {
    struct Row {
        const char* what;
        int data_sync_at;  // the failing data sync (0: none)
        const char* rename_to;
        bool folder_sync;
        int status;
    };
    const Row rows[] = {
        {"every step done", 0, "", false, 0},
        {"the second file's data", 2, "", false, EIO},
        {"a rename", 0, "c.dat", false, ENOSPC},
        {"the folder after the renames", 0, "", true, EIO},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        zebtest::write_file("a.dat", "a before\n");
        std::filesystem::remove("b.dat");
        zebtest::write_file("c.dat", "c before\n");
        zebtest::write_file("in.dat", "input\n");
        OpenOptions opts{Access::Sequential, Form::Formatted, Status::Replace};
        opts.staged = true;
        int lu = kLu;
        for (const char* name : {"a.dat", "b.dat", "c.dat"}) {
            ASSERT_EQ(open_unit(lu, name, opts), 0);
            write_line(lu, std::string(name) + " after");
            ++lu;
        }
        ASSERT_EQ(close_unit(kLu), 0) << "closed, committed at once";
        keep_commits_for_the_end();
        ASSERT_EQ(close_unit(kLu + 1), 0) << "closed, left for the end";
        remove_at_success("in.dat");
        fail_data_sync = row.data_sync_at != 0 ? EIO : 0;
        fail_data_sync_at = row.data_sync_at;
        fail_rename_to = row.rename_to;
        fail_folder_sync = row.folder_sync ? EIO : 0;
        const CommitFailure f = commit_at_successful_end();
        EXPECT_EQ(f.status, row.status);
        const bool done = row.status == 0;
        EXPECT_EQ(zebtest::read_file("a.dat"), "a.dat after\n") << "committed before the group";
        EXPECT_EQ(std::filesystem::exists("b.dat"), done);
        EXPECT_EQ(zebtest::read_file("c.dat"), done ? "c.dat after\n" : "c before\n");
        EXPECT_EQ(std::filesystem::exists("in.dat"), !done);
        for (const auto& e : std::filesystem::directory_iterator("."))
            EXPECT_TRUE(e.path().extension() == ".dat") << e.path();
        fail_data_sync = fail_folder_sync = 0;
        fail_rename_to.clear();
    }
}

}  // namespace
