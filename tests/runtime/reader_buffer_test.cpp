// Lines, records and cells: comments, "?" answers, continuation, separators (tabs too), case folding, the 80
// columns of a line, long cells, buffer overflow, end of input, and the command-line words that start-up places first.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "tests/runtime/reader_test_fixture.h"

namespace zebtest {
namespace {

using zeb::kCellEnd;
using zeb::kCellSep;

struct LineCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<CellOut> cells;  // up to and including the end of input
};

class ReaderLines : public ReaderTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ReaderLines, GivesTheCellsOfTheLines) {
    input(GetParam().lines);
    EXPECT_EQ(all_cells(), GetParam().cells);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderLines,
    ::testing::Values(
        LineCase{"CommentBetweenStars", {"NODES *the mesh*"}, {{kCellEnd, 5, "NODES"}, kEofCell}},
        LineCase{"SeparatorRuns",
                 {"1, 2 ,,3   4"},
                 {{kCellSep, 1, "1"}, {kCellSep, 1, "2"}, {kCellSep, 1, "3"}, {kCellEnd, 1, "4"}, kEofCell}},
        LineCase{"EqualsEndsARecord", {"A = B"}, {{kCellEnd, 1, "A"}, {kCellEnd, 1, "B"}, kEofCell}},
        LineCase{
            "SlashEndsARecord", {"1 2 / 3"}, {{kCellSep, 1, "1"}, {kCellEnd, 1, "2"}, {kCellEnd, 1, "3"}, kEofCell}},
        LineCase{
            "Continuation", {"a, b &", "c"}, {{kCellSep, 1, "A"}, {kCellSep, 1, "B"}, {kCellEnd, 1, "C"}, kEofCell}},
        LineCase{"ContinuationRightAfterAWord",
                 {"1 2&", "3"},
                 {{kCellSep, 1, "1"}, {kCellSep, 1, "2"}, {kCellEnd, 1, "3"}, kEofCell}},
        LineCase{"PromptAndAnswer", {"Job name ? case1"}, {{kCellEnd, 5, "CASE1"}, kEofCell}},
        LineCase{"OnlyAfterTheLastQuestionMark", {"a ? b ? c"}, {{kCellEnd, 1, "C"}, kEofCell}},
        LineCase{"PromptAloneIsEmpty", {"Job name ?"}, {{kCellEnd, 0, ""}, kEofCell}},
        LineCase{"OpenStarInColumnOneSkipsTheLine", {"* a note", "X"}, {{kCellEnd, 1, "X"}, kEofCell}},
        LineCase{"ClosedCommentLineIsEmpty", {"*only a comment*"}, {{kCellEnd, 0, ""}, kEofCell}},
        LineCase{"OpenStarEndsTheLine", {"1 2 * rest 3"}, {{kCellSep, 1, "1"}, {kCellEnd, 1, "2"}, kEofCell}},
        LineCase{"CommentDoesNotContinue", {"1 *open", "2* 3"}, {{kCellEnd, 1, "1"}, {kCellEnd, 1, "2"}, kEofCell}},
        LineCase{"BlankLineIsEmpty", {"", "A"}, {{kCellEnd, 0, ""}, {kCellEnd, 1, "A"}, kEofCell}},
        LineCase{"FoldsLetters",
                 {"freq 1e3 xYz"},
                 {{kCellSep, 4, "FREQ"}, {kCellSep, 3, "1E3"}, {kCellEnd, 3, "XYZ"}, kEofCell}},
        // A line is read in its first 80 columns; past them may stand blanks, tabs and comments, open to the
        // end of the line or closed there (but for a comment opened in column 1, below).
        LineCase{"EightyColumns", {std::string(78, ' ') + "AB"}, {{kCellEnd, 2, "AB"}, kEofCell}},
        LineCase{"BlanksAndTabsPastEighty", {std::string(78, ' ') + "AB  \t \t"}, {{kCellEnd, 2, "AB"}, kEofCell}},
        LineCase{
            "CommentOpenedPastEighty", {std::string(78, ' ') + "AB * a note, 3 4"}, {{kCellEnd, 2, "AB"}, kEofCell}},
        LineCase{"CommentRunningPastEighty",
                 {"1 * a note" + std::string(70, ' ') + "that goes on, 3 4"},
                 {{kCellEnd, 1, "1"}, kEofCell}},
        LineCase{"CommentClosedPastEightyAfterARecordEndingInEighty",
                 {"1 2" + std::string(76, ' ') + "3*shut* \t*and open"},
                 {{kCellSep, 1, "1"}, {kCellSep, 1, "2"}, {kCellEnd, 1, "3"}, kEofCell}},
        LineCase{"CommentOpenedInTheColumnsClosedPastEighty",
                 {"1 * a note" + std::string(70, ' ') + "that ends here* \t"},
                 {{kCellEnd, 1, "1"}, kEofCell}},
        LineCase{"LongCellKeepsTwentyFourCharacters",
                 {"ABCDEFGHIJKLMNOPQRSTUVWXYZ12 NEXT"},
                 {{kCellSep, 28, "ABCDEFGHIJKLMNOPQRSTUVWX"}, {kCellEnd, 4, "NEXT"}, kEofCell}},
        LineCase{"ContinuationAtTheEndIsDropped", {"A B &"}, {kEofCell}}, LineCase{"EmptyFile", {}, {kEofCell}},
        // A tab separates cells as a blank does, alone, in runs, before a comma or ending the line.
        LineCase{"TabsSeparateCells",
                 {"\tNODES\t", "1\t2\t\t3 \t,4\t"},
                 {{kCellEnd, 5, "NODES"},
                  {kCellSep, 1, "1"},
                  {kCellSep, 1, "2"},
                  {kCellSep, 1, "3"},
                  {kCellEnd, 1, "4"},
                  kEofCell}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReaderTest, EndOfInputStaysTheEnd) {
    input({"A"});
    EXPECT_EQ(cell(), (CellOut{kCellEnd, 1, "A"}));
    EXPECT_EQ(cell(), kEofCell);
    EXPECT_EQ(cell(), kEofCell);
    EXPECT_EQ(terminal(), "");
}

TEST_F(ReaderTest, EndOfTheTerminalGivesControlBack) {
    // The terminal input is rewound so that the user can type again: here the terminal is a file,
    // which the rewind starts again.
    input({"A"});
    zeb::lunit.term_in = kCommand;
    EXPECT_EQ(cell(), (CellOut{kCellEnd, 1, "A"}));
    EXPECT_EQ(cell(), kEofCell);
    EXPECT_EQ(terminal(), " >>>CONTROLE TERMINAL\n");
    EXPECT_EQ(cell(), (CellOut{kCellEnd, 1, "A"}));
}

TEST_F(ReaderTest, RecordTooLongForTheBufferIsDropped) {
    const int32_t saved = zeb::program_profile.buffer_chars;
    zeb::program_profile.buffer_chars = 20;
    zeb::inichr();
    input({"ABCDEFGHIJ &", "KLMNOPQRSTU", "Z"});
    std::vector<CellOut> cells = all_cells();
    zeb::program_profile.buffer_chars = saved;
    zeb::inichr();
    EXPECT_EQ(cells, (std::vector<CellOut>{{kCellEnd, 0, ""}, {kCellEnd, 0, ""}, {kCellEnd, 1, "Z"}, kEofCell}));
    EXPECT_EQ(terminal(), " DEPASSEMENT DE CAPACITE DU BUFFER DE LECTURE...\n");
}

TEST_F(ReaderTest, RecordThatJustFitsIsKept) {
    const int32_t saved = zeb::program_profile.buffer_chars;
    zeb::program_profile.buffer_chars = 20;
    zeb::inichr();
    input({std::string(19, 'A')});  // 19 characters and the closing "/" fill the buffer
    std::vector<CellOut> cells = all_cells();
    zeb::program_profile.buffer_chars = saved;
    zeb::inichr();
    EXPECT_EQ(cells, (std::vector<CellOut>{{kCellEnd, 19, std::string(19, 'A')}, kEofCell}));
    EXPECT_EQ(terminal(), "");
}

// A line with other text past column 80 ends the run naming the file, the line and the column: the text
// would be lost (the third coordinate, a continuation mark, the answer after a "?", a value after a comment
// closed there), or would change what the first 80 columns mean (a star closing a comment opened in column 1,
// which would make of a comment line an empty record).
TEST_F(ReaderTest, TextPastColumnEightyEndsTheRun) {
    const std::string to80(78, ' ');
    struct Case {
        const char* what;
        std::string line;
        int column;
    };
    for (const Case& c :
         {Case{"a value", "1 2" + std::string(77, ' ') + "3", 81},
          Case{"a value after blanks and a tab", to80 + "AB \t 7", 84}, Case{"a continuation mark", to80 + "AB&", 81},
          Case{"an answer after a question mark", to80 + "AB?C", 81},
          Case{"a value after a comment closed past column 80", "1 *" + std::string(80, ' ') + "* 2", 86},
          Case{"a value after a comment opened past column 80", to80 + "AB*shut* 3", 88},
          Case{"a star closing a comment line", "*" + std::string(79, ' ') + "*", 81}}) {
        SCOPED_TRACE(c.what);
        zeb::reader_reset();
        zeb::lvlctr.language = 1;
        input({"0", c.line});
        EXPECT_EQ(cell(), (CellOut{kCellEnd, 1, "0"}));
        EXPECT_EXIT(cell(), ::testing::ExitedWithCode(3), "");
        const std::string shown = "Line 2 has text in column " + std::to_string(c.column) + " past the 80 columns";
        EXPECT_THAT(terminal(), ::testing::HasSubstr(shown));
        EXPECT_THAT(terminal(), ::testing::HasSubstr("File: cmd.zeb"));
        EXPECT_THAT(listing(), ::testing::HasSubstr(shown));
    }
}

// A line's end in CR LF is no text past column 80.
TEST_F(ReaderTest, CarriageReturnEndsALineOfEightyColumns) {
    input({std::string(78, ' ') + "AB\r", "C\r"});
    EXPECT_EQ(all_cells(), (std::vector<CellOut>{{kCellEnd, 2, "AB"}, {kCellEnd, 1, "C"}, kEofCell}));
}

struct PackCase {
    std::string in;
    std::string out;
};

class Pakbuf : public ::testing::TestWithParam<PackCase> {};

TEST_P(Pakbuf, NormalisesTheWords) {
    std::string buf = GetParam().in;
    auto n = static_cast<int32_t>(buf.size());
    zeb::pakbuf(n, buf);
    EXPECT_EQ(buf.substr(0, static_cast<std::size_t>(n)), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Cases, Pakbuf,
                         ::testing::Values(PackCase{"case zeb ", "CASE ZEB "}, PackCase{"  a ,  b", "A,B"},
                                           PackCase{"x = y ", "X=Y "}, PackCase{"a,,", "A"}, PackCase{"a,/b ", "A/B "},
                                           PackCase{"a  b &c", "A B&C"}, PackCase{"   ", ""}, PackCase{"", ""}));

TEST_F(ReaderTest, CommandLineWordsComeFirst) {
    input({"next"});
    load_words({"zebsolve", "case", "zeb"});
    EXPECT_EQ(zeb::buff.source, 1);
    EXPECT_EQ(zeb::buff.mstate, zeb::kMacroNone);
    EXPECT_EQ(all_cells(),
              (std::vector<CellOut>{{kCellSep, 4, "CASE"}, {kCellSep, 3, "ZEB"}, {kCellEnd, 4, "NEXT"}, kEofCell}));
}

TEST_F(ReaderTest, NoCommandLineWordsLeaveTheBufferEmpty) {
    input({"first"});
    load_words({"zebsolve"});
    EXPECT_EQ(zeb::buff.nchar[0], 0);
    EXPECT_EQ(cell(), (CellOut{kCellEnd, 5, "FIRST"}));
}

TEST_F(ReaderTest, LongCommandLineWordRunsIntoTheNext) {
    input({});
    load_words({"zebsolve", std::string(85, 'a'), "b"});
    // 80 characters of the long word and no blank: one cell of 81 characters, 24 of them kept.
    EXPECT_EQ(cell(), (CellOut{kCellSep, 81, std::string(24, 'A')}));
    EXPECT_EQ(cell(), kEofCell);
}

TEST_F(ReaderTest, CommandLineCommaGivesAnEmptyCell) {
    input({});
    load_words({"zebsolve", "a,"});
    EXPECT_EQ(cell(), (CellOut{kCellSep, 1, "A"}));
    EXPECT_EQ(cell(), (CellOut{kCellSep, 0, ""}));
    EXPECT_EQ(cell(), kEofCell);
}

TEST_F(ReaderTest, CommandLineWordsBeyondTheBufferAreRefused) {
    const int32_t saved = zeb::program_profile.buffer_chars;
    zeb::program_profile.buffer_chars = 10;
    zeb::inichr();
    input({});
    load_words({"zebsolve", "abcd", "efgh", "ijkl"});
    std::vector<CellOut> cells = all_cells();
    zeb::program_profile.buffer_chars = saved;
    zeb::inichr();
    EXPECT_EQ(cells, (std::vector<CellOut>{{kCellSep, 4, "ABCD"}, {kCellSep, 4, "EFGH"}, kEofCell}));
    EXPECT_EQ(terminal(), " DEPASSEMENT DE CAPACITE DU BUFFER DE LECTURE...\n");
}

TEST(ReaderChars, SpecialCharacters) {
    zeb::inichr();
    EXPECT_EQ(zeb::carsp.view(), " ,;:./*&?><+-=()0123456789");
}

}  // namespace
}  // namespace zebtest
