// zebvorrun on the chain example with the real children, one child's listing cut at its last write (a full disk at
// its end-of-job lines) after its files were put in place, then the rest of the chain as the example runs it: the
// structural package's stand-in and the post-generation on the command file zebvorrun leaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/solver/control/message_text.h"
#include "tests/support/chain_job.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

zebtest::ChildResult vorrun(const std::vector<std::string>& env = {}) {
    std::vector<std::string> all = zebtest::kEnglish;
    all.insert(all.end(), env.begin(), env.end());
    return zebtest::run_child(zebtest::built("bin/zebvorrun"), {"chain", "300"}, "", all);
}

// The rest of the chain after zebvorrun, as examples/chain/run.sh runs it: the structural package (a structure that
// moves under the waves too, so that the post-generation rewrites PRESM and the monostatic displacement files), then
// the post-generation on a copy of the command file zebvorrun left, its GENERATION PRE-VOR turned into POST-VOR.
void rest_of_the_chain() {
    const zebtest::ChildResult structure =
        zebtest::run_child("/usr/bin/perl", {zebtest::source("examples/chain/structure.pl"), "chain", "74", "1.0e-6",
                                             "1.0e-6", "0", "45", "90", "135", "180"});
    ASSERT_EQ(structure.exit_code, 0) << structure.out << structure.err;
    const std::string commands = zebtest::read_file("chain.zeb");
    ASSERT_THAT(commands, HasSubstr("GENERATION PRE-VOR"));
    zebtest::write_file("chain.post",
                        std::regex_replace(commands, std::regex("GENERATION PRE-VOR"), "GENERATION POST-VOR"));
    const zebtest::ChildResult post =
        zebtest::run_child(zebtest::built("bin/zebsolve"), {"chain", "post"}, "", zebtest::kEnglish);
    ASSERT_EQ(post.exit_code, 0) << post.out << post.err;
}

// A full disk at the last write of a child's listing, once its files are in place: zebvorrun ended with the
// pre-generation's 4 and never ran zebvorlink, or put the user's command file (238.7324 Hz) back after zebvorlink's 4,
// so that the post-generation refused the set made at 300 Hz (MADEBY 3). The chain now goes on, zebvorrun ends with 4,
// its last lines (ZEBVOR 30) name the incomplete listing and leave the command file edited, and the structural package
// and the post-generation then leave every file as after the chain that no fault touched. The same when the user's
// listing cannot be put back once both children completed (it ended with 1 and put the command file back): exit 4,
// ZEBVOR 33 names the listing kept as chain_vor.lst. A zebvorlink that fails (a full disk at its listing's first write)
// puts the command file back, and ZEBVOR 32 after its message says to mend the cause and run zebvorrun again, not the
// job as zebvorlink's own message says: doing so gives the undisturbed set.
TEST(VorrunChain, EveryEndOfAChildIsToldAsItIsAndLeadsToTheSetTheRestOfTheChainTakes) {
    if (zebtest::kSanitized) GTEST_SKIP() << "the write fault is preloaded before the sanitizers' runtime";
    struct Row {
        const char* what;
        const char* fault;    // ZEBTEST_WRITE_FAULT, a listing's path as the child or the driver writes it
        int code;             // zebvorrun's exit code
        int message;          // the driver's ZEBVOR message, last
        const char* child;    // the child's message before it (OUTERR n), or none
        const char* listing;  // the listing it names, or none
        bool complete;        // the set in place after the run; else zebvorrun again, with no fault, makes it
    };
    const Row rows[] = {
        {"the pre-generation's listing cut", "chain.lst$:1:enospc:end of job", 4, 30, "OUTERR 11", "chain_zeb1.lst",
         true},
        {"zebvorlink's listing cut", "chain.lstef$:1:enospc:end of job", 4, 30, "OUTERR 11", "chain.lstef", true},
        {"the user's listing not put back", "chain.lst$:1:rename-eio", 4, 33, nullptr, "chain_vor.lst", true},
        {"zebvorlink fails", "chain.lstef$:1:enospc", 1, 32, "OUTERR 1", nullptr, false},
    };
    const std::string user_listing = "listing of an earlier run\n";
    std::map<std::string, std::string> undisturbed, undisturbed_set;
    {
        zebtest::TempDir dir;
        fs::copy_file(zebtest::source("examples/chain/chain.zeb"), "chain.zeb");
        const zebtest::ChildResult r = vorrun();
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        undisturbed_set = zebtest::files_in(".");
        rest_of_the_chain();
        if (::testing::Test::HasFatalFailure()) return;
        undisturbed = zebtest::files_in(".");
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        zebtest::TempDir dir;
        fs::copy_file(zebtest::source("examples/chain/chain.zeb"), "chain.zeb");
        zebtest::write_file("chain.lst", user_listing);
        const zebtest::ChildResult r = vorrun({"LD_PRELOAD=" + zebtest::built("tests/write_fault/libwrite_fault.so"),
                                               "ZEBTEST_WRITE_FAULT=" + std::string(row.fault)});
        EXPECT_EQ(r.exit_code, row.code) << r.out << r.err;
        // The child's message, then the driver's, last: it names the listing under the name it has now.
        const std::string told = zebtest::message_text("ZEBVOR", row.message, 1);
        ASSERT_THAT(r.out, HasSubstr(told));
        if (row.child) {
            const std::string key(row.child, 6);
            const std::string cut = zebtest::message_text(key, std::atoi(row.child + 7), 1);
            ASSERT_THAT(r.out, HasSubstr(cut));
            EXPECT_LT(r.out.find(cut), r.out.find(told));
        }
        const std::string last = r.out.substr(r.out.find(told));
        if (row.listing) {
            EXPECT_THAT(last, HasSubstr(" " + std::string(row.listing) + " "));
        }
        EXPECT_THAT(last, HasSubstr(" chain.zeb "));
        EXPECT_FALSE(fs::exists("chain_vor.zeb"));
        EXPECT_FALSE(fs::exists("chain.lock"));
        if (row.message == 30) {
            EXPECT_THAT(zebtest::read_file(row.listing), Not(HasSubstr("end of job")));
        }
        if (row.message == 33) {
            EXPECT_EQ(r.err,
                      "Can't move the listing chain_vor.lst to chain.lst: Input/output error: have the disk (or "
                      "its network share) checked, or work in another folder !\n");
            EXPECT_EQ(zebtest::read_file("chain_vor.lst"), user_listing);
            EXPECT_FALSE(fs::exists("chain.lst"));
        } else {
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(zebtest::read_file("chain.lst"), user_listing);
        }
        if (!row.complete) {
            EXPECT_THAT(last, HasSubstr("pre-generation anew.\n Message: ZEBVOR " + std::to_string(row.message)));
            EXPECT_EQ(zebtest::read_file("chain.zeb"), zebtest::read_file(zebtest::source("examples/chain/chain.zeb")));
            // The remedy it gives: zebvorrun again.
            const zebtest::ChildResult again = vorrun();
            ASSERT_EQ(again.exit_code, 0) << again.out << again.err;
        } else {
            EXPECT_THAT(last, HasSubstr("GENERATI POST-VOR.\n Message: ZEBVOR " + std::to_string(row.message)));
        }
        // zebvorlink ran after the pre-generation's 4, the set stayed when the listing could not be put back: the set
        // and the edited command file are the undisturbed run's.
        EXPECT_TRUE(zebtest::files_in(".") == undisturbed_set)
            << zebtest::differences(zebtest::files_in("."), undisturbed_set);
        rest_of_the_chain();
        if (::testing::Test::HasFatalFailure()) return;
        EXPECT_TRUE(zebtest::files_in(".") == undisturbed) << zebtest::differences(zebtest::files_in("."), undisturbed);
    }
}

}  // namespace
