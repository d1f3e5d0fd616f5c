// Whole runs of zebsolve on command files that crashed it, printed garbage or lost a request: each is
// refused with its numbered message on the terminal and the listing and exit code 3, or, where the run
// is right, ends with 0 and says what it ignored. The cases are small meridians of a sphere of radius 1
// (two 3-node elements, five nodes), harmonic or time-domain, with one line of the file changed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
const std::string kWater = "MATERIAL\nWATER\n2.25e9 1000\n";
const std::string kSolving = "ALGORITH MEMORY\nSOLVING HELMHOLT\nINTEGRAT\n4 4\n";
const std::string kCoupling = "ALGORITH MEMORY\nSOLVING COUPLING\nINTEGRAT\n4 4 6 6\nMAXDEGRE\n4\nPRESSURE\nQUADRATI\n";

// The rigid sphere in a plane wave along the axis at 100 Hz.
std::string harmonic(const std::string& solving = kSolving) {
    return "* meridian\nLANGUAGE ENGLISH\n" + kMeridian + "PROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\n" + kWater +
           "FREQUENC\n100\n" + solving + "END\n";
}

// The same sphere in 20 steps of a raised-cosine pulse that leaves z = -1.5 (the wave reaches the body after 3 steps),
// with the histories of nodes 1 and 3.
std::string time_domain() {
    return harmonic().substr(0, harmonic().size() - 4) +
           "ANALYSIS TIMEDOMA\nSIGNAL COSINUSO\nTIME 20\nLOCATION -1.5\nTIME\nSTEPNUMB 20\nSTEPVALU 0.0001\n"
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
    for (const std::string& commands : {harmonic(), harmonic(kCoupling), time_domain()}) {
        const Outcome r = run(commands);
        EXPECT_EQ(r.code, 0) << r.terminal;
        EXPECT_THAT(r.listing, ::testing::Not(HasSubstr("ignored")));
    }
}

// Without FREQUENC a Helmholtz meridian runs at 0 Hz: its ring rules take one wavelength a circumference,
// as the tables they fill were sized.
TEST(MalformedInputs, AMeridianAtZeroHertzRuns) {
    for (const char* problem : {"PROBLEM\nAXI\n", "PROBLEM\nOBLICAXI\nNHARMONI 2\n"}) {
        SCOPED_TRACE(problem);
        const Outcome r = run(edit(edit(harmonic(), "PROBLEM\nAXI\n", problem), "FREQUENC\n100\n", ""));
        EXPECT_EQ(r.code, 0) << r.terminal;
    }
}

// Time-domain command files that crashed the run (a use after free, a heap overflow, an abort), stopped
// in the allocator, or printed histories of zeros.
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
        {"signal of no step", edit(td, "TIME 20\n", "TIME 0\n"), "TIME: the duration of the signal in steps"},
        {"source far below", edit(td, "LOCATION -1.5", "LOCATION -1e30"), "reaches no node during the run"},
        {"source above the body", edit(td, "LOCATION -1.5", "LOCATION 1.5"), "reaches no node during the run"},
        {"pulse at 10 steps a period", edit(td, "STEPVALU 0.0001", "STEPVALU 0.001"),
         "a period of the signal takes only"},
        {"sine on lines 5 times c dt long", edit(td, "SIGNAL COSINUSO", "SIGNAL SINUSOID"),
         "times the largest node spacing a step"},
        {"pulse at 0 Hz", edit(td, "FREQUENC\n100\n", "FREQUENC\n0\n"), "the frequency is 0 Hz and the signal"},
        {"radius 2147483647", edit(td, "1 0 0\n0.7071 -0.7071", "2147483647 0 0\n0.7071 -0.7071"),
         "Meridian of largest radius"},
    });
}

// Harmonic command files that crashed the ring tables or printed NaN, Infinity or asterisks.
TEST(MalformedInputs, HarmonicValuesOutsideWhatTheStagesHold) {
    const std::string h = harmonic();
    const std::string source = "PROPAGAT RADIATIO\nDISPLACE ANALYTIC\n";
    const std::string wave = "PROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\n";
    expect_refused({
        {"radius 2147483647", edit(h, "1 0 0\n0.7071 -0.7071", "2147483647 0 0\n0.7071 -0.7071"),
         "Meridian of largest radius"},
        {"radius -1e9", edit(h, "0.7071 -0.7071 0", "-1e9 -0.7071 0"), "Meridian node 4 has a radius"},
        {"negative radius", edit(h, "0.7071 -0.7071 0", "-0.7071 -0.7071 0"), "Meridian node 4 has a radius"},
        {"COUPLING with a huge radius",
         edit(harmonic(kCoupling), "1 0 0\n0.7071 -0.7071", "2147483647 0 0\n0.7071 -0.7071"),
         "Meridian of largest radius"},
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

// Files that ran to exit 0 and lost their request: a frequency read as 0 under a formulation that divides
// by it, no load case at all.
TEST(MalformedInputs, LostRequestsAreRefused) {
    const std::string c = harmonic(kCoupling);
    const char* zero = "The frequency is 0 Hz (no FREQUENC, or a value read as 0: E5, .)";
    expect_refused({
        {"COUPLING without FREQUENC", edit(c, "FREQUENC\n100\n", ""), zero},
        {"COUPLING at E5", edit(c, "FREQUENC\n100\n", "FREQUENC\nE5\n"), zero},
        {"COUPLING at .", edit(c, "FREQUENC\n100\n", "FREQUENC\n.\n"), zero},
        {"no PROPAGAT", edit(harmonic(), "PROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\n", ""),
         "No load case: without a PROPAGAT command the run would produce no result"},
    });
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

// Refusals that wrote their reason on the listing alone: the terminal has it too.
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
