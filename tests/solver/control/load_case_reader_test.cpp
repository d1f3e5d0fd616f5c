// The load-case reader (PROPAGAT) run through the command loop on small command files: the case
// count and kinds, the sources, plane waves, user incident pressure and prescribed displacements in
// the load blocks, the displacement arrays allocated by generation mode, the refusal of a case
// holding node values before every NODES command, and the message and exit code of each input error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "solver/state/run_blocks.h"
#include "tests/solver/control/command_session.h"

using namespace zeb;
using zebtest::ReaderCase;
using zebtest::repeat;
using zebtest::run_case;

namespace {

// Three nodes at the origin, at x = 1 and at y = 1, with an empty record ending the NODES list.
// Cases that hold one value per node are read after it, so their arrays get three entries.
const std::string kThreeNodes = "NODES\n0 0 0\n1 0 0\n0 1 0\n\n";

// True when the displacement array that D keeps for load case L has storage. Load cases are
// numbered from 1, as in every expectation here.
bool allocated(const DisplacementAnchor& d, int32_t l) { return d.data(l).allocated(); }

}  // namespace

TEST(LoadCaseReader, RadiationCases) {
    // Limits met in these cases: at most 64 point sources per case (the 65th stops the run and the
    // listing names source 64), node numbers from 1 to the node count, and a node number too large
    // for an int32 reported as 2147483647.
    const ReaderCase cases[] = {
        ReaderCase("point sources", "PROPAGAT RADIATIO\nDISPLACE ANALYTIC\n1 2 3 0.5\n4 5 0 -2\n\n")
            .prints("ZEBL19", 6)
            .leaves([] {
                // One PROPAGAT RADIATIO command gives one load case. Point sources give that case
                // kind 1 and the run's load_kinds 1.
                EXPECT_EQ(zebct3.load_cases, 1);
                EXPECT_EQ(zebct3.load_kinds, 1);
                EXPECT_EQ(zebct3.load_kind(1), 1);
                // Both source records are counted. The empty record after them ends the list and
                // adds no source.
                EXPECT_EQ(sourc2(1), 2);
                // sourc1 is indexed (source, case). The first record, 1 2 3 0.5, gives x, y, z and
                // strength in that order.
                EXPECT_EQ(sourc1.xs(1, 1), 1.0f);
                EXPECT_EQ(sourc1.ys(1, 1), 2.0f);
                EXPECT_EQ(sourc1.zs(1, 1), 3.0f);
                EXPECT_EQ(sourc1.qs(1, 1), 0.5f);
                EXPECT_EQ(sourc1.xs(2, 1), 4.0f);
                // A negative strength is kept as read.
                EXPECT_EQ(sourc1.qs(2, 1), -2.0f);
                // Outside POST-VOR and the interpolation phase, point sources get no displacement
                // arrays; the later cases show both of those exceptions.
                EXPECT_FALSE(allocated(depla1, 1));
            })
            .lists({zebtest::message_text("ZEBL19", 5, 1), "Source 2 : x =   4.00000"}),
        ReaderCase("displacements given on a mesh of 3 nodes: 3 real records, then 3 imaginary ones",
                   kThreeNodes + "PROPAGAT RADIATIO\nDISPLACE INCOMING\n" +
                       "3 1 2 3\n1 4 5 6\n2.5 7 8 9\n1 -1 -2 -3\n3 10 20 30\n2 0.5 0 0\n")
            .prints("ZEBL19", 10)
            .leaves([] {
                // DISPLACE INCOMING records make the case kind 2. Six records are read for three
                // nodes: the first three set real parts and the next three imaginary parts, each
                // giving a node number and its x, y, z values.
                EXPECT_EQ(zebct3.load_kind(1), 2);
                // The array length is the node count when the case is read, 3 here.
                EXPECT_EQ(depla1.data(1).n, 3);
                // Node 1 takes real x = 4 from record 1 4 5 6 and imaginary x = -1 from record 1
                // -1 -2 -3. depla1, depla2 and depla3 hold the x, y and z components.
                EXPECT_EQ(depla1.data(1)(1), dcomplex(4, -1));
                EXPECT_EQ(depla2.data(1)(1), dcomplex(5, -2));
                EXPECT_EQ(depla3.data(1)(1), dcomplex(6, -3));
                // 2.5 rounds away from zero: its record replaces the real parts of node 3.
                EXPECT_EQ(depla1.data(1)(3), dcomplex(7, 10));
                // Node 3 z: the real 9 comes from the 2.5 record and the imaginary 30 from record
                // 3 10 20 30.
                EXPECT_EQ(depla3.data(1)(3), dcomplex(9, 30));
                // A part that no record sets stays zero. Node 2 has only the imaginary record 2
                // 0.5 0 0.
                EXPECT_EQ(depla1.data(1)(2), dcomplex(0, 0.5));  // node 2 has no real-part record
            }),
        ReaderCase("displacements from the finite-element package", kThreeNodes + "PROPAGAT RADIATIO\n\n")
            .prints("ZEBL19", 11)
            .leaves([] {
                // With no DISPLACE record, the empty record ends the block. The case is still kind
                // 2, and all three component arrays are allocated for the three nodes.
                EXPECT_EQ(zebct3.load_kind(1), 2);
                EXPECT_TRUE(allocated(depla1, 1) && allocated(depla2, 1) && allocated(depla3, 1));
            }),
        ReaderCase("PRE-VOR: the displacement records are read and dropped, nothing is allocated",
                   kThreeNodes + "GENERATI PRE-VOR\nPROPAGAT RADIATIO\nDISPLACE INCOMING\n" + repeat("9 1 1 1\n", 6) +
                       "PROPAGAT RADIATIO\n\n")
            .leaves([] {
                // Both PROPAGAT commands count as cases even though nothing is allocated. All six
                // records name node 9 of a 3-node mesh and no error stops the run, so dropped
                // records are not range-checked.
                EXPECT_EQ(zebct3.load_cases, 2);
                EXPECT_FALSE(allocated(depla1, 1));
                EXPECT_FALSE(allocated(depla1, 2));
            }),
        ReaderCase("POST-VOR: point sources get their displacement arrays",
                   kThreeNodes + "GENERATI POST-VOR\nPROPAGAT RADIATIO\nDISPLACE ANALYTIC\n0 0 0 1\n\n")
            .leaves([] { EXPECT_TRUE(allocated(depla3, 1)); }),
        ReaderCase("the interpolation phase gives point sources their displacement arrays",
                   kThreeNodes + "INTERPOL FREQUENC\nBOUNDS 100 200\nMATRICES\nKEEPING\n"
                                 "PROPAGAT RADIATIO\nDISPLACE ANALYTIC\n0 0 0 1\n\n")
            .leaves([] { EXPECT_TRUE(allocated(depla1, 1)); }),
        ReaderCase("a source without strength", "PROPAGAT RADIATIO\nDISPLACE ANALYTIC\n1 2 3 0.5\n4 5\n\n")
            .stops()
            .prints("ZEBL19", 24)
            .on_terminal_too(),
        ReaderCase("unknown displacement origin", "PROPAGAT RADIATIO\nDISPLACE OUTSIDE\n")
            .stops()
            .prints("ZEBL19", 4)
            .on_terminal_too()
            .lists({"OUTSIDE"}),
        ReaderCase("a 65th point source", "PROPAGAT RADIATIO\nDISPLACE ANALYTIC\n" + repeat("1 2 3 4\n", 65) + "\n")
            .stops()
            .prints("ZEBL19", 3)
            .on_terminal_too()
            .lists({"Source 64 "}),
        ReaderCase("a displacement record naming node 4 of 3",
                   kThreeNodes + "PROPAGAT RADIATIO\nDISPLACE INCOMING\n1 0 0 0\n4 0 0 0\n")
            .stops()
            .prints("ZEBL19", 12)
            .on_terminal_too()
            .lists({"node number 4 outside the range 1 to 3 in load case 1"}),
        ReaderCase("a displacement record without values names node 0",
                   kThreeNodes + "PROPAGAT RADIATIO\nDISPLACE INCOMING\n1 0 0 0\n\n")
            .stops()
            .prints("ZEBL19", 12),
        ReaderCase("a huge node number", kThreeNodes + "PROPAGAT RADIATIO\nDISPLACE INCOMING\n1E20 0 0 0\n")
            .stops()
            .prints("ZEBL19", 12)
            .lists({"2147483647"}),
    };
    for (const auto& c : cases) run_case(c);
}

// A case that holds one displacement per node (its arrays, or the records of DISPLACE INCOMING)
// needs every node before it: given before NODES, or followed by a second NODES command, its arrays
// would be shorter than the mesh and the assembly would read past them. Both orders are refused.
TEST(LoadCaseReader, CasesHoldingOneValuePerNodeFollowEveryNodesCommand) {
    // Six records naming node 1: twice the three nodes of kThreeNodes. Read after NODES, they
    // exactly fill the real and imaginary passes.
    const std::string displacements = "PROPAGAT RADIATIO\nDISPLACE INCOMING\n" + repeat("1 1 0 0\n", 6);
    // The first four cases put a per-node case before NODES and stop with ZEBL19 22. The next two
    // put NODES after such a case and stop with ZEBL1 5 from the NODES reader. In the third case
    // the scattering case holds nothing, so only case 2 is named.
    const ReaderCase cases[] = {
        ReaderCase("DISPLACE INCOMING before NODES", displacements + kThreeNodes)
            .stops()
            .prints("ZEBL19", 22)
            .on_terminal_too()
            .lists({"load case 1 holds one displacement per node"}),
        ReaderCase("PRE-VOR: DISPLACE INCOMING before NODES would count its records on no node",
                   "GENERATI PRE-VOR\n" + displacements + kThreeNodes)
            .stops()
            .prints("ZEBL19", 22),
        ReaderCase("displacements from the finite-element package before NODES",
                   "PROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\nPROPAGAT RADIATIO\n\n" + kThreeNodes)
            .stops()
            .prints("ZEBL19", 22)
            .lists({"load case 2 holds"}),
        ReaderCase("POST-VOR: a scattering case before NODES",
                   "GENERATI POST-VOR\nPROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\n" + kThreeNodes)
            .stops()
            .prints("ZEBL19", 22),
        ReaderCase("NODES, DISPLACE INCOMING, NODES", kThreeNodes + displacements + "NODES\n1 1 1\n\n")
            .stops()
            .prints("ZEBL1", 5)
            .on_terminal_too()
            .lists({"load case 1 already holds"}),
        ReaderCase("NODES after a POST-VOR point-source case with its arrays",
                   kThreeNodes + "GENERATI POST-VOR\nPROPAGAT RADIATIO\nDISPLACE ANALYTIC\n0 0 0 1\n\n" + kThreeNodes)
            .stops()
            .prints("ZEBL1", 5),
        ReaderCase("two NODES commands before the case: its arrays hold every node",
                   "NODES\n0 0 0\n1 0 0\n\nNODES\n0 1 0\n\nPROPAGAT RADIATIO\nDISPLACE INCOMING\n"
                   "1 0 0 0\n2 0 0 0\n3 7 8 9\n1 0 0 0\n2 0 0 0\n3 0 0 -9\n")
            .leaves([] {
                // Two NODES commands give 2 + 1 = 3 nodes before the case, so every component
                // array has 3 entries.
                EXPECT_EQ(zebct3.n, 3);
                for (const DisplacementAnchor* d : {&depla1, &depla2, &depla3}) EXPECT_EQ(d->data(1).n, 3);
                // Node 3 z: real 9 from record 3 7 8 9 and imaginary -9 from record 3 0 0 -9.
                EXPECT_EQ(depla3.data(1)(3), dcomplex(9, -9));
            }),
        ReaderCase("PRE-VOR: a case of the finite-element package holds nothing and may come first",
                   "GENERATI PRE-VOR\nPROPAGAT RADIATIO\n\n" + kThreeNodes)
            .leaves([] {
                // In PRE-VOR the finite-element case allocates nothing. NODES may therefore follow
                // it, and it still brings the node count to 3.
                EXPECT_EQ(zebct3.load_cases, 1);
                EXPECT_EQ(zebct3.n, 3);
                EXPECT_FALSE(allocated(depla1, 1));
            }),
        ReaderCase("point sources hold no node values and may come first",
                   "PROPAGAT RADIATIO\nDISPLACE ANALYTIC\n0 0 0 1\n\n" + kThreeNodes)
            .leaves([] { EXPECT_EQ(zebct3.n, 3); }),
    };
    for (const auto& c : cases) run_case(c);
}

TEST(LoadCaseReader, ScatteringCasesAndKinds) {
    // Limits met in these cases: 1 to 64 plane waves per case, a nonzero number after PRESSURE
    // PROGRAMM (0 stops with ZEBL19 21), at most 10 load cases, and a kind word required on the
    // PROPAGAT record.
    const ReaderCase cases[] = {
        ReaderCase("two plane waves, degrees turned into radians", "PROPAGAT SCATTERI\nPLANEWAV\n2\n1 90 180\n0.5 45\n")
            .prints("ZEBL19", 18)
            .leaves([] {
                // Plane waves make the case kind 3 and the run's load_kinds 2. A radiation case
                // alone gives 1, and both kinds together give 3, as checked below.
                EXPECT_EQ(zebct3.load_kinds, 2);
                EXPECT_EQ(zebct3.load_kind(1), 3);
                EXPECT_EQ(ondpl2(1), 2);
                // Record 1 90 180 gives amplitude, theta and phi, with the angles in degrees: 90
                // becomes pi/2 and 180 becomes pi.
                EXPECT_EQ(ondpl1.amp(1, 1), 1.0f);
                EXPECT_DOUBLE_EQ(ondpl1.theta(1, 1), zebct1.pi / 2);
                EXPECT_DOUBLE_EQ(ondpl1.phi(1, 1), zebct1.pi);
                EXPECT_EQ(ondpl1.amp(2, 1), 0.5f);
                EXPECT_DOUBLE_EQ(ondpl1.theta(2, 1), zebct1.pi / 4);
                // Record 0.5 45 has no phi, so phi is read as zero.
                EXPECT_EQ(ondpl1.phi(2, 1), 0.0);
            })
            .lists({zebtest::message_text("ZEBL19", 14, 1), "Number of plane waves: 2"}),
        ReaderCase("a plane-wave record without values is reported and read as zeros",
                   "PROPAGAT SCATTERI\nPLANEWAV\n1\n\n")
            .prints("ZEBL19", 17)
            .on_terminal_too()
            .leaves([] {
                // The empty record still counts as wave 1. Its values are read as zeros after the
                // ZEBL19 17 report.
                EXPECT_EQ(ondpl2(1), 1);
                EXPECT_EQ(ondpl1.amp(1, 1), 0.0f);
            }),
        ReaderCase("user incident pressure", "PROPAGAT SCATTERI\nPRESSURE PROGRAMM\n3\n")
            .prints("ZEBL19", 20)
            .leaves([] { EXPECT_EQ(ondpl2(1), -3); }),
        // A scattering case without an incident field printed zero pressures with exit 0: refused, naming the
        // case and the line of the record that should have given the field.
        ReaderCase("PRESSURE without PROGRAMM",
                   "PROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\nPROPAGAT SCATTERI\nPRESSURE\n\n")
            .stops()
            .prints("ZEBL19", 26)
            .on_terminal_too()
            .lists({"load case 2 has no incident field: the record at line 7"}),
        ReaderCase("PRESSURE followed by another word", "PROPAGAT SCATTERI\nPRESSURE PLANEWAV\n1\n")
            .stops()
            .prints("ZEBL19", 26)
            .lists({"load case 1 has no incident field: the record at line 3"}),
        ReaderCase("an unknown incident field", "PROPAGAT SCATTERI\nSPHERICA\nPROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\n")
            .stops()
            .prints("ZEBL19", 26)
            .lists({"load case 1 has no incident field: the record at line 3"}),
        ReaderCase("an empty record after the command", "PROPAGAT SCATTERI\n\n")
            .stops()
            .prints("ZEBL19", 26)
            .lists({"load case 1 has no incident field: the record at line 3"}),
        ReaderCase("French row without PROGRAMM", "PROPAGAT DIFFRACT\nPRESSION\n\n").stops().prints("ZEBL19", 26),
        ReaderCase("radiation then scattering gives both kinds",
                   "PROPAGAT RADIATIO\nDISPLACE ANALYTIC\n0 0 0 1\n\nPROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\n")
            .leaves([] {
                // load_kinds 3 combines radiation (1) with scattering (2), while each case keeps
                // its own kind.
                EXPECT_EQ(zebct3.load_kinds, 3);
                EXPECT_EQ(zebct3.load_kind(1), 1);
                EXPECT_EQ(zebct3.load_kind(2), 3);
            }),
        ReaderCase("POST-VOR: a scattering case stays one and has its own displacement arrays",
                   kThreeNodes + "GENERATI POST-VOR\nPROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\n")
            .leaves([] {
                // POST-VOR leaves the scattering case kind 3 and load_kinds 2, but allocates its
                // displacement arrays for the three nodes.
                EXPECT_EQ(zebct3.load_kinds, 2);
                EXPECT_EQ(zebct3.load_kind(1), 3);
                EXPECT_TRUE(allocated(depla2, 1));
            }),
        ReaderCase("French row", "PROPAGAT DIFFRACT\nONDEPLAN\n1\n1 0 0\n").leaves([] { EXPECT_EQ(ondpl2(1), 1); }),
        // A missing wave record never takes the next command as data.
        ReaderCase("fewer wave records than waves",
                   "PROPAGAT SCATTERI\nPLANEWAV\n2\n1 90 180\nFARFIELD\n"
                   "THETA 90 SPAN PHI 0 360 STEP 10\n\n")
            .stops()
            .prints("ZEBL19", 23)
            .on_terminal_too()
            .lists({"PLANEWAV: wave 2 of 2 has no record", " >>>LINE 6 OF "}),
        ReaderCase("PLANEWAV 0", "PROPAGAT SCATTERI\nPLANEWAV\n0\n").stops().prints("ZEBL19", 16).on_terminal_too(),
        ReaderCase("PLANEWAV 65", "PROPAGAT SCATTERI\nPLANEWAV\n65\n")
            .stops()
            .prints("ZEBL19", 16)
            .lists({"number of plane waves 65 outside the range 1 to 64"}),
        ReaderCase("PRESSURE PROGRAMM 0", "PROPAGAT SCATTERI\nPRESSURE PROGRAMM\n0\n")
            .stops()
            .prints("ZEBL19", 21)
            .on_terminal_too(),
        ReaderCase("no kind on the command's record", "PROPAGAT\n").stops().prints("ZEBL19", 1).on_terminal_too(),
        ReaderCase("an eleventh load case", repeat("PROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\n", 11))
            .stops()
            .prints("ZEBL19", 2)
            .on_terminal_too()
            .lists({"the limit is 10 "}),
    };
    // Cases whose name starts with French row use the French keywords DIFFRACT, PRESSION and
    // ONDEPLAN and pass 0 as run_case's second argument; all others pass 1. rfind from position 0
    // matches only a prefix.
    for (const auto& c : cases) run_case(c, c.name.rfind("French row", 0) == 0 ? 0 : 1);
}
