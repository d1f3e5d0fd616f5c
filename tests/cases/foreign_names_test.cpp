// What another user made in a case folder that others can write (mode 1777, as a shared scratch folder is) before
// the user's first run: a symbolic link at a name the run writes, reads or deletes, or on the way to it, and a job
// folder made by someone else, are neither followed nor used; another user's file at the listing's, a pattern
// file's or the lock's name is not replaced. The run is refused before any work, naming the name and its owner,
// exit 1, nothing touched. The user's own links and the permissions of the user's own files are kept.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/solver/control/message_text.h"
#include "tests/support/chain_job.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using zebtest::ChainJob;

constexpr uid_t kNobody = 65534;

// Every entry below FOLDER, links not followed: its kind, owner and permissions, and its bytes or where it leads.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) != 0) continue;
        std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " ";
        if (S_ISLNK(st.st_mode))
            what += fs::read_symlink(e.path()).string();
        else if (S_ISREG(st.st_mode))
            what += zebtest::read_file(e.path());
        entries[fs::relative(e.path(), folder).string()] = what;
    }
    return entries;
}

std::string differences(const std::map<std::string, std::string>& got, const std::map<std::string, std::string>& want) {
    std::string text;
    for (const auto& [name, what] : got)
        if (const auto w = want.find(name); w == want.end() || w->second != what) text += " " + name;
    for (const auto& [name, what] : want)
        if (!got.contains(name)) text += " " + name + " (gone)";
    return text;
}

zebtest::ChildResult run(const std::string& program) {
    if (program == "zebvorrun")
        return zebtest::run_child(zebtest::built("bin/zebvorrun"), {"chain", "238.7324"}, "", zebtest::kEnglish);
    return ChainJob::run(program);
}

bool link_by_nobody(const std::string& to, const std::string& name) {
    return zebtest::as_nobody([&] { return ::symlink(to.c_str(), name.c_str()) == 0; });
}
bool folder_by_nobody(const std::string& name) {
    return zebtest::as_nobody([&] { return ::mkdir(name.c_str(), 0777) == 0 && ::chmod(name.c_str(), 0777) == 0; });
}
bool file_by_nobody(const std::string& name) {
    return zebtest::as_nobody([&] {
        zebtest::write_file(name, "nobody's bytes\n");
        return true;
    });
}

// The job's folder of root's that others may write too (mode 1777), where another user can then put a link.
void shared_job_folder() {
    fs::create_directory("chain");
    fs::permissions("chain", fs::perms::all | fs::perms::sticky_bit);
}

// Each row: a name the user nobody made before the first run of root's PROGRAM in a case folder of mode 1777 (after
// root's pre-generation where the row says so), then the refusal, its name and owner: the victim file outside the
// job, a 0644 file of root's, and everything below the test's folder as before, byte for byte. On the earlier code
// each of these runs ended with 0: the victim, or root's other folder, held root's listing or exchange file, nobody's
// folder root's exchange files (which nobody could then replace), nobody's lock file was deleted.
TEST(ForeignNames, AnotherUsersLinkFolderOrFileAtANameOfTheJobIsRefusedBeforeAnyWork) {
    if (::geteuid() != 0) GTEST_SKIP() << "the names another user makes need the suite to run as root (user nobody)";
    struct Row {
        const char* what;
        const char* program;
        bool pre;  // root's pre-generation first
        std::function<bool()> make;
        int message;       // OUTERR 12, 18 or 19
        const char* name;  // the name the message gives
    };
    const char* const victim = "../victim/file.txt";
    const std::vector<Row> rows = {
        {"chain.lst, a link to the victim (zebsolve)", "zebsolve", false,
         [&] { return link_by_nobody(victim, "chain.lst"); }, 18, "chain.lst"},
        {"chain.lst, a link to the victim (zeblg)", "zeblg", false, [&] { return link_by_nobody(victim, "chain.lst"); },
         18, "chain.lst"},
        {"chain.lstef, a link to the victim (zebvorlink)", "zebvorlink", true,
         [&] { return link_by_nobody(victim, "chain.lstef"); }, 18, "chain.lstef"},
        {"chain.lstef, a link to the victim (zebvorrun)", "zebvorrun", false,
         [&] { return link_by_nobody(victim, "chain.lstef"); }, 18, "chain.lstef"},
        {"chain.lst, a file of nobody's", "zebsolve", false, [&] { return file_by_nobody("chain.lst"); }, 12,
         "chain.lst"},
        {"the pattern file chain/chain.pat, a link to the victim", "zebsolve", false,
         [&] {
             shared_job_folder();
             return link_by_nobody("../" + std::string(victim), "chain/chain.pat");
         },
         18, "chain/chain.pat"},
        {"the pattern file chain/chain.pat, a file of nobody's", "zebsolve", true,
         [&] {
             fs::permissions("chain", fs::perms::all | fs::perms::sticky_bit);
             fs::remove("chain/chain.pat");
             return file_by_nobody("chain/chain.pat");
         },
         12, "chain/chain.pat"},
        {"chain.presm, a link to the victim", "zebsolve", false, [&] { return link_by_nobody(victim, "chain.presm"); },
         18, "chain.presm"},
        {"chain.presm, a link into nobody's folder", "zebsolve", false,
         [&] {
             fs::create_directory("../nobody");
             return ::chown("../nobody", kNobody, kNobody) == 0 && link_by_nobody("../nobody/presm", "chain.presm");
         },
         18, "chain.presm"},
        {"the job folder chain/, nobody's of mode 777", "zebsolve", false, [&] { return folder_by_nobody("chain"); },
         19, "chain"},
        {"the job folder chain/, nobody's, under zebvorlink", "zebvorlink", true,
         [&] {
             fs::rename("chain", "../root's");
             return folder_by_nobody("chain");
         },
         19, "chain"},
        {"chain, a link to another folder of root's", "zebsolve", false,
         [&] {
             fs::create_directory("../store");
             zebtest::write_file("../store/chain.mata", "a file of root's\n");
             return link_by_nobody("../store", "chain");
         },
         18, "chain"},
        {"the lock chain.lock, a file of nobody's", "zebsolve", false, [&] { return file_by_nobody("chain.lock"); }, 12,
         "chain.lock"},
        {"the lock chain.lock, a link to the victim", "zebvorlink", true,
         [&] { return link_by_nobody(victim, "chain.lock"); }, 18, "chain.lock"},
        {"chain/chain.madeby, a link to the victim", "zebsolve", false,
         [&] {
             shared_job_folder();
             return link_by_nobody("../" + std::string(victim), "chain/chain.madeby");
         },
         18, "chain/chain.madeby"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ChainJob job;
        if (const std::string why = zebtest::why_nobody_cannot_run_here(); !why.empty()) GTEST_SKIP() << why;
        fs::permissions(".", fs::perms::all | fs::perms::sticky_bit);
        if (row.pre) {
            ASSERT_EQ(ChainJob::run("zebsolve").exit_code, 0);
        }
        ASSERT_TRUE(row.make());
        const fs::path top = fs::current_path().parent_path();
        const auto before = snapshot(top);
        const zebtest::ChildResult r = run(row.program);
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        EXPECT_THAT(r.out, HasSubstr(zebtest::message_text("OUTERR", row.message, 1)));
        EXPECT_THAT(r.out, HasSubstr(zebtest::key_line("OUTERR", row.message)));
        EXPECT_THAT(r.out, HasSubstr(row.name));
        if (row.message != 12) {
            EXPECT_THAT(r.out, HasSubstr("nobody (65534)"));
        }
        EXPECT_EQ(job.victim(), "a file outside the job\n");
        const auto after = snapshot(top);
        EXPECT_TRUE(after == before) << differences(after, before);
    }
}

// The user's own links are followed as before in the same shared folder: PRESM kept on a larger disk (a link at
// chain.presm to a folder of the user's) is written there, the job folder a link to a folder of the user's holds the
// job's files, and the run ends with 0. A listing and a pattern file of mode 0600 stay 0600 when the run writes them
// again (they became 0644: a private listing turned world-readable).
TEST(ForeignNames, TheUsersOwnLinksAreFollowedAndItsFilesKeepTheirPermissions) {
    {
        ChainJob job;
        fs::permissions(".", fs::perms::all | fs::perms::sticky_bit);
        fs::create_directory("../big");
        fs::create_symlink("../big/chain.presm", "chain.presm");
        fs::create_directory("../store");
        fs::create_directory_symlink("../store", "chain");
        const zebtest::ChildResult r = ChainJob::run("zebsolve");
        ASSERT_EQ(r.exit_code, 0) << r.out;
        EXPECT_TRUE(fs::is_symlink("chain.presm"));
        EXPECT_GT(fs::file_size("../big/chain.presm"), 0u);
        EXPECT_TRUE(fs::is_symlink("chain"));
        EXPECT_TRUE(fs::exists("../store/chain.mata"));
        EXPECT_EQ(ChainJob::run("zebvorlink").exit_code, 0);
        EXPECT_TRUE(fs::exists("../store/chain.matbx"));
    }
    {
        ChainJob job;
        ASSERT_EQ(ChainJob::run("zebsolve").exit_code, 0);
        const fs::perms private_file = fs::perms::owner_read | fs::perms::owner_write;
        for (const char* name : {"chain.lst", "chain/chain.pat"}) fs::permissions(name, private_file);
        ASSERT_EQ(ChainJob::run("zebsolve").exit_code, 0);
        for (const char* name : {"chain.lst", "chain/chain.pat"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(fs::status(name).permissions(), private_file);
        }
        EXPECT_THAT(zebtest::read_file("chain.lst"), HasSubstr("start of job CHAIN"));
    }
}

}  // namespace
