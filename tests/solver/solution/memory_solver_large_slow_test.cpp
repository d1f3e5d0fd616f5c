// The in-memory solution of a system above 3072 unknowns, the size of the fixed pivot table the
// solver once had: the pivot and work tables follow the system, and the solution is exact to rounding.
#include <gtest/gtest.h>

#include "solver/solution/memory_solver.h"
#include "tests/solver/kernels/random_matrix.h"
#include "tests/solver/solution/solution_fixture.h"

namespace {

using namespace zeb;
using zebtest::cd;

using MemorySolverLarge = zebtest::SolutionTest;

TEST_F(MemorySolverLarge, SolvesAboveTheOldPivotTableSize) {
    constexpr int32_t n = 3100;
    std::vector<cd> a = zebtest::random_matrix(n, n, 7);
    const std::vector<cd> x = zebtest::random_matrix(n, 1, 8);
    std::vector<cd> rhs(n);
    for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < n; ++i) rhs[i] += a[static_cast<std::size_t>(j) * n + i] * x[j];
    system(n, a, 1, rhs);
    a.clear();
    a.shrink_to_fit();
    solmem();
    double worst = 0.0;
    for (int32_t i = 1; i <= n; ++i) worst = std::max(worst, std::abs(b(i, 1) - x[i - 1]));
    EXPECT_LT(worst, 1e-8);
}

}  // namespace
