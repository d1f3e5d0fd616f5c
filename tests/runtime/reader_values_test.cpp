// Typed reads: counts and values of readi, readr and reada on records, their error lines in both
// languages, what follows a rejected cell at the terminal and in a file, and numbers beyond the
// 32-bit range.
#include <gmock/gmock.h>

#include <cfloat>
#include <string>
#include <vector>

#include "tests/runtime/reader_test_fixture.h"

namespace zebtest {
namespace {

constexpr const char* kIntErrFr = " >>>ERREUR DE LECTURE D'ENTIER, RETAPER LA VALEUR ";
constexpr const char* kIntErrEn = " >>>ERROR READING AN INTEGER, REENTER THE VALUE ";
constexpr const char* kRealErrFr = " >>>ERREUR DE LECTURE DE REEL, RETAPER LA VALEUR ";
constexpr const char* kRealErrEn = " >>>ERROR READING A REAL VALUE, REENTER THE VALUE ";

class ReadValues : public ReaderTest {
protected:
    std::vector<int32_t> ints(int32_t nmax, int32_t& n) {
        std::vector<int32_t> v(static_cast<std::size_t>(nmax), -99);
        zeb::readi(nmax, n, v);
        return v;
    }
    std::vector<float> reals(int32_t nmax, int32_t& n) {
        std::vector<float> v(static_cast<std::size_t>(nmax), -99.0f);
        zeb::readr(nmax, n, v);
        return v;
    }
    // The lines are typed at the terminal: the terminal input is read from them.
    void typed(const std::vector<std::string>& lines) {
        input(lines);
        zeb::lunit.term_in = kCommand;
    }
    std::vector<std::string> words(int32_t nmax, int32_t& n) {
        std::vector<zeb::Name8> v(static_cast<std::size_t>(nmax), zeb::Name8("JUNK"));
        zeb::reada(nmax, n, v);
        std::vector<std::string> out;
        for (const auto& w : v) out.push_back(w.str());
        return out;
    }
};

TEST_F(ReadValues, IntegersOfOneRecord) {
    input({"1,2", "1 2 3", "", "-12 +5 2147483647 -2147483648"});
    int32_t n = 0;
    EXPECT_EQ(ints(3, n), (std::vector<int32_t>{1, 2, 0}));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(ints(2, n), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(ints(3, n), (std::vector<int32_t>{3, 0, 0}));  // the rest of the record
    EXPECT_EQ(n, 1);
    EXPECT_EQ(ints(3, n), (std::vector<int32_t>{0, 0, 0}));  // an empty record
    EXPECT_EQ(n, 0);
    EXPECT_EQ(ints(4, n), (std::vector<int32_t>{-12, 5, INT32_MAX, INT32_MIN}));
    EXPECT_EQ(n, 4);
    EXPECT_EQ(ints(3, n), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(n, -1);
    EXPECT_EQ(terminal(), "");
}

class BadInteger : public ReadValues, public ::testing::WithParamInterface<std::string> {};

TEST_P(BadInteger, IsReportedAndRetyped) {
    // The rest of the bad line is dropped; the retyped value on the next line is taken.
    typed({GetParam() + " 8", "7"});
    int32_t n = 0;
    EXPECT_EQ(ints(2, n), (std::vector<int32_t>{7, 0}));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(terminal(), std::string(kIntErrFr) + GetParam().substr(0, 24) + "\n");  // the cell's kept text
}

INSTANTIATE_TEST_SUITE_P(Cells, BadInteger,
                         ::testing::Values("1-2", "-", "+", "1.5", "A1", "2147483648", "-2147483649",
                                           "99999999999999999999", "1234567890123456789012345"));

TEST_F(ReadValues, ValuesAfterARejectedCellAreStoredFromTheNextFreePosition) {
    typed({"1 X 3", "4 5"});
    int32_t n = 0;
    EXPECT_EQ(ints(3, n), (std::vector<int32_t>{1, 4, 0}));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(ints(3, n), (std::vector<int32_t>{5, 0, 0}));  // the read counts cells: 5 is left
    EXPECT_EQ(n, 1);
}

TEST_F(ReadValues, BadValueEndingTheRecordEndsTheRead) {
    typed({"1 X", "4"});
    int32_t n = 0;
    EXPECT_EQ(ints(3, n), (std::vector<int32_t>{1, 0, 0}));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(ints(3, n), (std::vector<int32_t>{4, 0, 0}));
}

TEST_F(ReadValues, ErrorLinesFollowTheLanguage) {
    for (int32_t language : {0, 1, 2}) {
        SCOPED_TRACE(language);
        zeb::lvlctr.language = language;
        typed({"1-2", "x.y"});
        int32_t n = 0;
        ints(1, n);
        reals(1, n);
    }
    EXPECT_EQ(terminal(), std::string(kIntErrFr) + "1-2\n" + kRealErrFr + "X.Y\n" + kIntErrEn + "1-2\n" + kRealErrEn +
                              "X.Y\n" + kIntErrEn + "1-2\n" + kRealErrEn + "X.Y\n");
}

TEST_F(ReadValues, Reals) {
    input({"1.5E3, -.5, 1D-3, 7, .", "1e5 1E +2.25 -3D+2 0.000001", "3.4028235E38 -1E-50 0E99999999999"});
    int32_t n = 0;
    EXPECT_EQ(reals(5, n), (std::vector<float>{1500.0f, -0.5f, 0.001f, 7.0f, 0.0f}));
    EXPECT_EQ(n, 5);
    EXPECT_EQ(reals(6, n), (std::vector<float>{1.0e5f, 1.0f, 2.25f, -300.0f, 1.0e-6f, 0.0f}));
    EXPECT_EQ(n, 5);
    EXPECT_EQ(reals(3, n), (std::vector<float>{FLT_MAX, -0.0f, 0.0f}));
    EXPECT_EQ(n, 3);
    EXPECT_EQ(reals(1, n), (std::vector<float>{0.0f}));
    EXPECT_EQ(n, -1);
    EXPECT_EQ(terminal(), "");
}

class BadReal : public ReadValues, public ::testing::WithParamInterface<std::string> {};

TEST_P(BadReal, IsReportedAndRetyped) {
    typed({GetParam() + " 8", "2.5"});
    int32_t n = 0;
    EXPECT_EQ(reals(2, n), (std::vector<float>{2.5f, 0.0f}));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(terminal(), std::string(kRealErrFr) + GetParam().substr(0, 24) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Cells, BadReal,
                         ::testing::Values("1.2.3", "1E+", "1E-", "-", "1-2", "1E2.5", "1E2E3", "1E+-2", "ABC", "1E39",
                                           "-3.5E38", "1E99999999999", "1.00000000000000000000001"));

// --- A cell that is not a number, read from a file -------------------------------------------------

// At the start of a record it ends the data list: the read returns what it had, the cell is the next
// one read (the command after a list whose empty record is missing), and the line is named.
TEST_F(ReadValues, WordStartingARecordEndsTheDataListAndIsLeftForTheNextRead) {
    struct Case {
        int32_t language;
        bool integers;
        std::vector<std::string> lines;
        int32_t values_before;  // values of the records read before the word
        std::string word, line;
    };
    const Case cases[] = {
        {1,
         false,
         {"1.5 2.5", "FARFIELD"},
         2,
         "FARFIELD",
         " >>>LINE 2 OF cmd.zeb: FARFIELD IS NOT A NUMBER; THE DATA "
         "LIST ENDS BEFORE IT."},
        {0,
         true,
         {"4", "7", "elements"},
         2,
         "ELEMENTS",
         " >>>LIGNE 3 DE cmd.zeb : ELEMENTS N'EST PAS UN NOMBRE ; LA LISTE DE DONNEES S'ARRETE AVANT."},
        // After "/" the next cell starts a record too; the line is the one that holds it.
        {1,
         true,
         {"1", "2 / X9 3"},
         2,
         "X9",
         " >>>LINE 2 OF cmd.zeb: X9 IS NOT A NUMBER; THE DATA LIST ENDS BEFORE IT."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        zeb::reader_reset();
        zeb::lvlctr.language = c.language;
        input(c.lines);
        const auto term_before = terminal();
        int32_t n = 0, got = 0;
        for (int32_t k = 0; k < c.values_before; k += n) {
            if (c.integers)
                ints(3, n);
            else
                reals(3, n);
            ASSERT_GT(n, 0);
            EXPECT_FALSE(zeb::data_list_ended());
        }
        if (c.integers)
            EXPECT_EQ(ints(3, got), (std::vector<int32_t>{0, 0, 0}));
        else
            EXPECT_EQ(reals(3, got), (std::vector<float>{0, 0, 0}));
        EXPECT_EQ(got, 0);
        EXPECT_TRUE(zeb::data_list_ended());
        EXPECT_EQ(words(1, n), (std::vector<std::string>{zeb::Name8(c.word).str()}));
        EXPECT_EQ(terminal().substr(term_before.size()), c.line + "\n");
        EXPECT_THAT(listing(), ::testing::HasSubstr(c.line));
    }
}

// A caller that reads on to the next number meets the cell it was handed back: that time the cell is
// passed over as at the terminal, so no caller can loop on it.
TEST_F(ReadValues, CellMetAgainAfterTheListEndedIsPassedOver) {
    input({"X 8", "5", "Y"});
    int32_t n = 0;
    ints(1, n);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(zeb::data_list_ended());
    EXPECT_EQ(ints(2, n), (std::vector<int32_t>{5, 0}));  // the rest of its line is dropped
    EXPECT_EQ(n, 1);
    EXPECT_FALSE(zeb::data_list_ended());
    // A new record at the same place of a new buffer is a new cell: the list ends there again.
    ints(1, n);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(zeb::data_list_ended());
    EXPECT_EQ(terminal(), " >>>LIGNE 1 DE cmd.zeb : X N'EST PAS UN NOMBRE ; LA LISTE DE DONNEES S'ARRETE AVANT.\n" +
                              std::string(kIntErrFr) + "X\n" +
                              " >>>LIGNE 3 DE cmd.zeb : Y N'EST PAS UN NOMBRE ; LA LISTE DE DONNEES S'ARRETE AVANT.\n");
}

// The line counts every line of the file: title lines skipped by gethdr, comment lines and the lines
// of a continued record (the record is named by its first line).
TEST_F(ReadValues, TheNamedLineCountsEveryLineOfTheFile) {
    input({"* title", "* second title", "1", "* a comment line", "", "2 &", "3", "NEXT"});
    zeb::gethdr();
    int32_t n = 0;
    EXPECT_EQ(ints(3, n), (std::vector<int32_t>{1, 0, 0}));
    EXPECT_EQ(ints(3, n), (std::vector<int32_t>{0, 0, 0}));  // the empty line
    EXPECT_EQ(ints(3, n), (std::vector<int32_t>{2, 3, 0}));
    ints(3, n);
    EXPECT_EQ(n, 0);
    EXPECT_THAT(terminal(), ::testing::HasSubstr(">>>LIGNE 8 DE cmd.zeb : NEXT "));
}

// Within a record, after its first cell, the record is garbled: a batch run cannot retype it, and
// going on would shift every value after it, so the run ends naming the line and the cell.
TEST_F(ReadValues, CellThatIsNotANumberWithinARecordEndsTheRun) {
    struct Case {
        bool integers;
        std::string line, shown;
    };
    for (const Case& c : {Case{false, "1.0 2.O 3.0", "Line 2 : the cell 2.O      is not a real number."},
                          Case{true, "1 2.5", "Line 2 : the cell 2.5      is not an integer."},
                          Case{false, "1 2 averyveryverylongword", "the cell AVERYVERYVERYLONGWORD    is not"}}) {
        SCOPED_TRACE(c.line);
        zeb::reader_reset();
        zeb::lvlctr.language = 1;
        input({"0 0 0", c.line, "4 5 6"});
        int32_t n = 0;
        reals(3, n);
        EXPECT_EXIT(c.integers ? (void)ints(3, n) : (void)reals(3, n), ::testing::ExitedWithCode(3), "");
        EXPECT_THAT(terminal(), ::testing::HasSubstr(c.shown));
        EXPECT_THAT(listing(), ::testing::HasSubstr(c.shown));
    }
}

TEST_F(ReadValues, Words) {
    input({"frequency", "a b c", "", "x"});
    int32_t n = 0;
    EXPECT_EQ(words(2, n), (std::vector<std::string>{"FREQUENC", "        "}));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(words(2, n), (std::vector<std::string>{"A       ", "B       "}));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(words(2, n), (std::vector<std::string>{"C       ", "        "}));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(words(1, n), (std::vector<std::string>{"        "}));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(words(3, n), (std::vector<std::string>{"X       ", "        ", "        "}));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(words(1, n), (std::vector<std::string>{"        "}));
    EXPECT_EQ(n, -1);
}

TEST_F(ReadValues, EmptyCommandLineCellIsAZero) {
    input({"6"});
    load_words({"zebsolve", "5,"});
    int32_t n = 0;
    EXPECT_EQ(ints(3, n), (std::vector<int32_t>{5, 0, 6}));
    EXPECT_EQ(n, 3);
}

}  // namespace
}  // namespace zebtest
