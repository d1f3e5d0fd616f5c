// The note of a cut commit (JOB.commit) as the next program of the job finds it: carried out only when it is the
// note this job's own commit could have written, and only when the job then ends wholly as before the cut run or
// wholly as after it; anything else refused with nothing touched, inside the job or outside it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/chain_job.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

using zebtest::ChainJob;
using zebtest::differences;
using zebtest::files_in;
using zebtest::kill_at;
using zebtest::renamed_earlier_names;
using zebtest::restore_files;
constexpr uid_t kNobody = 65534;

// The file at the note's name that is no note this job's commit could have written, met by the next program of the
// job (zebvorlink after the pre-generation, unless the row says otherwise): COMMIT 4 naming the note and what in it
// is refused, exit 1, no file of the job or outside it changed, no FIFO waited on, no device read; the note's name
// freed, the job runs. A note whose entries the job's commit could write but which does not prove the files it would
// have the recovery delete or move (an older entry, which gives the new file's device and inode alone, where they do
// not match; a file at a hidden earlier name that is not the earlier file; a file at an input's hidden name that its
// entry's size and last change, or an older entry's none, do not show to be the input), or which lacks its END while
// an earlier file has its hidden name: COMMIT 5 naming the file, exit 1, the same nothing touched.
TEST(CommitNote, ANoteThisJobsCommitCouldNotHaveWrittenIsRefusedAndNothingIsTouched) {
    const std::string head = "ZEB GROUP COMMIT 1\n";
    const std::string stamps = "1 2 3 4 5 6 7 8\n";
    // A FILE entry of TARGET as a commit writes it, with EARLIER as its hidden name.
    const auto file = [&](const std::string& target, const std::string& earlier) {
        return "FILE\n" + target + "\n" + target + ".part\n" + earlier + "\n" + stamps;
    };
    // A FILE entry as an earlier version wrote it: the new file's device and inode alone (NUMBERS).
    const auto older = [](const std::string& target, const std::string& earlier, const std::string& numbers) {
        return "FILE\n" + target + "\n" + target + ".part\n" + earlier + "\n" + numbers + "\n";
    };
    // A FILE entry as this version writes it, giving the size and last change of the file at MADE as the new file's.
    const auto current = [](const std::string& target, const std::string& made) {
        struct stat st {};
        EXPECT_EQ(::stat(made.c_str(), &st), 0) << made;
        return "FILE\n" + target + "\n" + target + ".part\n\n1 1 " + std::to_string(st.st_size) + " " +
               std::to_string(st.st_mtim.tv_sec) + " " + std::to_string(st.st_mtim.tv_nsec) + "\n";
    };
    // PRESM made a link to TO (as an archive received from someone else can hold), and put back afterwards.
    const auto link_presm_to = [](const fs::path& to) {
        fs::rename("chain.presm", "../presm.kept");
        fs::create_symlink(to, "chain.presm");
    };
    const auto put_presm_back = [] {
        if (!fs::is_symlink("chain.presm")) return;
        fs::remove("chain.presm");
        fs::rename("../presm.kept", "chain.presm");
    };
    struct Row {
        const char* what;
        std::function<void(const fs::path& outside)> make;  // the file at chain.commit, and what goes with it
        std::string refused;                                // after "Refused: ", or the file COMMIT 5 names
        int message = 4;
        const char* program = "zebvorlink";
        bool after_vorlink = false;  // the job as zebvorlink leaves it, else as the pre-generation does
    };
    const auto note = [](const std::string& text) { zebtest::write_file("chain.commit", text); };
    const Row rows[] = {
        {"an absolute path",
         [&](const fs::path& outside) {
             const std::string t = (outside / "victim/file.txt").string();
             note(head + file(t, (outside / "victim/.file.txt.1.prev").string()) + "END\n");
         },
         "/victim/file.txt"},
        {"a path climbing out of the folder",
         [&](const fs::path&) { note(head + "INPUT\n../victim/file.txt\n../victim/.file.txt.1.prev\nEND\n"); },
         "../victim/file.txt"},
        {"a linked folder",
         [&](const fs::path& outside) {
             fs::create_directory_symlink(outside / "victim", "lnk");
             note(head + file("lnk/file.txt", "lnk/.file.txt.1.prev") + "END\n");
         },
         "lnk/file.txt"},
        {"the note a link to a note",
         [&](const fs::path& outside) {
             zebtest::write_file(outside / "victim/x.commit", head + "END\n");
             fs::create_symlink(outside / "victim/x.commit", "chain.commit");
         },
         "chain.commit"},
        {"a FIFO", [&](const fs::path&) { ASSERT_EQ(::mkfifo("chain.commit", 0644), 0); }, "chain.commit"},
        {"a link to /dev/zero", [&](const fs::path&) { fs::create_symlink("/dev/zero", "chain.commit"); },
         "chain.commit"},
        {"a folder", [&](const fs::path&) { fs::create_directory("chain.commit"); }, "chain.commit"},
        {"a NUL in a path",
         [&](const fs::path&) {
             note(head + file(std::string("chain/chain.matbx\0x", 19), "chain/.chain.matbx.1.prev") + "END\n");
         },
         "chain/chain.matbx?x"},
        {"an entry twice",
         [&](const fs::path&) {
             note(head + file("chain/chain.matbx", "chain/.chain.matbx.1.prev") +
                  file("chain/chain.matbx", "chain/.chain.matbx.2.prev") + "END\n");
         },
         "chain/chain.matbx"},
        {"END missing while an earlier file has its hidden name",
         [&](const fs::path&) {
             fs::create_hard_link("chain.presm", ".chain.presm.1.prev");
             note(head + file("chain.presm", ".chain.presm.1.prev"));
         },
         ".chain.presm.1.prev", 5},
        {"a temporary that is not the file's own",
         [&](const fs::path&) {
             note(head + "FILE\nchain.presm\n../victim/file.txt\n.chain.presm.1.prev\n" + stamps + "END\n");
         },
         "../victim/file.txt"},
        {"another user's note in a folder anyone may write",
         [&](const fs::path&) {
             fs::permissions(".", fs::perms::all | fs::perms::sticky_bit);
             note(head + "END\n");
             ASSERT_EQ(::lchown("chain.commit", kNobody, kNobody), 0);
         },
         "chain.commit"},
        {"another job's note in the same folder",
         [&](const fs::path&) {
             note(head + file("sphere/sphere.mata", "sphere/.sphere.mata.1.prev") + "FOLDER\nsphere\nEND\n");
         },
         "sphere/sphere.mata"},
        {"the job's own command file",
         [&](const fs::path&) { note(head + file("chain.zeb", ".chain.zeb.1.prev") + "END\n"); }, "chain.zeb"},
        {"the job's lock", [&](const fs::path&) { note(head + file("chain.lock", ".chain.lock.1.prev") + "END\n"); },
         "chain.lock"},
        {"the user's notes after a blank line", [&](const fs::path&) { note("\nmy notes\n"); }, ""},
        {"the user's notes", [&](const fs::path&) { note("my own notes\n"); }, "my own notes"},
        // The note that had a file outside the job deleted: an older entry for the file a link of the job's leads
        // to, beside a temporary of the job's.
        {"an older entry for the file outside the job that a link leads to (the checker)",
         [&](const fs::path&) {
             link_presm_to("../victim/file.txt");
             zebtest::write_file("chain/chain.mata.part", "x");
             note(head + older("../victim/file.txt", "", "1 1") + older("chain/chain.mata", "", "1 1") + "END\n");
         },
         "../victim/file.txt", 5, "zeblg"},
        {"an older entry for the file outside the job that a link leads to (the solver)",
         [&](const fs::path&) {
             link_presm_to("../victim/file.txt");
             zebtest::write_file("chain/chain.mata.part", "x");
             note(head + older("../victim/file.txt", "", "1 1") + older("chain/chain.mata", "", "1 1") + "END\n");
         },
         "../victim/file.txt", 5, "zebsolve"},
        {"an older entry for the file outside the job that an absolute link leads to",
         [&](const fs::path& outside) {
             const std::string victim = (outside / "victim/file.txt").string();
             link_presm_to(victim);
             zebtest::write_file("chain/chain.mata.part", "x");
             note(head + older(victim, "", "1 1") + older("chain/chain.mata", "", "1 1") + "END\n");
         },
         "/victim/file.txt", 5, "zebap"},
        // The same note as this version writes it: a case folder unpacked from an archive, whose files have a known
        // size and last change, deleted the file outside it from them alone.
        {"an entry giving the size and last change of the file outside the job that a link leads to (the checker)",
         [&](const fs::path&) {
             link_presm_to("../victim/file.txt");
             zebtest::write_file("chain/chain.mata.part", "x");
             note(head + current("../victim/file.txt", "../victim/file.txt") +
                  current("chain/chain.mata", "chain/chain.mata.part") + "END\n");
         },
         "../victim/file.txt", 5, "zeblg"},
        {"an entry giving the size and last change of the file outside the job that a link leads to (the solver)",
         [&](const fs::path&) {
             link_presm_to("../victim/file.txt");
             zebtest::write_file("chain/chain.mata.part", "x");
             note(head + current("../victim/file.txt", "../victim/file.txt") +
                  current("chain/chain.mata", "chain/chain.mata.part") + "END\n");
         },
         "../victim/file.txt", 5, "zebsolve"},
        {"an older entry for another job's file that a link leads to",
         [&](const fs::path&) {
             zebtest::write_file("sphere.presm", "another job's file\n");
             link_presm_to("sphere.presm");
             note(head + older("sphere.presm", "", "1 1") + "END\n");
         },
         "sphere.presm", 5},
        {"older entries, the one file there not the new one",
         [&](const fs::path&) {
             note(head + older("chain/chain.matbx", "", "0 0") + older("chain/chain.champ0", "", "0 0") + "END\n");
         },
         "chain/chain.matbx", 5, "zeblg", true},
        {"a user's file at a hidden earlier name, an older entry naming it, another file not renamed",
         [&](const fs::path&) {
             zebtest::write_file(".chain.presm.7.prev", "the user's own file\n");
             zebtest::write_file("chain/chain.mata.part", "x");
             note(head + older("chain.presm", ".chain.presm.7.prev", "5 6") + older("chain/chain.mata", "", "5 7") +
                  "END\n");
         },
         "chain.presm", 5},
        {"a user's file at a hidden earlier name, an older entry naming it alone",
         [&](const fs::path&) {
             zebtest::write_file(".chain.presm.7.prev", "the user's own file\n");
             note(head + older("chain.presm", ".chain.presm.7.prev", "5 6") + "END\n");
         },
         "chain.presm", 5},
        {"a user's file at a hidden earlier name, an entry giving the target's size and last change twice",
         [&](const fs::path&) {
             zebtest::write_file(".chain.presm.7.prev", "the user's own file\n");
             struct stat st {};
             ASSERT_EQ(::stat("chain.presm", &st), 0);
             const std::string stamp = std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + " " +
                                       std::to_string(st.st_mtim.tv_nsec);
             note(head + "FILE\nchain.presm\nchain.presm.part\n.chain.presm.7.prev\n5 6 " + stamp + " " + stamp +
                  "\nEND\n");
         },
         ".chain.presm.7.prev", 5},
        // A user's file at an input's hidden name, the input gone (zebvorlink consumed MATA): taken as the input
        // moved aside, the completion deleted it; or, another input still at its name, the roll-back made it VECALP.
        {"a user's file at an input's hidden name, an INPUT entry giving another size and last change",
         [&](const fs::path&) {
             zebtest::write_file("chain/.chain.mata.7.prev", "the user's own file\n");
             note(head + "INPUT\nchain/chain.mata\nchain/.chain.mata.7.prev\n20 1 2\nEND\n");
         },
         "chain/.chain.mata.7.prev", 5, "zeblg", true},
        {"a user's file at an input's hidden name, an INPUT entry as the version before wrote it (no stamp)",
         [&](const fs::path&) {
             zebtest::write_file("chain/.chain.mata.7.prev", "the user's own file\n");
             note(head + "INPUT\nchain/chain.mata\nchain/.chain.mata.7.prev\nEND\n");
         },
         "chain/.chain.mata.7.prev", 5, "zeblg", true},
        {"a user's file at an input's hidden name, another input not moved aside, INPUT entries with stamps",
         [&](const fs::path&) {
             zebtest::write_file("chain/.chain.vecalp.7.prev", "the user's own file\n");
             note(head + "INPUT\nchain/chain.mata\nchain/.chain.mata.7.prev\n20 1 2\n" +
                  "INPUT\nchain/chain.vecalp\nchain/.chain.vecalp.7.prev\n20 1 2\nEND\n");
         },
         "chain/.chain.vecalp.7.prev", 5},
        {"a user's file at an input's hidden name, another input not moved aside, INPUT entries with no stamp",
         [&](const fs::path&) {
             zebtest::write_file("chain/.chain.vecalp.7.prev", "the user's own file\n");
             note(head + "INPUT\nchain/chain.mata\nchain/.chain.mata.7.prev\n" +
                  "INPUT\nchain/chain.vecalp\nchain/.chain.vecalp.7.prev\nEND\n");
         },
         "chain/.chain.vecalp.7.prev", 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (::geteuid() != 0 && std::string(row.what).starts_with("another user's")) continue;  // root may chown
        ChainJob job;
        job.commands("PRE-VOR");
        ASSERT_EQ(ChainJob::run("zebsolve").exit_code, 0);
        if (row.after_vorlink) {
            ASSERT_EQ(ChainJob::run("zebvorlink").exit_code, 0);
        }
        const fs::path outside = fs::current_path().parent_path();
        row.make(outside);
        if (::testing::Test::HasFatalFailure()) return;
        const auto before = files_in(".");
        const std::string victim = job.victim();
        const zebtest::ChildResult r = ChainJob::run(row.program);
        const std::string named = (row.refused.starts_with("/") ? outside.string() : "") + row.refused;
        EXPECT_EQ(r.exit_code, 1) << r.out;
        if (row.message == 4) {
            EXPECT_THAT(r.out, HasSubstr("is no such note:\n chain.commit"));
            EXPECT_THAT(r.out, HasSubstr(" Refused: " + named));
        } else {
            EXPECT_THAT(r.out, HasSubstr("can be neither all put back nor\n all put in place"));
            EXPECT_THAT(r.out, HasSubstr("by hand):\n " + named));
            EXPECT_THAT(r.out, ::testing::Not(HasSubstr("back as they were")));
        }
        EXPECT_THAT(r.out, HasSubstr("Message: COMMIT " + std::to_string(row.message)));
        EXPECT_TRUE(files_in(".") == before) << differences(files_in("."), before);
        EXPECT_EQ(job.victim(), victim);
        EXPECT_NE(fs::symlink_status("chain.commit").type(), fs::file_type::not_found) << "the note left alone";
        EXPECT_FALSE(fs::exists("chain.lock"));
        fs::remove_all("chain.commit");
        fs::remove_all("lnk");
        put_presm_back();
        EXPECT_EQ(ChainJob::run(row.after_vorlink ? "zeblg" : "zebvorlink").exit_code, 0);
    }
}

// A note cut in its first line (an empty file, a beginning of the head line and nothing after it), or after it with
// no entry, is removed and the job runs: no file had been touched, no earlier file has its hidden name.
TEST(CommitNote, ANoteCutInItsFirstLineIsRemoved) {
    for (const std::string text :
         {"", "ZEB GRO", "ZEB GROUP COMMIT 1", "ZEB GROUP COMMIT 1\nFI", "ZEB GROUP COMMIT 1\nEND\n"}) {
        SCOPED_TRACE(text);
        ChainJob job;
        job.commands("PRE-VOR");
        ASSERT_EQ(ChainJob::run("zebsolve").exit_code, 0);
        zebtest::write_file("chain.commit", text);
        const zebtest::ChildResult r = ChainJob::run("zebvorlink");
        EXPECT_EQ(r.exit_code, 0) << r.out;
        EXPECT_THAT(r.out, HasSubstr("The job's files are back as they were before that run"));
        EXPECT_FALSE(fs::exists("chain.commit"));
    }
}

// The FILE entries of the note at chain.commit whose temporary is gone: the files a cut commit had renamed.
std::size_t renamed_in_note() {
    if (!fs::exists("chain.commit")) return 0;
    const std::vector<std::string> lines = zebtest::text_lines(zebtest::read_file("chain.commit"));
    std::size_t renamed = 0;
    for (std::size_t k = 0; k + 2 < lines.size(); ++k)
        if (lines[k] == "FILE" && !fs::exists(lines[k + 2])) ++renamed;
    return renamed;
}

// The note of a commit cut once some of its files were renamed (their earlier files under hidden names), damaged
// afterwards by a hand or a disk: emptied, cut at a few bytes, cut inside an entry's line of sizes and last changes,
// its head line alone, with END or without, or whole but for a digit lost from the process id of PRESM's hidden name.
// It no longer tells which files the run replaced, and a hidden earlier file shows that it is no note cut while it
// was written: COMMIT 5 naming a hidden earlier file, exit 1, nothing touched, never "back as they were" (which left
// a new PRESM beside an old UXMONO, a new PRESB with the earlier one under a hidden name, or the real hidden name of
// PRESM standing for good). The note put back as the cut left it, the next run puts the job back, or completes it. A
// post-generation of a moving structure cut after its second rename; zebvorlink cut before its fifth; zebvorlink
// with the job's folder a symbolic link to a folder elsewhere (chain -> ../store/jobdir), cut after its second
// removal of a hidden name (the search for hidden names did not enter the linked folder: "back as they were", three
// hidden files left for good).
TEST(CommitNote, ANoteDamagedOnceItsCommitBeganStopsTheRecoveryBeforeItTouchesAnything) {
    if (zebtest::kSanitized) GTEST_SKIP() << "the fault is preloaded before the sanitizers' runtime";
    // The hidden earlier name the note gives PRESM, "" when none.
    const auto presm_hidden = [](const std::string& t) {
        const std::size_t at = t.find("\n.chain.presm.");
        return at == std::string::npos ? std::string() : t.substr(at + 1, t.find('\n', at + 1) - at - 1);
    };
    struct Damage {
        const char* what;
        std::function<std::string(const std::string&)> text;  // the note's text from the one the cut left
        bool presm_hidden = false;                            // applies where PRESM's hidden earlier file stands
    };
    const auto cut_at = [](std::size_t n) { return [n](const std::string& t) { return t.substr(0, n); }; };
    const Damage damages[] = {
        {"emptied", cut_at(0)},
        {"cut at 1 byte", cut_at(1)},
        {"cut at 12 bytes", cut_at(12)},
        {"cut at 18 bytes", cut_at(18)},
        {"the head line alone", cut_at(19)},
        {"cut at 20 bytes", cut_at(20)},
        {"cut inside an entry's stamp line",
         [](const std::string& t) {
             const std::size_t entry = t.find("FILE\n");
             std::size_t at = entry;
             for (int line = 0; line < 4; ++line) at = t.find('\n', at) + 1;  // FILE, target, temporary, earlier
             return t.substr(0, at + 7);
         }},
        {"the head line alone with END", [](const std::string&) { return std::string("ZEB GROUP COMMIT 1\nEND\n"); }},
        {"a digit of the process id in PRESM's hidden name lost",
         [](const std::string& t) {
             const std::size_t at = t.find("\n.chain.presm.") + 14;
             return t.substr(0, at) + t.substr(at + 1);
         },
         true},
    };
    struct Cut {
        const char* what;
        const char* program;
        bool post;            // a post-generation of a moving structure, else zebvorlink after the pre-generation
        std::size_t renamed;  // the files renamed when the run is killed
        int dropped = -1;     // else the hidden earlier names dropped when it is killed (every file renamed)
        bool linked_folder = false;  // the job's folder a symbolic link to ../store/jobdir
    };
    const Cut cuts[] = {{"post-generation", "zebsolve", true, 2},
                        {"zebvorlink", "zebvorlink", false, 4},
                        {"zebvorlink, the job's folder a link", "zebvorlink", false, 0, 2, true}};
    // The job's files, those of the store the job's folder may lead to among them; put back as they were.
    const auto job_files = [] {
        auto files = files_in(".");
        if (fs::exists("../store"))
            for (const auto& [name, content] : files_in("../store")) files["../store/" + name] = content;
        return files;
    };
    const auto restore = [](const std::map<std::string, std::string>& files) {
        if (fs::exists("../store"))
            for (const auto& e : fs::recursive_directory_iterator("../store"))
                if (e.is_regular_file()) fs::remove(e.path());
        restore_files(files);
    };
    const auto hidden_names = [] {
        std::size_t n = 0;
        for (const char* folder : {".", "../store"})
            if (fs::exists(folder))
                for (const auto& e : fs::recursive_directory_iterator(folder))
                    n += e.path().extension() == ".prev" ? 1 : 0;
        return n;
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.what);
        ChainJob job;
        if (cut.post) {
            job.up_to_post();
        } else {
            job.commands("PRE-VOR");
            ASSERT_EQ(ChainJob::run("zebsolve").exit_code, 0);
        }
        if (cut.linked_folder) {
            fs::create_directory("../store");
            fs::rename("chain", "../store/jobdir");
            fs::create_directory_symlink("../store/jobdir", "chain");
        }
        if (::testing::Test::HasFatalFailure()) return;
        const auto before = job_files();
        int n = 1;
        for (std::size_t peak = 0;; ++n) {
            ASSERT_LT(n, 200) << "no kill leaves the cut this row asks for";
            restore(before);
            ASSERT_EQ(ChainJob::run(cut.program, kill_at(n)).exit_code, 128 + SIGKILL);
            if (!fs::exists("chain.commit")) continue;
            peak = std::max(peak, hidden_names());
            if (cut.dropped < 0 ? renamed_in_note() == cut.renamed
                                : hidden_names() > 0 && hidden_names() + cut.dropped == peak)
                break;
        }
        for (const Damage& damage : damages) {
            SCOPED_TRACE(damage.what);
            restore(before);
            ASSERT_EQ(ChainJob::run(cut.program, kill_at(n)).exit_code, 128 + SIGKILL);
            const std::string whole = zebtest::read_file("chain.commit");  // its process id and stamps are the run's
            ASSERT_GT(hidden_names(), 0u);
            if (damage.presm_hidden && (presm_hidden(whole).empty() || !fs::exists(presm_hidden(whole)))) continue;
            zebtest::write_file("chain.commit", damage.text(whole));
            auto left = job_files();
            left.erase("chain.lock");  // left by the killed run, taken over and released
            const std::string victim = job.victim();
            const zebtest::ChildResult r = ChainJob::run(cut.program);
            EXPECT_EQ(r.exit_code, 1) << r.out;
            EXPECT_THAT(r.out, HasSubstr("can be neither all put back nor\n all put in place"));
            EXPECT_THAT(r.out, ::testing::ContainsRegex("by hand\\):\n [^\n]*\\.prev"));
            EXPECT_THAT(r.out, HasSubstr("Message: COMMIT 5"));
            EXPECT_THAT(r.out, ::testing::Not(HasSubstr("back as they were")));
            EXPECT_TRUE(job_files() == left) << differences(job_files(), left);
            EXPECT_EQ(job.victim(), victim);
            // The remedy: the note as the cut left it.
            zebtest::write_file("chain.commit", whole);
            const zebtest::ChildResult again = ChainJob::run(cut.program);
            if (cut.dropped < 0) {
                EXPECT_EQ(again.exit_code, 0) << again.out;  // a completed zebvorlink finds no MATA to take
            }
            EXPECT_THAT(again.out, HasSubstr(cut.dropped < 0 ? "The job's files are back as they were before that run"
                                                             : "That end is completed"));
            EXPECT_EQ(hidden_names(), 0u);
        }
    }
}

// A post-generation of a moving structure (it rewrites PRESM and the monostatic displacement files) killed once some
// of its files are renamed, the hidden earlier file of one of them then deleted, changed, or copied back over the new
// file by hand and deleted: the job can be neither wholly put back nor wholly completed, and the next post-generation
// says so with the file (COMMIT 5), exit 1, nothing touched; it neither claims the job is as before nor runs on a
// PRESM and a UXMONO of two runs (234.44 dB where the chain gives 59.98 dB). Left as the cut left it, the job is put
// back, or completed.
TEST(CommitNote, AHiddenEarlierFileTouchedByHandStopsTheRecoveryBeforeItTouchesAnything) {
    if (zebtest::kSanitized) GTEST_SKIP() << "the fault is preloaded before the sanitizers' runtime";
    ChainJob job;
    job.up_to_post();
    if (::testing::Test::HasFatalFailure()) return;
    const auto before = files_in(".");
    // Kills after which a renamed file's earlier file has its hidden name and another file is not renamed yet.
    std::vector<int> cuts;
    for (int n = 1;; ++n) {
        ASSERT_LT(n, 200) << "the run is still killed";
        restore_files(before);
        if (ChainJob::run("zebsolve", kill_at(n)).exit_code != 128 + SIGKILL) break;
        const bool part = std::ranges::any_of(fs::recursive_directory_iterator("."), [](const fs::directory_entry& e) {
            return e.path().extension() == ".part";
        });
        if (fs::exists("chain.commit") && !renamed_earlier_names().empty() && part) cuts.push_back(n);
    }
    ASSERT_FALSE(cuts.empty());
    enum class Hand { deleted, changed, copied_back };
    for (const int n : {cuts.front(), cuts.back()})
        for (const Hand hand : {Hand::deleted, Hand::changed, Hand::copied_back}) {
            SCOPED_TRACE("killed at step " + std::to_string(n) + ", hand " + std::to_string(static_cast<int>(hand)));
            restore_files(before);
            ASSERT_EQ(ChainJob::run("zebsolve", kill_at(n)).exit_code, 128 + SIGKILL);
            const std::string hidden = renamed_earlier_names().front();
            const fs::path folder = fs::path(hidden).parent_path();
            const std::string leaf = fs::path(hidden).filename().string();
            const std::string target = (folder / leaf.substr(1, leaf.find('.', leaf.find('.', 1) + 1) - 1)).string();
            std::string named = hidden;
            switch (hand) {
                case Hand::deleted:
                    fs::remove(hidden);
                    break;
                case Hand::changed: {
                    std::string text = zebtest::read_file(hidden);
                    text[text.size() / 2] ^= 1;
                    zebtest::write_file(hidden + ".tmp", text);
                    fs::rename(hidden + ".tmp", hidden);
                    break;
                }
                case Hand::copied_back:
                    zebtest::write_file(target, zebtest::read_file(hidden));  // into the new file, as cp does
                    fs::remove(hidden);
                    named = target;
                    break;
            }
            auto cut = files_in(".");
            cut.erase("chain.lock");  // left by the killed run, taken over and released
            const zebtest::ChildResult r = ChainJob::run("zebsolve");
            EXPECT_EQ(r.exit_code, 1) << r.out;
            EXPECT_THAT(r.out, HasSubstr("can be neither all put back nor\n all put in place"));
            EXPECT_THAT(r.out, HasSubstr("by hand):\n " + (named.starts_with("./") ? named.substr(2) : named)));
            EXPECT_THAT(r.out, HasSubstr(" Its note: chain.commit"));
            EXPECT_THAT(r.out, HasSubstr("Message: COMMIT 5"));
            EXPECT_THAT(r.out, ::testing::Not(HasSubstr("back as they were")));
            EXPECT_TRUE(files_in(".") == cut) << differences(files_in("."), cut);
        }
}

// A cut job folder copied with cp -a (every inode new, on another file system its device too) and moved elsewhere:
// the next program tells the renamed files from the others by what the folder shows and the files' sizes and last
// changes, and puts the job back or completes the cut commit, as in the folder the run was cut in. The post-generation
// of a moving structure killed at each step of its commit. With its PRESM and UXMONO behind symbolic links to another
// folder (as the commit resolves them), the files the links lead to are shown to be the note's by their device and
// inode too, which a copy changes: the copy is refused (COMMIT 5 naming a file the links lead to), nothing touched
// (it put them back from their size and last change alone, as a note that came with an archive would have it delete
// a file anywhere); the folder the run was cut in is put back or completed right.
TEST(CommitNote, ACutJobCopiedWithCpAAndLinkedFilesAreCarriedOutRight) {
    if (zebtest::kSanitized) GTEST_SKIP() << "the fault is preloaded before the sanitizers' runtime";
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "PRESM and UXMONO behind links" : "plain files");
        ChainJob job;
        job.up_to_post();
        if (::testing::Test::HasFatalFailure()) return;
        if (linked) {
            fs::create_directory("store");
            for (const char* f : {"chain.presm", "chain.uxmono"}) {
                fs::rename(f, std::string("store/") + f);
                fs::create_symlink(std::string("store/") + f, f);
            }
        }
        const auto before = files_in(".");
        std::map<std::string, std::string> undisturbed;
        ASSERT_EQ(ChainJob::run("zebsolve").exit_code, 0);
        undisturbed = files_in(".");
        const fs::path here = fs::current_path();
        int carried = 0;
        for (int n = 1;; n += 1) {
            SCOPED_TRACE("killed at step " + std::to_string(n));
            ASSERT_LT(n, 200) << "the run is still killed";
            fs::current_path(here);
            fs::remove_all(here.parent_path() / "moved");
            restore_files(before);
            if (ChainJob::run("zebsolve", kill_at(n)).exit_code != 128 + SIGKILL) break;
            if (!fs::exists("chain.commit")) continue;
            // The copy: every file new, the links and the hard links as they were (cp -a), in another folder.
            const zebtest::ChildResult cp =
                zebtest::run_child("/bin/cp", {"-a", here.string(), (here.parent_path() / "moved").string()});
            ASSERT_EQ(cp.exit_code, 0) << cp.err;
            fs::current_path(here.parent_path() / "moved");
            ++carried;
            if (linked) {
                auto copied = files_in(".");
                copied.erase("chain.lock");  // left by the killed run, taken over and released
                const zebtest::ChildResult refused = ChainJob::run("zebsolve");
                EXPECT_EQ(refused.exit_code, 1) << refused.out;
                EXPECT_THAT(refused.out, HasSubstr("by hand):\n store/")) << refused.out;
                EXPECT_THAT(refused.out, HasSubstr("Message: COMMIT 5"));
                auto now = files_in(".");
                now.erase("chain.lock");
                EXPECT_TRUE(now == copied) << differences(now, copied);
                fs::current_path(here);
            }
            const zebtest::ChildResult r = ChainJob::run("zebsolve");
            if (r.exit_code == 0) {
                EXPECT_THAT(r.out, HasSubstr("The job's files are back as they were before that run")) << r.out;
                EXPECT_TRUE(files_in(".") == undisturbed) << differences(files_in("."), undisturbed);
                EXPECT_THAT(zebtest::read_file("chain.lst"), HasSubstr("maximum level (dB):      59.98"));
            } else {
                // Completed: the files are the cut run's, which the post-generation does not take twice.
                EXPECT_THAT(r.out, HasSubstr("That end is completed")) << r.out;
                auto now = files_in("."), want = undisturbed;
                now.erase("chain.lock");
                for (auto* files : {&now, &want})  // the pattern file, which a run writes in place
                    std::erase_if(*files, [](const auto& f) { return f.first.ends_with(".pat"); });
                EXPECT_TRUE(now == want) << differences(now, want);
            }
            if (linked) {
                EXPECT_TRUE(fs::is_symlink("chain.presm"));
                EXPECT_TRUE(fs::is_symlink("chain.uxmono"));
            }
            for (const auto& e : fs::recursive_directory_iterator("."))
                EXPECT_FALSE(e.path().extension() == ".prev" || e.path().extension() == ".part") << e.path();
        }
        EXPECT_GT(carried, 3) << "kills within the commit, after its note";
        fs::current_path(here);
    }
}

}  // namespace
