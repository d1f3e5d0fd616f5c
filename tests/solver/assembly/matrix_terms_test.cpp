// The rigid-baffle and time-domain entries of element terms: accumulation in memory, replacement in the
// column buffer, the subtractions from "H" by flags and the free term on the last page only.
#include "solver/assembly/matrix_terms.h"

#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "solver/state/run_blocks.h"

namespace {

using cplx = std::complex<double>;

TEST(Matbfd, AccumulatesInMemoryAndReplacesInTheBuffer) {
    constexpr int n = 5;
    std::vector<cplx> a(n * n, cplx(1.0, 1.0)), acol(n * 8, cplx(5.0, 5.0));
    zeb::matri1.ptr = a.data();
    zeb::matri8.ptr = acol.data();
    zeb::zebct3.rows = zeb::zebct3.n = n;
    zeb::zebct4.fluid_side = 2;  // no sign for the rigid baffle
    const int32_t nodes[3] = {4, 2, 4};
    const cplx g[3] = {{1, 0}, {0, 2}, {3, 0}};
    zeb::zebct3.storage = zeb::kMemory;
    zeb::matbfd(3, 3, nodes, g);
    EXPECT_EQ(a[(4 - 1) * n + 2], cplx(5.0, 1.0));  // a repeated column receives both terms
    EXPECT_EQ(a[(2 - 1) * n + 2], cplx(1.0, 3.0));
    EXPECT_EQ(a[(1 - 1) * n + 2], cplx(1.0, 1.0));
    zeb::zebct3.storage = zeb::kBlocks;
    zeb::matbfd(3, 3, nodes, g);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(acol[(k - 1) * n + 2], g[k - 1]);
    EXPECT_EQ(acol[3 * n + 2], cplx(5.0, 5.0));
    zeb::matri1.ptr = zeb::matri8.ptr = nullptr;
    zeb::zebct4.fluid_side = 1;
}

TEST(Mhtzeb, SubtractsTheCurrentStepTermsAndAddsTheFreeTermOnTheLastPage) {
    constexpr int n = 4;
    std::vector<double> h(n * n, 10.0);
    zeb::zebtrn2.ptr = h.data();
    zeb::zebtrn1.td_rows = n;
    zeb::matr13(2) = 1.0;
    const int32_t nodes[3] = {1, 3, 1};  // a node twice (an element closing on the axis) takes both terms
    const double c0[3] = {1.0, 2.5, 0.25};
    zeb::zebct3.pages = zeb::zebct3.current_page = 1;
    zeb::mhtzeb(2, 3, nodes, c0, 0.25);
    EXPECT_EQ(h[0 * n + 1], 10.0 - 1.0 - 0.25);
    EXPECT_EQ(h[1 * n + 1], 10.0);
    EXPECT_EQ(h[2 * n + 1], 10.0 - 2.5);
    EXPECT_EQ(h[0 * n + 0], 10.0);  // other rows untouched
    EXPECT_EQ(zeb::matr13(2), 1.25);

    zeb::zebct3.pages = 2;
    zeb::mhtzeb(2, 3, nodes, c0, 0.25);  // not the last page: no free term
    EXPECT_EQ(h[2 * n + 1], 10.0 - 5.0);
    EXPECT_EQ(zeb::matr13(2), 1.25);
    zeb::zebtrn2.ptr = nullptr;
    zeb::zebct3.pages = 1;
}

}  // namespace
