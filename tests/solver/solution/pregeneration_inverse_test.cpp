// The inversion of the pre-generation step, read back from MATA: the inverse of a square matrix (one
// record a column) and the left inverse of a tall one by blocks of columns, more rows than one block
// holds; a zero pivot or an exact zero on R's diagonal stops the run with exit 3 and leaves no MATA.
#include "solver/solution/pregeneration_inverse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "exchange/blocks.h"
#include "exchange/exchange_files.h"
#include "runtime/block_files.h"
#include "runtime/units.h"
#include "solver/solution/solution.h"
#include "tests/solver/control/message_text.h"
#include "tests/solver/kernels/random_matrix.h"
#include "tests/solver/solution/solution_fixture.h"

namespace {

using namespace zeb;
using zebtest::cd;

using PreGenerationInverse = zebtest::SolutionTest;

// "A" of ROWS x COLUMNS for FORMULATION, and MATA pre-sized on a pool key as the case preparation leaves it.
void tall_system(int32_t formulation, int32_t rows, int32_t columns, const std::vector<cd>& a) {
    zebct3.formulation = formulation;
    zebct3.n = columns;
    zebct3.rows = rows;
    zebct3.unknowns = columns;
    zebct3.terms = rows * columns;
    zebct3.load_cases = 0;
    getsvm(matri1, int64_t{rows} * columns, 16);
    std::copy(a.begin(), a.end(), matri1.ptr);
    std::memset(&luunit, 0, sizeof luunit);
    taklu(luunit.mata);
    exchange::presize_mata(zebct0.view(), rows, columns, luunit.mata);
}

// The N records of M values of MATA, record j at [j - 1].
std::vector<std::vector<cd>> mata_records(int32_t rows, int32_t columns) {
    int32_t lu = 0;
    taklu(lu);
    std::vector<std::vector<cd>> r(static_cast<std::size_t>(rows), std::vector<cd>(static_cast<std::size_t>(columns)));
    for (int32_t j = 1; j <= rows; ++j) exchange::read_mata_record(zebct0.view(), j, r[j - 1], lu);
    return r;
}

// The largest |P A - I| over the M x M entries, P (M x N) given by its columns.
double left_identity_error(const std::vector<std::vector<cd>>& p, const std::vector<cd>& a, int32_t rows,
                           int32_t columns) {
    double worst = 0.0;
    for (int32_t i = 0; i < columns; ++i)
        for (int32_t k = 0; k < columns; ++k) {
            cd s = 0.0;
            for (int32_t j = 0; j < rows; ++j) s += p[j][i] * a[static_cast<std::size_t>(k) * rows + j];
            worst = std::max(worst, std::abs(s - (i == k ? 1.0 : 0.0)));
        }
    return worst;
}

TEST_F(PreGenerationInverse, SquareMatrixTimesMataIsTheIdentity) {
    constexpr int32_t n = 40;
    const std::vector<cd> a = zebtest::random_matrix(n, n, 11);
    tall_system(kHelmholtz, n, n, a);
    prefei();
    EXPECT_FALSE(matri1.allocated());
    EXPECT_EQ(luunit.mata, 0);
    const auto inv = mata_records(n, n);
    double worst = 0.0;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t k = 0; k < n; ++k) {
            cd s = 0.0;
            for (int32_t j = 0; j < n; ++j) s += a[static_cast<std::size_t>(j) * n + i] * inv[k][j];
            worst = std::max(worst, std::abs(s - (i == k ? 1.0 : 0.0)));
        }
    EXPECT_LT(worst, 1e-10);
    EXPECT_LT(left_identity_error(inv, a, n, n), 1e-10);
    EXPECT_NE(listing().find(zebtest::message_text("INVA", 5, 1)), std::string::npos);
    EXPECT_NE(listing().find(zebtest::message_text("ENDEF", 1, 1)), std::string::npos);
}

// 300 rows: more than one block of columns (at most 256), the last block partial.
TEST_F(PreGenerationInverse, LeftInverseOfATallMatrixByBlocksOfColumns) {
    constexpr int32_t rows = 300, columns = 40;
    const std::vector<cd> a = zebtest::random_matrix(rows, columns, 12);
    tall_system(kCoupling, rows, columns, a);
    prefei();
    EXPECT_FALSE(matri1.allocated());
    EXPECT_LT(left_identity_error(mata_records(rows, columns), a, rows, columns), 1e-10);
    EXPECT_NE(listing().find(zebtest::message_text("INVQR", 6, 1)), std::string::npos);
}

// Column 3 of A zero: U(3, 3) or R(3, 3) is an exact zero. The run stops before MATA holds any inverse,
// and the pre-sized file (still under its temporary name) is removed, never made readable.
TEST_F(PreGenerationInverse, ZeroPivotOrZeroDiagonalStopsBeforeMataIsWritten) {
    struct Case {
        int32_t formulation, rows, columns;
        const char* key;
        int32_t message;
    };
    for (const Case& c : {Case{kHelmholtz, 6, 6, "INVA", 6}, Case{kCoupling, 9, 5, "INVQR", 7}}) {
        SCOPED_TRACE(c.key);
        std::vector<cd> a = zebtest::random_matrix(c.rows, c.columns, 13);
        std::fill_n(a.begin() + 2 * c.rows, c.rows, cd{});
        tall_system(c.formulation, c.rows, c.columns, a);
        ASSERT_TRUE(std::filesystem::exists("case/case.mata.part"));
        EXPECT_EXIT(prefei(), ::testing::ExitedWithCode(3), "");
        EXPECT_NE(listing().find(zebtest::message_text(c.key, c.message, 1)), std::string::npos) << listing();
        EXPECT_FALSE(std::filesystem::exists("case/case.mata"));
        EXPECT_FALSE(std::filesystem::exists("case/case.mata.part"));
        freevs(matri1, matri1.n, 16);
        drop_block(luunit.mata);
        letlu(luunit.mata);
    }
}

// The null-field and rigid-baffle formulations have no inverse: message 3, A released, nothing on MATA.
TEST_F(PreGenerationInverse, NoInversionForTheOtherFormulations) {
    tall_system(kRigidBaffle, 4, 4, zebtest::random_matrix(4, 4, 14));
    prefei();
    EXPECT_FALSE(matri1.allocated());
    EXPECT_NE(listing().find(zebtest::message_text("PREFEI", 3, 1)), std::string::npos);
}

}  // namespace
