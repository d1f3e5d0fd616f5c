// The command loop: title lines, keyword matching in the row of the current language, the words of the
// command's record, the records it skips, and the end of the command file without FIN or END.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime/blocks.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/command_session.h"

using namespace zeb;
using ::testing::HasSubstr;
using ::testing::Not;
using zebtest::CommandSession;

TEST(CommandLoop, TitleLinesGiveTheRunTitleAndAreEchoed) {
    CommandSession s("* Pulsating sphere\n* second title line\nEND\n", 1);
    s.run();
    EXPECT_EQ(ctrhdr.trimmed(), "* Pulsating sphere");
    EXPECT_THAT(s.listing(), HasSubstr(" * second title line"));
    EXPECT_THAT(s.listing(), HasSubstr(zebtest::message_text("ZEBHDR", 1, 1)));
    const std::string start = zebtest::message_text("LECZEB", 1, 1);
    EXPECT_THAT(s.listing(), HasSubstr(start));
    EXPECT_THAT(s.terminal(), HasSubstr(start));
    EXPECT_EQ(lunit.read_unit, lunit.term_in);
}

TEST(CommandLoop, OnlyEndLeavesTheStartValues) {
    CommandSession s("END\n", 1);
    s.run();
    EXPECT_EQ(zebct3.formulation, 0);
    EXPECT_EQ(zebct3.storage, 0);
    EXPECT_EQ(zebct3.result_form, 2);
    EXPECT_EQ(zebct3.geometry, 1);
    EXPECT_EQ(zebct3.axi_integration, 1);
    EXPECT_EQ(zebct4.fluid_side, 1);
    EXPECT_EQ(zebtrn1.analysis, 1);
    EXPECT_EQ(zebtrn1.steps, 1);
    EXPECT_EQ(cnuct3.norigins, 1);
    EXPECT_EQ(cnuct2.cnorm, 1.0);
    EXPECT_EQ(sympb2.cases, 1);
    EXPECT_EQ(sympb2.current_case, 1);
    EXPECT_DOUBLE_EQ(zebct1.pi, 3.141592653589793);
    EXPECT_EQ(ctrimp.print_level, 0);
}

TEST(CommandLoop, AbbreviationsAmbiguityAndUnknownWords) {
    // F is ambiguous (FREQUENC, FOURIER, FARFIELD, FLUID); FREQ selects FREQUENC; English TIME, given
    // whole, selects the time-step command although it also begins TIMEDEP; TIM is ambiguous between
    // them; TIMED selects TIMEDEP.
    CommandSession s("F\nMATERIAL\nWATER\n2.25e9 1000\nFREQ\n2\nTIME\nSTEPVALU 0.5\nTIM\nTIMED\n-IWT\n\nEND\n", 1);
    s.run();
    EXPECT_EQ(zebct2.f, 2.0f);
    EXPECT_EQ(zebtrn8.dt, 0.5f);
    EXPECT_EQ(zebct2.time_sign, -1.0f);
    const std::string t = s.terminal();
    EXPECT_THAT(t, HasSubstr("AMBIGUOUS COMMAND : F"));
    EXPECT_THAT(t, HasSubstr("AMBIGUOUS COMMAND : TIM "));
    EXPECT_THAT(t, Not(HasSubstr("AMBIGUOUS COMMAND : TIME")));
    EXPECT_THAT(t, Not(HasSubstr("UNKNOWN COMMAND : STEPVALU")));
}

TEST(CommandLoop, EnglishKeywordsAreUnknownInTheFrenchRow) {
    CommandSession s("NODES\n1 2 3\n\nFIN\n", 0);
    s.run();
    EXPECT_EQ(zebct3.n, 0);
    EXPECT_THAT(s.terminal(), HasSubstr("COMMANDE INCONNUE : NODES"));
}

TEST(CommandLoop, EmptyRecordsAreSkippedSilently) {
    CommandSession s("\n\nNODES\n1 2 3\n\n\n\nEND\n", 1);
    s.run();
    EXPECT_EQ(zebct3.n, 1);
    EXPECT_THAT(s.terminal(), Not(HasSubstr("COMMAND")));
}

TEST(CommandLoop, CellsAfterTheThirdAreTheReadersFirstData) {
    CommandSession s("NODES 1 2 3 4 5\n\nEND\n", 1);
    s.run();
    EXPECT_EQ(zebct3.n, 1);
    EXPECT_EQ(xyzpt1.xyz(1, 1), 3.0f);
    EXPECT_EQ(xyzpt1.xyz(3, 1), 5.0f);
}

TEST(CommandLoop, SecondAndThirdWordsReachTheirReaders) {
    CommandSession s("ALGORITH MEMORY\nSOLVING NULLFIEL\nGENERATI POST-VOR TEST\nEND\n", 1);
    s.run();
    EXPECT_EQ(zebct3.storage, 1);
    EXPECT_EQ(zebct3.formulation, 2);
    EXPECT_EQ(zebct3.generation, 3);
}

TEST(CommandLoop, EndOfFileWithoutEndStopsTheRun) {
    CommandSession s("NODES\n1 2 3\n\n", 1);
    EXPECT_EXIT({ s.run(); }, ::testing::ExitedWithCode(3), "");
    const std::string text = zebtest::message_text("LECZEB", 2, 1);
    EXPECT_THAT(s.listing(), HasSubstr(text));
    EXPECT_THAT(s.terminal(), HasSubstr(text));
}
