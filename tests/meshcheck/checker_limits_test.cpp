// The checker's limits, applied by the solver's own NODES and ELEMENTS readers once the checker's
// start values are stored: the last node and element it can hold are read, one more ends the run
// with the reader's message naming the checker's limit.
#include <gtest/gtest.h>

#include <string>

#include "meshcheck/meshcheck.h"
#include "tests/solver/control/command_session.h"

namespace {

struct Case {
    std::string name;
    std::string commands;
    bool refused;
};

std::string nodes(int count) { return "NODES\n" + zebtest::repeat("0 0 0\n", count) + "\n"; }
std::string elements(int count) { return "ELEMENTS\nINTEG8\n" + zebtest::repeat("1 2 3 4 5 6 7 8\n", count) + "\n\n"; }

TEST(CheckerLimits, ReadersStopAtTheCheckersLimits) {
    using zeb::meshcheck::kCheckerElements;
    using zeb::meshcheck::kCheckerNodes;
    const Case cases[] = {
        {"last node", nodes(kCheckerNodes), false},
        {"one node more", nodes(kCheckerNodes + 1), true},
        {"last element", elements(kCheckerElements), false},
        {"one element more", elements(kCheckerElements + 1), true},
    };
    for (const Case& t : cases) {
        const std::string commands = "LANGUAGE ENGLISH\n" + t.commands + "END\n";
        if (t.refused) {
            EXPECT_EXIT(
                {
                    zebtest::CommandSession session(commands, 1);
                    zeb::meshcheck::store_checker_defaults();
                    session.run();
                },
                ::testing::ExitedWithCode(3), "")
                << t.name;
            continue;
        }
        zebtest::CommandSession session(commands, 1);
        zeb::meshcheck::store_checker_defaults();
        session.run();
        EXPECT_EQ(zeb::zebct3.n + zeb::zebct3.ne, t.name == "last node" ? kCheckerNodes : kCheckerElements) << t.name;
        zeb::mesh_limits = {};  // the solver's again, for the next case
    }
}

}  // namespace
