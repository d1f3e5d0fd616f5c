// Lines, records and cells: comments, "?" answers, continuation, separators, case folding, long lines
// and cells, buffer overflow, end of input, and the command-line words that start-up places first.
#include <string>
#include <vector>

#include "tests/runtime/reader_test_fixture.h"

namespace zebtest {
namespace {

using zeb::kCellEnd;
using zeb::kCellEof;
using zeb::kCellSep;

const CellOut kEof{kCellEof, -1, ""};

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
        LineCase{"CommentBetweenStars", {"NODES *the mesh*"}, {{kCellEnd, 5, "NODES"}, kEof}},
        LineCase{"SeparatorRuns",
                 {"1, 2 ,,3   4"},
                 {{kCellSep, 1, "1"}, {kCellSep, 1, "2"}, {kCellSep, 1, "3"}, {kCellEnd, 1, "4"}, kEof}},
        LineCase{"EqualsEndsARecord", {"A = B"}, {{kCellEnd, 1, "A"}, {kCellEnd, 1, "B"}, kEof}},
        LineCase{"SlashEndsARecord", {"1 2 / 3"}, {{kCellSep, 1, "1"}, {kCellEnd, 1, "2"}, {kCellEnd, 1, "3"}, kEof}},
        LineCase{"Continuation", {"a, b &", "c"}, {{kCellSep, 1, "A"}, {kCellSep, 1, "B"}, {kCellEnd, 1, "C"}, kEof}},
        LineCase{"ContinuationRightAfterAWord",
                 {"1 2&", "3"},
                 {{kCellSep, 1, "1"}, {kCellSep, 1, "2"}, {kCellEnd, 1, "3"}, kEof}},
        LineCase{"PromptAndAnswer", {"Job name ? case1"}, {{kCellEnd, 5, "CASE1"}, kEof}},
        LineCase{"OnlyAfterTheLastQuestionMark", {"a ? b ? c"}, {{kCellEnd, 1, "C"}, kEof}},
        LineCase{"PromptAloneIsEmpty", {"Job name ?"}, {{kCellEnd, 0, ""}, kEof}},
        LineCase{"OpenStarInColumnOneSkipsTheLine", {"* a note", "X"}, {{kCellEnd, 1, "X"}, kEof}},
        LineCase{"ClosedCommentLineIsEmpty", {"*only a comment*"}, {{kCellEnd, 0, ""}, kEof}},
        LineCase{"OpenStarEndsTheLine", {"1 2 * rest 3"}, {{kCellSep, 1, "1"}, {kCellEnd, 1, "2"}, kEof}},
        LineCase{"CommentDoesNotContinue", {"1 *open", "2* 3"}, {{kCellEnd, 1, "1"}, {kCellEnd, 1, "2"}, kEof}},
        LineCase{"BlankLineIsEmpty", {"", "A"}, {{kCellEnd, 0, ""}, {kCellEnd, 1, "A"}, kEof}},
        LineCase{"FoldsLetters",
                 {"freq 1e3 xYz"},
                 {{kCellSep, 4, "FREQ"}, {kCellSep, 3, "1E3"}, {kCellEnd, 3, "XYZ"}, kEof}},
        LineCase{"LineCutAtEighty", {std::string(78, ' ') + "ABC"}, {{kCellEnd, 2, "AB"}, kEof}},
        LineCase{"LongCellKeepsTwentyFourCharacters",
                 {"ABCDEFGHIJKLMNOPQRSTUVWXYZ12 NEXT"},
                 {{kCellSep, 28, "ABCDEFGHIJKLMNOPQRSTUVWX"}, {kCellEnd, 4, "NEXT"}, kEof}},
        LineCase{"ContinuationAtTheEndIsDropped", {"A B &"}, {kEof}}, LineCase{"EmptyFile", {}, {kEof}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReaderTest, EndOfInputStaysTheEnd) {
    input({"A"});
    EXPECT_EQ(cell(), (CellOut{kCellEnd, 1, "A"}));
    EXPECT_EQ(cell(), kEof);
    EXPECT_EQ(cell(), kEof);
    EXPECT_EQ(terminal(), "");
}

TEST_F(ReaderTest, EndOfTheTerminalGivesControlBack) {
    // The terminal input is rewound so that the user can type again: here the terminal is a file,
    // which the rewind starts again.
    input({"A"});
    zeb::lunit.term_in = kCommand;
    EXPECT_EQ(cell(), (CellOut{kCellEnd, 1, "A"}));
    EXPECT_EQ(cell(), kEof);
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
    EXPECT_EQ(cells, (std::vector<CellOut>{{kCellEnd, 0, ""}, {kCellEnd, 0, ""}, {kCellEnd, 1, "Z"}, kEof}));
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
    EXPECT_EQ(cells, (std::vector<CellOut>{{kCellEnd, 19, std::string(19, 'A')}, kEof}));
    EXPECT_EQ(terminal(), "");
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
    std::vector<std::string> words = {"zebsolve", "case", "zeb"};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    zeb::reader_load_words(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(zeb::buff.source, 1);
    EXPECT_EQ(zeb::buff.mstate, zeb::kMacroNone);
    EXPECT_EQ(all_cells(),
              (std::vector<CellOut>{{kCellSep, 4, "CASE"}, {kCellSep, 3, "ZEB"}, {kCellEnd, 4, "NEXT"}, kEof}));
}

TEST_F(ReaderTest, NoCommandLineWordsLeaveTheBufferEmpty) {
    input({"first"});
    std::vector<std::string> words = {"zebsolve"};
    char* argv[] = {words[0].data()};
    zeb::reader_load_words(1, argv);
    EXPECT_EQ(zeb::buff.nchar[0], 0);
    EXPECT_EQ(cell(), (CellOut{kCellEnd, 5, "FIRST"}));
}

TEST_F(ReaderTest, LongCommandLineWordRunsIntoTheNext) {
    input({});
    std::vector<std::string> words = {"zebsolve", std::string(85, 'a'), "b"};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    zeb::reader_load_words(static_cast<int>(argv.size()), argv.data());
    // 80 characters of the long word and no blank: one cell of 81 characters, 24 of them kept.
    EXPECT_EQ(cell(), (CellOut{kCellSep, 81, std::string(24, 'A')}));
    EXPECT_EQ(cell(), kEof);
}

TEST_F(ReaderTest, CommandLineCommaGivesAnEmptyCell) {
    input({});
    std::vector<std::string> words = {"zebsolve", "a,"};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    zeb::reader_load_words(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(cell(), (CellOut{kCellSep, 1, "A"}));
    EXPECT_EQ(cell(), (CellOut{kCellSep, 0, ""}));
    EXPECT_EQ(cell(), kEof);
}

TEST_F(ReaderTest, CommandLineWordsBeyondTheBufferAreRefused) {
    const int32_t saved = zeb::program_profile.buffer_chars;
    zeb::program_profile.buffer_chars = 10;
    zeb::inichr();
    input({});
    std::vector<std::string> words = {"zebsolve", "abcd", "efgh", "ijkl"};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    zeb::reader_load_words(static_cast<int>(argv.size()), argv.data());
    std::vector<CellOut> cells = all_cells();
    zeb::program_profile.buffer_chars = saved;
    zeb::inichr();
    EXPECT_EQ(cells, (std::vector<CellOut>{{kCellSep, 4, "ABCD"}, {kCellSep, 4, "EFGH"}, kEof}));
    EXPECT_EQ(terminal(), " DEPASSEMENT DE CAPACITE DU BUFFER DE LECTURE...\n");
}

TEST(ReaderChars, SpecialCharacters) {
    zeb::inichr();
    EXPECT_EQ(zeb::carsp.view(), " ,;:./*&?><+-=()0123456789");
}

}  // namespace
}  // namespace zebtest
