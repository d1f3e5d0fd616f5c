// Macro files read in place of "MACRO name", with parameters X0-X9 taking cells of the main input, and
// the pause word VORPAUSE.
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/runtime/reader_test_fixture.h"

namespace zebtest {
namespace {

using zeb::kCellEnd;
using zeb::kCellSep;

TEST_F(ReaderTest, MacroWithParameters) {
    // X1 takes the first free cell of the main input, X2 the next, X1 again reuses its value; X0 is
    // first met after the main record has ended, so it takes the next record's cell.
    write_file("mymac.mac", "NODES X1 X2\nX1 X0\n");
    input({"MACRO mymac 5 7", "end"});
    EXPECT_EQ(all_cells(), (std::vector<CellOut>{{kCellSep, 5, "NODES"},
                                                 {kCellSep, 1, "5"},
                                                 {kCellEnd, 1, "7"},
                                                 {kCellSep, 1, "5"},
                                                 {kCellEnd, 3, "END"},
                                                 kEofCell}));
    EXPECT_EQ(terminal(), " NOM DE LA MACRO ? \n");
    EXPECT_EQ(zeb::lunit.read_unit, kCommand);  // the main input is the read unit again
    EXPECT_EQ(zeb::buff.mstate, zeb::kMacroNone);
    EXPECT_EQ(zeb::buff.source, 1);
}

TEST_F(ReaderTest, MacroOnItsOwnLineAndTwice) {
    // The parameters are forgotten when the next macro is opened.
    write_file("pt.mac", "1 X1 X2\n");
    input({"macro", "pt", "0.5 2", "MACRO PT 3 4"});
    std::vector<CellOut> expected = {{kCellSep, 1, "1"},
                                     {kCellSep, 3, "0.5"},
                                     {kCellEnd, 1, "2"},
                                     {kCellSep, 1, "1"},
                                     {kCellSep, 1, "3"},
                                     {kCellEnd, 1, "4"},
                                     kEofCell};
    EXPECT_EQ(all_cells(), expected);
}

TEST_F(ReaderTest, MissingMacroIsReportedAndSkipped) {
    input({"MACRO nomac", "A"});
    EXPECT_EQ(all_cells(), (std::vector<CellOut>{{kCellEnd, 1, "A"}, kEofCell}));
    EXPECT_EQ(terminal(), " NOM DE LA MACRO ? \n MACRO NOMAC    MAC NON PRESENTE.\n");
}

TEST_F(ReaderTest, MacroInsideAMacroIsAWord) {
    write_file("outer.mac", "MACRO outer\n");
    input({"MACRO outer"});
    EXPECT_EQ(all_cells(), (std::vector<CellOut>{{kCellSep, 5, "MACRO"}, {kCellEnd, 5, "OUTER"}, kEofCell}));
}

TEST_F(ReaderTest, EmptyValueLeavesTheParameterUndefined) {
    write_file("m.mac", "X1\nX1\n");
    input({"MACRO m", "", "9"});
    EXPECT_EQ(all_cells(), (std::vector<CellOut>{{kCellEnd, 0, ""}, {kCellEnd, 1, "9"}, kEofCell}));
}

TEST_F(ReaderTest, MainInputEndingWhileAValueIsAwaited) {
    write_file("m.mac", "X3 B\nX3\n");
    input({"MACRO m"});
    // The end of the input reaches the caller; the parameter stays undefined and asks again.
    EXPECT_EQ(all_cells(), (std::vector<CellOut>{kEofCell}));
    EXPECT_EQ(cell(), (CellOut{kCellEnd, 1, "B"}));
    EXPECT_EQ(cell(), kEofCell);
    EXPECT_EQ(cell(), kEofCell);
    EXPECT_EQ(zeb::buff.mstate, zeb::kMacroNone);
    EXPECT_EQ(zeb::lunit.read_unit, kCommand);
}

TEST_F(ReaderTest, MacroTakesTypedReadsToo) {
    write_file("xyz.mac", "X1, 2.5, X2\n");
    input({"macro xyz 1.5 -4"});
    std::vector<float> v(3);
    int32_t n = 0;
    zeb::readr(3, n, v);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(v, (std::vector<float>{1.5f, 2.5f, -4.0f}));
}

struct PauseCase {
    const char* value;  // nullptr: VORNE_PAUSE undefined
};

class PauseWord : public ReaderTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseWord, WithoutAPauseIsAnOrdinaryWord) {
    if (GetParam().value) setenv("VORNE_PAUSE", GetParam().value, 1);
    input({"vorpause A"});
    EXPECT_EQ(all_cells(), (std::vector<CellOut>{{kCellSep, 8, "VORPAUSE"}, {kCellEnd, 1, "A"}, kEofCell}));
}

INSTANTIATE_TEST_SUITE_P(Values, PauseWord,
                         ::testing::Values(PauseCase{nullptr}, PauseCase{"0"}, PauseCase{"  "}, PauseCase{"-3"},
                                           PauseCase{"two"}, PauseCase{"1.5"}));

TEST_F(ReaderTest, PauseWordIsSkippedAfterItsWait) {
    setenv("VORNE_PAUSE", "1", 1);
    input({"A VORPAUSE VORPAUSES B"});
    EXPECT_EQ(all_cells(),
              (std::vector<CellOut>{{kCellSep, 1, "A"}, {kCellSep, 9, "VORPAUSES"}, {kCellEnd, 1, "B"}, kEofCell}));
}

}  // namespace
}  // namespace zebtest
