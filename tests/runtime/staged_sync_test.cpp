// A staged file reaches the disk before it takes its name, and its new name after: the system's syncs are
// watched here (this program's own fdatasync and fsync stand in front of the C library's), with what each
// was given and which of the file's two names existed at that moment.
#include <dlfcn.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/platform/record_io.h"
#include "runtime/platform/staged_files.h"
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
    // The folder "sub" of a group whose note is in the current folder: a hidden earlier name in it, the note.
    if (fd_name(fd) == "sub") {
        for (const auto& e : std::filesystem::directory_iterator("sub"))
            if (e.path().extension() == ".prev") present += " prev";
        if (::access("job.commit", F_OK) == 0) present += " note";
    }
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

// The files a note of these tests may name: a.dat and b.dat written, in.dat deleted.
const NoteScope kScope{[](const std::string& target) {
                           return target == "a.dat" || target == "b.dat" ? FileScope::own : FileScope::outside;
                       },
                       [](const std::string& target) { return target == "in.dat"; }};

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

// A file committed when it is closed during the run is a group of one: whichever step fails (its data, the rename,
// the folder's sync after the rename), the earlier file is back at its name, and neither a temporary, nor the
// hidden second name of the earlier file, nor the note of the commit is left; a user's own files at the names
// of earlier versions (x.dat.prev) are not touched.
TEST_F(StagedSync, AFileCommittedDuringTheRunWhoseCommitFailsKeepsItsEarlierFile) {
    struct Row {
        const char* what;
        int data_sync;
        const char* rename_to;
        int folder_sync;
        bool note;  // the commit keeps its note in job.commit
    };
    const Row rows[] = {
        {"the data", EIO, "", 0, false},
        {"the rename", 0, "x.dat", 0, true},
        {"the folder after the rename", 0, "", EIO, false},
        {"the folder after the rename, with a note", 0, "", EIO, true},
        {"every step done", 0, "", 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        set_journal(row.note ? "job.commit" : "");
        zebtest::write_file("x.dat", "before\n");
        zebtest::write_file("x.dat.prev", "the user's\n");
        OpenOptions opts{Access::Sequential, Form::Formatted};
        opts.staged = true;
        ASSERT_EQ(open_unit(kLu, "x.dat", opts), 0);
        write_line(kLu, "after");
        fail_data_sync = row.data_sync;
        fail_data_sync_at = 1;
        fail_rename_to = row.rename_to;
        // The first folder sync of a commit with a note sends the note and the earlier file's second name.
        fail_folder_sync = row.folder_sync;
        const int failed = row.data_sync != 0 ? row.data_sync : *row.rename_to ? ENOSPC : row.folder_sync;
        EXPECT_EQ(close_unit(kLu), failed);
        EXPECT_EQ(zebtest::read_file("x.dat"), failed != 0 ? "before\n" : "after\n");
        EXPECT_EQ(zebtest::read_file("x.dat.prev"), "the user's\n");
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename().string());
        std::ranges::sort(names);
        EXPECT_THAT(names, ElementsAre("x.dat", "x.dat.prev"));
        fail_data_sync = fail_folder_sync = 0;
        fail_rename_to.clear();
    }
    set_journal("");
}

// The hidden earlier name of a file in a folder other than the note's (the job folder's MATA beside the case folder's
// note) is dropped, and that folder sent to the disk, before the note goes: a power cut then leaves no stray hidden
// name without the note that drops it.
TEST_F(StagedSync, AHiddenEarlierNameInAnotherFolderIsGoneOnTheDiskBeforeTheNote) {
    std::filesystem::create_directory("sub");
    zebtest::write_file("sub/a.dat", "a before\n");
    set_journal("job.commit");
    OpenOptions opts{Access::Sequential, Form::Formatted, Status::Replace};
    opts.staged = true;
    keep_commits_for_the_end();
    ASSERT_EQ(open_unit(kLu, "sub/a.dat", opts), 0);
    write_line(kLu, "a after");
    ASSERT_EQ(close_unit(kLu), 0);
    syncs.clear();
    EXPECT_EQ(commit_all_staged(true).status, 0);
    set_journal("");
    EXPECT_EQ(zebtest::read_file("sub/a.dat"), "a after\n");
    EXPECT_FALSE(std::filesystem::exists("job.commit"));
    EXPECT_THAT(syncs, ::testing::Contains("folder sub [ note]"))
        << "sub synced without its hidden name, note still there";
}

// What the next program does with the note a commit leaves when it is cut, the note and the folder as the cut left
// them: nothing at all without a note; a note cut while it was written (nothing renamed yet) removed; a cut after
// the first rename rolled back, earlier file and input back; a cut once every file was in place completed; a file
// at the note's name that is no note left alone, and the files too. A note of an earlier version (each new file's
// device and inode alone) is carried out only as far as those prove: before any rename (each target one file with
// its hidden name) it is rolled back; after one, nothing shows the separate file at the hidden name to be the
// earlier one, and nothing is touched. The same for an input: the note gives its size and last change, which show
// the file at its hidden name to be the input moved aside; a note that gives none (as the version before wrote it)
// is rolled back while the input is still at its name (a hidden name that is the same file dropped), and once it
// is moved aside, or when the file at its hidden name is not the input, nothing is touched.
TEST_F(StagedSync, TheNoteOfACutCommitPutsTheFilesBackOrCompletesTheCommit) {
    enum class Cut {
        none,
        in_the_note,
        before_any_rename,
        after_one_rename,
        after_every_rename,
        foreign_note,
        input_linked,    // before any rename, the input also under its hidden name (one file)
        input_replaced,  // after every rename, another file at the input's hidden name
    };
    // The note this version writes; one whose INPUT entries give no size and last change (the version before); one
    // whose FILE entries give each new file's device and inode alone too (an earlier version).
    enum class Form { stamped, input_unstamped, older };
    struct Row {
        Cut cut;
        Form form;
        CutCommit::Outcome outcome;
        const char* a;  // a.dat and b.dat afterwards; in.dat's presence
        const char* b;
        bool input;
        const char* named = ".a.dat.1.prev";  // the file an incomplete outcome names
    };
    using Out = CutCommit::Outcome;
    const Row rows[] = {
        {Cut::none, Form::stamped, Out::none, "a old", "b old", true},
        {Cut::in_the_note, Form::stamped, Out::rolled_back, "a old", "b old", true},
        {Cut::before_any_rename, Form::stamped, Out::rolled_back, "a old", "b old", true},
        {Cut::after_one_rename, Form::stamped, Out::rolled_back, "a old", "b old", true},
        {Cut::after_every_rename, Form::stamped, Out::completed, "a newer", "b newer", false},
        {Cut::foreign_note, Form::stamped, Out::unreadable, "a old", "b old", true},
        {Cut::input_linked, Form::stamped, Out::rolled_back, "a old", "b old", true},
        {Cut::input_replaced, Form::stamped, Out::incomplete, "a newer", "b newer", false, ".in.dat.1.prev"},
        {Cut::before_any_rename, Form::input_unstamped, Out::rolled_back, "a old", "b old", true},
        {Cut::after_one_rename, Form::input_unstamped, Out::rolled_back, "a old", "b old", true},
        {Cut::after_every_rename, Form::input_unstamped, Out::incomplete, "a newer", "b newer", false,
         ".in.dat.1.prev"},
        {Cut::input_linked, Form::input_unstamped, Out::rolled_back, "a old", "b old", true},
        {Cut::in_the_note, Form::older, Out::rolled_back, "a old", "b old", true},
        {Cut::before_any_rename, Form::older, Out::rolled_back, "a old", "b old", true},
        {Cut::after_one_rename, Form::older, Out::incomplete, "a newer", "b old", true},
        {Cut::after_every_rename, Form::older, Out::incomplete, "a newer", "b newer", false, ".in.dat.1.prev"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(static_cast<int>(row.cut)) + " form " + std::to_string(static_cast<int>(row.form)));
        for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove(e.path());
        zebtest::write_file("a.dat", "a old");
        zebtest::write_file("b.dat", "b old");
        zebtest::write_file("in.dat", "input");
        zebtest::write_file("a.dat.part", "a newer");
        zebtest::write_file("b.dat.part", "b newer");
        ASSERT_EQ(::link("a.dat", ".a.dat.1.prev"), 0);
        ASSERT_EQ(::link("b.dat", ".b.dat.1.prev"), 0);
        // Each FILE entry's last line: the new file's device and inode, then (unless older) its size and last
        // change and those of the earlier file; an INPUT entry's (unless the form gives none), the input's.
        const auto stamp = [](const char* name) {
            struct stat st {};
            ::stat(name, &st);
            return " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + " " +
                   std::to_string(st.st_mtim.tv_nsec);
        };
        const auto numbers = [&](const char* made, const char* before) {
            struct stat m {};
            ::stat(made, &m);
            return std::to_string(m.st_dev) + " " + std::to_string(m.st_ino) +
                   (row.form == Form::older ? std::string() : stamp(made) + stamp(before));
        };
        const std::string input = row.form == Form::stamped ? stamp("in.dat").substr(1) + "\n" : std::string();
        const std::string note = "ZEB GROUP COMMIT 1\nFILE\na.dat\na.dat.part\n.a.dat.1.prev\n" +
                                 numbers("a.dat.part", "a.dat") + "\nFILE\nb.dat\nb.dat.part\n.b.dat.1.prev\n" +
                                 numbers("b.dat.part", "b.dat") + "\nINPUT\nin.dat\n.in.dat.1.prev\n" + input +
                                 "FOLDER\n.\nEND\n";
        switch (row.cut) {
            case Cut::none:
                std::filesystem::remove(".a.dat.1.prev");
                std::filesystem::remove(".b.dat.1.prev");
                break;
            case Cut::in_the_note:
                zebtest::write_file("job.commit", note.substr(0, note.find("b.dat.part")));
                std::filesystem::remove(".a.dat.1.prev");
                std::filesystem::remove(".b.dat.1.prev");
                break;
            case Cut::before_any_rename:
                zebtest::write_file("job.commit", note);
                break;
            case Cut::after_one_rename:
                zebtest::write_file("job.commit", note);
                std::filesystem::rename("a.dat.part", "a.dat");
                break;
            case Cut::after_every_rename:
                zebtest::write_file("job.commit", note);
                std::filesystem::rename("a.dat.part", "a.dat");
                std::filesystem::rename("b.dat.part", "b.dat");
                std::filesystem::rename("in.dat", ".in.dat.1.prev");
                break;
            case Cut::foreign_note:
                zebtest::write_file("job.commit", "my own notes\n");
                break;
            case Cut::input_linked:
                zebtest::write_file("job.commit", note);
                ASSERT_EQ(::link("in.dat", ".in.dat.1.prev"), 0);
                break;
            case Cut::input_replaced:
                zebtest::write_file("job.commit", note);
                std::filesystem::rename("a.dat.part", "a.dat");
                std::filesystem::rename("b.dat.part", "b.dat");
                std::filesystem::remove("in.dat");
                zebtest::write_file(".in.dat.1.prev", "another file");
                break;
        }
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(".")) left.push_back(e.path().filename().string());
        std::ranges::sort(left);
        const CutCommit done = recover_cut_commit("job.commit", kScope);
        EXPECT_EQ(done.outcome, row.outcome);
        EXPECT_EQ(zebtest::read_file("a.dat"), row.a);
        EXPECT_EQ(zebtest::read_file("b.dat"), row.b);
        EXPECT_EQ(std::filesystem::exists("in.dat"), row.input);
        std::vector<std::string> now;
        for (const auto& e : std::filesystem::directory_iterator(".")) {
            const std::string name = e.path().filename().string();
            now.push_back(name);
            if (row.outcome == Out::rolled_back || row.outcome == Out::completed) {
                EXPECT_FALSE(name.ends_with(".prev") || name == "job.commit") << name;
                EXPECT_FALSE(name.ends_with(".part") && row.cut != Cut::in_the_note) << name;
            }
        }
        std::ranges::sort(now);
        if (row.outcome == Out::unreadable || row.outcome == Out::incomplete) {
            EXPECT_EQ(now, left) << "nothing touched";
        }
        if (row.outcome == Out::incomplete) {
            EXPECT_EQ(done.path, row.named);
        }
    }
}

}  // namespace
