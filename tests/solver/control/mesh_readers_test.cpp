// The readers of the mesh, the fluid, the geometry kind and the frequency, run through the command loop
// on small command files: the block words they set, their listing lines, and the message and exit
// code of each input error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "solver/state/run_blocks.h"
#include "tests/solver/control/command_session.h"

using namespace zeb;
using zebtest::ReaderCase;
using zebtest::repeat;
using zebtest::run_case;

TEST(NodesReader, NumbersNodesOverTheRunAndStopsPastTheTable) {
    // The last case fills the table and adds one more: kMaxNodes + 1 records stop the run with
    // ZEBL1 3, whose listing names the limit.
    const ReaderCase cases[] = {
        ReaderCase("records of three, five, two and one value", "NODES\n1 2 3\n4 5 6 7.9 -8.9\n4 5\n9\n\n")
            .prints("ZEBL1", 1)
            .leaves([] {
                // Four records give four nodes. xyz is indexed (coordinate, node), so node 1 is 1
                // 2 3 and node 2 starts at 4.
                EXPECT_EQ(zebct3.n, 4);
                EXPECT_EQ(xyzpt1.xyz(3, 1), 3.0f);
                EXPECT_EQ(xyzpt1.xyz(1, 2), 4.0f);
                // The fourth and fifth values give NODA and NODB, cut toward zero: 7.9 gives 7 and
                // -8.9 gives -8.
                EXPECT_EQ(xyzpt2.noda(2), 7);
                EXPECT_EQ(xyzpt2.nodb(2), -8);
                // A record of three values leaves NODA at 0.
                EXPECT_EQ(xyzpt2.noda(1), 0);
                EXPECT_EQ(xyzpt1.xyz(2, 3), 5.0f);
                // Missing coordinates read as zero: node 3 lacks z, and node 4 lacks y and z.
                EXPECT_EQ(xyzpt1.xyz(3, 3), 0.0f);
                EXPECT_EQ(xyzpt1.xyz(1, 4), 9.0f);
                EXPECT_EQ(xyzpt1.xyz(2, 4), 0.0f);
            })
            .lists({"Number of nodes: 4"}),
        // A record holds one node: a value after its NODA and NODB (part of a second node) is read by none.
        ReaderCase("a node record of six values", "NODES\n1 2 3\n4 5 6 7.9 -8.9 10\n9\n\n")
            .stops()
            .prints("LECZEB", 7)
            .on_terminal_too()
            .lists({"Line 4 : values that the command NODES    did not read:", "    10 "}),
        ReaderCase("a second command appends", "NODES\n1 2 3\n\nNODES\n4 5 6\n\n")
            .leaves([] {
                // The second NODES command appends, so its node becomes node 2 rather than a new
                // node 1.
                EXPECT_EQ(zebct3.n, 2);
                EXPECT_EQ(xyzpt1.xyz(1, 1), 1.0f);
                EXPECT_EQ(xyzpt1.xyz(1, 2), 4.0f);
            })
            .lists({"Number of nodes: 1", "Number of nodes: 2"}),
        ReaderCase("print level 4 echoes the records and the table", "PRINTING\n4\nNODES\n1.5 2 3 7 8\n\n")
            .leaves([] { EXPECT_EQ(zebct3.n, 1); })
            .lists({"  0.15000E+01 0.20000E+01 0.30000E+01 0.70000E+01 0.80000E+01",
                    "     1  1.50000E+00  2.00000E+00  3.00000E+00     7     8", zebtest::message_text("ZEBL1", 4, 1)}),
        // Without its empty record the list ends at the next command, which is read as a command.
        ReaderCase("a node list ending at the next command", "NODES\n1 2 3\n4 5 6\nNODES\n7 8 9\n\n")
            .leaves([] {
                // Node 3 comes from the second command, after the word NODES ended the first list.
                EXPECT_EQ(zebct3.n, 3);
                EXPECT_EQ(xyzpt1.xyz(1, 2), 4.0f);
                EXPECT_EQ(xyzpt1.xyz(1, 3), 7.0f);
            })
            .lists({" >>>LINE 5 OF ", "NODES IS NOT A NUMBER; THE DATA LIST ENDS BEFORE IT.", "Number of nodes: 3"}),
        // A garbled record would shift every node after it: the run ends at its line.
        ReaderCase("a node record with a letter in a number", "NODES\n1 2 3\n4 5.O 6\n7 8 9\n\n")
            .stops()
            .prints("READR", 1)
            .on_terminal_too()
            .lists({"Line 4 : the cell 5.O "}),
        ReaderCase("the node past the table", "NODES\n" + repeat("1 2 3\n", kMaxNodes + 1) + "\n")
            .stops()
            .prints("ZEBL1", 3)
            .lists({"30000"}),
    };
    for (const auto& c : cases) run_case(c);
}

TEST(ElementsReader, GroupsTypesAndAppendedCommands) {
    // An empty record ends a group, and the record after it is a new type word. A second empty
    // record ends the command.
    const ReaderCase cases[] = {
        ReaderCase("two groups, type words folded to upper case",
                   "PRINTING\n2\nELEMENTS\ninteg6\n1 2 3 4 5 6\n7 8 9 10 11 12\n\nINTEG3\n1 2 3\n\n\n")
            .prints("ZEBL2", 5)
            .leaves([] {
                // Two INTEG6 elements and one INTEG3 give 3 elements and 6 + 6 + 3 = 15 list
                // entries. INTEG6 is type 3 and INTEG3 is type 1.
                EXPECT_EQ(zebct3.ne, 3);
                EXPECT_EQ(elemen.nl, 15);
                EXPECT_EQ(elemen.ityp(1), 3);
                EXPECT_EQ(elemen.ityp(3), 1);
                // ideb gives each element's first list entry: element 2 starts at 7, and element 3
                // at 13 after two six-node lists.
                EXPECT_EQ(elemen.ideb(2), 7);
                EXPECT_EQ(elemen.ideb(3), 13);
                EXPECT_EQ(elemen.list(7), 7);
                // The last entry, 15, is the third node of the INTEG3 element.
                EXPECT_EQ(elemen.list(15), 3);
            })
            .lists({"Element 2 nodes: 7 8 9 10 11 12"}),
        ReaderCase("a second command appends its elements and node lists",
                   "ELEMENTS\nINTEG8\n1 2 3 4 5 6 7 8\n\n\nELEMENTS\nINTEG3\n9 10 11\n\n\n")
            .leaves([] {
                // Appending an 8-node and a 3-node element gives 11 entries, with element 2
                // starting at 9.
                EXPECT_EQ(zebct3.ne, 2);
                EXPECT_EQ(elemen.nl, 11);
                EXPECT_EQ(elemen.list(1), 1);
                EXPECT_EQ(elemen.ideb(2), 9);
                EXPECT_EQ(elemen.list(9), 9);
            }),
        ReaderCase("an unknown type after a group keeps the type of that group",
                   "ELEMENTS\nINTEG3\n1 2 3\n\nINTEG\n4 5 6\n\n\n")
            .prints("ZEBL2", 3)
            .leaves([] {
                // The unknown word INTEG is reported with ZEBL2 3 without stopping. The next
                // element takes type 1 from the INTEG3 group before it.
                EXPECT_EQ(zebct3.ne, 2);
                EXPECT_EQ(elemen.ityp(2), 1);
            }),
        ReaderCase("an unknown type before the first group", "ELEMENTS\nINTEG\n1 2 3\n\n\n")
            .stops()
            .prints("ZEBL2", 7)
            .on_terminal_too(),
        ReaderCase("six nodes in an INTEG8 group", "ELEMENTS\nINTEG8\n1 2 3 4 5 6\n\n\n").stops().prints("ZEBL2", 6),
        ReaderCase("the element past the table", "ELEMENTS\nINTEG3\n" + repeat("1 2 3\n", kMaxElements + 1) + "\n\n")
            .stops()
            .prints("ZEBL2", 4)
            .on_terminal_too()
            .lists({"10500"}),
    };
    for (const auto& c : cases) run_case(c);
}

TEST(MaterialAndFrequencyReaders, WaveDataFromTheMedium) {
    // MATERIAL does not refuse a negative density; FREQUENC does, with the same ZEBL4 7 as a
    // FREQUENC before MATERIAL.
    const ReaderCase cases[] = {
        ReaderCase("water at 1000 Hz", "MATERIAL\nWATER\n2.25e9 1000\nFREQUENC\n1000\n")
            .prints("ZEBL4", 4)
            .leaves([] {
                EXPECT_EQ(mater.bulk, 2.25e9f);
                EXPECT_EQ(mater.density, 1000.0f);
                EXPECT_EQ(zebct2.f, 1000.0f);
                EXPECT_NEAR(zebct2.c, 1500.0, 1e-3);  // 2.25e9 read as a 32-bit real
                // c = sqrt(2.25e9 / 1000) = 1500, k = 2 pi f / c = 6283.185 / 1500 = 4.18879, and
                // wavelength = c / f = 1.5.
                EXPECT_NEAR(zebct2.k, 4.18879, 1e-5);
                EXPECT_NEAR(zebct2.wavelength, 1.5, 1e-6);
                // omega = 2 pi f for f = 1000.
                EXPECT_NEAR(zebct2.omega, 6283.185307, 1e-6);
            })
            .lists({"WATER", "1000.00", "4.18879", "1.50000", "1500.00"}),
        ReaderCase("zero frequency keeps the wavelength", "MATERIAL\nAIR\n1.4e5 1.2\nFREQUENC\n0\n")
            .prints("ZEBL4", 5)
            .leaves([] {
                // A zero frequency prints ZEBL4 5 instead of 4 and sets k, omega and the
                // wavelength to zero, where c / f would divide by zero.
                EXPECT_EQ(zebct2.k, 0.0);
                EXPECT_EQ(zebct2.omega, 0.0);
                EXPECT_EQ(zebct2.wavelength, 0.0);
            }),
        ReaderCase("a value on the command's record is dropped", "MATERIAL\nWATER\n2.25e9 1000\nFREQUENC 1000\n500\n")
            .leaves([] { EXPECT_EQ(zebct2.f, 500.0f); }),
        ReaderCase("FREQUENC without a value", "MATERIAL\nWATER\n2.25e9 1000\nFREQUENC\n\n")
            .stops()
            .prints("ZEBL4", 1)
            .on_terminal_too(),
        ReaderCase("FREQUENC before MATERIAL", "FREQUENC\n1000\n").stops().prints("ZEBL4", 7).on_terminal_too(),
        ReaderCase("MATERIAL with a negative density", "MATERIAL\nWATER\n2.25e9 -1000\nFREQUENC\n1000\n")
            .stops()
            .prints("ZEBL4", 7),
        ReaderCase("MATERIAL without a name", "MATERIAL\n\n").stops().prints("ZEBL3", 1).on_terminal_too(),
        ReaderCase("MATERIAL with one value", "MATERIAL\nWATER\n2.25e9\n").stops().prints("ZEBL3", 3).on_terminal_too(),
    };
    for (const auto& c : cases) run_case(c);
}

TEST(FluidExternalProblemIntegaxiReaders, KeywordsAndTheirErrors) {
    const ReaderCase cases[] = {
        ReaderCase("interior fluid", "FLUID\nINSIDE\n").prints("ZEBL34", 4).leaves([] {
            // INSIDE gives fluid_side 2, and OUT, read as an abbreviation, gives 1.
            EXPECT_EQ(zebct4.fluid_side, 2);
        }),
        ReaderCase("exterior fluid by abbreviation", "FLUID\nOUT\n").prints("ZEBL34", 3).leaves([] {
            EXPECT_EQ(zebct4.fluid_side, 1);
        }),
        ReaderCase("FLUID without a word", "FLUID\n\n").stops().prints("ZEBL34", 1).on_terminal_too(),
        ReaderCase("FLUID with an unknown word", "FLUID\nSIDE\n").stops().prints("ZEBL34", 2).on_terminal_too(),
        ReaderCase("exterior point with two values", "EXTERNAL\n1 2\n").prints("ZEBL15", 1).leaves([] {
            // EXTERNAL with two values leaves z at zero.
            EXPECT_EQ(zebct2.exterior[0], 1.0f);
            EXPECT_EQ(zebct2.exterior[1], 2.0f);
            EXPECT_EQ(zebct2.exterior[2], 0.0f);
        }),
        ReaderCase("axisymmetric problem", "PROBLEM\nAXI\n").prints("ZEBL28", 4).leaves([] {
            // AXI gives geometry 2, and OBLICAXI gives 3.
            EXPECT_EQ(zebct3.geometry, 2);
        }),
        ReaderCase("oblique incidence with its harmonic, the keyword cut to 8 characters",
                   "PROBLEM\nOBLICAXI\nNHARMONIQUE 2\n")
            .prints("ZEBL28", 8)
            .leaves([] {
                // OBLICAXI needs an NHARMONI record. NHARMONIQUE is cut to its first 8 characters
                // and matches; HARMONIC does not and stops the run with ZEBL28 6.
                EXPECT_EQ(zebct3.geometry, 3);
                EXPECT_EQ(zebct3.harmonic, 2);
            }),
        ReaderCase("PROBLEM without a word", "PROBLEM\n\n").stops().prints("ZEBL28", 1).on_terminal_too(),
        ReaderCase("PROBLEM with an unknown word", "PROBLEM\nSPHERE\n").stops().prints("ZEBL28", 2).on_terminal_too(),
        ReaderCase("oblique incidence without NHARMONI", "PROBLEM\nOBLICAXI\nHARMONIC 2\n")
            .stops()
            .prints("ZEBL28", 6)
            .on_terminal_too(),
        ReaderCase("NHARMONI without its number", "PROBLEM\nOBLICAXI\nNHARMONI\n\n")
            .stops()
            .prints("ZEBL28", 7)
            .on_terminal_too(),
        ReaderCase("Gauss-Legendre integration", "INTEGAXI\nGAUSSLEG\n").prints("ZEBL30", 4).leaves([] {
            // GAUSSLEG gives axi_integration 2. ELLIPTIQ is refused in this English run but gives
            // 1 in the French run below.
            EXPECT_EQ(zebct3.axi_integration, 2);
        }),
        ReaderCase("INTEGAXI without a word", "INTEGAXI\n\n").stops().prints("ZEBL30", 1).on_terminal_too(),
        ReaderCase("INTEGAXI with the French word in English", "INTEGAXI\nELLIPTIQ\n")
            .stops()
            .prints("ZEBL30", 2)
            .on_terminal_too(),
    };
    for (const auto& c : cases) run_case(c);
}

TEST(MeshReadersInFrench, FrenchRowsOfTheKeywordTables) {
    const ReaderCase cases[] = {
        ReaderCase("POINTS, FLUIDE INTERNE, PROBLEME OBLIQUEA",
                   "POINTS\n1 2 3\n\nFLUIDE\nINTERNE\nPROBLEME\nOBLIQUEA\nNHARMONI 3\nINTEGAXI\nELLIPTIQ\n")
            .prints("ZEBL28", 5)
            .leaves([] {
                // POINTS reads as NODES, INTERNE as the interior side 2, and OBLIQUEA as geometry
                // 3, with harmonic 3.
                EXPECT_EQ(zebct3.n, 1);
                EXPECT_EQ(zebct4.fluid_side, 2);
                EXPECT_EQ(zebct3.geometry, 3);
                EXPECT_EQ(zebct3.harmonic, 3);
                EXPECT_EQ(zebct3.axi_integration, 1);
            }),
    };
    // These cases pass 0 as run_case's second argument, as the French rows of the load-case tests
    // do. The English keyword tests use the one-argument call.
    for (const auto& c : cases) run_case(c, 0);
}
