// The judges' maximum: a value that is not a number wins from either side and stays once met, where std::max
// keeps a NaN that comes first and drops one that comes second, so that a figure folded from it in one order
// passed a run whose values are not numbers; an infinite value is no NaN and is kept as the largest.
#include "solver/kernels/judged_max.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(JudgedMax, ANaNAnywhereInAFoldIsKeptAndNumbersGiveTheirLargest) {
    const struct {
        const char* name;
        std::vector<double> values;
        double largest;  // NaN: not a number
    } rows[] = {
        {"numbers", {0.5, 3.0, -1.0, 2.0}, 3.0},
        {"NaN first", {kNaN, 3.0, 1.0}, kNaN},
        {"NaN in the middle, a larger number after", {1.0, kNaN, 3.0}, kNaN},
        {"NaN last", {1.0, 3.0, kNaN}, kNaN},
        {"infinite", {1.0, kInf, 2.0}, kInf},
        {"infinite and NaN", {kInf, kNaN}, kNaN},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        double largest = 0.0;
        for (const double v : row.values) largest = zeb::judged_max(largest, v);
        if (std::isnan(row.largest))
            EXPECT_TRUE(std::isnan(largest)) << largest;
        else
            EXPECT_EQ(largest, row.largest);
    }
    // The fault it mends: std::max folded in the same order drops the NaN that comes after a number.
    double plain = 0.0;
    for (const double v : {1.0, kNaN, 3.0}) plain = std::max(plain, v);
    EXPECT_EQ(plain, 3.0);
}

}  // namespace
