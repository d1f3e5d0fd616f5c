// The criterion over a mesh read by the solver's command loop, without the mesh check that refuses
// some of these meshes in a whole run: the wave number it leaves, the elements it skips and the
// smallest frequency it reports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "meshcheck/meshcheck.h"
#include "runtime/blocks.h"
#include "tests/solver/control/command_session.h"
#include "tests/support/listing.h"

namespace {

constexpr const char* kLimitText = "compatible with the lambda/4 criterion:";

double fmin_of(const std::string& listing) { return zebtest::number_after(listing, kLimitText); }

std::string commands(const std::string& elements) {
    return "LANGUAGE ENGLISH\nNODES\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0.5 0 0\n0 0.5 0\n1 0.5 0\n0.5 1 0\n\nELEMENTS\n" +
           elements + "\n\n\nMATERIAL\nWATER\n2.25e9 1000\nFREQUENC\n100\nINTEGRAT\n4 4\nEND\n";
}

// 4-node elements are skipped without a line: with only those, or with no element, the limit stays at
// 1.0E30; a measured element among them sets it. The wave number is 2 pi f / c with c rounded to single precision.
TEST(Criterion, FourNodeElementsAreSkipped) {
    struct Case {
        std::string elements;
        int measured;
        double fmin;
    };
    const double c = double(std::sqrt(2.25e9f / 1000.0f));
    const Case cases[] = {
        {"", 0, 1.0e30},
        {"INTEG4\n1 2 3 4\n2 3 4 1", 0, 1.0e30},
        // A unit square of 8 nodes between the two 4-node elements: both lengths 1, f = c / 4.
        {"INTEG4\n1 2 3 4\n\nINTEG8\n1 2 4 3 5 6 7 8\n\nINTEG4\n2 3 4 1", 1, c / 4.0},
    };
    for (const Case& t : cases) {
        zebtest::CommandSession session(commands(t.elements), 1);
        session.run();
        zeb::meshcheck::czeblg();
        const std::string listing = session.listing();
        EXPECT_NEAR(fmin_of(listing), t.fmin, 1e-5 * t.fmin) << t.elements;
        std::size_t lines = 0;
        for (std::size_t at = listing.find("(E8LG)"); at != std::string::npos; at = listing.find("(E8LG)", at + 1))
            ++lines;
        EXPECT_EQ(lines, static_cast<std::size_t>(t.measured)) << t.elements;
        EXPECT_EQ(listing.find("(E4LG)"), std::string::npos);
        EXPECT_NEAR(zeb::zebct2.k, 2.0 * 3.141592653589793 * 100.0 / c, 1e-15);
    }
}

}  // namespace
