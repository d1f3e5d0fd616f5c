// The entry of an element row: addition into A or storage into the column buffer, the fluid-side sign on
// the caller's terms, and when the solid-angle term reaches the free term (pages, interpolation phases).
#include "solver/assembly/matrix_entry.h"

#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "solver/state/run_blocks.h"

namespace {

using cplx = std::complex<double>;

// The fixture builds a 4 by 4 zeroed A in column-major order, a column buffer of 8 columns, and
// row free terms of 1.0, all reached through the solver's global blocks.
class Matzeb : public testing::Test {
protected:
    void SetUp() override {
        a_.assign(kN * kN, 0.0);
        // The buffer starts at 9+9i so any entry the call does not write stays visible.
        acol_.assign(kN * 8, cplx(9.0, 9.0));
        zeb::matri1.ptr = a_.data();
        zeb::matri8.ptr = acol_.data();
        zeb::zebct3.rows = zeb::zebct3.n = kN;
        zeb::zebct3.storage = zeb::kMemory;
        zeb::zebct3.pages = zeb::zebct3.current_page = 1;
        zeb::zebct3.interpolation = 0;
        zeb::zebct3.geometry = zeb::kGeometry3D;
        zeb::zebct4.fluid_side = 1;
        for (int i = 1; i <= kN; ++i) zeb::matr13(i) = 1.0;
    }
    // The global pointers are cleared so no later test writes into these vectors after they are
    // freed.
    void TearDown() override { zeb::matri1.ptr = zeb::matri8.ptr = nullptr; }
    cplx a(int i, int j) const { return a_[size_t(j - 1) * kN + (i - 1)]; }

    static constexpr int kN = 4;
    std::vector<cplx> a_, acol_;
    // Column 2 appears twice, so one entry of A collects two terms.
    int32_t cols_[3] = {2, 4, 2};
};

TEST_F(Matzeb, InteriorFluidNegatesTheCallersTermsNotTheFreeTerm) {
    zeb::zebct4.fluid_side = 2;
    cplx val[3] = {{1, 2}, {3, 4}, {5, 6}};
    // Worked numbers: on fluid side 2, A(3,2) gets -(1+2i) - (5+6i) = -6-8i, while the free term
    // takes -0.25 unsigned, 1.0 becomes 0.75.
    zeb::matzeb(3, 3, cols_, val, -0.25, 0);
    EXPECT_EQ(val[0], cplx(-1, -2));
    EXPECT_EQ(a(3, 2), cplx(-6, -8));  // a repeated column receives every term
    EXPECT_EQ(a(3, 4), cplx(-3, -4));
    EXPECT_EQ(zeb::matr13(3), 0.75);
}

TEST_F(Matzeb, BufferedStoragesStoreTheRowInTheElementColumns) {
    zeb::zebct3.storage = zeb::kSkyline;
    zeb::zebct3.pages = 3;
    cplx val[3] = {{1, 2}, {3, 4}, {5, 6}};
    for (int page = 1; page <= 3; ++page) {
        zeb::zebct3.current_page = page;
        zeb::matzeb(3, 3, cols_, val, 0.5, 0);
        // Row 3 of buffer column k sits at index (k-1)*4 + 2; the free term grows only on the last
        // page, 1.0 + 0.5.
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(acol_[size_t(k - 1) * kN + 2], val[k - 1]);
        EXPECT_EQ(zeb::matr13(3), page == 3 ? 1.5 : 1.0) << "page " << page;
    }
    EXPECT_EQ(a(3, 2), cplx(0.0, 0.0));
}

TEST_F(Matzeb, FreeTermByInterpolationPhaseAndGeometry) {
    struct Case {
        int phase, geometry;
        float f, f2;
        int ih;
        bool counted;
    };
    // In this table the term counts for phase 0 or geometry 1, and for phase 1 with geometry 2
    // only when f equals f2 on pass 1.
    const Case cases[] = {
        {0, 2, 100, 200, 0, true},  {2, 1, 100, 200, 0, true},  {1, 2, 100, 200, 1, false}, {1, 2, 200, 200, 1, true},
        {1, 2, 200, 200, 0, false}, {1, 3, 200, 200, 1, false}, {2, 2, 200, 200, 1, false},
    };
    for (const Case& c : cases) {
        // Reset each case, since a counted call adds 0.5.
        zeb::matr13(1) = 1.0;
        zeb::zebct3.interpolation = c.phase;
        zeb::zebct3.geometry = c.geometry;
        zeb::zebct2.f = c.f;
        zeb::zebct2.f2 = c.f2;
        cplx val[1] = {{1, 0}};
        zeb::matzeb(1, 1, cols_, val, 0.5, c.ih);
        EXPECT_EQ(zeb::matr13(1), c.counted ? 1.5 : 1.0)
            << "phase " << c.phase << " geometry " << c.geometry << " f " << c.f << " pass " << c.ih;
    }
}

}  // namespace
