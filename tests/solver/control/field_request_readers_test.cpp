// The field-request readers (FARFIELD, NEARFIEL) run through the command loop on small command files:
// the diagrams and points in the request blocks, their listing lines, the pattern files they open,
// and the message and exit code of each input error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "runtime/platform/record_io.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/command_session.h"

using namespace zeb;
using zebtest::CommandSession;
using zebtest::ReaderCase;
using zebtest::repeat;
using zebtest::run_case;

namespace {

// The unit is open on the file of that name, which exists.
bool open_on_disk(int32_t unit, const char* file) {
    // A unit of 0 is the cleared value that the session's block reset leaves, so it counts as not
    // open without asking the record layer. Only a unit that is both open and on an existing file
    // passes.
    if (unit == 0 || !rio::is_open(unit)) return false;
    // Only the last component of the unit's path is compared, so the scratch directory the session
    // writes in does not matter. The file must also exist on disk, not just be named by the unit.
    const std::filesystem::path path = rio::unit_path(unit);
    return path.filename() == file && std::filesystem::exists(path);
}

}  // namespace

// Each case is a whole command file: run_case puts a "* name" title line first and appends END
// (FIN in the French row) unless without_end is set.
TEST(FarFieldReader, DiagramsModesAndSweeps) {
    // Every case gives the command word on its own record, then its items, then an empty record
    // before the end word.
    const std::string far = "FARFIELD\n";
    const ReaderCase cases[] = {
        ReaderCase("a bistatic diagram of fixed theta", far + "PATTERN BISTATIC\nTHETA 90\nSPAN PHI 0 360\nSTEP 10\n\n")
            .prints("ZEBL7", 6)
            .leaves([] {
                // One SPAN/STEP sweep is one diagram. With THETA fixed the form is 1, and the next
                // case shows a fixed PHI giving form 2. Mode 2 comes from BISTATIC and mode 1 from
                // MONOSTAT.
                EXPECT_EQ(dirc7.nfar, 1);
                EXPECT_EQ(dirc7.form(1), 1);
                EXPECT_EQ(dirc7.mode(1), 2);
                EXPECT_EQ(dirc6.fixed(1), 90.0f);
                EXPECT_EQ(dirc6.start(1), 0.0f);
                EXPECT_EQ(dirc6.end(1), 360.0f);
                EXPECT_EQ(dirc6.step(1), 10.0f);
                // The pattern file is named after the job "CASE" that the session sets, hence
                // case.pat.
                EXPECT_TRUE(open_on_disk(dirc7.pat_unit, "case.pat"));
            })
            .lists({zebtest::message_text("ZEBL7", 2, 1), "Bistatic diagram 1", "Fixed theta (degrees):   90.0000",
                    "Phi from   0.00000     to   360.000     by steps of   10.0000"}),
        ReaderCase("items spread over records at will; bounds given high to low; modes per PATTERN",
                   far +
                       "PATTERN MONOSTAT PHI 45 SPAN THETA\n360 0 STEP\n10\nPATTERN BISTATIC\nTHETA 30 SPAN\nPHI 0 90 "
                       "STEP 30\n\n")
            .prints("ZEBL7", 3)
            .leaves([] {
                // Two PATTERN items give two diagrams, and each diagram takes the mode of the
                // PATTERN before it, not the first one's.
                EXPECT_EQ(dirc7.nfar, 2);
                EXPECT_EQ(dirc7.form(1), 2);
                EXPECT_EQ(dirc7.mode(1), 1);
                // The THETA bounds were written 360 then 0 and are stored low to high: start 0,
                // end 360.
                EXPECT_EQ(dirc6.start(1), 0.0f);
                EXPECT_EQ(dirc6.end(1), 360.0f);
                EXPECT_EQ(dirc7.form(2), 1);
                EXPECT_EQ(dirc7.mode(2), 2);
                EXPECT_EQ(dirc6.step(2), 30.0f);
            })
            .lists({"Monostatic diagram 1", "Fixed phi (degrees):   45.0000", "Theta from", "Bistatic diagram 2"}),
        ReaderCase("a diagram before any PATTERN item is bistatic", far + "THETA 90 SPAN PHI 0 180 STEP 90\n\n")
            .leaves([] { EXPECT_EQ(dirc7.mode(1), 2); }),
        ReaderCase("no diagram: the heading, and the file is still opened", far + "\n").prints("ZEBL7", 2).leaves([] {
            // With no item at all the count stays 0, yet the pattern file is still made and left
            // open.
            EXPECT_EQ(dirc7.nfar, 0);
            EXPECT_TRUE(open_on_disk(dirc7.pat_unit, "case.pat"));
        }),
        ReaderCase("a second command replaces the first and reopens the file on its own unit",
                   far + "THETA 90 SPAN PHI 0 180 STEP 90\nPHI 0 SPAN THETA 0 90 STEP 45\n\n" + far +
                       "PHI 10 SPAN THETA 0 90 STEP 45\n\n")
            .leaves([] {
                // The second FARFIELD's single diagram replaces the two of the first, so the count
                // is 1, not 3, and the fixed angle is the second command's 10.
                EXPECT_EQ(dirc7.nfar, 1);
                EXPECT_EQ(dirc6.fixed(1), 10.0f);
                EXPECT_TRUE(open_on_disk(dirc7.pat_unit, "case.pat"));
            }),
        ReaderCase("French row", "CHAMPLOI\nDIAGRAMM MONOSTAT\nTHETA 90 VARIATIO PHI 0 90 PAS 45\n\n").leaves([] {
            // The French keywords DIAGRAMM, VARIATIO and PAS fill the same fields as PATTERN, SPAN
            // and STEP.
            EXPECT_EQ(dirc7.mode(1), 1);
            EXPECT_EQ(dirc6.step(1), 45.0f);
        }),
        ReaderCase("the sweep names the fixed angle", far + "THETA 90 SPAN THETA 0 90 STEP 10\n\n")
            .stops()
            .prints("ZEBL7", 9)
            .on_terminal_too()
            .lists({"diagram 1 , wrong or missing item: THETA"}),
        ReaderCase("a step that does not divide the sweep", far + "THETA 90 SPAN PHI 0 90 STEP 7\n\n")
            .stops()
            .prints("ZEBL7", 9),
        ReaderCase("a step of 0", far + "THETA 90 SPAN PHI 0 90 STEP 0\n\n").stops().prints("ZEBL7", 9),
        // A negative step divides the sweep whichever way the bounds are given, yet no count of
        // directions can follow from it: it is refused when read, before any work.
        ReaderCase("a negative step", far + "THETA 90 SPAN PHI 0 360 STEP -10\n\n").stops().prints("ZEBL7", 9),
        ReaderCase("a negative step with the bounds high to low", far + "PHI 0 SPAN THETA 180 0 STEP -45\n\n")
            .stops()
            .prints("ZEBL7", 9),
        ReaderCase("a step of 0 over an empty sweep", far + "THETA 90 SPAN PHI 0 0 STEP 0\n\n")
            .stops()
            .prints("ZEBL7", 9),
        ReaderCase("the bounds on two records", far + "THETA 90 SPAN PHI 0\n90 STEP 10\n\n").stops().prints("ZEBL7", 9),
        ReaderCase("an unknown item", far + "RANGE 90\n\n").stops().prints("ZEBL7", 9).lists({"RANGE"}),
        ReaderCase("an unknown mode", far + "PATTERN TRISTATI\n\n").stops().prints("ZEBL7", 9),
        ReaderCase("a fixed angle missing", far + "THETA\n\n").stops().prints("ZEBL7", 9),
        ReaderCase("the 81st diagram", far + repeat("THETA 0 SPAN PHI 0 10 STEP 10\n", 81) + "\n")
            .stops()
            .prints("ZEBL7", 1)
            .lists({"more than 80 diagrams"}),
    };
    // Each run_case builds its own CommandSession, which clears the blocks and gives a fresh
    // scratch directory, so no case sees another's diagrams or files. Only the case named "French
    // row" runs with the language-0 keyword row.
    for (const auto& c : cases) run_case(c, c.name == "French row" ? 0 : 1);
}

// The near-field cases share the far-field tables, but they report errors under ZEBL21 message 11
// and write to their own pattern file.
TEST(NearFieldReader, DiagramsAndPointLists) {
    const std::string near = "NEARFIEL\n";
    const ReaderCase cases[] = {
        ReaderCase("a monostatic diagram of fixed phi at a distance",
                   near + "PATTERN MONOSTAT PHI 30 DISTANCE 5 SPAN THETA 180 0 STEP 15\n\n")
            .prints("ZEBL21", 8)
            .leaves([] {
                // Near-field requests are stored from index 81 on in the same form, mode, fixed
                // and sweep arrays, past the 80 the far-field limit allows. Their distances have
                // their own index starting at 1.
                EXPECT_EQ(dirc7.nnear, 1);
                // As in the far field, a fixed PHI gives form 2. The bounds 180 0 are stored low
                // to high.
                EXPECT_EQ(dirc7.form(81), 2);
                EXPECT_EQ(dirc7.mode(81), 1);
                EXPECT_EQ(dirc6.fixed(81), 30.0f);
                EXPECT_EQ(dirc6.distance(1), 5.0f);
                EXPECT_EQ(dirc6.start(81), 0.0f);
                EXPECT_EQ(dirc6.end(81), 180.0f);
                EXPECT_EQ(dirc6.step(81), 15.0f);
                EXPECT_TRUE(open_on_disk(dirc7.patfl_unit, "case.patfl"));
            })
            .lists({"Request 1", "Fixed phi (degrees):   30.0000", "Distance from the origin:   5.00000"}),
        ReaderCase("two point lists: two requests that both use the second list",
                   near + "NODES NUMBER 3\n1 2 3\n4 5 6\n7 8 9\nNODES\nNUMBER\n2\n10 11 12\n13\n\n")
            .leaves([] {
                // Each NODES item adds a request of form 3 with mode 2. The point list, however,
                // is replaced: npoints is the second list's count of 2, and both requests read
                // those points.
                EXPECT_EQ(dirc7.nnear, 2);
                EXPECT_EQ(dirc7.form(81), 3);
                EXPECT_EQ(dirc7.form(82), 3);
                EXPECT_EQ(dirc7.mode(82), 2);
                EXPECT_EQ(dirc7.npoints, 2);
                // Each point record fills x, y and z in order, so "10 11 12" gives px 10 and pz
                // 12.
                EXPECT_EQ(dirc6.px(1), 10.0f);
                EXPECT_EQ(dirc6.pz(1), 12.0f);
                EXPECT_EQ(dirc6.px(2), 13.0f);  // a record of one value: (13, 0, 0)
                EXPECT_EQ(dirc6.py(2), 0.0f);
                EXPECT_EQ(dirc6.pz(2), 0.0f);
            })
            .lists({"Request 2"}),
        ReaderCase("the points are listed above print level 1", "PRINTING\n2\n" + near + "NODES NUMBER 1\n1 2 3\n\n")
            .prints("ZEBL21", 9)
            .lists({"Point 1 : x =   1.00000"}),
        ReaderCase("a theta diagram after a point list", near + "NODES NUMBER 1\n0 0 1\nPATTERN BISTATIC THETA 90\n"
                                                                "DISTANCE 2 SPAN PHI 0 360 STEP 90\n\n")
            .prints("ZEBL21", 6)
            .leaves([] {
                // The point list is request 1 and the diagram is request 2 at index 82. Its
                // distance sits at distance(2), so distances are numbered by request, not by
                // diagram.
                EXPECT_EQ(dirc7.nnear, 2);
                EXPECT_EQ(dirc7.form(82), 1);
                EXPECT_EQ(dirc7.mode(82), 2);
                EXPECT_EQ(dirc6.distance(2), 2.0f);
            }),
        ReaderCase("French row",
                   "CHAMPPRO\nPOINTS NOMBRE 1\n1 1 1\nDIAGRAMM BISTATIQ THETA 0 DISTANCE 1\n"
                   "VARIATIO PHI 0 10 PAS 10\n\n")
            .leaves([] { EXPECT_EQ(dirc7.nnear, 2); }),
        ReaderCase("a second command replaces the first",
                   near + "NODES NUMBER 1\n1 1 1\nNODES NUMBER 1\n2 2 2\n\n" + near + "NODES NUMBER 1\n3 3 3\n\n")
            .leaves([] {
                // The second NEARFIEL drops both requests of the first. Only its one point
                // remains, at x = 3, and its file is made again as case.patfl.
                EXPECT_EQ(dirc7.nnear, 1);
                EXPECT_EQ(dirc6.px(1), 3.0f);
                EXPECT_TRUE(open_on_disk(dirc7.patfl_unit, "case.patfl"));
            }),
        ReaderCase("no request", near + "\n").stops().prints("ZEBL21", 11).on_terminal_too(),
        ReaderCase("NUMBER 1501", near + "NODES NUMBER 1501\n\n").stops().prints("ZEBL21", 11).lists({"NUMBER"}),
        ReaderCase("NUMBER 0", near + "NODES NUMBER 0\n\n").stops().prints("ZEBL21", 11),
        ReaderCase("a point record without values", near + "NODES NUMBER 2\n1 1 1\n\n").stops().prints("ZEBL21", 11),
        ReaderCase("NODES without NUMBER", near + "NODES 2\n\n").stops().prints("ZEBL21", 11),
        ReaderCase("PATTERN without its mode", near + "PATTERN THETA 90 DISTANCE 1 SPAN PHI 0 90 STEP 10\n\n")
            .stops()
            .prints("ZEBL21", 11),
        ReaderCase("a diagram without its distance", near + "PATTERN MONOSTAT THETA 90 SPAN PHI 0 90 STEP 10\n\n")
            .stops()
            .prints("ZEBL21", 11)
            .lists({"SPAN"}),
        ReaderCase("a step that does not divide the sweep",
                   near + "PATTERN MONOSTAT THETA 90 DISTANCE 1 SPAN PHI 0 90 STEP 7\n\n")
            .stops()
            .prints("ZEBL21", 11),
        ReaderCase("a negative step", near + "PATTERN BISTATIC PHI 0 DISTANCE 2 SPAN THETA 0 180 STEP -30\n\n")
            .stops()
            .prints("ZEBL21", 11),
        ReaderCase("a negative step with the bounds high to low",
                   near + "PATTERN MONOSTAT THETA 90 DISTANCE 1 SPAN PHI 90 0 STEP -10\n\n")
            .stops()
            .prints("ZEBL21", 11),
        ReaderCase("the 81st request", near + repeat("NODES NUMBER 1\n0 0 0\n", 81) + "\n")
            .stops()
            .prints("ZEBL21", 1)
            .lists({"more than 80 requests"}),
    };
    // As for the far field, only the French row case uses language 0, and each case runs in its
    // own session.
    for (const auto& c : cases) run_case(c, c.name == "French row" ? 0 : 1);
}

// The unit of the first command is given back before the file is made again: commands repeated
// many times never run the pool dry.
TEST(FarFieldReader, RepeatedCommandsGiveTheirUnitsBack) {
    // One command file holds 40 rounds of both commands, 80 reopenings in all. If a unit were not
    // freed before its file was made again, the pool would be drawn down each round.
    CommandSession s("* repeated\n" + repeat("FARFIELD\n\nNEARFIEL\nNODES NUMBER 1\n0 0 0\n\n", 40) + "END\n", 1);
    s.run();
    // After the last round, each block still holds a unit that is open on its own pattern file.
    EXPECT_TRUE(open_on_disk(dirc7.pat_unit, "case.pat"));
    EXPECT_TRUE(open_on_disk(dirc7.patfl_unit, "case.patfl"));
}
