// The in-memory solution: load cases solved in place against known solutions, the scattering case
// without a wave left alone, the diagonal, condition and determinant lines, the stop on a zero pivot,
// the monostatic batches of VECMST and the column buffer of the interpolation phase.
#include "solver/solution/memory_solver.h"

#include <gtest/gtest.h>

#include "runtime/block_files.h"
#include "runtime/fortran_format.h"
#include "runtime/units.h"
#include "solver/kernels/linpack.h"
#include "tests/solver/solution/solution_fixture.h"

namespace {

using namespace zeb;
using zebtest::cd;
using zebtest::line_with;

using MemorySolver = zebtest::SolutionTest;

// A = [[2, i, 0], [1, 3-i, 1], [0, 2i, 4]] column by column; x1 = (1, 2i, -1), x2 = (1+i, 0, 3).
const std::vector<cd> kA = {{2, 0}, {1, 0}, {0, 0}, {0, 1}, {3, -1}, {0, 2}, {0, 0}, {1, 0}, {4, 0}};
std::vector<cd> times(const std::vector<cd>& x) {
    std::vector<cd> y(3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) y[i] += kA[j * 3 + i] * x[j];
    return y;
}

TEST_F(MemorySolver, SolvesEveryLoadCaseInPlaceButTheScatteringCaseWithoutWave) {
    const std::vector<cd> x1 = {{1, 0}, {0, 2}, {-1, 0}}, x2 = {{1, 1}, {0, 0}, {3, 0}};
    std::vector<cd> rhs = times(x1);
    const std::vector<cd> kept = {{5, 5}, {6, 6}, {7, 7}};
    rhs.insert(rhs.end(), kept.begin(), kept.end());
    const std::vector<cd> r2 = times(x2);
    rhs.insert(rhs.end(), r2.begin(), r2.end());
    system(3, kA, 3, rhs);
    zebct3.load_kind(2) = 3;  // scattering, wave count 0
    solmem();
    for (int i = 1; i <= 3; ++i) {
        EXPECT_NEAR(std::abs(b(i, 1) - x1[i - 1]), 0.0, 1e-13) << i;
        EXPECT_EQ(b(i, 2), kept[i - 1]) << i;
        EXPECT_NEAR(std::abs(b(i, 3) - x2[i - 1]), 0.0, 1e-13) << i;
    }
    EXPECT_FALSE(matri1.allocated());
    EXPECT_FALSE(matri8.allocated());
    const std::string lst = listing();
    EXPECT_NE(lst.find("Solution of the load cases started at"), std::string::npos);
    EXPECT_NE(terminal().find("Factorisation of the matrix started at"), std::string::npos);
}

// diag(2, 5, 10i): the 1-norm condition number is 10 / 2 = 5, the determinant 100i = 1.0 x 10**2
// with a phase of 90 degrees.
TEST_F(MemorySolver, DiagonalConditionAndDeterminantLines) {
    const std::vector<cd> a = {{2, 0}, {}, {}, {}, {5, 0}, {}, {}, {}, {0, 10}};
    // The estimate the factorisation gives for this matrix, as the line must show it.
    std::vector<cd> f = a, work(3);
    std::vector<int32_t> ipvt(3);
    double rcond = 0;
    zgeco(f.data(), 3, 3, ipvt.data(), rcond, work.data());
    for (int32_t side : {1, 2}) {
        SCOPED_TRACE(side);
        zebct4.fluid_side = side;
        system(3, a, 0, {});
        solmem();
        freevs(matri9.b, matri9.b.n, 16);
    }
    const std::string lst = listing();
    EXPECT_EQ(line_with(lst, "Matrix diagonal"),
              " Matrix diagonal: sum of the moduli   17.0000     , smallest   2.00000     , largest   10.0000");
    EXPECT_GE(rcond, 0.2 - 1e-12);  // never below the exact reciprocal condition number, 2 / 10
    EXPECT_EQ(line_with(lst, "Condition indicator"),
              " Condition indicator (estimated reciprocal condition number, 0: singular):" +
                  fmt::format("(1X,1P,G13.6)", static_cast<float>(rcond)).substr(0, 10));
    const std::size_t first = lst.find("Determinant of the matrix");
    EXPECT_EQ(line_with(lst, "Determinant of the matrix"), " Determinant of the matrix:   1.00000     x 10 ** 2");
    EXPECT_EQ(line_with(lst.substr(first + 10), "Determinant of the matrix"),
              " Determinant of the matrix:   1.00000     x 10 ** 2 , phase (degrees):   90.0000");
    EXPECT_EQ(terminal().find("Solution of the load cases"), std::string::npos);  // no load cases
}

TEST_F(MemorySolver, AZeroPivotStopsTheRun) {
    // Second column a multiple of the first: the pivot of row 2 is exactly zero.
    const std::vector<cd> a = {{1, 0}, {2, 0}, {0, 0}, {2, 0}, {4, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}};
    system(3, a, 1, {{1, 0}, {1, 0}, {1, 0}});
    EXPECT_EXIT(solmem(), ::testing::ExitedWithCode(3), "");
    EXPECT_NE(line_with(listing(), "zero pivot").find("singular: zero pivot at row 2 ."), std::string::npos)
        << listing();
    EXPECT_NE(terminal().find("The system matrix is singular"), std::string::npos);
}

// Eleven monostatic vectors of one record each: batches of 8 and 3, every vector solved in place.
TEST_F(MemorySolver, MonostaticVectorsInBatchesOfEight) {
    system(3, kA, 0, {});
    dirc7.nfar = 3;
    dirc7.mode(1) = 1, dirc7.ndir(1) = 5;
    dirc7.mode(2) = 2, dirc7.ndir(2) = 4;  // bistatic: not counted
    dirc7.mode(3) = 1, dirc7.ndir(3) = 6;
    dirc7.mono_records = 1, dirc7.mono_values = 3, dirc7.mono_record_bytes = 48;
    taklu(dirc7.vecmst_unit);
    std::vector<std::vector<cd>> x(11);
    for (int m = 0; m < 11; ++m) {
        x[m] = {{1.0 * m, 1}, {-2, 0.5 * m}, {0, 3}};
        const std::vector<cd> rhs = times(x[m]);
        fwrblk(zebct0.view(), "VECMST  ", m + 1, rhs.data(), 48, dirc7.vecmst_unit);
    }
    solmem();
    for (int m = 0; m < 11; ++m) {
        std::vector<cd> got(3);
        frdblk(zebct0.view(), "VECMST  ", m + 1, got.data(), 48, dirc7.vecmst_unit);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(std::abs(got[i] - x[m][i]), 0.0, 1e-13) << m << " " << i;
    }
    frdblk(zebct0.view(), "VECMST  ", -1, nullptr, 0, dirc7.vecmst_unit);
    clsf(dirc7.vecmst_unit);
    EXPECT_FALSE(matri8.allocated());
    const std::string lst = listing();
    EXPECT_EQ(line_with(lst, "solved together"), " Monostatic right-hand sides solved together: 8");
    EXPECT_NE(lst.find("Monostatic pressures started at"), std::string::npos);
}

// In the interpolation phase the case preparation holds the column buffer already: it serves the
// batches as it is and is released once.
TEST_F(MemorySolver, InterpolationPhaseReusesTheColumnBuffer) {
    system(3, kA, 0, {});
    zebct3.interpolation = 2;
    getsvm(matri8, 24, 16);
    dirc7.nfar = 1, dirc7.mode(1) = 1, dirc7.ndir(1) = 2;
    dirc7.mono_records = 1, dirc7.mono_values = 3, dirc7.mono_record_bytes = 48;
    taklu(dirc7.vecmst_unit);
    for (int m = 1; m <= 2; ++m) {
        const std::vector<cd> rhs = times({{1, 0}, {0, 1}, {1.0 * m, 0}});
        fwrblk(zebct0.view(), "VECMST  ", m, rhs.data(), 48, dirc7.vecmst_unit);
    }
    const auto before = listing().size();
    solmem();
    frdblk(zebct0.view(), "VECMST  ", -1, nullptr, 0, dirc7.vecmst_unit);
    clsf(dirc7.vecmst_unit);
    EXPECT_FALSE(matri8.allocated());
    const std::string lst = listing().substr(before);
    EXPECT_EQ(lst.find("allocated"), std::string::npos) << lst;
    EXPECT_NE(lst.find("ACOL8"), std::string::npos);
}

using zebtest::NoMemory;

TEST_F(MemorySolver, NoMemoryForTheColumnBufferStopsTheRun) {
    system(3, kA, 0, {});
    dirc7.nfar = 1, dirc7.mode(1) = 1, dirc7.ndir(1) = 2;
    dirc7.mono_records = 1, dirc7.mono_values = 3, dirc7.mono_record_bytes = 48;
    EXPECT_EXIT(
        {
            static NoMemory none;
            set_array_allocator(&none);
            solmem();
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_NE(listing().find("Not enough memory for the buffer of the monostatic"), std::string::npos);
}

}  // namespace
