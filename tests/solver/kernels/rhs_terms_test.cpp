// Right-hand-side and impedance terms: products of G and the load values into B for the prescribed load
// kinds only, the node correspondence of a free-plane image element, the element area and load integrals
// of the impedance, and the six rows of a triangle.
#include "solver/kernels/rhs_terms.h"

#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "tests/support/element_test_support.h"

namespace {

using cplx = std::complex<double>;

class RhsTerms : public testing::Test {
protected:
    void SetUp() override {
        zebtest::kernel_run();
        zeb::zebct3.load_cases = 3;
        zeb::zebct3.load_kind(1) = 2;
        zeb::zebct3.load_kind(2) = 3;
        zeb::zebct3.load_kind(3) = 1;
        b_.assign(kRows * 3, 0.0);
        zeb::matri9.b.ptr = b_.data();
        zeb::matri9.ld = kRows;
        for (int l = 1; l <= 10; ++l)
            for (int k = 1; k <= 8; ++k) dep_(k, l) = {double(k), 0.5 * l};
    }
    void TearDown() override {
        zeb::matri9.b.ptr = nullptr;
        zeb::zebct3.load_cases = 0;
    }
    cplx b(int i, int l) const { return b_[size_t(l - 1) * kRows + (i - 1)]; }

    static constexpr int kRows = 12;
    std::vector<cplx> b_;
    zeb::ElementLoads dep_{};
};

TEST_F(RhsTerms, SavdpsAddsTheProductsOfThePrescribedCases) {
    const cplx g[8] = {{1, 1}, {2, 0}, {0, -1}, {1, 0}, {0, 2}, {3, 3}, {9, 9}, {9, 9}};
    zeb::savdps(4, 6, dep_, g);  // a triangle: rows 7 and 8 of DEP and G unused
    zeb::savdps(4, 6, dep_, g);
    for (int l : {1, 3}) {
        cplx expected = 0.0;
        for (int j = 1; j <= 6; ++j) expected += g[j - 1] * dep_(j, l);
        EXPECT_NEAR(std::abs(b(4, l) - 2.0 * expected), 0.0, 1e-13) << "case " << l;
    }
    EXPECT_EQ(b(4, 2), cplx(0.0, 0.0));  // scattering
    EXPECT_EQ(b(3, 1), cplx(0.0, 0.0));
}

// Node j of the element corresponds to the position of its image in the image element's own list.
TEST_F(RhsTerms, DpssymTakesTheLoadsOfTheImageNodes) {
    const int32_t nodes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const int32_t imgn[8] = {18, 17, 20, 19, 15, 16, 14, 13};
    const int32_t image_of[8] = {17, 18, 19, 20, 16, 15, 13, 14};  // INOD(j, 1) for nodes 1 to 8
    for (int j = 1; j <= 8; ++j) zeb::sympb2.inod(j, 1) = image_of[j - 1];
    int32_t pos[8];
    zeb::imgpos(1, 8, nodes, imgn, pos);
    const int32_t expected_pos[8] = {2, 1, 4, 3, 6, 5, 8, 7};
    for (int j = 0; j < 8; ++j) EXPECT_EQ(pos[j], expected_pos[j]) << "node " << j + 1;

    const cplx g[8] = {{1, 0}, {0, 1}, {2, 0}, {0, 2}, {3, 0}, {0, 3}, {4, 0}, {0, 4}};
    zeb::dpssym(11, 1, 8, dep_, g, imgn, nodes);
    for (int l : {1, 3}) {
        cplx expected = 0.0;
        for (int j = 1; j <= 8; ++j) expected += g[j - 1] * dep_(expected_pos[j - 1], l);
        EXPECT_NEAR(std::abs(b(11, l) - expected), 0.0, 1e-13) << "case " << l;
    }
    EXPECT_EQ(b(11, 2), cplx(0.0, 0.0));
}

// The flat square of side 2: its area 4 and the integrals of the serendipity shape functions, -1/3 at the
// corners and 4/3 at the mid-side nodes, weight the load values; its free-plane image adds its own values.
TEST_F(RhsTerms, DpsimnSumsTheAreaAndTheLoadIntegrals) {
    const zebtest::Element e = zebtest::reference_quad();
    zeb::p8n2d(e.x, e.y, e.z, 3, 3);
    zeb::gauss1.ng1 = zeb::gauss1.ng2 = 3;
    zeb::zebct2.area = 1.0;
    for (auto& q : zeb::zebct1.vav) q = {7.0, 7.0};
    const double s[8] = {-1.0 / 3, -1.0 / 3, -1.0 / 3, -1.0 / 3, 4.0 / 3, 4.0 / 3, 4.0 / 3, 4.0 / 3};
    zeb::dpsimn(8, e.nodes, nullptr, dep_, nullptr);
    EXPECT_NEAR(zeb::zebct2.area, 5.0, 1e-14);
    cplx own[10];
    for (int l : {1, 3}) {
        own[l - 1] = 0.0;
        for (int k = 1; k <= 8; ++k) own[l - 1] += dep_(k, l) * s[k - 1];
        EXPECT_NEAR(std::abs(zeb::zebct1.vav(l) - (cplx(7.0, 7.0) + own[l - 1])), 0.0, 1e-13);
    }
    EXPECT_EQ(zeb::zebct1.vav(2), cplx(7.0, 7.0));  // scattering

    // One free plane: the image element lists the images of nodes 1..8 in reverse.
    zeb::sympb2.nf = 1;
    zeb::sympb2.free_images = 1;
    for (int j = 1; j <= 8; ++j) zeb::sympb2.inod(j, 1) = 20 + j;
    const int32_t imgnod[1][8] = {{28, 27, 26, 25, 24, 23, 22, 21}};
    zeb::ElementLoads depimg[1]{};
    for (int l = 1; l <= 3; ++l)
        for (int k = 1; k <= 8; ++k) depimg[0](k, l) = {0.0, double(10 * k + l)};
    for (auto& q : zeb::zebct1.vav) q = 0.0;
    zeb::dpsimn(8, e.nodes, imgnod, dep_, depimg);
    EXPECT_NEAR(zeb::zebct2.area, 9.0, 1e-14);  // the image element's area is not counted
    for (int l : {1, 3}) {
        cplx expected = own[l - 1];
        for (int j = 1; j <= 8; ++j) expected += depimg[0](9 - j, l) * s[j - 1];
        EXPECT_NEAR(std::abs(zeb::zebct1.vav(l) - expected), 0.0, 1e-12);
    }
    EXPECT_EQ(zeb::zebct1.vav(2), cplx(0.0, 0.0));
    zeb::sympb2.nf = zeb::sympb2.free_images = 0;
}

}  // namespace
