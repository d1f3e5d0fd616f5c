// zebvorrun's own routines: the accepted case names and frequencies (and the form the frequency is
// written back in), the children's environment, and the rewrite of the command file, which must leave the
// file byte-identical when the system refuses the temporary file, the write or the rename.
#include "driver/vorrun.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace zeb::vorrun;

TEST(VorrunArguments, CaseNamesAreLowerCasedAndChecked) {
    const std::vector<std::tuple<std::string, bool, std::string>> rows = {
        {"case", true, "case"},
        {"CaSe_1-A", true, "case_1-a"},
        {"abcdefgh", true, "abcdefgh"},
        {"", false, ""},
        {"abcdefghi", false, ""},
        {"a,b", false, ""},
        {"a=b", false, ""},
        {"../x", false, ""},
        {"a/b", false, ""},
        {"a b", false, ""},
        {"a.b", false, ""},
        {"..", false, ""},
        {"caf\xc3\xa9", false, ""},
        {std::string("a\0b", 3), false, ""},
    };
    for (const auto& [given, ok, lowered] : rows) {
        SCOPED_TRACE(given);
        std::string name = given;
        EXPECT_EQ(lower_case_name(name), ok);
        if (ok) {
            EXPECT_EQ(name, lowered);
        }
    }
}

TEST(VorrunArguments, FrequenciesAreParsedWholeAndNormalised) {
    const std::vector<std::pair<std::string, std::string>> accepted = {
        {"1000", "1000"}, {"+2.50", "2.5"},         {"1e3", "1000"},   {"1.5D2", "150"}, {".5", "0.5"},
        {"5.", "5"},      {"1E-3", "0.001"},        {"1e22", "1E+22"}, {"0012", "12"},   {"123.456", "123.456"},
        {"1d+2", "100"},  {"3.4e-300", "3.4E-300"},
    };
    for (const auto& [word, text] : accepted) EXPECT_EQ(normalised_frequency(word), text) << word;
    const std::vector<std::string> refused = {
        "",   "+",   ".",    "e3",  "1e",       "1e+",   "1,5",    "0x10", "1 ",    " 1",    "-5",
        "0",  "0.0", "nan",  "inf", "infinity", "1e400", "1e-400", "1..2", "1e3e3", "1.2.3", "1e3\nGENERATION POST-VOR",
        "1/", "++1", "1e3 ",
    };
    for (const std::string& word : refused) EXPECT_EQ(normalised_frequency(word), "") << word;
}

// The edits of the command file, at the places where the solver's command loop reads the two commands:
// the last GENERATI and FREQUENC before END, each record a command or a data record of the command
// before it as the solver's readers take it. The first word of a line is not enough: the data record FR
// of a MATERIAL is no FREQUENC (its values would be replaced by the frequency), a material named G no
// GENERATI, and "FREQUENC 12.5" keeps no value on the next line to be read as a command. The value is
// replaced in its columns, the rest of its line kept.
TEST(VorrunEdits, TheCommandsAreFoundAsTheSolverReadsThem) {
    ::setenv("VORNE_LANGUAGE", "1", 1);  // the commands in English from the first line
    const std::string water = "MATERIAL\nWATER\n2.25e9 1000\n";
    struct Row {
        const char* what;
        std::string before, after;  // AFTER empty: refused with MESSAGE, the text unchanged
        std::string message = {};
        std::string frequency = "300";
    };
    const std::vector<Row> rows = {
        {"a MATERIAL named FR after FREQUENC",
         water + "FREQUENC\n100\nGENERATI POST-VOR\nMATERIAL\nFR\n2.25e9 1000\nEND\n",
         water + "FREQUENC\n300\nGENERATION PRE-VOR\nMATERIAL\nFR\n2.25e9 1000\nEND\n"},
        {"a MATERIAL named G after GENERATI", water + "FREQUENC\n100\nG POST-VOR\nMATERIAL\nG\n2.25e9 1000\nEND\n",
         water + "FREQUENC\n300\nGENERATION PRE-VOR\nMATERIAL\nG\n2.25e9 1000\nEND\n"},
        {"two commands, the last abbreviated, in lower case",
         water + "FREQUENC\n100\ngenerati post-vor\nfreq\n200\ng pre-vor test\nEND\n",
         water + "FREQUENC\n100\ngenerati post-vor\nfreq\n300\nGENERATION PRE-VOR\nEND\n"},
        {"the value after a word on the keyword's line", water + "FREQUENC 12.5\n100\nGENERATI POST-VOR\nEND\n",
         water + "FREQUENC 12.5\n300\nGENERATION PRE-VOR\nEND\n"},
        {"the value after a comment line, its own comment kept",
         water + "FREQUENC * in Hz *\n* the value\n  100.5  * below 1 kHz *\nGENERATI POST-VOR\nEND\n",
         water + "FREQUENC * in Hz *\n* the value\n  300    * below 1 kHz *\nGENERATION PRE-VOR\nEND\n"},
        {"the value on the keyword's line, after =", water + "FREQUENC = 100\nGENERATI POST-VOR\nEND\n",
         water + "FREQUENC = 300\nGENERATION PRE-VOR\nEND\n", "", "300"},
        {"a longer value", water + "FREQUENC\n1\nGENERATI POST-VOR\nEND\n",
         water + "FREQUENC\n1.25E+22\nGENERATION PRE-VOR\nEND\n", "", "1.25E+22"},
        {"title lines and commands in comments",
         "*FREQUENC 1\n*GENERATI POST-VOR\n" + water +
             "GENERATI POST-VOR TEST\n* FREQUENC\n* 7\nFREQUENC\n100\nX *FREQUENC* 3\nEND\nFREQUENC\n5\n",
         "*FREQUENC 1\n*GENERATI POST-VOR\n" + water +
             "GENERATION PRE-VOR    \n* FREQUENC\n* 7\nFREQUENC\n300\nX *FREQUENC* 3\nEND\nFREQUENC\n5\n"},
        {"other records on the lines kept", water + "FREQUENC\n100 / GENERATI POST-VOR TEST / EXTERNAL\n0 0 10\nEND\n",
         water + "FREQUENC\n300 / GENERATION PRE-VOR     / EXTERNAL\n0 0 10\nEND\n"},
        {"carriage returns", "GENERATI POST-VOR\r\nMATERIAL\r\nW\r\n1 1\r\nFREQUENC\r\n100\r\nEND\r\n",
         "GENERATION PRE-VOR\r\nMATERIAL\r\nW\r\n1 1\r\nFREQUENC\r\n300\r\nEND\r\n"},
        {"no GENERATI", water + "FREQUENC\n100\nEND\n", "", "Can't find GENERATION command in ZEB file !"},
        {"no FREQUENC", water + "MATERIAL\nFREQ\n1 1\nGENERATI POST-VOR\nEND\n", "",
         "Can't find FREQUENCY command in ZEB file !"},
        {"two FREQUENC commands on the line", water + "FREQUENC = 100 / FREQUENC = 200\nGENERATI POST-VOR\nEND\n", "",
         "Can't edit the FREQUENCY command of line 4 in ZEB file: write the keyword and its value each on a line "
         "of its own !\n"},
        {"the value past column 80", water + "FREQUENC\n1" + std::string(76, ' ') + "*x*\nGENERATI POST-VOR\nEND\n", "",
         "Can't edit the FREQUENCY command of line 4 in ZEB file: the new value would pass column 80 !\n", "1000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        zebtest::TempDir dir;
        zebtest::write_file("case.zeb", row.before);
        CommandPlaces places;
        std::string output, error;
        ASSERT_EQ(read_command_places("case", places, output, error), 0) << output << error;
        std::string text = row.before, message;
        EXPECT_EQ(edit_for_pre_generation(text, places, row.frequency, message), !row.after.empty()) << message;
        EXPECT_EQ(text, row.after.empty() ? row.before : row.after);
        EXPECT_EQ(message, row.message);
    }
}

// A command file that the solver's readers refuse is refused by the reading with their message and code.
TEST(VorrunEdits, ACommandFileTheReadersRefuseEndsTheReading) {
    zebtest::TempDir dir;
    zebtest::write_file("case.zeb", "MATERIAL\nWATER\n2.25e9 1000\nFREQUENC 100\nGENERATI POST-VOR\nEND\n");
    CommandPlaces places;
    std::string output, error;
    EXPECT_EQ(read_command_places("case", places, output, error), 3);
    EXPECT_THAT(output, ::testing::HasSubstr("FREQUENC"));
    EXPECT_EQ(error, "");
}

TEST(VorrunChildren, EnvironmentGainsTheTwoSwitchesAndLosesVorneUpcase) {
    std::vector<std::string> parent_text = {"PATH=/bin",        "VORNE_UPCASE=1",   "NO_EXIT_WAIT=0",
                                            "VORNE_UPCASE_X=2", "ZEB_DIR=/opt/zeb", "NO_CONSOLEX=3"};
    std::vector<char*> parent;
    for (std::string& s : parent_text) parent.push_back(s.data());
    parent.push_back(nullptr);
    const std::vector<std::string> want = {"PATH=/bin",     "VORNE_UPCASE_X=2", "ZEB_DIR=/opt/zeb",
                                           "NO_CONSOLEX=3", "NO_EXIT_WAIT=1",   "NO_CONSOLE=1"};
    EXPECT_EQ(child_environment(parent.data()), want);
}

// ---- The rewrite of the command file ----

const std::string kOriginal(4000, 'o');
const std::string kEdited = std::string(5000, 'n');

// Runs a rewrite under a temporary limit on the process (restored after), as a table row.
struct Limit {
    int resource;  // none when negative
    rlim_t soft;
};

rlim_t lowest_free_descriptor() {
    const int fd = ::open("/dev/null", O_RDONLY);
    ::close(fd);
    return static_cast<rlim_t>(fd);
}

bool rewrite_under(const Limit& limit, const std::string& path, std::string& error) {
    if (limit.resource < 0) return rewrite_file(path, kEdited, error);
    rlimit old{};
    ::getrlimit(limit.resource, &old);
    rlimit tight = old;
    tight.rlim_cur = limit.soft;
    EXPECT_EQ(::setrlimit(limit.resource, &tight), 0);
    const bool ok = rewrite_file(path, kEdited, error);
    ::setrlimit(limit.resource, &old);
    return ok;
}

std::vector<std::string> folder_entries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(VorrunRewrite, ReplacesTheFileAndKeepsItsPermissions) {
    zebtest::TempDir dir;
    zebtest::write_file("case.zeb", kOriginal);
    fs::permissions("case.zeb", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::string error;
    ASSERT_TRUE(rewrite_file("case.zeb", kEdited, error)) << error;
    EXPECT_EQ(zebtest::read_file("case.zeb"), kEdited);
    EXPECT_EQ(fs::status("case.zeb").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"case.zeb"});
}

// Kept for the run, the old file is the user's own: its bytes, its permissions, the same file.
TEST(VorrunRewrite, KeepsTheOldFileUnderTheNameGiven) {
    zebtest::TempDir dir;
    zebtest::write_file("case.zeb", kOriginal);
    fs::permissions("case.zeb", fs::perms::owner_read | fs::perms::owner_write);
    struct stat before {};
    ASSERT_EQ(::stat("case.zeb", &before), 0);
    std::string error;
    ASSERT_TRUE(rewrite_file("case.zeb", kEdited, error, "case_vor.zeb")) << error;
    EXPECT_EQ(zebtest::read_file("case.zeb"), kEdited);
    EXPECT_EQ(zebtest::read_file("case_vor.zeb"), kOriginal);
    struct stat kept {};
    ASSERT_EQ(::stat("case_vor.zeb", &kept), 0);
    EXPECT_EQ(kept.st_ino, before.st_ino);
    EXPECT_EQ(fs::status("case.zeb").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{"case.zeb", "case_vor.zeb"}));
}

// The temporary file cannot be created (no descriptor left), its write fails (file-size limit), or the
// rename over the target fails (the target is a folder): the target stays byte-identical and the
// temporary file is gone; the report names the file and its folder, or what stands at its name, with the
// reason and a remedy that fits it. These limits hold for every user, the superuser included.
TEST(VorrunRewrite, InterruptedRewriteLeavesTheFileAsItWas) {
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the size limit then fails instead of ending the process
    struct Row {
        const char* what;
        bool folder;  // the target is a non-empty folder
        Limit limit;
        std::string error;
    };
    const std::vector<Row> rows = {
        {"no descriptor for the temporary file",
         false,
         {RLIMIT_NOFILE, lowest_free_descriptor()},
         "Can't write the edited case.zeb in the folder .: Too many open files: check the file and its folder, then "
         "run again !\n"},
        {"the write stops at the size limit",
         false,
         {RLIMIT_FSIZE, 1000},
         "Can't write the edited case.zeb in the folder .: File too large: lift the file-size limit (ulimit -f), "
         "then run again !\n"},
        {"the rename fails",
         true,
         {-1, 0},
         "Can't put the edited text in place of case.zeb: Is a directory: move away what stands at that name, then "
         "run again !\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        zebtest::TempDir dir;
        if (row.folder) {
            fs::create_directory("case.zeb");
            zebtest::write_file("case.zeb/inside", kOriginal);
        } else {
            zebtest::write_file("case.zeb", kOriginal);
        }
        const std::vector<std::string> before = folder_entries();
        std::string error;
        EXPECT_FALSE(rewrite_under(row.limit, "case.zeb", error));
        EXPECT_EQ(error, row.error);
        EXPECT_EQ(zebtest::read_file(row.folder ? "case.zeb/inside" : "case.zeb"), kOriginal);
        EXPECT_EQ(folder_entries(), before);
    }
    std::signal(SIGXFSZ, SIG_DFL);
}

}  // namespace
