// The group commit of the chain's programs where the disk or another user gets in its way: a file another user made
// at the name of a run's temporary is neither opened nor replaced; a commit during the run whose file is in place but
// whose end fails stops the run there with its note, which the next run completes; a commit whose roll-back fails too
// says so, and the next run puts the job back; a rewritten file keeps its earlier file's permissions.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/solver/control/message_text.h"
#include "tests/support/chain_job.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

using zebtest::ChainJob;
using zebtest::differences;
using zebtest::files_in;
using zebtest::restore_files;

constexpr uid_t kNobody = 65534;

std::vector<std::string> fault(const std::string& setting) {
    return {"LD_PRELOAD=" + zebtest::built("tests/write_fault/libwrite_fault.so"), "ZEBTEST_WRITE_FAULT=" + setting};
}

// The job's files without the pattern files (a run writes its own in place, as it does its listing).
std::map<std::string, std::string> job_files() {
    auto files = files_in(".");
    std::erase_if(files, [](const auto& f) { return f.first.ends_with(".pat"); });
    return files;
}

// The file NAME made by the user nobody with TEXT, as another user of a folder of mode 1777 makes it; false when
// the system refuses.
bool made_by_nobody(const std::string& name, const std::string& text) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!zebtest::drop_root()) ::_exit(2);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) ::_exit(3);
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(::close(fd) == 0 && written ? 0 : 4);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

uid_t owner_of(const std::string& name) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

// A file the user nobody made at chain.presm.part, the name of zebvorlink's temporary of PRESM, in a job folder of
// mode 1777, root running zebvorlink: before the run, or in the moment after the run has removed a temporary of its
// own that a killed run left there and before it creates its own (held there by the test). Taken as the temporary,
// it became root's PRESM with exit 0, nobody its owner. It is refused with OUTERR 12 naming it, exit 1: nobody's file
// as nobody made it, PRESM root's and as before, no other file of the job changed; moved away, the run ends with 0.
TEST(CommitFaults, AnotherUsersFileAtATemporarysNameIsRefusedAndLeftAsItIs) {
    if (::geteuid() != 0) GTEST_SKIP() << "a file of another user needs the suite to run as root";
    struct Row {
        const char* what;
        bool held;  // the file made while the run is held after removing its own leftover temporary
    };
    const Row rows[] = {{"made before the run", false}, {"made after the run removed its own leftover", true}};
    const std::string foreign = "nobody's bytes\n";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.held && zebtest::kSanitized) continue;  // the hold is preloaded before the sanitizers' runtime
        ChainJob job;
        if (const std::string why = zebtest::why_nobody_cannot_run_here(); !why.empty()) GTEST_SKIP() << why;
        job.commands("PRE-VOR");
        ASSERT_EQ(ChainJob::run("zebsolve").exit_code, 0);
        fs::permissions(".", fs::perms::all | fs::perms::sticky_bit);
        const auto before = job_files();
        zebtest::ChildResult r;
        if (!row.held) {
            ASSERT_TRUE(made_by_nobody("chain.presm.part", foreign));
            r = ChainJob::run("zebvorlink");
        } else {
            zebtest::write_file("chain.presm.part", "a temporary a killed run left\n");
            const std::string go = (fs::current_path() / "go").string();
            std::vector<std::string> env = fault("chain.presm.part$:1:hold-at-delete");
            env.push_back("ZEBTEST_HOLD_UNTIL=" + go);
            std::thread run([&] { r = ChainJob::run("zebvorlink", env); });
            bool made = false;
            for (int i = 0; i < 3000 && !made; ++i) {
                if (!fs::exists(fs::symlink_status("chain.presm.part")))
                    made = made_by_nobody("chain.presm.part", foreign);
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            zebtest::write_file(go, "");
            run.join();
            fs::remove(go);
            ASSERT_TRUE(made) << r.out;
        }
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        EXPECT_THAT(r.out, HasSubstr(zebtest::message_text("OUTERR", 12, 1)));
        EXPECT_THAT(r.out, HasSubstr("chain.presm.part"));
        EXPECT_THAT(r.out, HasSubstr("Message: OUTERR 12"));
        EXPECT_EQ(zebtest::read_file("chain.presm.part"), foreign);
        EXPECT_EQ(owner_of("chain.presm.part"), kNobody);
        EXPECT_EQ(owner_of("chain.presm"), 0u);
        auto after = job_files();
        after.erase("chain.presm.part");
        EXPECT_TRUE(after == before) << differences(after, before);
        fs::remove("chain.presm.part");
        const zebtest::ChildResult again = ChainJob::run("zebvorlink");
        EXPECT_EQ(again.exit_code, 0) << again.out;
        EXPECT_EQ(owner_of("chain.presm"), 0u);
    }
}

// The pre-generation's first commit, its record of the case put in place during the run, in a job whose chain is
// complete: the disk fails once after the record's rename, at the folder's sync once its earlier copy is dropped, or
// at that drop. The run went on with its note kept, its final commit then failed on that note ("Something stands at
// the name given", OUTERR 9), the record deleted; the next run refused with COMMIT 5 ("deleted, changed or copied
// back by hand"). The run now ends there with OUTERR 14 naming the note and exit 1, the note kept, the record in
// place; the next run completes that step (COMMIT 2), then runs to the end as the undisturbed run does, whose files
// it leaves. In a new job (no earlier record), a sync failing after the note itself is removed leaves nothing to do:
// the run goes on to its end.
TEST(CommitFaults, ACommitDuringTheRunWhoseEndFailsStopsTheRunWithItsNoteWhichTheNextRunCompletes) {
    if (zebtest::kSanitized) GTEST_SKIP() << "the fault is preloaded before the sanitizers' runtime";
    struct Row {
        const char* what;
        bool new_job;       // no earlier set or record: the first pre-generation of the job
        std::string fault;  // ZEBTEST_WRITE_FAULT
        int exit_code;
    };
    const Row rows[] = {
        {"the job folder's sync after the record's earlier copy is dropped", false, ":4:fsync-eio", 1},
        {"the drop of the record's earlier copy", false, "chain/.chain.madeby.:1:unlink-eio", 1},
        {"a new job, the case folder's sync after the note is removed", true, ":3:fsync-eio", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ChainJob job;
        if (!row.new_job) {
            job.up_to_post();
            ASSERT_EQ(ChainJob::run("zebsolve").exit_code, 0);
            job.commands("PRE-VOR");
        }
        const auto before = job_files();
        std::map<std::string, std::string> undisturbed;
        {
            ASSERT_EQ(ChainJob::run("zebsolve").exit_code, 0);
            undisturbed = job_files();
            restore_files(before);
        }
        const zebtest::ChildResult r = ChainJob::run("zebsolve", fault(row.fault));
        EXPECT_EQ(r.exit_code, row.exit_code) << r.out << r.err;
        if (row.exit_code == 0) {
            EXPECT_FALSE(fs::exists("chain.commit"));
            EXPECT_TRUE(job_files() == undisturbed) << differences(job_files(), undisturbed);
            continue;
        }
        EXPECT_THAT(r.out, HasSubstr(zebtest::message_text("OUTERR", 14, 1) + " Input/output error"));
        EXPECT_THAT(r.out, HasSubstr("Its note: chain.commit"));
        EXPECT_THAT(r.out, HasSubstr("Message: OUTERR 14"));
        EXPECT_TRUE(fs::exists("chain.commit"));
        EXPECT_TRUE(fs::exists("chain/chain.madeby"));
        const zebtest::ChildResult again = ChainJob::run("zebsolve");
        EXPECT_EQ(again.exit_code, 0) << again.out;
        EXPECT_THAT(again.out, HasSubstr("That end is completed"));
        EXPECT_THAT(again.out, Not(HasSubstr("COMMIT 5")));
        EXPECT_FALSE(fs::exists("chain.commit"));
        EXPECT_TRUE(job_files() == undisturbed) << differences(job_files(), undisturbed);
    }
}

// A commit at the end that fails, then a step of its roll-back failing too, with EIO, ENOSPC or EDQUOT: the
// post-generation of a moving structure (its last rename, onto UZMONO, then the roll-back's first, the earlier UYMONO
// back; or the case folder's sync after the renames, then the roll-back's), zebvorlink (PRESM's rename, then the
// earlier PRESB back). OUTERR 6 said "The job's files are as they were before the run" while a new file was in place
// with the note and a hidden earlier file. It is now OUTERR 13, naming the file and the note, exit 1, the note kept;
// the next run puts the job back (COMMIT 1), then ends as the undisturbed run does. The message names the roll-back's
// step that failed too, with its reason, and gives the remedy of that cause, which is what the next run needs: the
// disk's error OUTERR 13 (have it checked), no room OUTERR 24 (free some space; it said "make the folder writable or
// mend the disk"); no permission too OUTERR 13 (make the folder writable or have the disk checked).
TEST(CommitFaults, ACommitWhoseRollBackFailsTooKeepsItsNoteAndTheNextRunPutsTheJobBack) {
    if (zebtest::kSanitized) GTEST_SKIP() << "the fault is preloaded before the sanitizers' runtime";
    struct Row {
        const char* what;
        bool post;          // the post-generation, else zebvorlink
        std::string fault;  // ZEBTEST_WRITE_FAULT; "@" stands for the job's folder
        std::string reason;
        std::string file;    // the file or folder named
        std::string undone;  // the roll-back's step that failed
        int message;         // OUTERR 13 or 24
    };
    const std::string eio = "Input/output error", enospc = "No space left on device", edquot = "Disk quota exceeded",
                      eacces = "Permission denied";
    const Row rows[] = {
        {"post-generation, UZMONO's rename, then UYMONO's", true, "mono$:3-4:rename-eio", eio, "chain.uzmono",
         "chain.uymono", 13},
        {"the same on a full disk", true, "mono$:3-4:rename-enospc", enospc, "chain.uzmono", "chain.uymono", 24},
        {"the same over a quota", true, "mono$:3-4:rename-edquot", edquot, "chain.uzmono", "chain.uymono", 24},
        {"the same, the permission refused", true, "mono$:3-4:rename-eacces", eacces, "chain.uzmono", "chain.uymono",
         13},
        {"post-generation, the case folder's sync, then the roll-back's", true, "@$:2-3:fsync-eio", eio, ".", ".", 13},
        {"zebvorlink, PRESM's rename, then PRESB's", false, "chain.pres:2-3:rename-eio", eio, "chain.presm",
         "chain/chain.presb", 13},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ChainJob job;
        job.commands("PRE-VOR");
        ASSERT_EQ(ChainJob::run("zebsolve").exit_code, 0);
        if (row.post) {
            ASSERT_EQ(ChainJob::run("zebvorlink").exit_code, 0);
            ChainJob::structure();
            job.commands("POST-VOR");
        }
        const std::string program = row.post ? "zebsolve" : "zebvorlink";
        const auto before = job_files();
        std::map<std::string, std::string> undisturbed;
        {
            ASSERT_EQ(ChainJob::run(program).exit_code, 0);
            undisturbed = job_files();
            restore_files(before);
        }
        std::string setting = row.fault;
        if (setting.front() == '@') setting = fs::current_path().string() + setting.substr(1);
        const zebtest::ChildResult r = ChainJob::run(program, fault(setting));
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        EXPECT_THAT(r.out, HasSubstr(" The files of the run could not be put in place: " + row.reason));
        EXPECT_THAT(r.out, HasSubstr(" File: " + row.file + " "));
        EXPECT_THAT(r.out, HasSubstr("Its note: chain.commit"));
        EXPECT_THAT(r.out, HasSubstr(" Putting them back failed too: " + row.reason));
        EXPECT_THAT(r.out, HasSubstr(" At: " + row.undone + " "));
        EXPECT_THAT(r.out, HasSubstr("Message: OUTERR " + std::to_string(row.message)));
        EXPECT_THAT(r.out, Not(HasSubstr("as they were before the run")));
        EXPECT_TRUE(fs::exists("chain.commit"));
        const zebtest::ChildResult again = ChainJob::run(program);
        EXPECT_EQ(again.exit_code, 0) << again.out;
        EXPECT_THAT(again.out, HasSubstr("The job's files are back as they were before that run."));
        EXPECT_TRUE(job_files() == undisturbed) << differences(job_files(), undisturbed);
    }
}

// A pre-generation over an earlier complete set deletes that set when it starts. One that failed after that (the
// disk's error at a rename or at the sync of its note in its commit at the end, a full standard output at a stage
// line) said OUTERR 6 or 16, "The job's files are as they were before the run", while MATBX, MATBY, MATBZ, PRESB,
// PRESM and the record were gone. It says so now (OUTERR 25), with the reason and the file, exit 1, and the next
// pre-generation makes the set anew.
TEST(CommitFaults, APreGenerationThatFailsAfterDeletingTheEarlierSetSaysItIsGone) {
    if (zebtest::kSanitized) GTEST_SKIP() << "the fault is preloaded before the sanitizers' runtime";
    struct Row {
        const char* what;
        std::string fault;  // ZEBTEST_WRITE_FAULT
        std::string reason;
        std::string file;
        bool terminal = false;  // the standard output a file, ../terminal.out, the fault's target
    };
    const Row rows[] = {
        {"PRESM's rename", "chain.presm$:1:rename-eio", "Input/output error", "chain.presm"},
        {"the note of the commit at the end not sent", "chain.commit$:2:fdatasync-eio", "Input/output error",
         "chain.commit"},
        {"the terminal full at the inversion", "terminal.out:1:enospc:Inversion of the matrix",
         "No space left on device", "standard output", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ChainJob job;
        job.commands("PRE-VOR");
        ASSERT_EQ(ChainJob::run("zebsolve").exit_code, 0);
        ASSERT_EQ(ChainJob::run("zebvorlink").exit_code, 0);
        std::vector<std::string> env = fault(row.fault);
        env.insert(env.end(), zebtest::kEnglish.begin(), zebtest::kEnglish.end());
        const zebtest::ChildResult r =
            row.terminal
                ? zebtest::run_child("/bin/sh",
                                     {"-c", "exec \"$0\" chain zeb >../terminal.out", zebtest::built("bin/zebsolve")},
                                     "", env)
                : ChainJob::run("zebsolve", fault(row.fault));
        const std::string told = row.terminal ? r.err : r.out;
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        EXPECT_THAT(told, HasSubstr(" The run stopped before it put its files in place: " + row.reason));
        EXPECT_THAT(told, HasSubstr(" File: " + row.file + " "));
        EXPECT_THAT(told, HasSubstr("gone, and its own are not in place"));
        EXPECT_THAT(told, HasSubstr("Message: OUTERR 25"));
        EXPECT_THAT(told, Not(HasSubstr("as they were before the run")));
        for (const char* gone : {"chain/chain.matbx", "chain/chain.presb", "chain.presm", "chain/chain.madeby"})
            EXPECT_FALSE(fs::exists(gone)) << gone;
        EXPECT_EQ(ChainJob::run("zebsolve").exit_code, 0);
        EXPECT_TRUE(fs::exists("chain/chain.mata"));
    }
}

// A file a program writes again keeps its permissions: PRESM of mode 0640 and UXMONO of 0600 became 0644 (the
// umask's) after a post-generation of a moving structure, PRESB of 0600 after zebvorlink. Each keeps its mode, and a
// file the run makes anew takes the umask's.
TEST(CommitFaults, ARewrittenFileKeepsItsEarlierFilesMode) {
    ChainJob job;
    job.commands("PRE-VOR");
    ASSERT_EQ(ChainJob::run("zebsolve").exit_code, 0);
    const auto mode = [](const std::string& name) { return fs::status(name).permissions() & fs::perms::mask; };
    using fs::perms;
    fs::permissions("chain/chain.presb", perms::owner_read | perms::owner_write);
    fs::permissions("chain.presm", perms::owner_read | perms::owner_write | perms::group_read);
    ASSERT_EQ(ChainJob::run("zebvorlink").exit_code, 0);
    EXPECT_EQ(mode("chain/chain.presb"), perms::owner_read | perms::owner_write);
    EXPECT_EQ(mode("chain.presm"), perms::owner_read | perms::owner_write | perms::group_read);
    const perms made = mode("chain/chain.matbx");  // a new file: the umask's
    ChainJob::structure();
    job.commands("POST-VOR");
    fs::permissions("chain.uxmono", perms::owner_read | perms::owner_write);
    ASSERT_EQ(ChainJob::run("zebsolve").exit_code, 0);
    EXPECT_EQ(mode("chain.presm"), perms::owner_read | perms::owner_write | perms::group_read);
    EXPECT_EQ(mode("chain.uxmono"), perms::owner_read | perms::owner_write);
    EXPECT_EQ(mode("chain.uymono"), made);
}

// Another user's file that takes a name the commit gives, in the moment before the commit takes it (made there by the
// fault layer, nobody's when the suite runs as root), and a file system whose renames cannot refuse to replace
// (RENAME_NOREPLACE: EINVAL). zebvorlink after the pre-generation. A file at PRESM's hidden earlier name just before
// its link was deleted by the roll-back (OUTERR 9 told, the file gone); at MATA's hidden name, the input moved aside
// after a look at the name, it was replaced by MATA; a file swapped in at a temporary's name between its exclusive
// creation and its opening by name was opened, refused and deleted (OUTERR 2, "File exists"). Each such file is now
// left as it is, the run refused (OUTERR 12 naming it; 9 when it is the running user's), the job's files as before;
// the temporary is written through the descriptor of its creation, so the run ends as the undisturbed run does.
TEST(CommitFaults, AFileThatTakesANameTheCommitGivesIsLeftAsItIs) {
    if (zebtest::kSanitized) GTEST_SKIP() << "the fault is preloaded before the sanitizers' runtime";
    const std::string planted = "planted by another user\n";
    const std::vector<std::string> no_noreplace = {"ZEBTEST_NO_RENAME_NOREPLACE=1"};
    struct Row {
        const char* what;
        std::string fault;              // ZEBTEST_WRITE_FAULT, "" for none
        std::vector<std::string> more;  // more of the environment
        bool refused;                   // else the run ends as the undisturbed run does
        bool needs_root = false;        // a file of another user's
    };
    const Row rows[] = {
        {"at PRESM's hidden earlier name, just before its link", ".chain.presm.:1:plant", {}, true},
        {"at MATA's hidden name, renames unable to refuse to replace", "chain/.chain.mata.:1:plant", no_noreplace,
         true},
        {"renames unable to refuse to replace, nothing in the way", "", no_noreplace, false},
        {"at PRESM's temporary, between its creation and its opening",
         "chain.presm.part$:1:swap-at-open",
         {},
         false,
         true},
        {"at PRESB's temporary, between its creation and its opening",
         "chain.presb.part$:1:swap-at-open",
         {},
         false,
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.needs_root && ::geteuid() != 0) {
            std::cout << "skipped: " << row.what << ": a file of another user needs the suite to run as root\n";
            continue;
        }
        ChainJob job;
        job.commands("PRE-VOR");
        ASSERT_EQ(ChainJob::run("zebsolve").exit_code, 0);
        const auto before = job_files();
        std::map<std::string, std::string> undisturbed;
        {
            ASSERT_EQ(ChainJob::run("zebvorlink").exit_code, 0);
            undisturbed = job_files();
            restore_files(before);
        }
        std::vector<std::string> env = row.more;
        if (!row.fault.empty())
            for (const std::string& v : fault(row.fault)) env.push_back(v);
        const zebtest::ChildResult r = ChainJob::run("zebvorlink", env);
        auto now = job_files();
        std::string found;  // the planted file
        for (const auto& [name, content] : now)
            if (content == planted) found = name;
        if (!row.refused) {
            EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
            EXPECT_THAT(r.out, Not(HasSubstr("OUTERR")));
            EXPECT_TRUE(now == undisturbed) << differences(now, undisturbed);
            continue;
        }
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        if (found.empty()) {
            ADD_FAILURE() << "the file another user made is gone\n" << r.out;
            continue;
        }
        EXPECT_THAT(r.out, HasSubstr(::geteuid() == 0 ? "Message: OUTERR 12" : "Message: OUTERR 9"));
        EXPECT_THAT(r.out, HasSubstr(found));
        if (::geteuid() == 0) {
            EXPECT_EQ(owner_of(found), kNobody);
        }
        now.erase(found);
        EXPECT_TRUE(now == before) << differences(now, before);
        EXPECT_FALSE(fs::exists("chain.commit"));
    }
}

}  // namespace
