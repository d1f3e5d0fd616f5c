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

// The fold names the first place whose value is not a finite number and what that value is, so that a judge
// refuses it in words; a value that names no place (a series' coefficient) still makes the largest not finite.
TEST(JudgedMax, TheFoldNamesTheFirstPlaceWhoseValueIsNotFinite) {
    const struct {
        const char* name;
        std::vector<double> values;  // at places 1, 2, ...; a place given as 0 when negative
        int32_t at;
        bool infinite;
        bool finite;
    } rows[] = {
        {"numbers", {0.5, 3.0, 2.0}, 0, false, true},
        {"infinite at 2, NaN at 3", {1.0, kInf, kNaN}, 2, true, false},
        {"NaN at 2, infinite at 3", {1.0, kNaN, kInf}, 2, false, false},
        {"infinite at no place", {1.0, -kInf}, 0, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        zeb::JudgedLargest fold;
        for (std::size_t i = 0; i < row.values.size(); ++i) {
            const double v = row.values[i];
            fold.add(v < 0.0 ? std::abs(v) : v, v < 0.0 ? 0 : static_cast<int32_t>(i + 1));
        }
        EXPECT_EQ(fold.at, row.at);
        EXPECT_EQ(fold.infinite, row.infinite);
        EXPECT_EQ(fold.finite(), row.finite);
    }
}

}  // namespace
