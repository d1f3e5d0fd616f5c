// Tests of the load-plane position test and image sums of the field computation: the position codes and
// the cleaning of negligible components; every member's rule through the image sum with a recording fake
// kernel (rows evaluated, parities, order, factors, zeroing, the switches of the arrays, the node count,
// codes out of range); the named members with the real kernels against the mirrored elements themselves;
// and the element loop over a part of a sphere with load planes against the whole sphere.
#include "solver/results/field_image_sums.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "solver/kernels/element_geometry.h"
#include "solver/results/field_driver.h"
#include "solver/results/field_integrals.h"
#include "tests/solver/results/field_loop_session.h"
#include "tests/support/load_blocks.h"

namespace {

using zebtest::cd;

constexpr int kXoy = 1, kXoz = 2, kYoz = 3;

// The coordinate (0 x, 1 y, 2 z) that the plane of CODE negates.
int normal_axis(int code) { return 3 - code; }

// The planes of each image row by the number of planes: row i at [i-1], planes as places 0, 1, 2 of the
// list.
const std::vector<std::vector<int>> kRows[4] = {
    {}, {{0}}, {{0}, {1}, {0, 1}}, {{0}, {1}, {2}, {0, 1}, {0, 2}, {1, 2}, {0, 1, 2}}};

// The load planes CODES, the first SYMMETRIC of them with a symmetric load: the sign table, the counts
// and the plane list, as the SYMMETRY reader leaves them.
void load_planes(const std::vector<int>& codes, int symmetric) {
    using namespace zeb;
    const int n = static_cast<int>(codes.size());
    std::fill_n(sympb1.sgnb.data(), kMaxImages * 3, 1.0f);
    for (std::size_t k = 1; k <= kRows[n].size(); ++k)
        for (int p : kRows[n][k - 1]) sympb1.sgnb(static_cast<int32_t>(k), normal_axis(codes[p]) + 1) = -1.0f;
    sympb2.nload = n;
    sympb2.load_images = (1 << n) - 1;
    sympb2.ns = symmetric;
    sympb2.na = n - symmetric;
    std::fill(sympb2.load_planes.begin(), sympb2.load_planes.end(), 0);
    for (int p = 0; p < n; ++p) sympb2.load_planes(p + 1) = codes[p];
}

// P mirrored through the planes at places PLACES of the list CODES.
std::array<double, 3> mirrored(const std::array<double, 3>& p, const std::vector<int>& codes,
                               const std::vector<int>& places) {
    std::array<double, 3> q = p;
    for (int place : places) q[normal_axis(codes[place])] = -q[normal_axis(codes[place])];
    return q;
}

void position_test(int n, std::array<double, 3>& v, int32_t& icas) {
    if (n == 1) zeb::bnsas1(v[0], v[1], v[2], icas);
    if (n == 2) zeb::bnsas2(v[0], v[1], v[2], icas);
    if (n == 3) zeb::bnsas3(v[0], v[1], v[2], icas);
}

uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }

TEST(PositionTest, ClassesTheVectorAndCleansNegligibleComponents) {
    struct Case {
        std::vector<int> codes;
        std::array<double, 3> in, out;
        int32_t icas;
    };
    const Case cases[] = {
        {{kXoy}, {0.6, 0.8, 3.0e-6}, {0.6, 0.8, 0.0}, 1},
        {{kXoy}, {0.6, 0.8, -3.0e-6}, {0.6, 0.8, 0.0}, 1},  // a positive zero
        {{kXoy}, {0.6, 0.8, 2.0e-5}, {0.6, 0.8, 2.0e-5}, 2},
        // The tolerance is the 32-bit 1.0E-5, 9.99999975E-6: a ratio just under it goes, 1.0E-5 stays.
        {{kXoy}, {0.6, 0.8, 9.9999995e-6}, {0.6, 0.8, 0.0}, 1},
        {{kXoy}, {0.6, 0.8, 1.0e-5}, {0.6, 0.8, 1.0e-5}, 2},
        {{kXoy}, {600.0, 800.0, 3.0e-3}, {600.0, 800.0, 0.0}, 1},  // relative to the length, not absolute
        {{kXoy}, {6.0e-9, 8.0e-9, 1.0e-9}, {6.0e-9, 8.0e-9, 1.0e-9}, 2},
        {{kXoy}, {3.0, 4.0, -0.0}, {3.0, 4.0, 0.0}, 1},  // negligible too: a positive zero
        {{kYoz}, {1.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, 2},
        {{kXoy, kXoz}, {1.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, 1},
        {{kXoy, kXoz}, {0.6, 0.8, 0.0}, {0.6, 0.8, 0.0}, 2},
        {{kXoy, kXoz}, {0.6, 0.0, 0.8}, {0.6, 0.0, 0.8}, 3},
        {{kXoy, kXoz}, {0.6, 0.8, 0.5}, {0.6, 0.8, 0.5}, 4},
        {{kXoy, kXoz, kYoz}, {1.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, 1},
        {{kXoy, kXoz, kYoz}, {0.0, 1.0, 0.0}, {0.0, 1.0, 0.0}, 2},
        {{kXoy, kXoz, kYoz}, {0.0, 0.0, 1.0}, {0.0, 0.0, 1.0}, 3},
        {{kXoy, kXoz, kYoz}, {0.6, 0.8, 0.0}, {0.6, 0.8, 0.0}, 4},
        {{kXoy, kXoz, kYoz}, {0.6, 0.0, 0.8}, {0.6, 0.0, 0.8}, 5},
        {{kXoy, kXoz, kYoz}, {0.0, 0.6, 0.8}, {0.0, 0.6, 0.8}, 6},
        {{kXoy, kXoz, kYoz}, {1.0, 2.0, 3.0}, {1.0, 2.0, 3.0}, 7},
        {{kXoy, kXoz, kYoz}, {2.0e-6, 1.0, -3.0e-6}, {0.0, 1.0, 0.0}, 2},
        {{kXoz, kYoz, kXoy}, {0.0, 0.0, 5.0}, {0.0, 0.0, 5.0}, 1},  // XOZ and YOZ are planes 1 and 2 here
        // The zero vector stays as it is (its ratios are not numbers) and lies on every plane.
        {{kXoy}, {0.0, -0.0, 0.0}, {0.0, -0.0, 0.0}, 1},
        {{kXoy, kXoz}, {0.0, -0.0, 0.0}, {0.0, -0.0, 0.0}, 1},
        {{kXoy, kXoz, kYoz}, {0.0, -0.0, 0.0}, {0.0, -0.0, 0.0}, zeb::kOnAllLoadPlanes},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.codes.size());
        SCOPED_TRACE(::testing::Message() << n << " planes, vector " << c.in[0] << " " << c.in[1] << " " << c.in[2]);
        load_planes(c.codes, n);
        std::array<double, 3> v = c.in;
        int32_t icas = 5;  // what an earlier point left: every vector must replace it
        position_test(n, v, icas);
        EXPECT_EQ(icas, c.icas);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(bits(v[i]), bits(c.out[i])) << "component " << i;
    }
}

// ---- The image sum with a fake kernel ----

// A kernel that records every call and returns values that differ from one image to another and from
// node to node, in both outputs.
struct FakeKernel {
    struct Call {
        int32_t nnod;
        std::array<double, 3> p;
        double rp;
    };
    mutable std::vector<Call> calls;

    static cd g_at(const std::array<double, 3>& p, int m) {
        return {1.0 + p[0] + 2.0 * p[1] + 3.0 * p[2] + m, 0.5 * m - p[0] * p[2] + p[1]};
    }
    static cd h_at(const std::array<double, 3>& p, int m) {
        return {p[1] - 2.0 + 0.25 * m, p[0] + p[2] * p[2] * (m + 1) + 3.0 * p[0] * p[1]};
    }
    void operator()(int32_t nnod, double d1, double d2, double d3, double rp, cd* h, cd* g) const {
        calls.push_back({nnod, {d1, d2, d3}, rp});
        for (int m = 0; m < nnod; ++m) {
            g[m] = g_at({d1, d2, d3}, m);
            h[m] = h_at({d1, d2, d3}, m);
        }
    }
};

// The family's rule as its table states it, by the number of planes: for each position code the image
// rows evaluated (ascending) and the factor that follows; and for each member the parity of every row and
// the codes on which it zeroes the arrays.
struct CodeRow {
    int32_t icas;
    std::vector<int> rows;
    double factor;
};
const std::vector<CodeRow> kCodeTable[3] = {
    {{1, {}, 2}, {2, {1}, 1}},
    {{1, {}, 4}, {2, {2}, 2}, {3, {1}, 2}, {4, {1, 2, 3}, 1}},
    {{1, {3}, 4},
     {2, {2}, 4},
     {3, {1}, 4},
     {4, {2, 3, 6}, 2},
     {5, {1, 3, 5}, 2},
     {6, {1, 2, 4}, 2},
     {7, {1, 2, 3, 4, 5, 6, 7}, 1},
     {zeb::kOnAllLoadPlanes, {}, 8}},
};
struct MemberRow {
    const char* name;
    zeb::FieldImageSum* member;
    int s, a;
    const char* parities;
    std::vector<int32_t> zeroing;
};
const MemberRow kMembers[] = {
    {"qcs1a0", zeb::qcs1a0, 1, 0, "+", {}},
    {"qcs0a1", zeb::qcs0a1, 0, 1, "-", {1}},
    {"qcs2a0", zeb::qcs2a0, 2, 0, "+++", {}},
    {"qcs1a1", zeb::qcs1a1, 1, 1, "+--", {1, 3}},
    {"qcs0a2", zeb::qcs0a2, 0, 2, "--+", {1, 2, 3}},
    {"qcs3a0", zeb::qcs3a0, 3, 0, "+++++++", {}},
    {"qcs2a1", zeb::qcs2a1, 2, 1, "++-+---", {2, 3, 6, zeb::kOnAllLoadPlanes}},
    {"qcs1a2", zeb::qcs1a2, 1, 2, "+----++", {1, 2, 3, 5, 6, zeb::kOnAllLoadPlanes}},
    {"qcs0a3", zeb::qcs0a3, 0, 3, "---+++-", {1, 2, 3, 4, 5, 6, zeb::kOnAllLoadPlanes}},
};

const std::vector<int> kPlanes = {kXoy, kXoz, kYoz};
const std::array<double, 3> kPoint = {0.9, -1.3, 0.6};
constexpr double kRp = 7.25;

struct Arrays {
    cd fh[8], fg[8];
    Arrays() {
        for (int m = 0; m < 8; ++m) {
            fh[m] = {10.0 + m, -0.5 * m};
            fg[m] = {-3.0 + 0.125 * m, 2.0 + m};
        }
    }
};

// What the rule makes of ARRAYS: the rows' kernel terms added or subtracted in their order, then the factor,
// or zero; an array only when enabled, entries 1 to NNOD only.
Arrays expected(const MemberRow& m, const CodeRow& c, int32_t nnod, bool with_h, bool with_g) {
    Arrays e;
    const bool zeroing = std::find(m.zeroing.begin(), m.zeroing.end(), c.icas) != m.zeroing.end();
    const std::vector<int> codes(kPlanes.begin(), kPlanes.begin() + m.s + m.a);
    for (int j = 0; j < nnod; ++j) {
        for (int row : c.rows) {
            const std::array<double, 3> p = mirrored(kPoint, codes, kRows[m.s + m.a][row - 1]);
            const bool minus = m.parities[row - 1] == '-';
            const cd g = FakeKernel::g_at(p, j), h = FakeKernel::h_at(p, j);
            e.fg[j] = minus ? e.fg[j] - g : e.fg[j] + g;
            e.fh[j] = minus ? e.fh[j] - h : e.fh[j] + h;
        }
        e.fg[j] = zeroing ? cd() : e.fg[j] * c.factor;
        e.fh[j] = zeroing ? cd() : e.fh[j] * c.factor;
    }
    const Arrays untouched;
    if (!with_h) std::copy_n(untouched.fh, 8, e.fh);
    if (!with_g) std::copy_n(untouched.fg, 8, e.fg);
    for (int j = nnod; j < 8; ++j) e.fh[j] = untouched.fh[j], e.fg[j] = untouched.fg[j];
    return e;
}

void expect_same(const Arrays& got, const Arrays& want) {
    for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(got.fh[j], want.fh[j]) << "FH(" << j + 1 << ")";
        EXPECT_EQ(got.fg[j], want.fg[j]) << "FG(" << j + 1 << ")";
    }
}

class ImageSum : public ::testing::Test {
protected:
    ImageSum() {
        zebtest::clear_loads_and_symmetry();
        zeb::zebct3.formulation = zeb::kHelmholtz;
        zeb::zebct3.load_kinds = 1;
    }
};

// Every member on every position code: the rows the kernel is asked for (none for a point on an
// antisymmetric plane or on every plane of the member), each at the mirrored point with RP unchanged,
// and the arrays accumulated in the rule's order, to the last bit. The rows include one symmetric plane
// and a point on it (x2, no kernel), qcs2a1 on the line of its two symmetric planes (F := 4 (F - K3)),
// two antisymmetric planes with the point on one of them (zero, as on both) and the origin under three
// planes (x8 or zero).
TEST_F(ImageSum, EveryMemberFollowsTheRuleOfItsTable) {
    for (const MemberRow& m : kMembers) {
        const int n = m.s + m.a;
        const std::vector<int> codes(kPlanes.begin(), kPlanes.begin() + n);
        load_planes(codes, m.s);
        for (const CodeRow& c : kCodeTable[n - 1]) {
            SCOPED_TRACE(::testing::Message() << m.name << " code " << c.icas);
            const bool zeroing = std::find(m.zeroing.begin(), m.zeroing.end(), c.icas) != m.zeroing.end();
            FakeKernel kernel;
            Arrays a;
            zeb::image_sum(m.s, m.a, c.icas, 8, kPoint[0], kPoint[1], kPoint[2], kRp, a.fh, a.fg, kernel);
            const std::vector<int> rows = zeroing ? std::vector<int>{} : c.rows;
            ASSERT_EQ(kernel.calls.size(), rows.size());
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const std::array<double, 3> p = mirrored(kPoint, codes, kRows[n][rows[i] - 1]);
                EXPECT_EQ(kernel.calls[i].p, p) << "call " << i;
                EXPECT_EQ(kernel.calls[i].rp, kRp);
                EXPECT_EQ(kernel.calls[i].nnod, 8);
            }
            expect_same(a, expected(m, c, 8, true, true));
        }
    }
}

// FH is left alone under the rigid baffle, FG in a scattering-only run, both with both switches off;
// with NNOD = 3 or 6 the entries past NNOD are never touched. On adding images, zeroing and scaling.
TEST_F(ImageSum, OnlyTheEnabledArraysUpToTheNodeCountChange) {
    const struct {
        int32_t formulation, load_kinds, nnod;
        bool with_h, with_g;
    } cases[] = {
        {zeb::kHelmholtz, 3, 3, true, true},    {zeb::kRigidBaffle, 1, 8, false, true},
        {zeb::kHelmholtz, 2, 8, true, false},   {zeb::kRigidBaffle, 2, 8, false, false},
        {zeb::kRigidBaffle, 3, 6, false, true},
    };
    const MemberRow& m = kMembers[3];  // qcs1a1: XOY symmetric, XOZ antisymmetric
    load_planes({kXoy, kXoz}, 1);
    for (const auto& s : cases) {
        zeb::zebct3.formulation = s.formulation;
        zeb::zebct3.load_kinds = s.load_kinds;
        for (const CodeRow& c : kCodeTable[1]) {  // 1, 3: zero; 2: (-K2) x2; 4: +K1 -K2 -K3
            SCOPED_TRACE(::testing::Message() << "formulation " << s.formulation << ", loads " << s.load_kinds
                                              << ", NNOD " << s.nnod << ", code " << c.icas);
            FakeKernel kernel;
            Arrays a;
            zeb::image_sum(1, 1, c.icas, s.nnod, kPoint[0], kPoint[1], kPoint[2], kRp, a.fh, a.fg, kernel);
            for (const auto& call : kernel.calls) EXPECT_EQ(call.nnod, s.nnod);
            expect_same(a, expected(m, c, s.nnod, s.with_h, s.with_g));
        }
    }
}

// A code that the member does not know, or a count of planes out of 1 to 3, leaves both arrays as they
// are and calls no kernel.
TEST_F(ImageSum, CodesAndPlaneCountsOutOfRangeChangeNothing) {
    const struct {
        int s, a;
        int32_t icas;
    } cases[] = {{1, 0, 0}, {1, 0, 3}, {0, 1, -1}, {2, 0, 5}, {1, 1, zeb::kOnAllLoadPlanes},
                 {3, 0, 9}, {0, 3, 0}, {0, 0, 1},  {2, 2, 1}, {-1, 2, 1}};
    load_planes(kPlanes, 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "s " << c.s << ", a " << c.a << ", code " << c.icas);
        FakeKernel kernel;
        Arrays a;
        zeb::image_sum(c.s, c.a, c.icas, 8, kPoint[0], kPoint[1], kPoint[2], kRp, a.fh, a.fg, kernel);
        EXPECT_TRUE(kernel.calls.empty());
        expect_same(a, Arrays());
    }
}

// ---- The named members with the real kernels ----

// One element of the sphere in the octant x, y, z > 0, off every plane, its Gauss grid set up by p8n2d;
// a mirrored element is the element with its nodes reflected through the planes of the image and, when
// their count is odd, its local order turned so that its normal points outward again.
class NamedMembers : public zebtest::FieldLoopSession {
protected:
    NamedMembers() {
        zebtest::clear_loads_and_symmetry();
        wave_number(2.0);
        zeb::zebct3.load_kinds = 1;
        const zebtest::QuadMesh mesh = zebtest::cube_sphere(3);
        for (const auto& e : mesh.elements) {
            bool inside = true;
            for (int32_t node : e)
                for (float c : mesh.nodes[node - 1]) inside = inside && c > 0.1f;
            if (!inside) continue;
            for (int k = 0; k < 8; ++k) element_[k] = mesh.nodes[e[k] - 1];
            return;
        }
        ADD_FAILURE() << "no element inside the octant";
    }

    // The integrals of the element mirrored through PLACES of CODES at P (RP its distance from the
    // origin), at the element's own local nodes.
    void mirrored_terms(const std::vector<int>& codes, const std::vector<int>& places, bool far,
                        const std::array<double, 3>& p, double rp, cd* fh, cd* fg) const {
        constexpr int kTurn[8] = {1, 0, 3, 2, 4, 6, 5, 7};  // v -> -v on the reference square
        const bool turn = places.size() % 2 == 1;
        float x[8], y[8], z[8];
        for (int k = 0; k < 8; ++k) {
            std::array<float, 3> c = element_[turn ? kTurn[k] : k];
            for (int place : places) c[normal_axis(codes[place])] = -c[normal_axis(codes[place])];
            x[k] = c[0], y[k] = c[1], z[k] = c[2];
        }
        zeb::p8n2d(x, y, z, zeb::gauss1.ng1, zeb::gauss1.ng2);
        cd h[8], g[8];
        integrate(far, p, rp, h, g);
        for (int k = 0; k < 8; ++k) {
            fh[k] = h[turn ? kTurn[k] : k];
            fg[k] = g[turn ? kTurn[k] : k];
        }
    }
    void set_up_element() const {
        float x[8], y[8], z[8];
        for (int k = 0; k < 8; ++k) x[k] = element_[k][0], y[k] = element_[k][1], z[k] = element_[k][2];
        zeb::p8n2d(x, y, z, zeb::gauss1.ng1, zeb::gauss1.ng2);
    }
    static void integrate(bool far, const std::array<double, 3>& p, double rp, cd* fh, cd* fg) {
        if (far)
            zeb::intdir(8, p[0], p[1], p[2], fh, fg);
        else
            zeb::intfld(8, p[0], p[1], p[2], rp, fh, fg);
    }

    std::array<std::array<float, 3>, 8> element_{};
};

// The direct term plus what the member adds equals the terms of the element and of all its mirrored
// copies at the point, each with the parity of its load: for points and directions off the planes and on
// the first plane, in the far and the near field.
TEST_F(NamedMembers, TheImageSumIsTheFieldOfTheMirroredElements) {
    struct Point {
        bool far;
        std::array<double, 3> p;
    };
    const Point points[] = {
        {true, {0.48, -0.6, 0.64}},
        {true, {0.6, -0.8, 0.0}},  // in XOY
        {false, {0.3, -0.2, 0.25}},
        {false, {0.3, -0.2, 0.0}},  // in XOY
    };
    for (const MemberRow& m : kMembers) {
        const int n = m.s + m.a;
        const std::vector<int> codes(kPlanes.begin(), kPlanes.begin() + n);
        load_planes(codes, m.s);
        for (const Point& pt : points) {
            SCOPED_TRACE(::testing::Message() << m.name << (pt.far ? " far" : " near") << " point " << pt.p[0] << " "
                                              << pt.p[1] << " " << pt.p[2]);
            field_kind(pt.far ? 1 : 2);
            const double rp = std::sqrt(pt.p[0] * pt.p[0] + pt.p[1] * pt.p[1] + pt.p[2] * pt.p[2]);
            cd want_h[8] = {}, want_g[8] = {};
            double scale = 0.0;
            for (int row = 0; row < (1 << n); ++row) {
                const std::vector<int> places = row == 0 ? std::vector<int>{} : kRows[n][row - 1];
                const bool minus = row != 0 && m.parities[row - 1] == '-';
                cd h[8], g[8];
                mirrored_terms(codes, places, pt.far, pt.p, rp, h, g);
                for (int k = 0; k < 8; ++k) {
                    want_h[k] += minus ? -h[k] : h[k];
                    want_g[k] += minus ? -g[k] : g[k];
                    scale = std::max({scale, std::abs(h[k]), std::abs(g[k])});
                }
            }
            set_up_element();
            cd fh[8], fg[8];
            integrate(pt.far, pt.p, rp, fh, fg);
            std::array<double, 3> d = pt.p;
            int32_t icas = 0;
            position_test(n, d, icas);
            m.member(icas, 8, d[0], d[1], d[2], rp, fh, fg);
            for (int k = 0; k < 8; ++k) {
                EXPECT_LT(std::abs(fh[k] - want_h[k]), 1e-12 * scale) << "FH(" << k + 1 << ")";
                EXPECT_LT(std::abs(fg[k] - want_g[k]), 1e-12 * scale) << "FG(" << k + 1 << ")";
            }
        }
    }
}

// ---- The element loop ----

// The unit sphere of 24 elements, whole and cut to the part on the positive side of its load planes,
// with a radial displacement whose parity in each plane is that of the plane's load; the element loop
// over the part with the load planes must give the whole sphere's field and, for each node of the part,
// the sum of the coefficients of its mirror nodes with their parities.
class LoadPlaneLoop : public zebtest::FieldLoopSession {
protected:
    LoadPlaneLoop() {
        wave_number(2.0);
        far_diagram(1, 1, 90.0f, {0, 30, 90, 200});  // in XOY, the first also in XOZ, the third in YOZ
        far_diagram(2, 2, 40.0f, {0, 50, 130});      // along z, then off every plane
        // The origin (on every plane), points on one or two planes and off every plane.
        point_list(1, {{{0.0f, 0.0f, 0.0f}},
                       {{1.5f, 0.5f, 1.2f}},
                       {{0.3f, -2.0f, 0.0f}},
                       {{0.0f, 0.0f, 2.5f}},
                       {{1.2f, -0.7f, -1.9f}}});
        near_diagram(2, 2, 60.0f, 3.0f, {20, 90, 160});
    }

    struct Results {
        std::vector<cd> fdir;
        std::vector<std::vector<std::vector<cd>>> coefficients;  // [diagram][node][point]
    };

    // The loop over MESH (with the load planes CODES, the first SYMMETRIC of them symmetric, when CODES
    // is not empty) under a radial displacement of amplitude the product of the coordinates normal to
    // the antisymmetric planes ANTI.
    Results run(const zebtest::QuadMesh& mesh, const std::vector<int>& codes, int symmetric,
                const std::vector<int>& anti) {
        using namespace zeb;
        zebtest::clear_loads_and_symmetry();
        sympb2.cases = sympb2.current_case = 1;
        if (!codes.empty()) load_planes(codes, symmetric);
        zebtest::load_mesh(mesh);
        zebct3.load_cases = 1;
        zebct3.load_kind(1) = 2;
        zebct3.load_kinds = 1;
        DisplacementAnchor* comps[3] = {&depla1, &depla2, &depla3};
        for (int c = 0; c < 3; ++c) {
            Anchor<dcomplex>& a = comps[c]->data(1);
            release_array("DEPLAX", a);
            EXPECT_TRUE(allocate_array("DEPLAX", a, static_cast<int64_t>(mesh.nodes.size())));
            for (std::size_t i = 0; i < mesh.nodes.size(); ++i) {
                double amplitude = 1.0;
                for (int code : anti) amplitude *= mesh.nodes[i][normal_axis(code)];
                a(i + 1) = dcomplex(amplitude * mesh.nodes[i][c], 0.25 * amplitude * mesh.nodes[i][c]);
            }
        }
        predir();
        assdir();
        Results r;
        for (int32_t j = 1; j <= dirc7.field_count; ++j) {
            const int32_t g = dirc7.field_offset + j;
            for (const cd& v : dirc2.a(g).span()) r.fdir.push_back(v);
            auto& diagram = r.coefficients.emplace_back();
            for (int32_t i = 1; i <= zebct3.n; ++i) {
                auto& row = diagram.emplace_back();
                for (int32_t k = 1; k <= dirc7.ndir(g); ++k) row.push_back(coefficient(j, i, k));
            }
        }
        release_fields();
        return r;
    }
};

TEST_F(LoadPlaneLoop, ThePartWithItsLoadPlanesStandsForTheWholeSphere) {
    const zebtest::QuadMesh whole = zebtest::cube_sphere(2);
    auto key = [](const std::array<double, 3>& x) {
        return std::make_tuple(std::lround(x[0] * 1e4), std::lround(x[1] * 1e4), std::lround(x[2] * 1e4));
    };
    std::map<std::tuple<long, long, long>, int> node_at;
    for (std::size_t i = 0; i < whole.nodes.size(); ++i)
        node_at[key({whole.nodes[i][0], whole.nodes[i][1], whole.nodes[i][2]})] = static_cast<int>(i);

    const struct {
        std::vector<int> codes;
        int symmetric;
    } configurations[] = {
        {{kXoy}, 1},
        {{kXoy}, 0},
        {{kXoy, kXoz}, 2},
        {{kXoy, kXoz}, 1},
        {{kXoy, kXoz}, 0},
        {{kYoz, kXoy}, 1},
        {{kXoy, kXoz, kYoz}, 3},
        {{kXoy, kXoz, kYoz}, 2},
        {{kXoy, kXoz, kYoz}, 1},
        {{kXoy, kXoz, kYoz}, 0},
    };
    for (const auto& config : configurations) {
        const std::vector<int>& codes = config.codes;
        const int n = static_cast<int>(codes.size());
        const std::vector<int> anti(codes.begin() + config.symmetric, codes.end());
        const zebtest::QuadMesh part = zebtest::cube_sphere(2, [&](const std::array<double, 3>& centre) {
            for (int code : codes)
                if (centre[normal_axis(code)] <= 0.0) return false;
            return true;
        });
        for (const int32_t kind : {1, 2}) {
            SCOPED_TRACE(::testing::Message() << n << " planes, " << config.symmetric << " symmetric, "
                                              << (kind == 1 ? "far field" : "near field"));
            field_kind(kind);
            const Results full = run(whole, {}, 0, anti);
            const Results cut = run(part, codes, config.symmetric, anti);

            ASSERT_EQ(cut.fdir.size(), full.fdir.size());
            double scale = 0.0, error = 0.0;
            for (std::size_t v = 0; v < full.fdir.size(); ++v) {
                scale = std::max(scale, std::abs(full.fdir[v]));
                error = std::max(error, std::abs(cut.fdir[v] - full.fdir[v]));
            }
            EXPECT_GT(scale, 0.01);
            EXPECT_LT(error, 1e-12 * scale) << "field of the load";

            // A node of the part collects the coefficients of its distinct mirror nodes, each with the
            // parity of the image that makes it; a node on an antisymmetric plane carries no pressure and
            // is left out.
            scale = error = 0.0;
            int compared = 0;
            for (std::size_t i = 0; i < part.nodes.size(); ++i) {
                const std::array<double, 3> x = {part.nodes[i][0], part.nodes[i][1], part.nodes[i][2]};
                std::map<int, double> orbit;  // whole-sphere node, parity
                bool on_antisymmetric = false;
                for (int row = 0; row < (1 << n); ++row) {
                    const std::vector<int> places = row == 0 ? std::vector<int>{} : kRows[n][row - 1];
                    double parity = 1.0;
                    for (int place : places) parity *= place >= config.symmetric ? -1.0 : 1.0;
                    const int j = node_at.at(key(mirrored(x, codes, places)));
                    if (orbit.count(j) && orbit[j] != parity) on_antisymmetric = true;
                    orbit[j] = parity;
                }
                if (on_antisymmetric) continue;
                for (std::size_t d = 0; d < full.coefficients.size(); ++d) {
                    for (std::size_t k = 0; k < full.coefficients[d][0].size(); ++k) {
                        cd want = 0.0;
                        for (const auto& [j, parity] : orbit)
                            want += parity * full.coefficients[d][static_cast<std::size_t>(j)][k];
                        scale = std::max(scale, std::abs(want));
                        error = std::max(error, std::abs(cut.coefficients[d][i][k] - want));
                        ++compared;
                    }
                }
            }
            EXPECT_GT(compared, 0);
            EXPECT_GT(scale, 0.01);
            EXPECT_LT(error, 1e-12 * scale) << "pressure coefficients";
        }
    }
}

}  // namespace
