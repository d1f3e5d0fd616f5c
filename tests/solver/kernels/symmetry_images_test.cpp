// Load-symmetry planes: the case numbers of points on and off the planes, and every member of the image
// family against the rule as its tables state it (images integrated, their load signs, the factors, the
// members that zero the terms), with the solid angle of an element from a point.
#include "solver/kernels/symmetry_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "solver/kernels/regular_integrals.h"
#include "solver/state/plane_tolerance.h"
#include "tests/support/element_test_support.h"

namespace {

using cplx = std::complex<double>;

// The sign table of the load planes CODES (1 XOY, 2 XOZ, 3 YOZ) in sympb1 and the counts in sympb2, the
// images numbered 1, 2, 3, 1+2, 1+3, 2+3, 1+2+3.
void load_planes(const std::vector<int>& c, int symmetric) {
    const int n = static_cast<int>(c.size());
    const std::vector<std::vector<int>> planes[4] = {
        {}, {{0}}, {{0}, {1}, {0, 1}}, {{0}, {1}, {2}, {0, 1}, {0, 2}, {1, 2}, {0, 1, 2}}};
    std::fill_n(zeb::sympb1.sgnb.data(), zeb::kMaxImages * 3, 1.0f);
    for (size_t k = 1; k <= planes[n].size(); ++k)
        for (int p : planes[n][k - 1]) zeb::sympb1.sgnb(int(k), 4 - c[p]) = -1.0f;  // code 1 negates z, 2 y, 3 x
    zeb::sympb2.nload = n;
    zeb::sympb2.load_images = (1 << n) - 1;
    zeb::sympb2.ns = symmetric;
    zeb::sympb2.na = n - symmetric;
}

// The planes XOY, XOZ, YOZ cut to the first N.
std::vector<int> first_codes(int n) {
    constexpr int kCodes[3] = {1, 2, 3};
    return std::vector<int>(kCodes, kCodes + n);
}

TEST(Ansas, CaseNumbersOfPointsOnAndOffThePlanes) {
    struct Case {
        std::vector<int> codes;
        zeb::Vec3 p;
        int icase;
    };
    const Case cases[] = {
        {{1}, {3, 4, 0}, 1},
        {{1}, {3, 4, -0.0}, 1},   // -0.0 lies on the plane
        {{1}, {3, 4, 1e-30}, 2},  // the comparison is exact
        {{3}, {0, 4, 5}, 1},
        {{3}, {1, 0, 0}, 2},
        {{1, 3}, {0, 5, 0}, 1},
        {{1, 3}, {1, 5, 0}, 2},
        {{1, 3}, {0, 5, 2}, 3},
        {{1, 3}, {1, 5, 2}, 4},
        {{1, 2, 3}, {4, 0, 0}, 1},
        {{1, 2, 3}, {0, 3, 0}, 2},
        {{1, 2, 3}, {0, 0, 2}, 3},
        {{1, 2, 3}, {1, 2, 0}, 4},
        {{1, 2, 3}, {1, 0, 2}, 5},
        {{1, 2, 3}, {0, 1, 2}, 6},
        {{1, 2, 3}, {1, 2, 3}, 7},
        {{2, 3, 1}, {0, 0, 5}, 1},  // planes XOZ and YOZ hold it: planes 1 and 2 of this order
        {{1, 2, 3}, {0, -0.0, 0}, zeb::kIcaseAllPlanes},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.codes.size());
        load_planes(c.codes, n);
        int icase = -5;
        if (n == 1) zeb::ansas1(c.p, icase);
        if (n == 2) zeb::ansas2(c.p, icase);
        if (n == 3) zeb::ansas3(c.p, icase);
        EXPECT_EQ(icase, c.icase) << n << " planes, point " << c.p.x << " " << c.p.y << " " << c.p.z;
    }
}

// Once the mesh check has recorded the mesh size, a coordinate within 1e-4 of it from a plane lies in the
// plane: a node a rounding away (r sin(pi)) is on it, a node a thousandth of the size away is not.
TEST(Ansas, ARoundingFromAPlaneIsOnItOnceTheMeshSizeIsKnown) {
    zeb::set_mesh_size(5.0);  // in-plane distance 5e-4
    struct Case {
        std::vector<int> codes;
        zeb::Vec3 p;
        int icase;
    };
    const Case cases[] = {
        {{1}, {3, 4, 1.2e-16}, 1},
        {{1}, {3, 4, -4.9e-4}, 1},
        {{1}, {3, 4, 5.1e-4}, 2},
        {{2}, {-5, 6.1e-16, 0}, 1},
        {{1, 3}, {2e-16, 5, -3e-17}, 1},
        {{1, 3}, {1e-3, 5, 1e-16}, 2},
        {{1, 2, 3}, {1e-16, -1e-16, 0.3}, 3},
        {{1, 2, 3}, {1e-16, -1e-16, 2e-16}, zeb::kIcaseAllPlanes},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.codes.size());
        load_planes(c.codes, n);
        int icase = -5;
        if (n == 1) zeb::ansas1(c.p, icase);
        if (n == 2) zeb::ansas2(c.p, icase);
        if (n == 3) zeb::ansas3(c.p, icase);
        EXPECT_EQ(icase, c.icase) << n << " planes, point " << c.p.x << " " << c.p.y << " " << c.p.z;
    }
    zeb::set_mesh_size(0.0);
}

// ansas1 tests image 1 alone, whatever the other rows of the table hold.
TEST(Ansas, OnePlaneLooksAtTheFirstImageOnly) {
    load_planes({1, 2}, 2);
    int icase = 0;
    zeb::ansas1({1.0, 0.0, 2.0}, icase);  // on XOZ (image 2) but not on XOY (image 1)
    EXPECT_EQ(icase, 2);
}

// The family's tables, as stated: the images integrated and the factor by case number, the load sign of
// each image, and the case numbers whose rule zeroes G and H.
struct MemberRow {
    const char* name;
    zeb::ImageMember* member;
    int s, a;
    const char* signs;
    std::vector<int> zeroing;
};
struct CaseRow {
    int icase;
    std::vector<int> images;
    double factor;
};
const std::vector<CaseRow> kCaseTable[3] = {
    {{1, {}, 2}, {2, {1}, 1}},
    {{1, {}, 4}, {2, {2}, 2}, {3, {1}, 2}, {4, {1, 2, 3}, 1}},
    {{1, {3}, 4},
     {2, {2}, 4},
     {3, {1}, 4},
     {4, {2, 3, 6}, 2},
     {5, {1, 3, 5}, 2},
     {6, {1, 2, 4}, 2},
     {7, {1, 2, 3, 4, 5, 6, 7}, 1},
     {zeb::kIcaseAllPlanes, {}, 8}},
};
const MemberRow kMembers[] = {
    {"pcs1a0", zeb::pcs1a0, 1, 0, "+", {}},
    {"pcs0a1", zeb::pcs0a1, 0, 1, "-", {1}},
    {"pcs2a0", zeb::pcs2a0, 2, 0, "+++", {}},
    {"pcs1a1", zeb::pcs1a1, 1, 1, "+--", {1, 3}},
    {"pcs0a2", zeb::pcs0a2, 0, 2, "--+", {1, 2, 3}},
    {"pcs3a0", zeb::pcs3a0, 3, 0, "+++++++", {}},
    {"pcs2a1", zeb::pcs2a1, 2, 1, "++-+---", {2, 3, 6, zeb::kIcaseAllPlanes}},
    {"pcs1a2", zeb::pcs1a2, 1, 2, "+----++", {1, 2, 3, 5, 6, zeb::kIcaseAllPlanes}},
    {"pcs0a3", zeb::pcs0a3, 0, 3, "---+++-", {1, 2, 3, 4, 5, 6, zeb::kIcaseAllPlanes}},
};

struct Terms {
    cplx g[8] = {}, h[8] = {};
    double alpha = 0.0;
};

// The element of the tests: a curved quadrilateral away from the planes, its grid in place.
const zebtest::Element& element() {
    static const zebtest::Element e = [] {
        zebtest::Element e = zebtest::reference_quad();
        for (int k = 0; k < 8; ++k) {
            e.x[k] = 2.0f + 0.7f * e.x[k];
            e.y[k] = 1.5f + 0.4f * e.y[k] + 0.1f * e.x[k];
            e.z[k] = 1.2f + 0.2f * e.x[k] * e.y[k];
        }
        return e;
    }();
    return e;
}

Terms integrate(const zeb::Vec3& p) {
    Terms t;
    const double dist[8] = {};
    zeb::inthel(8, p, t.g, t.h, t.alpha, dist);
    return t;
}

// The image K of P under the sign table.
zeb::Vec3 image_point(int k, const zeb::Vec3& p) {
    return {p.x * zeb::sympb1.sgnb(k, 1), p.y * zeb::sympb1.sgnb(k, 2), p.z * zeb::sympb1.sgnb(k, 3)};
}

// A point on exactly the planes that case ICASE names, for planes XOY, XOZ, YOZ in that order.
zeb::Vec3 point_of_case(int n, int icase) {
    double p[3] = {0.9, -1.3, 0.6};  // off every plane
    static const std::vector<int> on[3][8] = {
        {{1}, {}},
        {{1, 2}, {1}, {2}, {}},
        {{1, 2}, {1, 3}, {2, 3}, {1}, {2}, {3}, {}, {1, 2, 3}},
    };
    for (int plane : on[n - 1][icase - 1]) p[3 - plane] = 0.0;  // plane i is code i: 1 z, 2 y, 3 x
    return zeb::vec3(p);
}

TEST(ImageMembers, EveryMemberFollowsTheTablesOfTheFamily) {
    for (const MemberRow& m : kMembers) {
        const int n = m.s + m.a;
        for (const CaseRow& c : kCaseTable[n - 1]) {
            SCOPED_TRACE(testing::Message() << m.name << " case " << c.icase);
            zebtest::kernel_run(0.9, 4, 3);
            load_planes(first_codes(n), m.s);
            const zebtest::Element& e = element();
            zeb::p8n2d(e.x, e.y, e.z, 4, 3);
            const zeb::Vec3 p = point_of_case(n, c.icase);
            int icase = 0;
            if (n == 1) zeb::ansas1(p, icase);
            if (n == 2) zeb::ansas2(p, icase);
            if (n == 3) zeb::ansas3(p, icase);
            ASSERT_EQ(icase, c.icase);

            const Terms own = integrate(p);
            Terms expected = own;
            const bool zeroing = std::find(m.zeroing.begin(), m.zeroing.end(), c.icase) != m.zeroing.end();
            for (int k : c.images) {
                const Terms img = integrate(image_point(k, p));
                const double sign = m.signs[k - 1] == '+' ? 1.0 : -1.0;
                for (int j = 0; j < 8; ++j) {
                    expected.g[j] += sign * img.g[j];
                    expected.h[j] += sign * img.h[j];
                }
                expected.alpha += img.alpha;
            }
            for (int j = 0; j < 8; ++j) {
                expected.g[j] = zeroing ? 0.0 : c.factor * expected.g[j];
                expected.h[j] = zeroing ? 0.0 : c.factor * expected.h[j];
            }
            expected.alpha *= c.factor;

            Terms got = own;
            double dist[8][8] = {};
            m.member(icase, 8, p, got.g, got.h, got.alpha, dist);
            EXPECT_NEAR(got.alpha, expected.alpha, 1e-15);
            for (int j = 0; j < 8; ++j) {
                EXPECT_NEAR(std::abs(got.g[j] - expected.g[j]), 0.0, 1e-15) << "G " << j + 1;
                EXPECT_NEAR(std::abs(got.h[j] - expected.h[j]), 0.0, 1e-15) << "H " << j + 1;
            }
            if (!zeroing) {
                EXPECT_NE(got.g[0], cplx(0.0, 0.0));
            }
        }
    }
}

// Case numbers outside a member's range change nothing.
TEST(ImageMembers, CaseNumbersOutsideTheRangeChangeNothing) {
    struct Case {
        zeb::ImageMember* member;
        int planes;
        int icase;
    };
    const Case cases[] = {{zeb::pcs1a0, 1, 3}, {zeb::pcs0a1, 1, 0}, {zeb::pcs2a0, 2, 5},
                          {zeb::pcs1a1, 2, 0}, {zeb::pcs3a0, 3, 9}, {zeb::pcs0a3, 3, -1}};
    for (const Case& c : cases) {
        zebtest::kernel_run(0.9, 3, 3);
        load_planes({1, 2, 3}, 0);
        Terms t;
        for (int j = 0; j < 8; ++j) t.g[j] = t.h[j] = {1.0, 2.0};
        t.alpha = 3.0;
        double dist[8][8] = {};
        c.member(c.icase, 8, {0.5, 0.5, 0.5}, t.g, t.h, t.alpha, dist);
        EXPECT_EQ(t.alpha, 3.0) << c.planes << " planes, case " << c.icase;
        for (int j = 0; j < 8; ++j) EXPECT_EQ(t.g[j] + t.h[j], cplx(2.0, 4.0));
    }
}

// The rigid baffle leaves H and ALPHA as they came; without radiation loads G is neither read nor written.
TEST(ImageMembers, TermsNotInUseAreLeftAlone) {
    const zebtest::Element& e = element();
    for (int formulation : {zeb::kRigidBaffle, zeb::kHelmholtz}) {
        zebtest::kernel_run(0.9, 3, 3);
        zeb::zebct3.formulation = formulation;
        zeb::zebct3.load_kinds = formulation == zeb::kRigidBaffle ? 1 : 2;
        load_planes({1}, 0);
        zeb::p8n2d(e.x, e.y, e.z, 3, 3);
        for (const double z : {0.0, 0.7}) {  // on the antisymmetric plane, then off it
            Terms t;
            for (int j = 0; j < 8; ++j) t.g[j] = t.h[j] = {1.0, 2.0};
            t.alpha = 3.0;
            int icase;
            zeb::ansas1({0.3, 0.2, z}, icase);
            double dist[8][8] = {};
            zeb::pcs0a1(icase, 8, {0.3, 0.2, z}, t.g, t.h, t.alpha, dist);
            if (formulation == zeb::kRigidBaffle) {
                EXPECT_EQ(t.alpha, 3.0);
                EXPECT_EQ(t.h[0], cplx(1.0, 2.0));
                EXPECT_NE(t.g[0], cplx(1.0, 2.0));
            } else {
                EXPECT_NE(t.alpha, 3.0);
                EXPECT_NE(t.h[0], cplx(1.0, 2.0));
                EXPECT_EQ(t.g[0], cplx(1.0, 2.0));
            }
        }
    }
}

}  // namespace
