// Tests of the job name and file naming: the path of a logical name, the work-file table and the job
// directory, the upper-case rule of VORNE_UPCASE, the invnam bracket and the job-name lengths.
#include "runtime/file_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/blocks.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The job name, job directory, profile and work-file flag live in shared state, so SetUp resets
// each one. That way every test builds its paths from job PLATE with the lower-case rule.
class FileNames : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("VORNE_UPCASE");
        zeb::program_profile = zeb::ProgramProfile{};
        zeb::vaxvm1.job = "PLATE";
        zeb::vaxvm1.jobdir = "";
        zeb::vaxvm2.work_file = 0;
    }
    void TearDown() override { ::unsetenv("VORNE_UPCASE"); }

    // The path modnam builds for LNAME.
    static std::string path_of(std::string_view lname) {
        // modnam leaves its result in shared state, so the path has to be read back with
        // current_path right after the call.
        zeb::modnam(lname);
        return std::string(zeb::current_path());
    }

    zebtest::TempDir dir;
};

struct NameCase {
    const char* lname;
    const char* lower;   // VORNE_UPCASE unset
    const char* upcase;  // VORNE_UPCASE=1
};

TEST_F(FileNames, PathsOfLogicalNamesForBothCaseRules) {
    const NameCase cases[] = {
        {"MATA", "plate/plate.mata", "plate/PLATE.MATA"},
        {"PRESM", "plate.presm", "PLATE.PRESM"},  // not in the table, not a prefix
        {"LST     ", "plate.lst", "PLATE.LST"},   // blank-padded
        {"MATDIR12", "plate/plate.matdir12", "plate/PLATE.MATDIR12"},
        {"MTDRSM07", "plate/plate.mtdrsm07", "plate/PLATE.MTDRSM07"},
        {"MATDI", "plate.matdi", "PLATE.MATDI"},  // one letter short of the prefix
        {"MATDIR", "plate/plate.matdir", "plate/PLATE.MATDIR"},
        {"MSG", "plate.msg", "PLATE.MSG"},
        {"MA TA", "plate.ma", "PLATE.MA"},        // a name stops at its first blank
        {"MATAX", "plate.matax", "PLATE.MATAX"},  // whole-word comparison with the table
        {"FRQ", "plate/plate.frq", "plate/PLATE.FRQ"},
    };
    // Each name is tried under both rules, with the variable set again before each call, because
    // modnam reads it every time.
    for (const auto& c : cases) {
        ::unsetenv("VORNE_UPCASE");
        EXPECT_EQ(path_of(c.lname), c.lower) << c.lname;
        ::setenv("VORNE_UPCASE", "1", 1);
        EXPECT_EQ(path_of(c.lname), c.upcase) << c.lname;
    }
}

TEST_F(FileNames, EveryNameOfTheWorkFileTableGoesToTheJobDirectory) {
    const std::vector<std::string> extd = {
        "SY4",     "SY2",     "SCR",     "PST",     "PAT",      "IDX",    "PAG",     "RST",     "PVD",
        "PVI",     "PVS",     "TRC",     "FFF",     "WRK",      "SCRI",   "SCRS",    "SCRF",    "ISTIF",
        "IMASS",   "RENUM",   "IRED",    "IRED2",   "IVEC",     "HS",     "MATACOL", "MATABLC", "VECMST",
        "MAIL",    "CHPB",    "PATFL",   "PRESB",   "MATA",     "MATB",   "MATBX",   "MATBY",   "SAV1",
        "SAV2",    "MTA",     "NPT",     "MATBZ",   "ISTIF2",   "MATAF1", "MATAF2",  "MATBXF1", "MATBXF2",
        "MATBYF1", "MATBYF2", "MATBZF1", "MATBZF2", "VECALP",   "MATAF",  "MEQAP",   "MATBXF",  "MATBZF",
        "IKTOT",   "IKTOT2",  "IKTOT3",  "IKTOT4",  "IKTOT5",   "IKTOT6", "IKTOT7",  "IKTOT8",  "MUAKR",
        "MUAKI",   "BR",      "BI",      "MUAM",    "MODALRES", "FMO",    "VVPR",    "FRQ"};
    // Guards the count, so that a name dropped from the list cannot go unnoticed.
    ASSERT_EQ(extd.size(), 71u);
    for (const auto& n : extd) {
        zeb::chkdir(n);
        EXPECT_EQ(zeb::vaxvm2.work_file, 1) << n;
    }
    // MATDI, MTDRS, SY and SY40 are short or long variants of names that do count, and each leaves
    // work_file at 0.
    for (const char* n : {"LST", "MSG", "PRESM", "VECS", "RESP", "ELE", "MAC", "MATDI", "MTDRS", "SY", "SY40"}) {
        zeb::chkdir(n);
        EXPECT_EQ(zeb::vaxvm2.work_file, 0) << n;
    }
}

TEST_F(FileNames, ZebapKeepsTheLastFourTableNamesInTheCurrentDirectory) {
    // With 67 names in use, only the first 67 of the 71 names count. MUAM, the 67th, still goes to
    // the job directory, while MODALRES, FMO, VVPR and FRQ (68 to 71) stay in the current
    // directory.
    zeb::program_profile.work_file_names = 67;
    EXPECT_EQ(path_of("MODALRES"), "plate.modalres");
    EXPECT_EQ(path_of("FMO"), "plate.fmo");
    EXPECT_EQ(path_of("VVPR"), "plate.vvpr");
    EXPECT_EQ(path_of("FRQ"), "plate.frq");
    EXPECT_EQ(path_of("MUAM"), "plate/plate.muam");
}

TEST_F(FileNames, WorkFileCreatesTheLowerCaseJobDirectory) {
    ::setenv("VORNE_UPCASE", "1", 1);
    // Even with VORNE_UPCASE set, the job directory is created as lower-case plate, while the file
    // name inside it is upper-case.
    EXPECT_FALSE(fs::exists("plate"));
    path_of("PRESB");
    EXPECT_TRUE(fs::is_directory("plate"));
    EXPECT_EQ(zeb::vaxvm1.jobdir.view(), "plate/         ");
    EXPECT_EQ(zeb::vaxvm2.work_file, 1);
    // A second call finds the directory already there and goes on without error.
    path_of("PRESB");  // the directory already there: no harm
    EXPECT_TRUE(fs::is_directory("plate"));

    // A name outside the table sets work_file back to 0.
    path_of("LST");
    EXPECT_EQ(zeb::vaxvm2.work_file, 0);
}

TEST_F(FileNames, PlainFileOfTheJobDirectoryNameIsLeftAlone) {
    zebtest::write_file("plate", "not a directory\n");
    // A plain file named plate is neither replaced nor written to, yet the path still points into
    // plate/.
    EXPECT_EQ(path_of("MATA"), "plate/plate.mata");
    EXPECT_TRUE(fs::is_regular_file("plate"));
    EXPECT_EQ(zebtest::read_file("plate"), "not a directory\n");
}

TEST_F(FileNames, EightCharacterJobAndNameGiveTheLongestPath) {
    zeb::vaxvm1.job = "ABCDEFGH";
    const std::string p = path_of("MODALRES");
    EXPECT_EQ(p, "abcdefgh/abcdefgh.modalres");
    // 8 + 1 + 8 + 1 + 8 gives 26 characters. The stored field is 32 wide, so 6 blanks pad it.
    EXPECT_EQ(p.size(), 26u);
    EXPECT_EQ(zeb::vaxvm1.current_file.view(), "abcdefgh/abcdefgh.modalres      ");
}

TEST_F(FileNames, UpcaseRuleLooksAtTheFirstCharacterOnly) {
    const struct {
        const char* value;  // nullptr: unset
        const char* path;
    } cases[] = {
        {nullptr, "plate/plate.mata"}, {"1", "plate/PLATE.MATA"},  {"1abc", "plate/PLATE.MATA"},
        {"12", "plate/PLATE.MATA"},    {"0", "plate/plate.mata"},  {"Y", "plate/plate.mata"},
        {"", "plate/plate.mata"},      {" 1", "plate/plate.mata"},
    };
    // Only a leading '1' turns on upper case: "12" and "1abc" do, while "0", "Y", " 1" and the
    // empty string do not.
    for (const auto& c : cases) {
        if (c.value)
            ::setenv("VORNE_UPCASE", c.value, 1);
        else
            ::unsetenv("VORNE_UPCASE");
        EXPECT_EQ(path_of("MATA"), c.path) << (c.value ? c.value : "(unset)");
    }
}

TEST_F(FileNames, JobVorneIsAlwaysLowerCase) {
    ::setenv("VORNE_UPCASE", "1", 1);
    zeb::vaxvm1.job = "VORNE";
    // The job name VORNE stays lower case under the upper-case rule, while VORNEX, which differs
    // in length, does not.
    EXPECT_EQ(path_of("MATA"), "vorne/vorne.mata");
    EXPECT_EQ(path_of("STD"), "vorne.std");
    zeb::vaxvm1.job = "VORNEX";
    EXPECT_EQ(path_of("STD"), "VORNEX.STD");
}

TEST_F(FileNames, InvnamBorrowsTheJobNameAndGivesItBack) {
    // Mode 1 saves the current job in stonam and puts the given name in its place; mode 0 ignores
    // its name and restores.
    zeb::invnam(1, "ZEB");
    EXPECT_EQ(zeb::vaxvm1.job, "ZEB");
    EXPECT_EQ(zeb::stonam, "PLATE");
    EXPECT_EQ(path_of("MSG"), "zeb.msg");
    zeb::invnam(0, "IGNORED");
    EXPECT_EQ(zeb::vaxvm1.job, "PLATE");

    // One level: a second save overwrites the first; any mode but 1 restores.
    zeb::invnam(1, "FIRST");
    // The second save overwrites stonam with FIRST, so the restore gives FIRST and PLATE is lost.
    zeb::invnam(1, "SECOND");
    zeb::invnam(2, "");
    EXPECT_EQ(zeb::vaxvm1.job, "FIRST");
}

TEST_F(FileNames, JobNameLengths) {
    const struct {
        std::string job;
        int32_t getjob_len;
        int32_t getnam_len;
    } cases[] = {
        {"PLATE", 5, 5}, {"ABCDEFGH", 8, 8}, {"", 0, 0}, {"AB CD", 2, 2}, {"AB\tCD", 5, 2},
    };
    // getjob stops at the first space but counts a tab, giving 5 for "AB\tCD"; getnam stops at the
    // tab as well, giving 2. An empty name gives 0 for both.
    for (const auto& c : cases) {
        zeb::vaxvm1.job = zeb::Name8(c.job);
        zeb::Name8 job;
        int32_t len = -1;
        zeb::getjob(job, len);
        EXPECT_EQ(job, zeb::Name8(c.job));
        EXPECT_EQ(len, c.getjob_len) << c.job;
        zeb::getnam(job, len);
        EXPECT_EQ(len, c.getnam_len) << c.job;
    }
}

TEST_F(FileNames, MakdirKeepsTheSlashAsSeparator) {
    EXPECT_EQ(zeb::makdir("outer"), 0);
    EXPECT_EQ(zeb::makdir("outer/inner"), 0);
    EXPECT_TRUE(fs::is_directory("outer/inner"));
    // makdir returns -1 both for a directory that already exists and for a missing parent, so
    // nested paths have to be made one level at a time.
    EXPECT_EQ(zeb::makdir("outer"), -1);          // already there
    EXPECT_EQ(zeb::makdir("missing/inner"), -1);  // one level at a time
}

}  // namespace
