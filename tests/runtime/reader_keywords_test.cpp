// Keyword matching by unique prefix in both languages (a keyword given whole winning over the longer ones
// it begins), the job-name dialogue answered by the
// command-line words or by input lines, and the title lines at the head of a command file.
#include <string>
#include <vector>

#include "runtime/startup.h"
#include "tests/runtime/reader_test_fixture.h"

namespace zebtest {
namespace {

// The solver's command table, French and English rows.
const std::vector<zeb::Name8> kFrench = {
    "POINTS",   "ELEMENTS", "IMPRESSI", "MATERIAU", "FREQUENC", "SYMETRIE", "INTEGRAT", "CHAMPLOI", "DEGREMAX",
    "RESOLUTI", "HARMONIQ", "PHASEDEP", "SELECT",   "POINTEXT", "FOURIER",  "ALGORITH", "GENERATI", "PROPAGAT",
    "IMPEDANC", "CHAMPPRO", "INTERPOL", "PRESSION", "ORIGINES", "AUTODIFF", "RESULTAT", "PROBLEME", "NORMALCN",
    "INTEGAXI", "ANALYSE",  "TEMPS",    "INFONOEU", "FLUIDE",   "LANGUE",   "LANGUAGE", "FIN"};
const std::vector<zeb::Name8> kEnglish = {
    "NODES",    "ELEMENTS", "PRINTING", "MATERIAL", "FREQUENC", "SYMMETRY", "INTEGRAT", "FARFIELD", "MAXDEGRE",
    "SOLVING",  "HARMONIC", "TIMEDEP",  "SELECT",   "EXTERNAL", "FOURIER",  "ALGORITH", "GENERATI", "PROPAGAT",
    "IMPEDANC", "NEARFIEL", "INTERPOL", "PRESSURE", "ORIGINS",  "SELFDIFF", "RESULTS",  "PROBLEM",  "NORMALNF",
    "INTEGAXI", "ANALYSIS", "TIME",     "NODEINFO", "FLUID",    "LANGUE",   "LANGUAGE", "END"};

struct MatchCase {
    int32_t language;
    std::string word;
    int32_t index;
    std::string line;  // on the terminal, without its line feed; empty for none
};

class Getcmd : public ReaderTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(Getcmd, MatchesAUniquePrefix) {
    const auto& c = GetParam();
    zeb::lvlctr.language = c.language;
    const auto& table = c.language == 1 ? kEnglish : kFrench;
    int32_t index = -5;
    zeb::getcmd(table, 35, c.word, index);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(terminal(), c.line.empty() ? "" : c.line + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Getcmd,
    ::testing::Values(MatchCase{1, "FREQ", 5, ""}, MatchCase{0, "FREQ", 5, ""},
                      MatchCase{1, "F", 0, " AMBIGUOUS COMMAND : F       "}, MatchCase{1, "TIME", 30, ""},
                      MatchCase{1, "TIM", 0, " AMBIGUOUS COMMAND : TIM     "}, MatchCase{1, "TIMED", 12, ""},
                      MatchCase{1, "TIMEDEP", 12, ""}, MatchCase{0, "TEMPS", 30, ""}, MatchCase{1, "", 0, ""},
                      MatchCase{0, "        ", 0, ""}, MatchCase{1, "END", 35, ""}, MatchCase{0, "FIN", 35, ""},
                      MatchCase{1, "LANGUE", 33, ""}, MatchCase{1, "LANGUA", 34, ""},
                      MatchCase{0, "LANG", 0, "  COMMANDE AMBIGUE : LANG    "},
                      MatchCase{0, "NODES", 0, " COMMANDE INCONNUE : NODES   "},
                      MatchCase{1, "XYZ", 0, "   UNKNOWN COMMAND : XYZ     "},
                      MatchCase{2, "XYZ", 0, " COMMANDE INCONNUE : XYZ     "},
                      MatchCase{1, "FREQUENCY", 5, ""}));  // the word is taken as 8 characters

TEST_F(ReaderTest, JobNameFromTheCommandLine) {
    input({});
    load_words({"zebsolve", "case", "zeb"});
    zeb::jobnam();
    EXPECT_EQ(zeb::vaxvm1.job, "CASE");
    EXPECT_EQ(terminal(), " Nom du job ? \n");  // the prompt is written all the same
    int32_t n = 0;
    zeb::Name8 word;
    zeb::reada(1, n, std::span<zeb::Name8>(&word, 1));
    EXPECT_EQ(word, "ZEB");
}

TEST_F(ReaderTest, JobNameFromALine) {
    zeb::lvlctr.language = 1;
    input({"Job name ? plate"});
    zeb::jobnam();
    EXPECT_EQ(zeb::vaxvm1.job, "PLATE");
    EXPECT_EQ(terminal(), "   Job name ? \n");
}

// A name typed at the terminal follows the rule of the command line's: 1 to 8 characters from A-Z, a-z,
// 0-9, "_" and "-", or the run ends with JOBNAM 1 and exit 1.
TEST_F(ReaderTest, ATypedJobNameOutsideTheRuleEndsTheRun) {
    for (const char* line : {"..", "a.b", "toolongname", "case;1"}) {
        SCOPED_TRACE(line);
        input({line});
        EXPECT_EXIT(zeb::jobnam(), ::testing::ExitedWithCode(1), "");
    }
}

TEST_F(ReaderTest, EmptyJobNameEndsTheRun) {
    input({""});
    EXPECT_EXIT(zeb::jobnam(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ReaderTest, EndOfInputInTheJobNameDialogueEndsTheRunWithAnError) {
    input({});
    zeb::lvlctr.language = 1;
    EXPECT_EXIT(
        {
            zeb::lunit.term_out = 0;  // standard error, where the test sees it
            zeb::jobnam();
        },
        ::testing::ExitedWithCode(1), "END OF INPUT WITHOUT A JOB NAME");
}

std::string padded(const std::string& s, std::size_t n) { return s + std::string(n - s.size(), ' '); }

TEST_F(ReaderTest, TitleLines) {
    const std::string first = "* radiation of a pulsating sphere, 3D quadratic mesh of 96 elements";
    input({first, "*second title line", "NODES", "* not a title"});
    zeb::gethdr();
    EXPECT_EQ(zeb::ctrhdr.view(), first.substr(0, 56));
    EXPECT_EQ(listing(), " " + padded(first, 80) + "\n " + padded("*second title line", 80) + "\n");
    EXPECT_EQ(cell(), (CellOut{zeb::kCellEnd, 5, "NODES"}));
}

TEST_F(ReaderTest, NoTitleLines) {
    zeb::ctrhdr = "OLD TITLE";
    input({"NODES"});
    zeb::gethdr();
    EXPECT_TRUE(zeb::ctrhdr.blank());
    EXPECT_EQ(listing(), "");
    EXPECT_EQ(cell(), (CellOut{zeb::kCellEnd, 5, "NODES"}));
}

TEST_F(ReaderTest, FileEndingInItsTitleLines) {
    input({"*only a title", "*and another"});
    zeb::gethdr();
    EXPECT_EQ(zeb::ctrhdr, "*only a title");
    EXPECT_EQ(cell().type, zeb::kCellEof);
}

TEST_F(ReaderTest, EmptyFileHasNoTitle) {
    input({});
    zeb::gethdr();
    EXPECT_TRUE(zeb::ctrhdr.blank());
    EXPECT_EQ(cell().type, zeb::kCellEof);
}

}  // namespace
}  // namespace zebtest
