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

// The meridian example turned into the scattering of an oblique harmonic at a frequency where some Bessel
// evaluations of the far field fail, over a diagram of 361 directions.
std::string harmonic_commands() {
    std::string s = zebtest::read_file(zebtest::source("examples/meridian/meridian.zeb"));
    s.replace(s.find("PROBLEM\nAXI\n"), 12, "PROBLEM\nOBLICAXI\nNHARMONI 2\n");
    const auto radiation = s.find("PROPAGAT RADIATIO");
    s.erase(radiation, s.find("PROPAGAT SCATTERI") - radiation);
    s.replace(s.find("238.7324"), 8, "1500");
    s.replace(s.find("STEP 45"), 7, "STEP 0.5");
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
    for (const char* threads : {"1", "4", "8"}) {
        SCOPED_TRACE(threads);
        const zebtest::ChildResult r =
            zebtest::run_child(zebtest::built("bin/zebsolve"), {"case", "zeb"}, "",
                               {std::string("OMP_NUM_THREADS=") + threads, "VORNE_LANGUAGE=1"});
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        const std::string listing = zebtest::read_file("case.lst");
        const std::vector<std::string> lines = comparable_lines(listing);
        if (one.empty()) {
            EXPECT_THAT(listing, ::testing::HasSubstr(zebtest::message_text("IDOBL", 1, 1)))
                << "the case no longer makes a Bessel evaluation fail";
            one = lines;
        } else {
            EXPECT_EQ(lines, one);
        }
    }
}

}  // namespace
