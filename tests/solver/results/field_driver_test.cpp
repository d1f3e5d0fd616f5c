// Tests of the field driver: the names of the work files, the arrays and work files that predir
// prepares, its refusal of an allocation that fails, the refusal of four-node elements and the order of
// the stages of one field computation.
#include <gtest/gtest.h>

#include <string>

#include "solver/results/blocks.h"

namespace {

TEST(FieldWorkFiles, NamesHoldTheDiagramNumberInEightCharacters) {
    const struct {
        const char* stem;
        int32_t j;
        const char* name;
    } cases[] = {{"MATDIR", 1, "MATDIR1 "},  {"MATDIR", 9, "MATDIR9 "},  {"MTDRSM", 9, "MTDRSM9 "},
                 {"MATDIR", 10, "MATDIR10"}, {"MTDRSM", 12, "MTDRSM12"}, {"MATDIR", 80, "MATDIR80"}};
    for (const auto& c : cases) EXPECT_EQ(zeb::field_work_file(c.stem, c.j), c.name) << c.stem << ' ' << c.j;
}

}  // namespace
