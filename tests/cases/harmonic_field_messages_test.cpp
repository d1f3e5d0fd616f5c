// The messages of the field loop come out in point order, whatever the threads: the far field of a
// harmonic reports each Bessel evaluation that failed (IDOBL), and the points of a diagram are shared among
// the threads, so the listing of a run on one thread and on several must be the same line for line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/solver/control/message_text.h"
#include "tests/support/test_support.h"

namespace {

// The meridian example turned into the scattering of harmonic 2 at 1500 Hz, with ten far-field diagrams
// of nine directions each. Their first direction makes J_1 fail at the last Gauss point of an element
// (IDOBL 3) and their second J_2 at its first (IDOBL 1): on several threads the second direction reaches
// its failure first, and a message written there and then would come before the first direction's.
std::string harmonic_commands() {
    std::string s = zebtest::read_file(zebtest::source("examples/meridian/meridian.zeb"));
    s.replace(s.find("PROBLEM\nAXI\n"), 12, "PROBLEM\nOBLICAXI\nNHARMONI 2\n");
    const auto radiation = s.find("PROPAGAT RADIATIO");
    s.erase(radiation, s.find("PROPAGAT SCATTERI") - radiation);
    s.replace(s.find("238.7324"), 8, "1500");
    const std::string diagram = "PHI 0\nSPAN THETA 0 180\nSTEP 45\n";
    std::string diagrams;
    for (int d = 0; d < 10; ++d) diagrams += "PHI 0\nSPAN THETA 41.262440 160.328056\nSTEP 14.883202\n";
    s.replace(s.find(diagram), diagram.size(), diagrams);
    return s;
}

// The listing's lines without the times of day, the processor times and the thread counts.
std::vector<std::string> comparable_lines(const std::string& listing) {
    static const std::regex time_of_day("[0-9]{2}:[0-9]{2}:[0-9]{2}");
    static const std::regex seconds("[0-9]+\\.[0-9]+ s\\b");
    std::vector<std::string> lines;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        if (line.find("Threads:") != std::string::npos || line.find("CPU") != std::string::npos) continue;
        lines.push_back(std::regex_replace(std::regex_replace(line, time_of_day, "T"), seconds, "S"));
    }
    return lines;
}

TEST(HarmonicFieldMessages, TheListingIsTheSameOnOneThreadAndOnSeveral) {
    zebtest::TempDir dir;
    zebtest::write_file("case.zeb", harmonic_commands());
    std::vector<std::string> one;
    for (const char* threads : {"1", "8", "8", "8"}) {
        SCOPED_TRACE(threads);
        const zebtest::ChildResult r =
            zebtest::run_child(zebtest::built("bin/zebsolve"), {"case", "zeb"}, "",
                               {std::string("OMP_NUM_THREADS=") + threads, "VORNE_LANGUAGE=1"});
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        const std::string listing = zebtest::read_file("case.lst");
        const std::vector<std::string> lines = comparable_lines(listing);
        if (one.empty()) {
            for (const char* order : {" 1 ,", " 2 ,"})
                EXPECT_THAT(listing, ::testing::HasSubstr(zebtest::message_text("IDOBL", 1, 1) + order))
                    << "the case no longer makes those Bessel evaluations fail";
            one = lines;
        } else {
            EXPECT_EQ(lines, one);
        }
    }
}

}  // namespace
