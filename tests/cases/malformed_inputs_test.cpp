// Whole runs of zebsolve on command files that crashed it, printed garbage or lost a request: each is
// refused with its numbered message on the terminal and the listing and exit code 3, or, where the run
// is right, ends with 0 and says what it ignored. The cases are small meridians of a sphere of radius 1
// (two 3-node elements, five nodes), harmonic or time-domain, with one line of the file changed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/cases/command_files.h"
#include "tests/support/test_support.h"

namespace {

using ::testing::HasSubstr;

const std::string kSolver = "bin/zebsolve";

// The meridian of the unit sphere: x the radius, y along the axis.
const std::string kMeridian =
    "PROBLEM\nAXI\nNODES\n0 1 0\n0.7071 0.7071 0\n1 0 0\n0.7071 -0.7071 0\n0 -1 0\n\n"
    "ELEMENTS\nINTEG3\n1 2 3\n3 4 5\n\n\n";
// The same sphere on four elements for the coupled runs: on two, the coupled rows leave the Helmholtz rows a
// residual of 0.0099 of the largest pressure (about 2 % off), which the run refuses (SOLCN 22).
const std::string kFourLines =
    "PROBLEM\nAXI\nNODES\n0 1 0\n0.3827 0.9239 0\n0.7071 0.7071 0\n0.9239 0.3827 0\n1 0 0\n0.9239 -0.3827 0\n"
    "0.7071 -0.7071 0\n0.3827 -0.9239 0\n0 -1 0\n\nELEMENTS\nINTEG3\n1 2 3\n3 4 5\n5 6 7\n7 8 9\n\n\n";
const std::string kWater = "MATERIAL\nWATER\n2.25e9 1000\n";
const std::string kSolving = "ALGORITH MEMORY\nSOLVING HELMHOLT\nINTEGRAT\n4 4\n";
const std::string kCoupling = "ALGORITH MEMORY\nSOLVING COUPLING\nINTEGRAT\n4 4 6 6\nMAXDEGRE\n4\nPRESSURE\nQUADRATI\n";

// The rigid sphere in a plane wave along the axis at 100 Hz.
std::string harmonic(const std::string& solving = kSolving, const std::string& meridian = kMeridian) {
    return "* meridian\nLANGUAGE ENGLISH\n" + meridian + "PROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\n" + kWater +
           "FREQUENC\n100\n" + solving + "END\n";
}

// The same sphere in the first 20 steps of a raised-cosine pulse of two periods (200 steps) that leaves z = -1.5
// (the wave reaches the body after 3 steps), with the histories of nodes 1 and 3.
std::string time_domain() {
    return harmonic().substr(0, harmonic().size() - 4) +
           "ANALYSIS TIMEDOMA\nSIGNAL COSINUSO\nTIME 200\nLOCATION -1.5\nTIME\nSTEPNUMB 20\nSTEPVALU 0.0001\n"
           "NODEINFO\n2\n1\n3\nEND\n";
}

// TEXT with the first FROM replaced by TO (FROM must be there).
std::string edit(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

struct Outcome {
    int code;
    std::string terminal, listing;
};

Outcome run(const std::string& commands) {
    zebtest::TempDir dir;
    zebtest::write_file("case.zeb", commands);
    const zebtest::ChildResult r =
        zebtest::run_child(zebtest::built(kSolver), {"case", "zeb"}, "", {"VORNE_LANGUAGE=1"});
    return {r.exit_code, r.out + r.err, zebtest::read_file("case.lst")};
}

struct Refusal {
    const char* what;
    std::string commands;
    const char* message;  // on the terminal and on the listing
};

void expect_refused(const std::vector<Refusal>& rows) {
    for (const Refusal& row : rows) {
        SCOPED_TRACE(row.what);
        const Outcome r = run(row.commands);
        EXPECT_EQ(r.code, 3) << r.terminal;
        EXPECT_THAT(r.terminal, HasSubstr(row.message));
        EXPECT_THAT(r.listing, HasSubstr(row.message));
    }
}

TEST(MalformedInputs, TheBaseCasesRun) {
    for (const std::string& commands : {harmonic(), harmonic(kCoupling, kFourLines), time_domain()}) {
        const Outcome r = run(commands);
        EXPECT_EQ(r.code, 0) << r.terminal;
        EXPECT_THAT(r.listing, ::testing::Not(HasSubstr("ignored")));
    }
}

// Time-domain command files whose set-up the marching cannot hold (memory it would overrun or never get,
// histories that would all be zero): each is refused with its message.
TEST(MalformedInputs, TimeDomainSetUpRefusesWhatItCannotMarch) {
    const std::string td = time_domain();
    expect_refused({
        {"NODEINFO node outside the mesh", edit(td, "NODEINFO\n2\n1\n3\n", "NODEINFO\n2\n1\n9\n"),
         "NODEINFO: node 9 is not a node of the mesh, which has 5 nodes"},
        {"negative radius", edit(td, "0.7071 -0.7071 0", "-0.7071 -0.7071 0"), "Meridian node 4 has a radius"},
        {"no TIME command", edit(td, "TIME\nSTEPNUMB 20\nSTEPVALU 0.0001\n", ""),
         "ANALYSIS TIMEDOMA: the command TIME"},
        {"STEPNUMB -1", edit(td, "STEPNUMB 20", "STEPNUMB -1"), "STEPNUMB: the number of steps must be at least 1"},
        {"negative step", edit(td, "STEPVALU 0.0001", "STEPVALU -0.0001"),
         "STEPVALU: the time step must be a positive number of seconds"},
        {"zero step", edit(td, "STEPVALU 0.0001", "STEPVALU 0"), "STEPVALU: the time step must be a positive"},
        {"signal of no step", edit(td, "TIME 200\n", "TIME 0\n"), "TIME: the duration of the signal in steps"},
        {"source far below", edit(td, "LOCATION -1.5", "LOCATION -1e30"), "reaches no node during the run"},
        {"source above the body", edit(td, "LOCATION -1.5", "LOCATION 1.5"), "reaches no node during the run"},
        {"pulse at 10 steps a period", edit(td, "STEPVALU 0.0001", "STEPVALU 0.001"),
         "a period of the signal takes only"},
        {"sine on lines 5 times c dt long", edit(td, "SIGNAL COSINUSO", "SIGNAL SINUSOID"),
         "times the largest node spacing a step"},
        {"pulse at 0 Hz", edit(td, "FREQUENC\n100\n", "FREQUENC\n0\n"), "the frequency is 0 Hz and the signal"},
        {"radius 2147483647", edit(td, "1 0 0\n0.7071 -0.7071", "2147483647 0 0\n0.7071 -0.7071"),
         "Meridian of largest radius"},
        {"sine stopped at its crest", edit(edit(td, "SIGNAL COSINUSO", "SIGNAL SINUSOID"), "TIME 200\n", "TIME 225\n"),
         "periods, not a whole number of half periods"},
        {"pulse of three periods", edit(td, "TIME 200\n", "TIME 300\n"),
         "periods, not an even number: the envelope lasts two periods"},
        {"pulse of a fifth of a period", edit(td, "TIME 200\n", "TIME 20\n"),
         "periods, not an even number: the envelope lasts two periods"},
        // A lost decimal point in an axial coordinate: the lag tables overflowed (an abort) or took minutes. The
        // mesh check now refuses the needle it makes (a line millions of times longer than the body is thick);
        // a field point far off still reaches the marching's own check.
        {"axial coordinate -562500000", edit(td, "0.7071 -0.7071 0", "0.7071 -562500000 0"),
         "of the meridian: the opposite face of the body lies"},
        {"axial coordinate -5625000", edit(td, "0.7071 -0.7071 0", "0.7071 -5625000 0"),
         "of the meridian: the opposite face of the body lies"},
        {"field point far off",
         edit(td, "ALGORITH MEMORY", "NEARFIEL\nNODES NUMBER 1\n0 -5625000 0\n\nALGORITH MEMORY"),
         "steps to cross the body and its field points"},
    });
}

// Harmonic command files whose values the ring tables cannot hold, or whose results would print as NaN,
// Infinity or asterisks: each is refused with its message.
TEST(MalformedInputs, HarmonicValuesOutsideWhatTheStagesHold) {
    const std::string h = harmonic();
    const std::string source = "PROPAGAT RADIATIO\nDISPLACE ANALYTIC\n";
    const std::string wave = "PROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\n";
    expect_refused({
        {"radius 2147483647", edit(h, "1 0 0\n0.7071 -0.7071", "2147483647 0 0\n0.7071 -0.7071"),
         "Meridian of largest radius"},
        {"radius -1e9", edit(h, "0.7071 -0.7071 0", "-1e9 -0.7071 0"), "Meridian node 4 has a radius"},
        {"negative radius", edit(h, "0.7071 -0.7071 0", "-0.7071 -0.7071 0"), "Meridian node 4 has a radius"},
        // Its line out to that radius leaves node 3 at a rim of 44 degrees: refused by the mesh check first.
        {"COUPLING with a huge radius",
         edit(harmonic(kCoupling, kFourLines), "1 0 0\n0.9239 -0.3827", "2147483647 0 0\n0.9239 -0.3827"),
         "two lines meet at a sharp rim of"},
        {"NHARMONI 2147483647", edit(h, "PROBLEM\nAXI\n", "PROBLEM\nOBLICAXI\nNHARMONI 2147483647\n"),
         "NHARMONI: the harmonic number 2147483647 lies outside 0 to 150"},
        {"NHARMONI -1", edit(h, "PROBLEM\nAXI\n", "PROBLEM\nOBLICAXI\nNHARMONI -1\n"),
         "NHARMONI: the harmonic number -1 lies outside"},
        {"point source on a node", edit(h, wave, source + "0 0 1 1\n\n"),
         "Point source 1 of load case 1 lies on node 1"},
        {"point source of zero strength", edit(h, wave, source + "0 0 0.5 0\n\n"),
         "Point source 1 of load case 1 has a strength of 0"},
        {"point source of strength 3e38", edit(h, wave, source + "0 0 0.5 3e38\n\n"),
         "The solution computed by RESOL    holds values that are not finite or beyond 3.4E38"},
        {"sound speed beyond the 32-bit reals", edit(h, "2.25e9 1000", "3e38 1e-38"),
         "give a sound speed, wave number or wavelength below 0 or"},
        {"negative frequency", edit(h, "FREQUENC\n100\n", "FREQUENC\n-100\n"),
         "give a sound speed, wave number or wavelength below 0 or"},
        {"node at 3e38", edit(h, "0 1 0\n", "0 3e38 0\n"), "Node 1 has a coordinate  3.000000E+38 beyond"},
    });
}

// Files whose request a run would lose with exit 0: a frequency read as 0 (HELMHOLT would print every level
// at -999.99 dB, NULLFIEL and COUPLING divide by the wave number), no load case at all.
TEST(MalformedInputs, LostRequestsAreRefused) {
    const std::string c = harmonic(kCoupling, kFourLines);
    const std::string oblique = edit(harmonic(), "PROBLEM\nAXI\n", "PROBLEM\nOBLICAXI\nNHARMONI 2\n");
    const char* zero = "The frequency is 0 Hz (no FREQUENC, or a value read as 0: E5, .)";
    expect_refused({
        {"COUPLING without FREQUENC", edit(c, "FREQUENC\n100\n", ""), zero},
        {"COUPLING at E5", edit(c, "FREQUENC\n100\n", "FREQUENC\nE5\n"), zero},
        {"COUPLING at .", edit(c, "FREQUENC\n100\n", "FREQUENC\n.\n"), zero},
        {"HELMHOLT without FREQUENC", edit(harmonic(), "FREQUENC\n100\n", ""), zero},
        {"HELMHOLT at E5", edit(harmonic(), "FREQUENC\n100\n", "FREQUENC\nE5\n"), zero},
        {"HELMHOLT on OBLICAXI without FREQUENC", edit(oblique, "FREQUENC\n100\n", ""), zero},
        {"HELMHOLT on a surface without FREQUENC", edit(zebtest::sphere_run("Pulsating sphere"), "FREQUENC\n100\n", ""),
         zero},
        {"no PROPAGAT", edit(harmonic(), "PROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\n", ""),
         "No load case: without a PROPAGAT command the run would produce no result"},
    });
}

// Counts outside what their command allows are refused with the count and its range: a ring count below 1
// (asterisks on the listing), PRINTING 65 (a listing of megabytes), NODEINFO 0 (a time-domain run without
// histories).
TEST(MalformedInputs, CountsOutOfRangeAreRefused) {
    const std::string h = harmonic(), td = time_domain();
    const char* ring = "INTEGRAT: Gauss point count number 2 is";
    const char* level = "PRINTING: the print level";
    const char* histories = "NODEINFO: the count of nodes";
    expect_refused({
        {"INTEGRAT 16 -5 on AXI", edit(h, "INTEGRAT\n4 4\n", "INTEGRAT\n16 -5\n"), ring},
        {"INTEGRAT 16 0 on AXI", edit(h, "INTEGRAT\n4 4\n", "INTEGRAT\n16 0\n"), ring},
        {"INTEGRAT 16 -2147483648 on AXI", edit(h, "INTEGRAT\n4 4\n", "INTEGRAT\n16 -2147483648\n"), ring},
        {"INTEGRAT 16 301 on AXI", edit(h, "INTEGRAT\n4 4\n", "INTEGRAT\n16 301\n"), ring},
        {"PRINTING -1", edit(h, "PROBLEM\n", "PRINTING\n-1\nPROBLEM\n"), level},
        {"PRINTING 65", edit(h, "PROBLEM\n", "PRINTING\n65\nPROBLEM\n"), level},
        {"PRINTING 2147483647", edit(h, "PROBLEM\n", "PRINTING\n2147483647\nPROBLEM\n"), level},
        {"NODEINFO 0", edit(td, "NODEINFO\n2\n1\n3\n", "NODEINFO\n0\n"), histories},
        {"NODEINFO -1", edit(td, "NODEINFO\n2\n1\n3\n", "NODEINFO\n-1\n1\n"), histories},
    });
}

// A command whose values are written on its own record would take the next commands as its values and stop
// on a wrong cause ("The mesh has 6 elements and 0 nodes"): the reader stops at the record and names it; a
// NUL character is refused before it reaches the listing.
TEST(MalformedInputs, TheReaderStopsAtTheRecordAndNamesIt) {
    const std::string h = harmonic();
    const std::string nul = std::string("0.7071 0.70") + '\0' + "71 0";
    expect_refused({
        {"PRINTING 4 on one record", edit(h, "PROBLEM\n", "PRINTING 4\nPROBLEM\n"),
         "The values of the command PRINTING are missing: line 4 begins with the word PROBLEM"},
        {"FREQUENC 100 on one record", edit(h, "FREQUENC\n100\n", "FREQUENC 100\n"),
         "The values of the command FREQUENC are missing: line 26 begins with the word ALGORITH"},
        {"INTEGRAT 4 4 on one record", edit(h, "INTEGRAT\n4 4\n", "INTEGRAT 4 4\n"),
         "The values of the command INTEGRAT are missing: line 30 begins with the word END"},
        {"MATERIAL values before a command", edit(h, "2.25e9 1000\n", ""),
         "The values of the command MATERIAL are missing: line 24 begins with the word FREQUENC"},
        {"PLANEWAV 1 on one record, then the wave", edit(h, "PLANEWAV\n1\n", "PLANEWAV 1\n"),
         "Line 19 : the word PLANEWAV is followed on its record by 1 "},
        {"PLANEWAV with its count and wave on its record", edit(h, "PLANEWAV\n1\n1 0 0\n", "PLANEWAV 1 1 0 0\n"),
         "Line 19 : the word PLANEWAV is followed on its record by 1 1 0 0"},
        {"PLANEWAV without its count record", edit(h, "PLANEWAV\n1\n", "PLANEWAV\n"),
         "PLANEWAV: wave 1 of load case 1 has the amplitude 0"},
        {"NUL in a node", edit(h, "0.7071 0.7071 0", nul), "Line 7 of the command file holds a NUL character"},
        {"NUL in the title", edit(h, "* meridian", std::string("* meri") + '\0' + "dian"),
         "Line 1 of the command file holds a NUL character"},
        // The wave's phi, 30, in columns 80 and 81: the 80 columns the reader takes hold only its 3; the row
        // checks that the text past column 80 stops the run, naming the line, instead of a run at phi 3.
        {"a value across column 80",
         edit(h, "PLANEWAV\n1\n1 0 0\n", "PLANEWAV\n1\n1 0" + std::string(76, ' ') + "30\n"),
         "Line 21 has text in column 81 past the 80 columns"},
    });
}

// The sphere of 74 nodes pulsating (load case 1) and in a plane wave (case 2): IMPEDANC and SELFDIFF take
// surface elements.
std::string two_case_sphere() {
    zebtest::SphereLoad wave;
    wave.kind = zebtest::SphereLoad::kPlaneWave;
    return zebtest::sphere_command_file("sphere", zebtest::small_sphere(), 1.0, {{}, wave}, zebtest::SphereRun{});
}

// Numbers that no read of a command took, on its last record or where the next command should stand, stop
// the run naming the line and the values: "FREQUENC / 238,73" would otherwise run at 238 Hz, the decimal
// comma's digits left over.
TEST(MalformedInputs, ValuesThatNoReadOfTheCommandTookStopTheRun) {
    const std::string h = harmonic(), td = time_domain();
    expect_refused({
        {"FREQUENC 238,73", edit(h, "FREQUENC\n100\n", "FREQUENC\n238,73\n"),
         "Line 26 : values that the command FREQUENC did not read:"},
        {"FREQUENC / 100,5 after the word", edit(h, "FREQUENC\n100\n", "FREQUENC / 100,5\n"),
         "Line 25 : values that the command FREQUENC did not read:"},
        {"a node more than NODEINFO counts, on the last record",
         edit(td, "NODEINFO\n2\n1\n3\n", "NODEINFO\n2\n1 3 5\n"),
         "Line 40 : values that the command NODEINFO did not read:"},
        {"a node more than NODEINFO counts, on a record of its own",
         edit(td, "NODEINFO\n2\n1\n3\n", "NODEINFO\n2\n1\n3\n5\n"),
         "Line 42 : values that the command NODEINFO did not read:"},
        {"a value after MATERIAL's two", edit(h, "2.25e9 1000\n", "2.25e9 1000 1.4\n"),
         "Line 24 : values that the command MATERIAL did not read:"},
        {"a wave more than PLANEWAV counts", edit(h, "PLANEWAV\n1\n1 0 0\n", "PLANEWAV\n1\n1 0 0\n1 90 0\n"),
         "Line 22 : values that the command PROPAGAT did not read:"},
        {"a lone value where SELFDIFF reads pairs", edit(two_case_sphere(), "END\n", "SELFDIFF\nPAIR\n1 2 1\n\nEND\n"),
         "values that the command SELFDIFF did not read:"},
        {"a node after the end of the list", edit(h, "0 -1 0\n\n", "0 -1 0\n\n0 -2 0\n"),
         "Line 12 : values that the command NODES    did not read:"},
        // A node record holds one node (its coordinates, NODA and NODB): the sixth value became the next
        // node's x, and a meridian's second node was taken for the first one's third value and NODA.
        {"two nodes on one record", edit(h, "0.7071 0.7071 0\n1 0 0\n", "0.7071 0.7071 0 1 0 0\n*\n"),
         "Line 7 : values that the command NODES    did not read:"},
        {"two meridian nodes on one record", edit(h, "0.7071 0.7071 0\n1 0 0\n", "0.7071 0.7071 1 0\n*\n"),
         "lists node 5 but NODES gives 4 nodes"},
        {"a meridian node and the next one's radius", edit(h, "0.7071 0.7071 0\n", "0.7071 0.7071 1\n"),
         "Meridian node 2 has a third value"},
        {"two elements on one record", edit(h, "1 2 3\n3 4 5\n", "1 2 3 3 4 5\n*\n"),
         "does not have the node count of its type"},
    });
    // The values are named as they stand after the node's NODA and NODB.
    const Outcome nodes = run(edit(h, "0.7071 0.7071 0\n1 0 0\n", "0.7071 0.7071 0 1 0 0 2\n*\n"));
    EXPECT_THAT(nodes.terminal, HasSubstr("    0 2 "));
    // The values are named, decimal comma and all.
    const Outcome r = run(edit(h, "FREQUENC\n100\n", "FREQUENC\n238,73\n"));
    EXPECT_THAT(r.terminal, HasSubstr("    73 "));
    EXPECT_THAT(r.listing, HasSubstr("decimal comma (238,73) makes two values of one number"));
}

// The listing without what differs from run to run: the times of day, the processor times and the thread
// counts, which follow the machine's load.
std::string timeless(const std::string& listing) {
    static const std::regex clock(R"(\d\d:\d\d:\d\d)"), seconds(R"(\d+\.\d\d s\b)"),
        threads(R"(Threads:[\s\S]*?cores\.)");
    const std::string untimed = std::regex_replace(std::regex_replace(listing, clock, "hh:mm:ss"), seconds, "t s");
    return std::regex_replace(untimed, threads, "Threads: n");
}

// A read takes the values of one record up to its count and leaves the rest to the next read of the same
// command: the values of these commands may stand on one record or spread over several, with the same run
// (NODEINFO's nodes and SELFDIFF's pairs among them).
TEST(MalformedInputs, ValuesOnOneRecordOrSpreadOverSeveralGiveTheSameListing) {
    const std::string h = harmonic(), td = time_domain();
    // Radiation of the pulsating sphere: the real parts of the displacements, then the imaginary parts.
    const std::string pulsating =
        "PROPAGAT RADIATIO\nDISPLACE INCOMING\n1 0 1e-6 0\n2 7.071e-7 7.071e-7 0\n"
        "3 1e-6 0 0\n4 7.071e-7 -7.071e-7 0\n5 0 -1e-6 0\n"
        "1 0 0 0\n2 0 0 0\n3 0 0 0\n4 0 0 0\n5 0 0 0\n";
    const std::string radiation = edit(h, "PROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\n", pulsating);
    const std::string two_waves = edit(h, "PLANEWAV\n1\n1 0 0\n", "PLANEWAV\n2\n1 0 0\n0.5 180 0\n");
    const std::string sources = edit(h, "PROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\n",
                                     "PROPAGAT RADIATIO\nDISPLACE ANALYTIC\n0 0 0.2 1\n0 0 -0.2 1\n\n");
    const std::string far = edit(h, "END\n", "FARFIELD\nPATTERN BISTATIC\nPHI 0\nSPAN THETA 0 180\nSTEP 45\n\nEND\n");
    const std::string oblique = edit(h, "PROBLEM\nAXI\n", "PROBLEM\nOBLICAXI\nNHARMONI 2\n");
    const std::string origins = edit(harmonic(kCoupling, kFourLines), "END\n",
                                     "ORIGINS\nNUMBER 2\n0 0 0.3\n0 0 -0.3\nCLOSENOD DESACTIV\nEND\n");
    const std::string sphere = two_case_sphere();
    const std::string impedance = edit(sphere, "END\n", "IMPEDANC RADIATIO\nREFERENC\nVELOCITY NODE\n3\nEND\n");
    const std::string self = edit(sphere, "END\n", "SELFDIFF\nPAIR\n1 2\n1 2\n\nEND\n");
    struct Row {
        const char* what;
        std::string commands;  // the file with the values spread over records
        std::string spread;    // those records
        std::string together;  // the same values on fewer records
    };
    const std::vector<Row> rows = {
        {"NODEINFO count and nodes on one record", td, "NODEINFO\n2\n1\n3\n", "NODEINFO\n2 1 3\n"},
        {"NODEINFO count, then its nodes on one record", td, "NODEINFO\n2\n1\n3\n", "NODEINFO\n2\n1 3\n"},
        {"TIME items and values", td, "TIME\nSTEPNUMB 20\nSTEPVALU 0.0001\n", "TIME\nSTEPNUMB 20 STEPVALU 0.0001\n"},
        {"ANALYSIS items and values", td, "SIGNAL COSINUSO\nTIME 200\nLOCATION -1.5\n",
         "SIGNAL COSINUSO TIME 200 LOCATION -1.5\n"},
        {"PLANEWAV count and wave", h, "PLANEWAV\n1\n1 0 0\n", "PLANEWAV\n1 1 0 0\n"},
        {"PLANEWAV count, then two waves on one record", two_waves, "2\n1 0 0\n0.5 180 0\n", "2\n1 0 0 0.5 180 0\n"},
        {"MATERIAL name and values", h, "MATERIAL\nWATER\n2.25e9 1000\n", "MATERIAL\nWATER 2.25e9 1000\n"},
        {"point sources", sources, "0 0 0.2 1\n0 0 -0.2 1\n", "0 0 0.2 1 0 0 -0.2 1\n"},
        {"DISPLACE INCOMING, two nodes a record", radiation, "1 0 1e-6 0\n2 7.071e-7 7.071e-7 0\n",
         "1 0 1e-6 0 2 7.071e-7 7.071e-7 0\n"},
        {"FARFIELD items", far, "PATTERN BISTATIC\nPHI 0\nSPAN THETA 0 180\nSTEP 45\n",
         "PATTERN BISTATIC PHI 0 SPAN THETA 0 180 STEP 45\n"},
        {"OBLICAXI and its harmonic", oblique, "OBLICAXI\nNHARMONI 2\n", "OBLICAXI NHARMONI 2\n"},
        {"ORIGINS count, origins and CLOSENOD", origins, "NUMBER 2\n0 0 0.3\n0 0 -0.3\nCLOSENOD DESACTIV\n",
         "NUMBER 2 0 0 0.3 0 0 -0.3 CLOSENOD DESACTIV\n"},
        {"IMPEDANC reference node", impedance, "REFERENC\nVELOCITY NODE\n3\n", "REFERENC VELOCITY NODE 3\n"},
        {"SELFDIFF pairs", self, "1 2\n1 2\n", "1 2 1 2\n"},
        // Past column 80 only blanks, tabs and comments, running to the end of the line or closed there; a
        // line's end in CR LF.
        {"blanks, tabs and a comment past column 80", h, "FREQUENC\n100\n",
         "FREQUENC" + std::string(75, ' ') + "\t \n100 * in Hz" + std::string(75, ' ') + "(a note past column 80)\n"},
        {"a title line past column 80", h, "* meridian\n", "* meridian" + std::string(75, ' ') + "and more title\n"},
        {"comments closed past column 80", h, "NODES\n0 1 0\n",
         "NODES * the mesh" + std::string(70, ' ') + "of the meridian*\n0 1" + std::string(76, ' ') + "0*shut*\n"},
        {"CR LF line ends", h, "NODES\n0 1 0\n", "NODES\r\n0 1" + std::string(76, ' ') + "0\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Comment lines keep the line numbers that the listing names after the records.
        const auto lines = [](const std::string& t) { return std::count(t.begin(), t.end(), '\n'); };
        std::string together = row.together;
        for (auto k = lines(row.together); k < lines(row.spread); ++k) together += "*\n";
        const Outcome spread = run(row.commands), one = run(edit(row.commands, row.spread, together));
        EXPECT_EQ(spread.code, 0) << spread.terminal;
        EXPECT_EQ(one.code, 0) << one.terminal;
        EXPECT_EQ(timeless(one.listing), timeless(spread.listing));
    }
}

// Words left on a command's record are named and passed over: the run goes on.
TEST(MalformedInputs, WordsThatACommandDoesNotReadAreNamed) {
    const Outcome r = run(edit(harmonic(), "PROBLEM\nAXI\n", "PROBLEM\nAXI SPHERE\n"));
    EXPECT_EQ(r.code, 0) << r.terminal;
    for (const std::string& text : {r.terminal, r.listing}) {
        EXPECT_THAT(text, HasSubstr("Line 4 : words that the command PROBLEM  does not read;"));
        EXPECT_THAT(text, HasSubstr("passed over: SPHERE "));
    }
    EXPECT_THAT(r.listing, ::testing::Not(HasSubstr("Unknown or ambiguous command")));
}

// The notes of a mesh turned over came after the reason of its refusal: the terminal ends with the reason
// and the line that names its message.
TEST(MalformedInputs, TheTerminalEndsWithTheReasonOfARefusedMesh) {
    const std::string piston = zebtest::piston_mesh() + "PROPAGAT RADIATIO\nDISPLACE ANALYTIC\n0 0 1 1\n\n" + kSolving;
    // The normals away from the exterior point (the whole mesh turned over), and a node in no element.
    const std::string commands =
        edit(edit(piston + "END\n", "EXTERNAL\n0 0 10", "EXTERNAL\n0 0 -10"), "\nELEMENTS\n", "5 5 5\n\nELEMENTS\n");
    const Outcome r = run(commands);
    EXPECT_EQ(r.code, 3) << r.terminal;
    std::vector<std::string> lines = zebtest::text_lines(r.terminal);
    std::erase(lines, std::string());
    ASSERT_GE(lines.size(), 2u) << r.terminal;
    EXPECT_THAT(lines[lines.size() - 2], HasSubstr("Node 22 belongs to no element")) << r.terminal;
    EXPECT_EQ(lines.back(), zebtest::key_line("CHK3D", 1)) << r.terminal;
    EXPECT_THAT(r.terminal, ::testing::Not(HasSubstr("turned over")));
    EXPECT_THAT(r.listing, HasSubstr("Node 22 belongs to no element"));
}

// A user finds a refusal in the README's list and in the message file by the key and number that the
// terminal and the listing show after its text, in the language of the run; a check that reports every
// fault before it refuses shows them after each one.
TEST(MalformedInputs, ARefusalShowsItsKeyAndNumber) {
    const std::string piston =
        zebtest::piston_mesh() + "PROPAGAT RADIATIO\nDISPLACE ANALYTIC\n0 0 1 1\n\n" + kSolving + "END\n";
    struct Row {
        const char* what;
        std::string commands;
        std::string line;  // the line after the message
        std::ptrdiff_t times;
    };
    const Row rows[] = {
        {"a reader", edit(piston, "END\n", "ORIGINS\nNUMBER 31\nEND\n"), zebtest::key_line("ZEBL25", 3), 1},
        {"in French (no SOLVING)", "LANGUAGE FRANCAIS\nFIN\n", zebtest::key_line("VEROC", 13, 0), 1},
        {"the option check", edit(piston, "SOLVING HELMHOLT\n", ""), zebtest::key_line("VEROC", 13), 1},
        {"two nodes in no element", edit(piston, "\nELEMENTS\n", "5 5 5\n6 6 6\n\nELEMENTS\n"),
         zebtest::key_line("CHK3D", 1), 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Outcome r = run(row.commands);
        EXPECT_EQ(r.code, 3) << r.terminal;
        for (const std::string& text : {r.terminal, r.listing}) {
            const std::vector<std::string> lines = zebtest::text_lines(text);
            EXPECT_EQ(std::count(lines.begin(), lines.end(), row.line), row.times) << text;
        }
    }
}

TEST(MalformedInputs, AnUnknownCommandIsOnTheListingAndCountedAtTheEnd) {
    const Outcome r = run(edit(harmonic(), "END\n", "FARFEILD\n1\nEND\n"));
    EXPECT_EQ(r.code, 0) << r.terminal;
    EXPECT_THAT(r.listing, HasSubstr("Unknown or ambiguous command, its record is ignored: FARFEILD"));
    EXPECT_THAT(r.listing, HasSubstr("Unknown or ambiguous command, its record is ignored: 1 "));
    for (const std::string& text : {r.terminal, r.listing})
        EXPECT_THAT(text, HasSubstr("Unknown or ambiguous commands ignored: 2 ; see the listing."));
}

// The convention on the command's own record; the next record is the next command, not its word.
TEST(MalformedInputs, TimedepTakesTheWordOfItsOwnRecord) {
    const Outcome r = run(edit(harmonic(), "ALGORITH MEMORY\n", "TIMEDEP -IWT\nALGORITH MEMORY\n"));
    EXPECT_EQ(r.code, 0) << r.terminal;
    EXPECT_THAT(r.listing, HasSubstr("Time convention: -IWT"));
    EXPECT_THAT(r.listing, HasSubstr("System matrix held in memory"));
    const Outcome plus = run(edit(harmonic(), "ALGORITH MEMORY\n", "TIMEDEP\n+IWT\nALGORITH MEMORY\n"));
    EXPECT_EQ(plus.code, 0) << plus.terminal;
    EXPECT_THAT(plus.listing, HasSubstr("Time convention: +IWT"));
}

// Every refusal writes its reason on the terminal as well as on the listing.
TEST(MalformedInputs, RefusalsOnTheListingAreOnTheTerminalToo) {
    const std::string piston = zebtest::piston_mesh() + "PROPAGAT RADIATIO\nDISPLACE ANALYTIC\n0 0 1 1\n\n" + kSolving;
    expect_refused({
        {"element with a node short", edit(piston + "END\n", "INTEG8\n1 ", "INTEG8\n"),
         "does not have the node count of its type"},
        {"NORMALNF of 0", piston + "NORMALNF\n0\nEND\n", "NORMALNF: coefficient zero or too small"},
        {"SELFDIFF pair of two radiation cases",
         edit(zebtest::sphere_run("Pulsating sphere"), "END\n", "SELFDIFF\nPAIR\n1 1\n\nEND\n"),
         "SELFDIFF: each pair must join a radiation case and then a"},
    });
}

}  // namespace
