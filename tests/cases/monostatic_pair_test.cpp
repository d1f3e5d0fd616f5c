// The record of the monostatic pair (JOB/JOB.madebym): POST-VOR of a moving structure rewrites PRESM and the
// structural package's UXMONO, UYMONO, UZMONO in one group commit and lists there, first in that commit, each file it
// changed as it wrote it. PRESM and displacement files of two different runs are refused before any work; every whole
// chain runs, with the record, without it, and after the structural package has rewritten the displacement files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <map>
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

constexpr const char* kUndisturbed = "maximum level (dB):      59.98";
constexpr const char* kRecord = "chain/chain.madebym";

// A post-generation that ran to its end with the undisturbed chain's monostatic level.
void expect_undisturbed(const zebtest::ChildResult& r) {
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_THAT(zebtest::read_file("chain.lst"), HasSubstr(kUndisturbed));
}

// The post-generation and zeblg refuse the pair, naming the file as its post-generation wrote it first and then the
// other one, and the post-generation touches no file of the job.
void expect_pair_refused(const std::string& written, const std::string& other) {
    auto before = files_in(".");
    const zebtest::ChildResult r = ChainJob::run("zebsolve");
    EXPECT_EQ(r.exit_code, 3) << r.out;
    EXPECT_THAT(r.out, HasSubstr("The file " + written));
    EXPECT_THAT(r.out, HasSubstr("(JOB.madebym), and " + other));
    EXPECT_THAT(r.out, HasSubstr("Message: MADEBY 11"));
    EXPECT_THAT(r.out, ::testing::Not(HasSubstr("maximum level")));
    auto after = files_in(".");
    // The lock a killed run left, taken over; the pattern file, which every run opens in place as it starts.
    for (auto* files : {&before, &after})
        std::erase_if(*files, [](const auto& f) { return f.first == "chain.lock" || f.first.ends_with(".pat"); });
    EXPECT_TRUE(after == before) << differences(after, before);
    const zebtest::ChildResult lg = ChainJob::run("zeblg");
    EXPECT_NE(lg.exit_code, 0) << lg.out;
    EXPECT_THAT(lg.out, HasSubstr("Message: MADEBY 11"));
}

// The hidden earlier names below the folder whose leaf begins with PREFIX (".chain.presm.").
std::vector<std::string> earlier_names(const std::vector<std::string>& names, const std::string& prefix) {
    std::vector<std::string> found;
    std::ranges::copy_if(names, std::back_inserter(found),
                         [&](const std::string& n) { return fs::path(n).filename().string().starts_with(prefix); });
    return found;
}

// POST-VOR of a moving structure killed at each step of its group commit once PRESM has its new file, the hidden
// earlier PRESM then copied back over it by hand (cp writes into the new file's inode) and deleted, and the note
// deleted when the next run refuses to carry it out (COMMIT 5): where a rewritten displacement file is in place, the
// earlier PRESM beside it ran to exit 0 with 234.44 dB; it is refused (MADEBY 11), nothing touched, and the remedy that
// the message gives (the structural package, then the post-generation) gives the undisturbed 59.98 dB. Where no
// displacement file was rewritten yet, the files are the set's and the run gives 59.98 dB.
TEST(MonostaticPair, AnEarlierPresmBesideRewrittenDisplacementFilesIsRefusedBeforeAnyWork) {
    if (zebtest::kSanitized) GTEST_SKIP() << "the fault is preloaded before the sanitizers' runtime";
    ChainJob job;
    job.up_to_post();
    if (::testing::Test::HasFatalFailure()) return;
    const auto before = files_in(".");
    int refused = 0, ran = 0;
    for (int n = 1;; ++n) {
        ASSERT_LT(n, 200) << "the run is still killed";
        zebtest::restore_files(before);
        if (ChainJob::run("zebsolve", zebtest::kill_at(n)).exit_code != 128 + SIGKILL) break;
        if (!fs::exists("chain.commit")) continue;
        const std::vector<std::string> renamed = zebtest::renamed_earlier_names();
        const std::vector<std::string> presm = earlier_names(renamed, ".chain.presm.");
        if (presm.empty()) continue;
        SCOPED_TRACE("killed at step " + std::to_string(n));
        const std::vector<std::string> mono = earlier_names(renamed, ".chain.uxmono.");
        zebtest::write_file("chain.presm", zebtest::read_file(presm.front()));
        fs::remove(presm.front());
        const zebtest::ChildResult first = ChainJob::run("zebsolve");
        if (first.exit_code == 1) {
            EXPECT_THAT(first.out, HasSubstr("Message: COMMIT 5"));
            fs::remove("chain.commit");
            if (mono.empty()) {
                expect_undisturbed(ChainJob::run("zebsolve"));
                ++ran;
                continue;
            }
        } else {
            // The cut commit completed, every new file having been in place: the run stops at the pair.
            EXPECT_THAT(first.out, HasSubstr("That end is completed")) << first.out;
            EXPECT_EQ(first.exit_code, 3) << first.out;
        }
        expect_pair_refused("UXMONO", "PRESM");
        ++refused;
        ChainJob::structure();
        expect_undisturbed(ChainJob::run("zebsolve"));
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(ran, 0);
}

// The record lets every whole chain run: the chain run again from the pre-generation over the first run's files and
// record, a chain without the record (made elsewhere, or by an earlier version) and without the record of the case.
// The pre-generation and zebvorlink run again without the structural package leave its files as the post-generation
// rewrote them beside a new PRESM: refused. A record that cannot be read is refused until it is moved away.
TEST(MonostaticPair, EveryWholeChainRunsAndOnlyAMixIsRefused) {
    ChainJob job;
    job.up_to_post();
    if (::testing::Test::HasFatalFailure()) return;
    const auto before = files_in(".");
    expect_undisturbed(ChainJob::run("zebsolve"));
    const std::string record = zebtest::read_file(kRecord);
    for (const char* name : {"FILE        PRESM ", "FILE        UXMONO ", "FILE        UYMONO ", "FILE        UZMONO "})
        EXPECT_THAT(record, HasSubstr(name));
    EXPECT_TRUE(record.starts_with("ZEBSOLVE POST-VOR\n")) << record;

    // The whole chain again over the first run's files and record.
    job.up_to_post();
    if (::testing::Test::HasFatalFailure()) return;
    expect_undisturbed(ChainJob::run("zebsolve"));
    EXPECT_EQ(zebtest::read_file(kRecord), record);

    // The pre-generation and zebvorlink again, the displacement files left as the post-generation rewrote them.
    job.commands("PRE-VOR");
    ASSERT_EQ(ChainJob::run("zebsolve").exit_code, 0);
    ASSERT_EQ(ChainJob::run("zebvorlink").exit_code, 0);
    job.commands("POST-VOR");
    expect_pair_refused("UXMONO", "PRESM");

    // Without the record of the pair (as the first run above) and without the record of the case either.
    zebtest::restore_files(before);
    fs::remove("chain/chain.madeby");
    expect_undisturbed(ChainJob::run("zebsolve"));

    // A record that cannot be read: refused, then moved away.
    zebtest::restore_files(before);
    zebtest::write_file(kRecord, "ZEBSOLVE POST-VOR\nFILE UXMONO\n");
    const zebtest::ChildResult r = ChainJob::run("zebsolve");
    EXPECT_EQ(r.exit_code, 3) << r.out;
    EXPECT_THAT(r.out, HasSubstr("Message: MADEBY 12"));
    EXPECT_THAT(r.out, HasSubstr(kRecord));
    fs::rename(kRecord, "madebym.moved");
    expect_undisturbed(ChainJob::run("zebsolve"));
}

// A record of the pair that cannot be read, beside the structural package's displacement files or beside those a
// post-generation rewrote with an earlier PRESM copied back by hand: MADEBY 12 said to move the record away and run
// again when the displacement files are the structural package's, which a user cannot tell; done on the second, it
// ran to exit 0 at 239.80 dB (59.98 undisturbed). The remedy it gives is right either way: the record moved away, the
// structural package and then the post-generation, or the whole chain from the pre-generation.
TEST(MonostaticPair, ADamagedRecordGivesOnlyTheRemedyThatIsRightWhoeverWroteTheDisplacementFiles) {
    ChainJob job;
    job.up_to_post();
    if (::testing::Test::HasFatalFailure()) return;
    const auto structural = files_in(".");
    const std::string presm = zebtest::read_file("chain.presm");
    expect_undisturbed(ChainJob::run("zebsolve"));
    zebtest::write_file("chain.presm", presm);
    const auto rewritten = files_in(".");
    struct Row {
        const char* what;
        const std::map<std::string, std::string>& files;
        bool whole_chain;
    };
    const Row rows[] = {{"the structural package's, then the structural package", structural, false},
                        {"the structural package's, then the whole chain", structural, true},
                        {"a post-generation's, then the structural package", rewritten, false},
                        {"a post-generation's, then the whole chain", rewritten, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        zebtest::restore_files(row.files);
        zebtest::write_file(kRecord, "ZEBSOLVE POST-VOR\nFILE UXMONO\n");
        const zebtest::ChildResult r = ChainJob::run("zebsolve");
        EXPECT_EQ(r.exit_code, 3) << r.out;
        EXPECT_THAT(r.out, HasSubstr("Message: MADEBY 12"));
        EXPECT_THAT(r.out, HasSubstr("Move the record away,"));
        EXPECT_THAT(r.out, ::testing::Not(HasSubstr("run again")));
        fs::rename(kRecord, "madebym.moved");
        if (row.whole_chain) {
            job.up_to_post();
            if (::testing::Test::HasFatalFailure()) return;
        } else {
            ChainJob::structure();
        }
        expect_undisturbed(ChainJob::run("zebsolve"));
    }
}

}  // namespace
