// The slow cells of the option matrix (option_matrix_cells.h): the cells that complete the coverage of every
// pair of option values and of the triples that act on each other.
#include "tests/cases/option_matrix_cells.h"

namespace {

class SlowCells : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SlowCells, RightOrRefused) { matrix::check_cell(matrix::slow_cells()[GetParam()]); }

INSTANTIATE_TEST_SUITE_P(OptionMatrix, SlowCells, ::testing::Range<std::size_t>(0, matrix::slow_cells().size()));

}  // namespace
