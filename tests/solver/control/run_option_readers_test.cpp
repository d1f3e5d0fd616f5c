// The readers of printing, language, analysis kind, time stepping and requested results, run through
// the command loop on small command files: the block words they set, their listing lines, and the
// message and exit code of each input error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "runtime/blocks.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/command_session.h"

using namespace zeb;
using zebtest::ReaderCase;
using zebtest::run_case;

// A level outside 0 to 4 is refused, not taken as 0 or 4, and so is a word where the level should stand:
// it is the next command, which the reader must not swallow.
TEST(PrintingReader, TakesALevelFrom0To4AndReadsOnOverEmptyRecords) {
    // The level is read from the record after PRINTING, not from the command's own record, so 4 is
    // the top of the range and 9 and -1 lie just outside it on either side.
    const ReaderCase cases[] = {
        ReaderCase("PRINTING 4", "PRINTING\n4\n")
            .prints("ZEBL0", 1)
            .leaves([] { EXPECT_EQ(ctrimp.print_level, 4); })
            .lists({"Print level: 4"}),
        ReaderCase("PRINTING 9", "PRINTING\n9\n").stops().prints("ZEBL0", 3).on_terminal_too().lists({" 9 "}),
        ReaderCase("PRINTING -1", "PRINTING\n-1\n").stops().prints("ZEBL0", 3).on_terminal_too(),
        // The value as read in the message, where ten columns printed stars.
        ReaderCase("PRINTING -2147483648", "PRINTING\n-2147483648\n")
            .stops()
            .prints("ZEBL0", 3)
            .on_terminal_too()
            .lists({"PRINTING: the print level -2147483648 "}),
        ReaderCase("empty records are passed over", "PRINTING\n\n\n2\n").leaves([] {
            // The two empty records between PRINTING and 2 are passed over, and 2 is taken as the
            // level.
            EXPECT_EQ(ctrimp.print_level, 2);
        }),
        ReaderCase("a word where the level should stand", "PRINTING\nX\n2\n")
            .stops()
            .prints("LECZEB", 5)
            .on_terminal_too()
            .lists({"PRINTING", "begins with the word X "}),
        ReaderCase("the input ends before a level", "PRINTING\n\n")
            .stops()
            .prints("ZEBL0", 2)
            .on_terminal_too()
            .without_end(),
    };
    for (const auto& c : cases) run_case(c);
}

// LANGUAGE ENGLISH is read under the tables the run starts with, and NODES on the very next record
// must already be taken as an English keyword.
TEST(LanguageReader, ChangesTheTablesFromTheNextRecord) {
    const ReaderCase cases[] = {
        ReaderCase("LANGUAGE ENGLISH, confirmed in French, then English keywords and messages",
                   "LANGUAGE ENGLISH\nNODES\n1 2 3\n\nEND\n")
            .prints("ZEBL35", 3)
            .leaves([] {
                // ENGLISH leaves 1 here, while LANGUE FRANCAIS below leaves 0.
                EXPECT_EQ(lvlctr.language, 1);
                // The check on zebct3.n shows that NODES, on the record right after LANGUAGE,
                // reached its reader under the new tables.
                EXPECT_EQ(zebct3.n, 1);
            })
            .lists({zebtest::message_text("ZEBL1", 1, 1)})
            .without_end(),
        ReaderCase("LANGUE FRANCAIS", "LANGUE FRANCAIS\n").leaves([] { EXPECT_EQ(lvlctr.language, 0); }),
        ReaderCase("FR is ambiguous", "LANGUAGE FR\n").stops().prints("ZEBL35", 2).on_terminal_too(),
    };
    // These cases are run with a second argument of 0, as the French TEMPS and FrenchRows cases
    // are; the default run reads the English keywords of the other tests.
    for (const auto& c : cases) run_case(c, 0);
}

TEST(AnalysisReader, HarmonicOrTimeDomainWithItsSignal) {
    // This is the time-domain command record shared by the cases below; each one appends its
    // SIGNAL record and the sub-records after it.
    const std::string td = "ANALYSIS TIMEDOMA\n";
    const ReaderCase cases[] = {
        ReaderCase("square signal, Dirac duration, source position", td + "SIGNAL SQUARE\nTIME 1\nLOCATION 2.5\n")
            .prints("ZEBL31", 13)
            .leaves([] {
                // TIMEDOMA gives analysis 2, and HARMONIC, below, gives 1.
                EXPECT_EQ(zebtrn1.analysis, 2);
                EXPECT_EQ(zebtrn1.signal_kind, 3);
                EXPECT_EQ(zebtrn1.signal_duration, 1);
                // The LOCATION value goes to a second block, zebtrn8, not to zebtrn1 with the
                // signal words.
                EXPECT_EQ(zebtrn8.source_z, 2.5f);
            }),
        ReaderCase("the same sub-record twice counts two", td + "SIGNAL SINUSOID\nTIME 4\nTIME 6\n").leaves([] {
            // With TIME given twice, the later value 6 replaces the 4.
            EXPECT_EQ(zebtrn1.signal_duration, 6);
        }),
        ReaderCase("harmonic", "ANALYSIS HARMONIC\n").prints("ZEBL31", 2).leaves([] {
            EXPECT_EQ(zebtrn1.analysis, 1);
        }),
        ReaderCase("unknown kind", "ANALYSIS STATIC\n").stops().prints("ZEBL31", 1).on_terminal_too(),
        ReaderCase("no SIGNAL word", td + "\n").stops().prints("ZEBL31", 4).on_terminal_too(),
        ReaderCase("another word for SIGNAL", td + "WAVE\n").stops().prints("ZEBL31", 5).on_terminal_too(),
        ReaderCase("no signal kind", td + "SIGNAL\n\n").stops().prints("ZEBL31", 6).on_terminal_too(),
        ReaderCase("unknown signal kind", td + "SIGNAL TRIANGLE\n").stops().prints("ZEBL31", 7).on_terminal_too(),
        ReaderCase("unknown sub-record", td + "SIGNAL SQUARE\nDURATION 1\n").stops().prints("ZEBL31", 7),
        ReaderCase("duration without its value", td + "SIGNAL SQUARE\nTIME\n\n")
            .stops()
            .prints("ZEBL31", 11)
            .on_terminal_too(),
        ReaderCase("location without its value", td + "SIGNAL SQUARE\nLOCATION\n\n")
            .stops()
            .prints("ZEBL31", 14)
            .on_terminal_too(),
    };
    for (const auto& c : cases) run_case(c);
}

// The English TIME, given whole, reaches the command although it begins TIMEDEP.
TEST(TimeReader, EnglishKeywordGivenWhole) {
    // This is the same file as the first French case of the next test, written with STEPNUMB and
    // STEPVALU under the default run; both must leave 10 steps and a step of 0.001.
    run_case(ReaderCase("count then step", "TIME\nSTEPNUMB 10\nSTEPVALU 0.001\n").prints("ZEBL32", 8).leaves([] {
        EXPECT_EQ(zebtrn1.steps, 10);
        EXPECT_EQ(zebtrn8.dt, 0.001f);
    }));
}

TEST(TimeReader, StepCountAndStepValueEachOnce) {
    // The count may come before the step, and VALEURPA ends the command. The count is at most
    // 2000, as the listed pair 2001 and 2000 shows. Neither value may be given twice, be 0 or lack
    // its value.
    const ReaderCase cases[] = {
        ReaderCase("count then step", "TEMPS\nNOMBREPA 10\nVALEURPA 0.001\n").prints("ZEBL32", 8).leaves([] {
            EXPECT_EQ(zebtrn1.steps, 10);
            EXPECT_EQ(zebtrn8.dt, 0.001f);
        }),
        ReaderCase("a step alone ends the command with one step", "TEMPS\nVALEURPA 0.001\nNOMBREPA 10\n").leaves([] {
            // VALEURPA ends TIME at once, so the NOMBREPA 10 that follows it is not taken, and the
            // count stays at one step.
            EXPECT_EQ(zebtrn1.steps, 1);
        }),
        ReaderCase("2001 steps", "TEMPS\nNOMBREPA 2001\nVALEURPA 0.1\n")
            .stops()
            .prints("ZEBL32", 9)
            .on_terminal_too()
            .lists({" 2001 ", " 2000 "}),
        ReaderCase("no word", "TEMPS\n\n").stops().prints("ZEBL32", 1).on_terminal_too(),
        ReaderCase("unknown word", "TEMPS\nPAS 1\n").stops().prints("ZEBL32", 2).on_terminal_too(),
        ReaderCase("the count twice", "TEMPS\nNOMBREPA 2\nNOMBREPA 3\n").stops().prints("ZEBL32", 3).on_terminal_too(),
        ReaderCase("the count missing", "TEMPS\nNOMBREPA\n\n").stops().prints("ZEBL32", 4).on_terminal_too(),
        ReaderCase("a count of 0", "TEMPS\nNOMBREPA 0\nVALEURPA 1\n").stops().prints("ZEBL32", 10).on_terminal_too(),
        ReaderCase("a step of 0", "TEMPS\nVALEURPA 0\n").stops().prints("ZEBL32", 11).on_terminal_too(),
        ReaderCase("the step missing", "TEMPS\nVALEURPA\n\n").stops().prints("ZEBL32", 7).on_terminal_too(),
    };
    for (const auto& c : cases) run_case(c, 0);
}

TEST(NodeInfoReader, HistoryNodes) {
    // NODEINFO reads a count, then one node number per record. A count of 101 is refused with
    // message 2 before any node is read, while 0, -1 and the smallest 32-bit value all take
    // message 6.
    const ReaderCase cases[] = {
        ReaderCase("two nodes", "NODEINFO\n2\n5\n7\n")
            .prints("ZEBL33", 5)
            .leaves([] {
                EXPECT_EQ(zebtrn1.history_count, 2);
                // history_node counts from 1: history_node(1) is 5, the first node read, and
                // history_node(2) is 7.
                EXPECT_EQ(zebtrn1.history_node(1), 5);
                EXPECT_EQ(zebtrn1.history_node(2), 7);
            })
            .lists({"History 2 : node 7"}),
        ReaderCase("101 nodes", "NODEINFO\n101\n").stops().prints("ZEBL33", 2).on_terminal_too(),
        ReaderCase("no node", "NODEINFO\n0\n").stops().prints("ZEBL33", 6).on_terminal_too(),
        ReaderCase("-1 nodes", "NODEINFO\n-1\n").stops().prints("ZEBL33", 6).on_terminal_too(),
        ReaderCase("-2147483648 nodes", "NODEINFO\n-2147483648\n")
            .stops()
            .prints("ZEBL33", 6)
            .on_terminal_too()
            .lists({"NODEINFO: the count of nodes -2147483648 "}),
        ReaderCase("no count", "NODEINFO\n\n").stops().prints("ZEBL33", 1).on_terminal_too(),
        ReaderCase("a node missing", "NODEINFO\n2\n5\n\n").stops().prints("ZEBL33", 4).on_terminal_too(),
    };
    for (const auto& c : cases) run_case(c);
}

TEST(ImpedanceAndSelfScatteringReaders, ReferenceVelocityAndPairs) {
    // REFERENC and then VELOCITY must each come on their own record after IMPEDANC RADIATIO. Every
    // departure below, including a NODE with no number after it, ends with the same message 5.
    const ReaderCase cases[] = {
        ReaderCase("velocity at a node", "IMPEDANC RADIATIO\nREFERENC\nVELOCITY NODE\n12\n")
            .prints("ZEBL20", 4)
            .leaves([] {
                // RADIATIO gives impedance 1; ref_velocity is 3 for NODE, with the node number
                // read from the next record, and 1 for AVERAGE.
                EXPECT_EQ(zebct3.impedance, 1);
                EXPECT_EQ(zebct3.ref_velocity, 3);
                EXPECT_EQ(zebct3.ref_node, 12);
            })
            .lists({" 12 "}),
        ReaderCase("average velocity", "IMPEDANC RADIATIO\nREFERENC\nVELOCITY AVERAGE\n")
            .prints("ZEBL20", 2)
            .leaves([] { EXPECT_EQ(zebct3.ref_velocity, 1); }),
        ReaderCase("no RADIATIO", "IMPEDANC\n").stops().prints("ZEBL20", 5).on_terminal_too(),
        ReaderCase("no REFERENC", "IMPEDANC RADIATIO\nVELOCITY AVERAGE\n").stops().prints("ZEBL20", 5),
        ReaderCase("words swapped", "IMPEDANC RADIATIO\nREFERENC\nAVERAGE VELOCITY\n").stops().prints("ZEBL20", 5),
        ReaderCase("node without its number", "IMPEDANC RADIATIO\nREFERENC\nVELOCITY NODE\n\n")
            .stops()
            .prints("ZEBL20", 5),
        ReaderCase("two commands append their pairs", "SELFDIFF\nPAIR\n1 2\n3 4\n\nSELFDIFF\nPAIR\n5 6\n\n")
            .prints("ZEBL26", 2)
            .leaves([] {
                // The second SELFDIFF appends its pair 5 6 after the two pairs of the first one,
                // so the count is 3. Pair 2 is 3 4, and pair 3 holds scattering case 6.
                EXPECT_EQ(zebct3.self_pairs, 3);
                EXPECT_EQ(zebct3.pair_radiation(2), 3);
                EXPECT_EQ(zebct3.pair_scattering(3), 6);
            })
            .lists({"Radiation case 5 , scattering case 6"}),
        ReaderCase("no pair", "SELFDIFF\nPAIR\n\n").stops().prints("ZEBL26", 1).on_terminal_too(),
        ReaderCase("no PAIR word", "SELFDIFF\nCOUPLE\n").stops().prints("ZEBL26", 4).on_terminal_too(),
        ReaderCase(
            "eleven pairs", "SELFDIFF\nPAIR\n" +
                                [] {
                                    std::string s;
                                    // p runs from 0 to kMaxSelfPairs, which gives kMaxSelfPairs +
                                    // 1 records of 1 2, one more than the table takes; the empty
                                    // record appended after them would end the list.
                                    for (int p = 0; p <= kMaxSelfPairs; ++p) s += "1 2\n";
                                    return s;
                                }() +
                                "\n")
            .stops()
            .prints("ZEBL26", 5)
            .on_terminal_too(),
    };
    for (const auto& c : cases) run_case(c);
}
