// zebvorrun's own routines: the accepted case names and frequencies (and the form the frequency is
// written back in), the children's environment, and the rewrite of the command file, which must leave the
// file byte-identical when the system refuses the temporary file, the write or the rename.
#include "driver/vorrun.h"

#include <fcntl.h>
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

// The frequency edit. A value on its own record is replaced there: "FREQUENC = f" on the keyword's line
// left the old value record to be read as a command ("Unknown or ambiguous command ... 100" on every
// listing of the case). A keyword line that holds more than the keyword is replaced whole.
TEST(VorrunEdits, TheFrequencyReplacesTheValueRecordOrTheKeywordLine) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"FREQUENC\n100\nEND\n", "FREQUENC\n1000\nEND\n"},
        {"FREQUENCY\n  12.5  \nEND\n", "FREQUENCY\n1000    \nEND\n"},
        {"  FREQUENC  * in Hz *\r\n1\r\nEND\r\n", "  FREQUENC  * in Hz *\r\n1000\r\nEND\r\n"},
        {"FREQUENC\n* the value\n.5E3\nEND\n", "FREQUENC\n* the value\n1000\nEND\n"},
        {"FREQUENC\n\t-1\nEND\n", "FREQUENC\n1000\nEND\n"},
        // The value on the keyword's line, or no value record after it: the keyword's line is replaced.
        {"FREQUENC 100\nEND\n", "FREQUENC = 1000\nEND\n"},
        {"FREQUENC\nEND\n", "FREQUENC = 1000\nEND\n"},
        {"FREQUENC\n\n100\nEND\n", "FREQUENC = 1000\n\n100\nEND\n"},
        {"FREQUENC\n*note*\n100\n", "FREQUENC = 1000\n*note*\n100\n"},
        {"FREQUENC = 100\nEND\n", "FREQUENC = 1000\nEND\n"},
        {"FREQUENC\n", "FREQUENC = 1000\n"},
    };
    for (const auto& [before, after] : rows) {
        SCOPED_TRACE(before);
        std::string text = before, message;
        EXPECT_TRUE(replace_frequency(text, "1000", message)) << message;
        EXPECT_EQ(text, after);
    }
    std::string text = "GENERATI\nFREQUENC", message;
    EXPECT_FALSE(replace_frequency(text, "1000", message));
    EXPECT_EQ(message, "Can't find FREQUENCY command end in ZEB file !");
    EXPECT_EQ(text, "GENERATI\nFREQUENC");
}

// The command the solver uses is the one edited: the last FREQUENC (GENERATI) record before END, its
// keyword abbreviated and in any case as the solver's command loop takes it. The first one was rewritten
// before, while the solver read the last (PRE-VOR files made at the old frequency, exit 0), and FREQ or
// frequenc were not found ("Can't find FREQUENCY command").
TEST(VorrunEdits, TheCommandTheSolverUsesIsTheOneEdited) {
    struct Row {
        const char* what;
        std::string before, after;  // empty AFTER: not found
        bool generation = false;    // the GENERATI edit, else the FREQUENC edit
    };
    const std::vector<Row> rows = {
        {"two commands: the last", "FREQUENC 100\nFREQUENC 200\nEND\n", "FREQUENC 100\nFREQUENC = 1000\nEND\n"},
        {"abbreviated and in lower case", "frequenc 100\nfreq 200\nEND\n", "frequenc 100\nFREQUENC = 1000\nEND\n"},
        {"shortest abbreviation", "FR\n200\nEND\n", "FR\n1000\nEND\n"},
        {"after a tab", "\tFREQUENC 200\nEND\n", "FREQUENC = 1000\nEND\n"},
        {"after END: not read", "FREQUENC 100\nEND\nFREQUENC 200\n", "FREQUENC = 1000\nEND\nFREQUENC 200\n"},
        {"after FIN, abbreviated", "FREQUENC 100\nFI\nFREQUENC 200\n", "FREQUENC = 1000\nFI\nFREQUENC 200\n"},
        {"in a comment: not read", "FREQUENC 100\n* FREQUENC 200\nX *FREQUENC 300* 1\nEND\n",
         "FREQUENC = 1000\n* FREQUENC 200\nX *FREQUENC 300* 1\nEND\n"},
        {"a title line at the head", "*FREQUENC 1\nFREQUENC 100\nEND\n", "*FREQUENC 1\nFREQUENC = 1000\nEND\n"},
        {"a record after a slash", "FREQUENC 100\nNODES / FREQUENC 200\nEND\n",
         "FREQUENC 100\nNODES / FREQUENC = 1000\nEND\n"},
        {"a continued line: data, not a command", "FREQUENC 100\nSELECT 1 &\nFREQUENC 2\nEND\n",
         "FREQUENC = 1000\nSELECT 1 &\nFREQUENC 2\nEND\n"},
        {"a word of a record, not its first", "FREQUENC 100\nINTERPOL FREQUENC\nEND\n",
         "FREQUENC = 1000\nINTERPOL FREQUENC\nEND\n"},
        {"F is ambiguous", "F 100\nEND\n", ""},
        {"a longer word that is no abbreviation", "FREQUENZ 100\nEND\n", ""},
        {"GENERATI: two commands, the last", "GENERATI POST-VOR\nX\ngenerati post-vor test\nEND\n",
         "GENERATI POST-VOR\nX\nGENERATION PRE-VOR    \nEND\n", true},
        {"GENERATI: the shortest abbreviation", "G POST-VOR\nEND\n", "GENERATION PRE-VOR\nEND\n", true},
        {"GENERATI: GEOMETRY is no abbreviation", "SYMMETRY\nGEOMETRY\nEND\n", "", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string text = row.before, message;
        const bool edited = row.generation
                                ? replace_keyword_line(text, "GENERATI", "GENERATION", "GENERATION PRE-VOR", message)
                                : replace_frequency(text, "1000", message);
        EXPECT_EQ(edited, !row.after.empty()) << message;
        EXPECT_EQ(text, row.after.empty() ? row.before : row.after);
        if (row.after.empty()) {
            EXPECT_EQ(message, std::string("Can't find ") + (row.generation ? "GENERATION" : "FREQUENCY") +
                                   " command in ZEB file !");
        }
    }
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

// The temporary file cannot be created (no descriptor left), its write fails (file-size limit), or the
// rename over the target fails (the target is a folder): the target stays byte-identical and the
// temporary file is gone. These limits hold for every user, the superuser included.
TEST(VorrunRewrite, InterruptedRewriteLeavesTheFileAsItWas) {
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the size limit then fails instead of ending the process
    struct Row {
        const char* what;
        bool folder;  // the target is a non-empty folder
        Limit limit;
        std::string error_start;
    };
    const std::vector<Row> rows = {
        {"no descriptor for the temporary file", false, {RLIMIT_NOFILE, lowest_free_descriptor()}, "zebvor"},
        {"the write stops at the size limit", false, {RLIMIT_FSIZE, 1000}, "zebvor"},
        {"the rename fails", true, {-1, 0}, "rename: "},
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
        EXPECT_EQ(error.rfind(row.error_start, 0), 0u) << error;
        EXPECT_EQ(zebtest::read_file(row.folder ? "case.zeb/inside" : "case.zeb"), kOriginal);
        EXPECT_EQ(folder_entries(), before);
    }
    std::signal(SIGXFSZ, SIG_DFL);
}

}  // namespace
