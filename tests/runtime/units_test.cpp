// Tests of the unit pool and of opening, testing, closing and deleting files: pool order and
// exhaustion, presence tests on read-only files, deletion failures, the installation directories of
// the message file, and the closing of fixed units and block-file keys.
#include "runtime/units.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "runtime/block_files.h"
#include "runtime/blocks.h"
#include "runtime/file_names.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// In a death-test child: unit 6 (standard output) goes to standard error, where the matcher looks.
void stdout_to_stderr() {
    std::fflush(stdout);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
}

// Root passes every access test whatever the permission bits say, so the permission tests drop to the
// user nobody in their child process.
void drop_root() {
    if (!zebtest::drop_root()) _exit(99);
}

class Units : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("VORNE_UPCASE");
        zeb::rio::initialise();
        zeb::program_profile = zeb::ProgramProfile{};
        zeb::inilv0();
        zeb::lvlctr.language = 0;
        zeb::vaxvm1.job = "JOB";
    }
    void TearDown() override {
        ::unsetenv("VORNE_UPCASE");
        if (zeb_dir) {
            ::setenv("ZEB_DIR", zeb_dir->c_str(), 1);
        }
    }

    // For a test whose child drops root: empty when it can run here, the message file it may need then
    // read from the test's folder (the clone may be closed to the user nobody); otherwise why it cannot.
    std::string unprivileged() {
        std::string why = zebtest::why_nobody_cannot_run_here();
        if (!why.empty()) return why;
        zeb_dir = std::getenv("ZEB_DIR") ? std::getenv("ZEB_DIR") : "";  // the tests' main sets it
        ::setenv("ZEB_DIR", zebtest::messages_for_anyone(dir.path() / "messages").c_str(), 1);
        return {};
    }

    static void take_all() {
        for (int i = 0; i < zeb::program_profile.pool_units; ++i) {
            int32_t lu = 0;
            zeb::taklu(lu);
        }
    }

    zebtest::TempDir dir;
    std::optional<std::string> zeb_dir;  // ZEB_DIR as it was before unprivileged()
};

TEST_F(Units, PoolHandsOutUnits64To84InOrder) {
    for (int32_t expected = 64; expected <= 84; ++expected) {
        int32_t lu = 0;
        zeb::taklu(lu);
        EXPECT_EQ(lu, expected);
        EXPECT_EQ(zeb::luused[expected - 64], expected);
    }
}

TEST_F(Units, TwentySecondTakeEndsTheRun) {
    EXPECT_EXIT(
        {
            stdout_to_stderr();
            take_all();
            int32_t lu = 0;
            zeb::taklu(lu);
        },
        ::testing::ExitedWithCode(1), "ERREUR DETECTEE DANS LE SOUS PROGRAMME: TAKLU   ");
}

TEST_F(Units, PoolOfTwentyUnitsForTheSmallerPrograms) {
    zeb::program_profile.pool_units = 20;
    zeb::inilv0();
    int32_t lu = 0;
    for (int i = 0; i < 20; ++i) {
        lu = 0;
        zeb::taklu(lu);
    }
    EXPECT_EQ(lu, 83);
    EXPECT_EXIT(
        {
            stdout_to_stderr();
            int32_t more = 0;
            zeb::taklu(more);
        },
        ::testing::ExitedWithCode(1), "TAKLU   ");
}

TEST_F(Units, LetluFreesOnlyTakenPoolUnits) {
    take_all();
    int32_t lu = 84;
    zeb::letlu(lu);
    EXPECT_EQ(lu, 0);
    EXPECT_EQ(zeb::luused[20], 0);
    zeb::taklu(lu);
    EXPECT_EQ(lu, 84);

    for (int32_t outside : {6, 22}) {
        lu = outside;
        zeb::letlu(lu);
        EXPECT_EQ(lu, outside);
    }
    for (int i = 0; i < 21; ++i) EXPECT_EQ(zeb::luused[i], 64 + i);

    lu = 70;
    zeb::letlu(lu);
    lu = 70;  // already free: a second give-back changes nothing
    zeb::letlu(lu);
    EXPECT_EQ(lu, 70);
}

TEST_F(Units, PresenceOfMissingAndWritableFiles) {
    EXPECT_EQ(zeb::presnt("DAT"), 0);
    EXPECT_EQ(zeb::prsntr("DAT"), 0);
    zebtest::write_file("job.dat", "x\n");
    EXPECT_EQ(zeb::presnt("DAT"), 1);
    EXPECT_EQ(zeb::prsntr("DAT"), 1);
    EXPECT_EQ(zeb::presnt("DAT     "), 1);
}

TEST_F(Units, ReadOnlyFileIsReadableButNotPresentAndCannotBeDeleted) {
    if (const std::string why = unprivileged(); !why.empty()) GTEST_SKIP() << why;
    zebtest::write_file("job.dat", "x\n");
    fs::permissions("job.dat", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EXIT(
        {
            drop_root();
            std::fprintf(stderr, "presnt=%d prsntr=%d\n", zeb::presnt("DAT"), zeb::prsntr("DAT"));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "presnt=0 prsntr=1");
    EXPECT_EXIT(
        {
            drop_root();
            stdout_to_stderr();
            zeb::del("DAT");
        },
        ::testing::ExitedWithCode(1), "SOUS PROGRAMME: DEL    1");
    EXPECT_TRUE(fs::exists("job.dat"));
}

TEST_F(Units, DelRemovesAPresentFile) {
    zebtest::write_file("job.dat", "x\n");
    zeb::del("DAT");
    EXPECT_FALSE(fs::exists("job.dat"));
}

TEST_F(Units, DelOfAnAbsentFileEndsTheRun) {
    zeb::lvlctr.language = 1;
    EXPECT_EXIT(
        {
            stdout_to_stderr();
            zeb::del("DAT");
        },
        ::testing::ExitedWithCode(1), "ERROR DETECTED IN THE SUBROUTINE: DEL    1");
}

// A file that cannot be deleted ends the run with its numbered message, the file and the reason, not with
// the bare "ERROR DETECTED IN THE SUBROUTINE: DEL 2" that names neither.
TEST_F(Units, AFileThatCannotBeDeletedEndsTheRunNamingItAndTheReason) {
    if (const std::string why = unprivileged(); !why.empty()) GTEST_SKIP() << why;
    // A writable file in a directory that refuses removals.
    fs::create_directory("locked");
    zebtest::write_file("locked/job.dat", "x\n");
    fs::permissions("locked/job.dat", fs::perms::all);
    fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::current_path("locked");
    EXPECT_EXIT(
        {
            drop_root();
            stdout_to_stderr();
            zeb::del("DAT");
        },
        ::testing::ExitedWithCode(1),
        "Suppression impossible : Permission denied *\n Fichier : job\\.dat *\n.*\n Message : OUTERR 5");
    EXPECT_TRUE(fs::exists("job.dat"));
    fs::current_path(dir.path());
    fs::permissions("locked", fs::perms::owner_all);
}

// delend deletes at a successful end only the inputs that the note of a cut commit may name. Any other name is a
// caller's fault: it aborted without a word; it is an internal fault told with its routine and the name (FATAL 2),
// exit 2, the file left where it is.
TEST_F(Units, DelendOfANameOutsideItsListIsAnInternalFaultNamingIt) {
    zeb::lvlctr.language = 1;
    zebtest::write_file("job.presm", "x\n");
    EXPECT_EXIT(
        {
            stdout_to_stderr();
            zeb::delend("PRESM   ");
        },
        ::testing::ExitedWithCode(2),
        "Internal fault in the routine: DELEND *\n Given a value outside those it takes: PRESM *\n(.*\n)+ "
        "Message: FATAL 2");
    EXPECT_TRUE(fs::exists("job.presm"));
}

TEST_F(Units, OpnfsCreatesAMissingFileOnAPoolUnit) {
    int32_t lu = 0;
    zeb::opnfs("DAT", 80, 'F', lu);
    EXPECT_EQ(lu, 64);
    EXPECT_TRUE(fs::exists("job.dat"));
    zeb::rio::write_line(lu, "first line");
    zeb::clsf(lu);
    EXPECT_EQ(lu, 0);
    EXPECT_EQ(zeb::luused[0], 0);
    EXPECT_EQ(zebtest::read_file("job.dat"), "first line\n");
}

TEST_F(Units, ClsfOfAFixedUnitClosesItAndKeepsTheNumber) {
    int32_t lu = 30;
    zeb::opnfs("DAT", 80, 'F', lu);
    EXPECT_EQ(lu, 30);
    EXPECT_TRUE(zeb::rio::is_open(30));
    zeb::clsf(lu);
    EXPECT_EQ(lu, 30);
    EXPECT_FALSE(zeb::rio::is_open(30));
    for (int i = 0; i < 21; ++i) EXPECT_EQ(zeb::luused[i], 0);
}

TEST_F(Units, OpnfdOpensAWorkFileForDirectAccess) {
    int32_t lu = 0;
    zeb::opnfd("MATA", 16, 'U', lu);
    EXPECT_EQ(lu, 64);
    const std::byte rec[16] = {};
    EXPECT_EQ(zeb::rio::write_direct(lu, 2, rec), 0);
    zeb::clsf(lu);
    EXPECT_EQ(fs::file_size("job/job.mata"), 32u);
}

TEST_F(Units, FailedSequentialOpeningEndsTheRun) {
    zebtest::write_file("job", "a plain file where the job directory should be\n");
    EXPECT_EXIT(
        {
            stdout_to_stderr();
            int32_t lu = 0;
            zeb::opnfs("MATA", 80, 'F', lu);
        },
        ::testing::ExitedWithCode(1), " IOSTAT = [0-9]+ in OPNFS\\.\\.\\.\n.*SOUS PROGRAMME: OPNFS   ");
    EXPECT_EXIT(
        {
            int32_t lu = 0;
            zeb::opnfs("MATA", 80, 'F', lu);
        },
        ::testing::ExitedWithCode(1), "OPNFS: Not a directory");
    EXPECT_EXIT(
        {
            stdout_to_stderr();
            int32_t lu = 0;
            zeb::opnfd("MATA", 16, 'U', lu);
        },
        ::testing::ExitedWithCode(1), "SOUS PROGRAMME: OPNFD   ");
}

// Installation directories of the package's reserved files.
class InstalledFiles : public Units {
protected:
    void SetUp() override {
        Units::SetUp();
        fs::create_directory("inst");
        zebtest::write_file("inst/zeb.msg", "message file\n");
        ::setenv("ZEB_DIR", (dir.path() / "inst").c_str(), 1);
    }
    // Opens the message file the way the message reader does and returns its first line.
    static std::string first_line_of(std::string_view job, std::string_view lname) {
        zeb::invnam(1, job);
        int32_t lu = 0;
        zeb::opnfsr(lname, 80, 'F', lu);
        std::string line;
        zeb::rio::read_line(lu, line);
        zeb::clsf(lu);
        zeb::invnam(0, "");
        return line;
    }
    static int32_t prsntr_of(std::string_view job, std::string_view lname) {
        zeb::invnam(1, job);
        const int32_t r = zeb::prsntr(lname);
        zeb::invnam(0, "");
        return r;
    }
};

TEST_F(InstalledFiles, MessageFileIsLookedForUnderZebDir) {
    EXPECT_EQ(prsntr_of("ZEB", "MSG"), 1);
    EXPECT_EQ(first_line_of("ZEB", "MSG"), "message file");
    EXPECT_EQ(zeb::vaxvm1.job, "JOB");

    // A zeb.msg of the current directory is not the message file.
    zebtest::write_file("zeb.msg", "local\n");
    fs::remove("inst/zeb.msg");
    EXPECT_EQ(prsntr_of("ZEB", "MSG"), 0);
}

TEST_F(InstalledFiles, OpeningMatchesTheReservedNameAsAPrefixThePresenceTestWhole) {
    zebtest::write_file("inst/zeb.msgx", "installed\n");
    EXPECT_EQ(prsntr_of("ZEB", "MSGX"), 0);  // zeb.msgx is looked for in the current directory
    EXPECT_EQ(first_line_of("ZEB", "MSGX"), "installed");
}

TEST_F(InstalledFiles, UpperCaseMessageFileIsAPlainFile) {
    ::setenv("VORNE_UPCASE", "1", 1);
    ::setenv("ZEB_DIR", "", 1);  // not consulted for ZEB.MSG
    EXPECT_EQ(prsntr_of("ZEB", "MSG"), 0);
    zebtest::write_file("ZEB.MSG", "in the current directory\n");
    EXPECT_EQ(prsntr_of("ZEB", "MSG"), 1);
    EXPECT_EQ(first_line_of("ZEB", "MSG"), "in the current directory");
}

TEST_F(InstalledFiles, VorneDirHoldsTheStandardFile) {
    fs::create_directory("vorne_inst");
    zebtest::write_file("vorne_inst/vorne.std", "standard\n");
    ::setenv("VORNE_DIR", (dir.path() / "vorne_inst").c_str(), 1);
    EXPECT_EQ(prsntr_of("VORNE", "STD"), 1);
    EXPECT_EQ(first_line_of("VORNE", "STD"), "standard");
}

TEST_F(InstalledFiles, OpnfsrCreatesAMissingPlainFile) {
    int32_t lu = 0;
    zeb::opnfsr("CMD", 80, 'F', lu);
    EXPECT_EQ(lu, 64);
    zeb::clsf(lu);
    EXPECT_TRUE(fs::exists("job.cmd"));
}

TEST_F(InstalledFiles, EmptyZebDirEndsTheRun) {
    const char* message = "The environment variable ZEB_DIR is empty\\.\\.\\.\n.*JOB TERMINE";
    for (const char* value : {static_cast<const char*>(nullptr), "", "    "}) {
        if (value)
            ::setenv("ZEB_DIR", value, 1);
        else
            ::unsetenv("ZEB_DIR");
        EXPECT_EXIT(
            {
                stdout_to_stderr();
                prsntr_of("ZEB", "MSG");
            },
            ::testing::ExitedWithCode(1), message);
        EXPECT_EXIT(
            {
                stdout_to_stderr();
                first_line_of("ZEB", "MSG");
            },
            ::testing::ExitedWithCode(1), message);
    }
    ::unsetenv("VORNE_DIR");
    EXPECT_EXIT(
        {
            stdout_to_stderr();
            prsntr_of("VORNE", "MSG");
        },
        ::testing::ExitedWithCode(1), "The environment variable VORNE_DIR is empty\\.\\.\\.");
}

TEST_F(InstalledFiles, ZebDirCountsAtMost254CharactersAndTrailingBlanksNot) {
    // A directory whose path is exactly 254 characters, built from components the system accepts.
    std::string inst = dir.path().string();
    ASSERT_LT(inst.size(), 200u);
    const std::size_t first = 200 - inst.size() - 1;
    inst += "/" + std::string(first, 'd');
    inst += "/" + std::string(254 - inst.size() - 1, 'e');
    ASSERT_EQ(inst.size(), 254u);
    fs::create_directories(inst);
    zebtest::write_file(inst + "/zeb.msg", "deep\n");

    ::setenv("ZEB_DIR", (inst + "/beyond-the-254th-character").c_str(), 1);
    EXPECT_EQ(prsntr_of("ZEB", "MSG"), 1);
    EXPECT_EQ(first_line_of("ZEB", "MSG"), "deep");

    ::setenv("ZEB_DIR", ((dir.path() / "inst").string() + "   ").c_str(), 1);
    EXPECT_EQ(first_line_of("ZEB", "MSG"), "message file");
}

TEST_F(Units, ClsfClosesTheBlockFileOfAPoolKey) {
    const char rec[16] = "record one";
    int32_t lu = 0;
    zeb::taklu(lu);
    const int32_t key = lu;
    ASSERT_EQ(zeb::fwrblk("JOB", "BLKA", 1, rec, 16, lu), 0);
    zeb::clsf(lu);
    EXPECT_EQ(lu, 0);
    EXPECT_EQ(zeb::luused[key - 64], 0);

    // The key is free for another file: a block file left open would take this write.
    zeb::taklu(lu);
    ASSERT_EQ(lu, key);
    ASSERT_EQ(zeb::fwrblk("JOB", "BLKB", 2, rec, 16, lu), 0);
    zeb::clsf(lu);
    EXPECT_EQ(fs::file_size("job.blka"), 16u);
    EXPECT_EQ(fs::file_size("job.blkb"), 32u);
}

}  // namespace
