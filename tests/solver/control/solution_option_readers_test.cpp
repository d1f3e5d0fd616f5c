// The readers of the formulation, storage and solution options, run through the command loop on small
// command files: the block words they set, their listing lines, and the message and exit code of each
// input error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "solver/state/run_blocks.h"
#include "tests/solver/control/command_session.h"

using namespace zeb;
using zebtest::ReaderCase;
using zebtest::run_case;

TEST(SolvingAndAlgorithReaders, FormulationStorageAndTheirOrder) {
    // NULLFIEL needs ALGORITH MEMORY to be read before it. In the other order the run stops with
    // message 9, the same message an unknown formulation gets, whose listing also holds message 8.
    const ReaderCase cases[] = {
        ReaderCase("MEMORY then NULLFIEL", "ALGORITH MEMORY\nSOLVING NULLFIEL\n")
            .prints("ZEBL9", 2)
            .leaves([] {
                // MEMORY gives storage 1 and NULLFIEL gives formulation 2; below, BLOCKS gives
                // storage 2 and SKYLINE gives 3.
                EXPECT_EQ(zebct3.storage, 1);
                EXPECT_EQ(zebct3.formulation, 2);
            })
            .lists({zebtest::message_text("ZEBL14", 1, 1)}),
        ReaderCase("NULLFIEL before MEMORY", "SOLVING NULLFIEL\nALGORITH MEMORY\n")
            .stops()
            .prints("ZEBL9", 9)
            .on_terminal_too(),
        ReaderCase("HELMHOLT takes any storage", "SOLVING HELMHOLT\n").prints("ZEBL9", 1).leaves([] {
            // HELMHOLT gives formulation 1, and when read alone it leaves storage and time_sign at
            // their start values of 0.
            EXPECT_EQ(zebct3.formulation, 1);
            EXPECT_EQ(zebct3.storage, 0);
            EXPECT_EQ(zebct2.time_sign, 0.0f);
        }),
        ReaderCase("unknown formulation without MEMORY", "SOLVING WAVES\n")
            .stops()
            .prints("ZEBL9", 9)
            .lists({zebtest::message_text("ZEBL9", 8, 1)}),
        ReaderCase("rigid baffle in XOZ", "ALGORITH MEMORY\nSOLVING RIGIDBAF\nXOZ\n").prints("ZEBL9", 6).leaves([] {
            // RIGIDBAF is formulation 4 and reads its plane from the next record. XOZ gives
            // baffle_plane 2, and a word that names no plane, such as XYZ, is refused with message
            // 4.
            EXPECT_EQ(zebct3.formulation, 4);
            EXPECT_EQ(zebct3.baffle_plane, 2);
        }),
        ReaderCase("rigid baffle in no plane", "ALGORITH MEMORY\nSOLVING RIGIDBAF\nXYZ\n")
            .stops()
            .prints("ZEBL9", 4)
            .on_terminal_too(),
        ReaderCase("BLOCKS with priority to paging", "ALGORITH BLOCKS\nPRIORITY SWAPPING\n")
            .prints("ZEBL14", 5)
            .on_terminal_too()
            .leaves([] {
                // PRIORITY SWAPPING gives priority 1; its message reaches the terminal as well,
                // yet the run goes on.
                EXPECT_EQ(zebct3.storage, 2);
                EXPECT_EQ(zebct3.priority, 1);
            }),
        ReaderCase("SKYLINE", "ALGORITH SKYLINE\n").prints("ZEBL14", 7).leaves([] { EXPECT_EQ(zebct3.storage, 3); }),
        ReaderCase("unknown storage", "ALGORITH DISK\n").stops().prints("ZEBL14", 8).on_terminal_too(),
        ReaderCase("BLOCKS with the French PRIORITE in English", "ALGORITH BLOCKS\nPRIORITE SWAPPING\n")
            .stops()
            .prints("ZEBL14", 3)
            .on_terminal_too(),
        ReaderCase("BLOCKS with an unknown priority", "ALGORITH BLOCKS\nPRIORITY FAST\n")
            .stops()
            .prints("ZEBL14", 4)
            .on_terminal_too(),
    };
    for (const auto& c : cases) run_case(c);
}

TEST(SolvingAndAlgorithReaders, FrenchRows) {
    // MEMOIRE followed by RESOLUTI CHAMP is the French form of the MEMORY and NULLFIEL order, and
    // it gives the same formulation 2.
    const ReaderCase cases[] = {
        ReaderCase("CHAMP selects the null-field entry that holds a blank",
                   "ALGORITH MEMOIRE\nRESOLUTI CHAMP\nALGORITH BLOCS\nPRIORITE PLACEDIS\n")
            .prints("ZEBL14", 6)
            .leaves([] {
                // The later ALGORITH BLOCS replaces MEMOIRE's storage 1 with 2, and PRIORITE
                // PLACEDIS gives priority 2 where SWAPPING gave 1.
                EXPECT_EQ(zebct3.formulation, 2);
                EXPECT_EQ(zebct3.storage, 2);
                EXPECT_EQ(zebct3.priority, 2);
            }),
    };
    // This uses the same second argument of 0 as the other cases with French keywords.
    for (const auto& c : cases) run_case(c, 0);
}

TEST(NullFieldReaders, GaussCountsDegreesTermsSeriesOriginsNormalisationPressure) {
    // The INTEGRAT counts fill ng1 onward in order. With three counts given, ng4 stays 0, as the
    // listed null-field pair 5 0 shows.
    const ReaderCase cases[] = {
        ReaderCase("INTEGRAT with three counts", "INTEGRAT\n3 4 5\n")
            .prints("ZEBL6", 1)
            .leaves([] {
                EXPECT_EQ(gauss1.ng1, 3);
                EXPECT_EQ(gauss1.ng3, 5);
                EXPECT_EQ(gauss1.ng4, 0);
            })
            .lists({"Gauss points: integral equations 3 4 ; null field 5 0"}),
        ReaderCase("MAXDEGRE", "MAXDEGRE\n6\n").prints("ZEBL8", 1).leaves([] { EXPECT_EQ(zebct3.max_degree, 6); }),
        ReaderCase("two SELECT commands append", "SELECT\n2 1\n3\n\nSELECT\n4 -2\n\n")
            .prints("ZEBL17", 2)
            .leaves([] {
                // The first SELECT gives term 1 (degree 2, order 1) and term 2 (degree 3, with no
                // order given, so it reads 0). The second SELECT appends term 3, with degree 4 and
                // order -2.
                EXPECT_EQ(cnuct3.nterms, 3);
                EXPECT_EQ(cnuct3.ideg(2), 3);
                EXPECT_EQ(cnuct3.iord(2), 0);
                EXPECT_EQ(cnuct3.iord(3), -2);
            })
            .lists({"Term 3 : degree 4 , order -2"}),
        ReaderCase(
            "SELECT past its table", "SELECT\n" +
                                         [] {
                                             std::string s;
                                             // i runs from 0 to kMaxSelected, which gives
                                             // kMaxSelected + 1 terms, one past the table; the
                                             // empty record after them would end the list.
                                             for (int i = 0; i <= kMaxSelected; ++i) s += "1 0\n";
                                             return s;
                                         }() +
                                         "\n")
            .stops()
            .prints("ZEBL17", 3)
            .on_terminal_too(),
        ReaderCase("FOURIER", "FOURIER\n2 3\n")
            .prints("ZEBL16", 1)
            .leaves([] {
                EXPECT_EQ(zebct3.fourier_p, 2);
                EXPECT_EQ(zebct3.fourier_q, 3);
                // The term count is (P + 1) × (2Q + 1). P from 0 to 2 gives 3 values and Q from -3
                // to 3 gives 7, so 3 × 7 = 21.
                EXPECT_EQ(zebct3.fourier_terms, 21);
            })
            .lists({"21 coefficients, P from 0 to 2 , Q from -3 to 3"}),
        // The term count sizes the null-field arrays: one past 32 bits, or from a negative P or Q,
        // is refused when read.
        ReaderCase("FOURIER with a term count past 32 bits", "FOURIER\n2147483647 0\n")
            .stops()
            .prints("ZEBL16", 2)
            .on_terminal_too()
            .lists({"P = 2147483647 , Q = 0"}),
        ReaderCase("FOURIER with a product past 32 bits", "FOURIER\n46340 46340\n").stops().prints("ZEBL16", 2),
        ReaderCase("FOURIER with a negative Q", "FOURIER\n2 -1\n").stops().prints("ZEBL16", 2),
        ReaderCase("FOURIER with a negative P", "FOURIER\n-2 0\n").stops().prints("ZEBL16", 2),
        ReaderCase("FOURIER at the largest term count", "FOURIER\n2147483646 0\n").leaves([] {
            // For 2147483646 0 the count is 2147483647 × 1, the largest 32-bit int, and it is
            // taken. One more in P, in the case above, is refused, and so is 46340 46340, whose
            // 46341 × 92681 comes to about 4.29 billion.
            EXPECT_EQ(zebct3.fourier_terms, 2147483647);
        }),
        ReaderCase("two origins and the close-node technique", "ORIGINS\nNUMBER 2\n1 2 3\n4\nCLOSENOD ACTIVATI\n")
            .prints("ZEBL25", 9)
            .leaves([] {
                // ORIGINS reads NUMBER, then one coordinate record per origin, then CLOSENOD. orig
                // takes the coordinate first and the origin second: orig(3, 1) is the 3 of 1 2 3,
                // and orig(1, 2) is the lone 4, whose missing coordinates read as 0.
                EXPECT_EQ(cnuct3.norigins, 2);
                EXPECT_EQ(cnuct2.orig(3, 1), 3.0f);
                EXPECT_EQ(cnuct2.orig(1, 2), 4.0f);
                EXPECT_EQ(cnuct2.orig(2, 2), 0.0f);
                // ACTIVATI gives close_nodes 1. Among the counts, 31 is refused with the limit 30
                // listed beside it, and 0 is refused with the same message.
                EXPECT_EQ(zebct3.close_nodes, 1);
            }),
        ReaderCase("31 origins", "ORIGINS\nNUMBER 31\n")
            .stops()
            .prints("ZEBL25", 3)
            .on_terminal_too()
            .lists({" 31 ", " 30 "}),
        ReaderCase("no origin", "ORIGINS\nNUMBER 0\n").stops().prints("ZEBL25", 3),
        ReaderCase("ORIGINS without NUMBER", "ORIGINS\nCOUNT 2\n").stops().prints("ZEBL25", 2).on_terminal_too(),
        ReaderCase("origins without CLOSENOD", "ORIGINS\nNUMBER 1\n0 0 0\nNEAR ON\n")
            .stops()
            .prints("ZEBL25", 6)
            .on_terminal_too(),
        ReaderCase("CLOSENOD with an unknown switch", "ORIGINS\nNUMBER 1\n0 0 0\nCLOSENOD ON\n")
            .stops()
            .prints("ZEBL25", 7)
            .on_terminal_too(),
        ReaderCase("NORMALNF 2.5", "NORMALNF\n2.5\n").prints("ZEBL29", 2).leaves([] { EXPECT_EQ(cnuct2.cnorm, 2.5); }),
        ReaderCase("NORMALNF 0.0", "NORMALNF\n0.0\n").stops().prints("ZEBL29", 4),
        ReaderCase("NORMALNF without a value", "NORMALNF\n\n").stops().prints("ZEBL29", 3),
        ReaderCase("PRESSURE QUADRATI by abbreviation", "PRESSURE\nQUAD\n").prints("ZEBL24", 2).leaves([] {
            // QUAD is taken as an abbreviation of QUADRATI and gives pressure_form 2.
            EXPECT_EQ(zebct3.pressure_form, 2);
        }),
        ReaderCase("an unknown PRESSURE word only prints", "PRESSURE\nLINEAR\n").prints("ZEBL24", 3).leaves([] {
            // An unknown word prints message 3 without stopping the run and leaves pressure_form
            // at 0.
            EXPECT_EQ(zebct3.pressure_form, 0);
        }),
    };
    for (const auto& c : cases) run_case(c);
}

TEST(ResultsGenerationInterpolationTimeReaders, WordsValuesAndErrors) {
    // RESULTS reads its word from the next record, and CARTESIA gives result_form 1.
    const ReaderCase cases[] = {
        ReaderCase("RESULTS CARTESIA", "RESULTS\nCARTESIA\n").prints("ZEBL27", 3).leaves([] {
            EXPECT_EQ(zebct3.result_form, 1);
        }),
        ReaderCase("RESULTS without a word", "RESULTS\n\n").stops().prints("ZEBL27", 1).on_terminal_too(),
        ReaderCase("RESULTS with an unknown word", "RESULTS\nPOLAR\n").stops().prints("ZEBL27", 2).on_terminal_too(),
        ReaderCase("PRE-VOR TEST is the test mode", "GENERATI PRE-VOR TEST\n").prints("ZEBL18", 5).leaves([] {
            // generation is 3 for PRE-VOR TEST and 2 for POST-VOR. PRE-VOR with any other third
            // word gives 1, so it is taken as plain PRE-VOR rather than refused.
            EXPECT_EQ(zebct3.generation, 3);
        }),
        ReaderCase("POST-VOR", "GENERATI POST-VOR\n").prints("ZEBL18", 4).leaves([] {
            EXPECT_EQ(zebct3.generation, 2);
        }),
        ReaderCase("PRE-VOR with another third word", "GENERATI PRE-VOR CHECK\n").prints("ZEBL18", 3).leaves([] {
            EXPECT_EQ(zebct3.generation, 1);
        }),
        ReaderCase("unknown generation mode", "GENERATI VOR\n").stops().prints("ZEBL18", 1).on_terminal_too(),
        ReaderCase("storage phase", "INTERPOL STORAGE\nBOUNDS 100 200\nMAXFREQ 300\n")
            .prints("ZEBL23", 8)
            .leaves([] {
                // STORAGE is phase 1 and reads BOUNDS and then MAXFREQ; the two bounds go to f1
                // and f2 and are listed as 100.000 and 200.000.
                EXPECT_EQ(zebct3.interpolation, 1);
                EXPECT_EQ(zebct2.f1, 100.0f);
                EXPECT_EQ(zebct2.f2, 200.0f);
                EXPECT_EQ(zebct2.fmax, 300.0f);
            })
            .lists({"100.000", "200.000"}),
        ReaderCase("interpolation phase keeping the bound files",
                   "INTERPOL FREQUENC\nBOUNDS 100 200\nMATRICES KEEPING\n")
            .prints("ZEBL23", 12)
            .leaves([] {
                // FREQUENC is phase 2 and reads BOUNDS and then MATRICES, where KEEPING gives
                // bound_files 2.
                EXPECT_EQ(zebct3.interpolation, 2);
                EXPECT_EQ(zebct3.bound_files, 2);
            }),
        ReaderCase("INTERPOL without a phase", "INTERPOL\n").stops().prints("ZEBL23", 7).on_terminal_too(),
        ReaderCase("bounds record without BOUNDS", "INTERPOL STORAGE\nLIMITS 1 2\n")
            .stops()
            .prints("ZEBL23", 1)
            .on_terminal_too(),
        ReaderCase("bounds record of one value", "INTERPOL STORAGE\nBOUNDS 100\n")
            .stops()
            .prints("ZEBL23", 2)
            .on_terminal_too(),
        ReaderCase("storage phase without MAXFREQ", "INTERPOL STORAGE\nBOUNDS 1 2\nFMAX 3\n")
            .stops()
            .prints("ZEBL23", 3)
            .on_terminal_too(),
        ReaderCase("MAXFREQ without its value", "INTERPOL STORAGE\nBOUNDS 1 2\nMAXFREQ\n\n")
            .stops()
            .prints("ZEBL23", 4)
            .on_terminal_too(),
        ReaderCase("interpolation phase without MATRICES", "INTERPOL FREQUENC\nBOUNDS 1 2\nMATRIX KEEPING\n")
            .stops()
            .prints("ZEBL23", 5)
            .on_terminal_too(),
        ReaderCase("MATRICES with an unknown word", "INTERPOL FREQUENC\nBOUNDS 1 2\nMATRICES SAVE\n")
            .stops()
            .prints("ZEBL23", 6)
            .on_terminal_too(),
        ReaderCase("a lone + selects +IWT", "TIMEDEP\n+\n")
            .prints("ZEBL13", 1)
            .leaves([] { EXPECT_EQ(zebct2.time_sign, 1.0f); })
            .lists({"+IWT"}),
        ReaderCase("TIMED selects the time convention", "TIMED\n-IWT\n").leaves([] {
            // TIMED is taken as an abbreviation of TIMEDEP, and -IWT gives time_sign -1, where a
            // lone + gave 1.
            EXPECT_EQ(zebct2.time_sign, -1.0f);
        }),
        ReaderCase("IWT matches nothing and only prints", "TIMEDEP\nIWT\n").prints("ZEBL13", 2).leaves([] {
            // IWT without a sign matches no entry: message 2 is printed, the run goes on, and
            // time_sign keeps its start value of 0.
            EXPECT_EQ(zebct2.time_sign, 0.0f);
        }),
        ReaderCase("HARMONIC only echoes", "HARMONIC\n4\n")
            .prints("ZEBL12", 1)
            .leaves([] { EXPECT_EQ(zebct3.harmonic, 0); })
            .lists({" 4 "}),
    };
    for (const auto& c : cases) run_case(c);
}
