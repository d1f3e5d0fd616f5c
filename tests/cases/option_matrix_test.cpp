// The quick cells of the option matrix (option_matrix_cells.h), and the check that the cells together cover
// every pair of option values and the triples of options known to act on each other.
#include <gtest/gtest-spi.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/cases/option_matrix_cells.h"

namespace {

class QuickCells : public ::testing::TestWithParam<std::size_t> {};

TEST_P(QuickCells, RightOrRefused) { matrix::check_cell(matrix::quick_cells()[GetParam()]); }

INSTANTIATE_TEST_SUITE_P(OptionMatrix, QuickCells, ::testing::Range<std::size_t>(0, matrix::quick_cells().size()));

// A survey run (MATRIX_SURVEY set) reports the cells without checking them, and must not pass.
TEST(OptionMatrixSurvey, ASurveyRunFails) {
    ::setenv("MATRIX_SURVEY", "1", 1);
    EXPECT_NONFATAL_FAILURE(matrix::check_cell(matrix::quick_cells().front()), "MATRIX_SURVEY is set");
    ::unsetenv("MATRIX_SURVEY");
}

// The option values of every cell, quick and slow.
const std::vector<matrix::Options>& all_options() {
    static const std::vector<matrix::Options> out = [] {
        std::vector<matrix::Options> o;
        for (const auto* table : {&matrix::quick_cells(), &matrix::slow_cells()})
            for (const matrix::Cell& c : *table) o.push_back(matrix::parse(c.options));
        return o;
    }();
    return out;
}

bool inconsistent(int d1, int v1, int d2, int v2) {
    const std::string a = matrix::word_of(d1, v1), b = matrix::word_of(d2, v2);
    for (const auto& p : matrix::inconsistent_pairs())
        if ((a == p[0] && b == p[1]) || (a == p[1] && b == p[0])) return true;
    return false;
}

// The values of dimensions DIMS that no cell takes together, as words; combinations holding an inconsistent
// pair are left out.
std::vector<std::string> uncovered(const std::vector<int>& dims) {
    std::set<std::vector<int>> seen;
    for (const matrix::Options& o : all_options()) {
        std::vector<int> v;
        for (int d : dims) v.push_back(o.v[std::size_t(d)]);
        seen.insert(v);
    }
    std::vector<std::string> missing;
    std::vector<int> v(dims.size(), 0);
    for (;;) {
        bool skip = false;
        for (std::size_t i = 0; i < dims.size(); ++i)
            for (std::size_t j = i + 1; j < dims.size(); ++j) skip = skip || inconsistent(dims[i], v[i], dims[j], v[j]);
        if (!skip && !seen.count(v)) {
            std::string w;
            for (std::size_t i = 0; i < dims.size(); ++i)
                w += std::string(i ? " " : "") + matrix::word_of(dims[i], v[i]);
            missing.push_back(w);
        }
        std::size_t i = 0;
        while (i < dims.size() && ++v[i] == matrix::dimension_size(dims[i])) v[i++] = 0;
        if (i == dims.size()) break;
    }
    return missing;
}

TEST(OptionMatrix, CellsCoverEveryPairOfOptionValues) {
    for (int d1 = 0; d1 < matrix::kDimensions; ++d1)
        for (int d2 = d1 + 1; d2 < matrix::kDimensions; ++d2) EXPECT_THAT(uncovered({d1, d2}), ::testing::IsEmpty());
}

TEST(OptionMatrix, CellsCoverTheTriplesThatInteract) {
    using M = matrix::Dimension;
    EXPECT_THAT(uncovered({M::kStorage, M::kGeometry, M::kFormulation}), ::testing::IsEmpty());
    EXPECT_THAT(uncovered({M::kFormulation, M::kGeometry, M::kFluid}), ::testing::IsEmpty());
    EXPECT_THAT(uncovered({M::kSymmetry, M::kRequest, M::kLoad}), ::testing::IsEmpty());
    EXPECT_THAT(uncovered({M::kFormulation, M::kTime, M::kLoad}), ::testing::IsEmpty());
}

// Every row names one value of an option at most and words the matrix knows (parse fails the test
// otherwise), and no two rows are the same cell.
TEST(OptionMatrix, RowsAreWellFormedAndDistinct) {
    std::set<std::string> seen;
    for (const auto* table : {&matrix::quick_cells(), &matrix::slow_cells()})
        for (const matrix::Cell& c : *table) {
            matrix::parse(c.options);
            EXPECT_TRUE(seen.insert(c.options).second) << c.options;
        }
}

}  // namespace
