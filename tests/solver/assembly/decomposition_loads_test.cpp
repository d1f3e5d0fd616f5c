// The loads of the symmetry decomposition cases: point sources, prescribed displacements and plane waves
// of one load case split into the 2^n cases of n free planes. Summed over the cases the loads give back
// the full load; each image lies where its operation mirrors the original; the case signs are those of
// the case tables; a count that would pass the 64 of a table is refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/named_arrays.h"
#include "solver/assembly/assembly.h"
#include "solver/control/symmetry_signs.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/command_session.h"
#include "tests/support/load_blocks.h"

using namespace zeb;
using ::testing::HasSubstr;

namespace {

constexpr double kPi = std::numbers::pi;

// The free planes (positions in the free-plane list) of operation k = 1 .. 2^n - 1.
std::vector<int> operation(int n, int k) {
    static const std::vector<std::vector<int>> three = {{1}, {2}, {3}, {1, 2}, {1, 3}, {2, 3}, {1, 2, 3}};
    if (n == 1) return {1};
    if (n == 2) return k == 3 ? std::vector<int>{1, 2} : std::vector<int>{k};
    return three[k - 1];
}

// The free-plane lists of the tests: one, two and three planes in different orders.
const std::vector<std::vector<int32_t>> kPlaneLists = {{1}, {3}, {1, 2}, {3, 1}, {1, 2, 3}, {2, 3, 1}};

class DecompositionLoads : public ::testing::Test {
protected:
    DecompositionLoads() {
        zebct3 = {};
        zebtest::clear_loads_and_symmetry();
        zebct1.pi = kPi;
    }
    ~DecompositionLoads() override {
        for (auto* a : {&depla1, &depla2, &depla3})
            for (auto& d : a->data)
                if (d.n != 0) freevs(d, d.n, 16);
    }

    // The free planes PLANES, their sign table, the case count and case 1.
    static void planes(const std::vector<int32_t>& codes) {
        const int32_t n = static_cast<int32_t>(codes.size());
        sympb2.nf = sympb2.ng = n;
        std::array<int32_t, 3> list{};
        for (int32_t j = 1; j <= n; ++j) sympb2.free_planes(j) = list[j - 1] = codes[j - 1];
        const auto column = [](int32_t c) { return std::span<float, kMaxImages>(sympb1.sgna.column(c), kMaxImages); };
        valsym(n, std::span<const int32_t, 3>(list), column(1), column(2), column(3), sympb2.free_images);
        sympb2.cases = 1 << n;
        sympb2.current_case = 1;
    }

    // The factor that the mirrors of operation k give to coordinate a (1 x, 2 y, 3 z).
    static float mirror(int n, int k, int a) {
        float f = 1.0f;
        for (int j : operation(n, k))
            if (sympb2.free_planes(j) == 4 - a) f = -f;  // XOY (1) negates z, XOZ (2) y, YOZ (3) x
        return f;
    }

    zebtest::CommandSession session{"* decomposition loads\nEND\n", 1};
};

std::string label(const std::vector<int32_t>& codes) {
    std::string s = "planes";
    for (int32_t c : codes) s += " " + std::to_string(c);
    return s;
}

// Three sources of load case 2, decomposed case by case from the full load: each image k NS + i lies at the
// mirror of source i by operation k, and the strengths of every entry summed over the cases give the full
// load (Q at the originals, 0 at the images).
TEST_F(DecompositionLoads, PointSourcesOfAllCasesSumToTheFullLoad) {
    for (const auto& codes : kPlaneLists) {
        SCOPED_TRACE(label(codes));
        planes(codes);
        const int n = static_cast<int>(codes.size()), cases = 1 << n, m = cases - 1;
        const Sourc1 full = [] {
            Sourc1 s{};
            for (int32_t i = 1; i <= 3; ++i) {
                s.qs(i, 2) = 1.5f * static_cast<float>(i) - 4.0f;
                s.xs(i, 2) = 0.5f * static_cast<float>(i);
                s.ys(i, 2) = -1.25f * static_cast<float>(i);
                s.zs(i, 2) = 2.0f + static_cast<float>(i);
            }
            return s;
        }();
        std::vector<double> total(3 * cases + 1, 0.0);
        for (int32_t c = 1; c <= cases; ++c) {
            SCOPED_TRACE(c);
            sourc1 = full;
            sourc2(2) = 3;
            sympb2.current_case = c;
            prelm1(2);
            EXPECT_EQ(sourc2(2), 3 * cases);
            for (int32_t i = 1; i <= 3; ++i) {
                for (int k = 0; k <= m; ++k) {
                    const int32_t e = k * 3 + i;
                    total[e] += sourc1.qs(e, 2);
                    const float fx = k == 0 ? 1.0f : mirror(n, k, 1), fy = k == 0 ? 1.0f : mirror(n, k, 2),
                                fz = k == 0 ? 1.0f : mirror(n, k, 3);
                    EXPECT_EQ(sourc1.xs(e, 2), fx * full.xs(i, 2));
                    EXPECT_EQ(sourc1.ys(e, 2), fy * full.ys(i, 2));
                    EXPECT_EQ(sourc1.zs(e, 2), fz * full.zs(i, 2));
                    EXPECT_EQ(std::abs(sourc1.qs(e, 2)), std::abs(full.qs(i, 2)) / static_cast<float>(cases));
                }
            }
        }
        for (int32_t i = 1; i <= 3; ++i)
            for (int k = 0; k <= m; ++k)
                EXPECT_NEAR(total[k * 3 + i], k == 0 ? full.qs(i, 2) : 0.0, 1e-6) << "source " << i << " op " << k;
    }
}

// The case signs sigma(c, k), read from the strengths of the images of a unit source: the tables of one,
// two and three planes, whose rows (with sigma(c, 0) = +1) are orthogonal.
TEST_F(DecompositionLoads, CaseSignsFollowTheCaseTablesAndAreOrthogonal) {
    const std::vector<std::vector<int>> expected[] = {
        {{1}, {-1}},
        {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}},
        {{1, 1, 1, 1, 1, 1, 1},
         {1, 1, -1, 1, -1, -1, -1},
         {1, -1, 1, -1, 1, -1, -1},
         {-1, 1, 1, -1, -1, 1, -1},
         {1, -1, -1, -1, -1, 1, 1},
         {-1, 1, -1, -1, 1, -1, 1},
         {-1, -1, 1, 1, -1, -1, 1},
         {-1, -1, -1, 1, 1, 1, -1}},
    };
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        planes(kPlaneLists[2 * n - 1]);
        const int cases = 1 << n;
        std::vector<std::vector<int>> sigma;
        for (int32_t c = 1; c <= cases; ++c) {
            sourc1.qs(1, 1) = static_cast<float>(cases);
            sourc2(1) = 1;
            sympb2.current_case = c;
            prelm1(1);
            std::vector<int> row;
            for (int k = 1; k < cases; ++k) row.push_back(static_cast<int>(sourc1.qs(k + 1, 1)));
            sigma.push_back(row);
        }
        EXPECT_EQ(sigma, expected[n - 1]);
        for (int a = 0; a < cases; ++a)
            for (int b = 0; b < cases; ++b) {
                int dot = 1;
                for (int k = 0; k < cases - 1; ++k) dot += sigma[a][k] * sigma[b][k];
                EXPECT_EQ(dot, a == b ? cases : 0) << "cases " << a + 1 << " and " << b + 1;
            }
    }
}

TEST_F(DecompositionLoads, PointSourceExamples) {
    // One plane XOY, strength 2 at (1, 2, 3): cases 1 and 2.
    for (int32_t c = 1; c <= 2; ++c) {
        planes({1});
        sympb2.current_case = c;
        sourc2(1) = 1;
        sourc1.qs(1, 1) = 2.0f;
        sourc1.xs(1, 1) = 1.0f;
        sourc1.ys(1, 1) = 2.0f;
        sourc1.zs(1, 1) = 3.0f;
        prelm1(1);
        EXPECT_EQ(sourc2(1), 2);
        EXPECT_EQ(sourc1.qs(1, 1), 1.0f);
        EXPECT_EQ(sourc1.qs(2, 1), c == 1 ? 1.0f : -1.0f);
        EXPECT_EQ(sourc1.xs(2, 1), 1.0f);
        EXPECT_EQ(sourc1.ys(2, 1), 2.0f);
        EXPECT_EQ(sourc1.zs(2, 1), -3.0f);
    }
    // XOY then XOZ, case 2, three sources: the images of source 1 are sources 4, 7 and 10.
    planes({1, 2});
    sympb2.current_case = 2;
    sourc2(1) = 3;
    for (int32_t i = 1; i <= 3; ++i) {
        sourc1.qs(i, 1) = 8.0f;
        sourc1.xs(i, 1) = 1.0f * i;
        sourc1.ys(i, 1) = 2.0f;
        sourc1.zs(i, 1) = 3.0f;
    }
    prelm1(1);
    EXPECT_EQ(sourc2(1), 12);
    const float y[] = {2.0f, -2.0f, -2.0f}, z[] = {-3.0f, 3.0f, -3.0f}, q[] = {2.0f, -2.0f, -2.0f};
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(sourc1.xs(3 * k + 1, 1), 1.0f);
        EXPECT_EQ(sourc1.ys(3 * k + 1, 1), y[k - 1]);
        EXPECT_EQ(sourc1.zs(3 * k + 1, 1), z[k - 1]);
        EXPECT_EQ(sourc1.qs(3 * k + 1, 1), q[k - 1]);
    }
}

// A mesh of the images of one generating node G (node 1, images 2 .. N) and one generating node P on every
// free plane (its own image), with full displacements of load case 3 on every node. Summed over the cases
// the displacements of the generating nodes give the full load; image nodes keep the full-load values.
TEST_F(DecompositionLoads, DisplacementsOfAllCasesSumToTheFullLoad) {
    DisplacementAnchor* components[] = {&depla1, &depla2, &depla3};
    for (const auto& codes : kPlaneLists) {
        SCOPED_TRACE(label(codes));
        planes(codes);
        const int32_t n = static_cast<int32_t>(codes.size()), cases = 1 << n, m = cases - 1, p = cases + 1;
        zebct3.n = p;
        std::memset(&sympb2.node_flag, 0, sizeof sympb2.node_flag);
        sympb2.node_flag(1) = sympb2.node_flag(p) = 1;
        for (int32_t k = 1; k <= m; ++k) {
            sympb2.node_flag(1 + k) = 2;
            sympb2.inod(1, k) = 1 + k;
            sympb2.inod(p, k) = p;
        }
        std::vector<dcomplex> full[3];
        for (int d = 0; d < 3; ++d)
            for (int32_t i = 1; i <= p; ++i) full[d].emplace_back(1.0 + 10.0 * d + 0.37 * i * i, 0.5 * d - 0.75 * i);
        std::vector<dcomplex> sum[3];
        for (auto& s : sum) s.assign(p, {});
        for (int32_t c = 1; c <= cases; ++c) {
            SCOPED_TRACE(c);
            for (int d = 0; d < 3; ++d) {
                auto& a = components[d]->data(3);
                if (a.n == 0) getsvm(a, 9, 16);
                for (int32_t i = 1; i <= p; ++i) a(i) = full[d][i - 1];
            }
            sympb2.current_case = c;
            prelm2(3);
            for (int d = 0; d < 3; ++d)
                for (int32_t i = 1; i <= p; ++i) {
                    const dcomplex v = components[d]->data(3)(i);
                    sum[d][i - 1] += v;
                    if (i != 1 && i != p) {
                        EXPECT_EQ(v, full[d][i - 1]) << "image node " << i;
                    }
                }
        }
        for (int d = 0; d < 3; ++d)
            for (int32_t i : {1, p}) {
                EXPECT_NEAR(sum[d][i - 1].real(), full[d][i - 1].real(), 1e-12) << "node " << i << " comp " << d;
                EXPECT_NEAR(sum[d][i - 1].imag(), full[d][i - 1].imag(), 1e-12) << "node " << i << " comp " << d;
            }
    }
}

// A generating node on the plane XOY, one plane: case 1 (symmetric) keeps x and y and clears z, case 2
// (antisymmetric) clears x and y and keeps z. symdp1 with the signs of the text gives the same.
TEST_F(DecompositionLoads, DisplacementOfANodeOnThePlane) {
    planes({1});
    zebct3.n = 1;
    sympb2.node_flag(1) = 1;
    sympb2.inod(1, 1) = 1;
    DisplacementAnchor* components[] = {&depla1, &depla2, &depla3};
    for (auto* a : components) getsvm(a->data(1), 1, 16);
    const dcomplex v[] = {{1.0, 2.0}, {3.0, -4.0}, {-5.0, 6.0}};
    for (int32_t c = 1; c <= 2; ++c) {
        SCOPED_TRACE(c);
        for (int d = 0; d < 3; ++d) components[d]->data(1)(1) = v[d];
        sympb2.current_case = c;
        prelm2(1);
        EXPECT_EQ(depla1.data(1)(1), c == 1 ? v[0] : dcomplex{});
        EXPECT_EQ(depla2.data(1)(1), c == 1 ? v[1] : dcomplex{});
        EXPECT_EQ(depla3.data(1)(1), c == 1 ? dcomplex{} : v[2]);
    }
    for (int d = 0; d < 3; ++d) components[d]->data(1)(1) = v[d];
    int32_t i = 1, l = 1, sx = -1, sy = -1, sz = 1;
    symdp1(i, l, sx, sy, sz);
    EXPECT_EQ(depla1.data(1)(1), dcomplex{});
    EXPECT_EQ(depla3.data(1)(1), v[2]);
}

// The direction of every image wave is the mirror of the original's by the planes of its operation, and
// the amplitudes summed over the cases give the full load.
TEST_F(DecompositionLoads, PlaneWavesOfAllCasesSumToTheFullLoad) {
    const double thetas[] = {0.3, 2.1}, phis[] = {0.9, 4.0};
    for (const auto& codes : kPlaneLists) {
        SCOPED_TRACE(label(codes));
        planes(codes);
        const int n = static_cast<int>(codes.size()), cases = 1 << n, m = cases - 1;
        std::vector<double> total(2 * cases + 1, 0.0);
        for (int32_t c = 1; c <= cases; ++c) {
            SCOPED_TRACE(c);
            ondpl2(4) = 2;
            for (int32_t i = 1; i <= 2; ++i) {
                ondpl1.amp(i, 4) = 3.0f * static_cast<float>(i);
                ondpl1.theta(i, 4) = thetas[i - 1];
                ondpl1.phi(i, 4) = phis[i - 1];
            }
            sympb2.current_case = c;
            prelm3(4);
            EXPECT_EQ(ondpl2(4), 2 * cases);
            for (int32_t i = 1; i <= 2; ++i)
                for (int k = 0; k <= m; ++k) {
                    const int32_t e = 2 * k + i;
                    total[e] += ondpl1.amp(e, 4);
                    const double t = thetas[i - 1], f = phis[i - 1];
                    const double u[] = {std::sin(t) * std::cos(f), std::sin(t) * std::sin(f), std::cos(t)};
                    const double te = ondpl1.theta(e, 4), fe = ondpl1.phi(e, 4);
                    const double w[] = {std::sin(te) * std::cos(fe), std::sin(te) * std::sin(fe), std::cos(te)};
                    for (int a = 1; a <= 3; ++a)
                        EXPECT_NEAR(w[a - 1], (k == 0 ? 1.0f : mirror(n, k, a)) * u[a - 1], 1e-12)
                            << "wave " << i << " op " << k << " axis " << a;
                    EXPECT_GE(fe, 0.0);
                    EXPECT_LT(fe, 2.0 * kPi);
                }
        }
        for (int32_t i = 1; i <= 2; ++i)
            for (int k = 0; k <= m; ++k)
                EXPECT_NEAR(total[2 * k + i], k == 0 ? 3.0 * i : 0.0, 1e-6) << "wave " << i << " op " << k;
    }
}

// The directions of the text's examples, with the strict comparison phi > pi.
TEST_F(DecompositionLoads, PlaneWaveDirectionExamples) {
    struct Example {
        std::vector<int32_t> planes;
        int32_t op;
        double phi, theta_out, phi_out;
    };
    const Example examples[] = {
        {{3}, 1, 4.0, 0.7, 3.0 * kPi - 4.0},
        {{3}, 1, 0.9, 0.7, kPi - 0.9},
        {{3}, 1, kPi, 0.7, 0.0},
        {{1, 3}, 3, 4.0, kPi - 0.7, 3.0 * kPi - 4.0},
        {{2, 3}, 3, 4.0, 0.7, 4.0 - kPi},
        {{2, 3}, 3, kPi, 0.7, 2.0 * kPi},
        {{1, 2, 3}, 7, kPi, kPi - 0.7, 2.0 * kPi},
        {{2}, 1, 0.9, 0.7, 2.0 * kPi - 0.9},
    };
    for (const auto& x : examples) {
        SCOPED_TRACE(label(x.planes) + " phi " + std::to_string(x.phi));
        planes(x.planes);
        ondpl2(1) = 1;
        ondpl1.amp(1, 1) = 1.0f;
        ondpl1.theta(1, 1) = 0.7;
        ondpl1.phi(1, 1) = x.phi;
        prelm3(1);
        EXPECT_EQ(ondpl1.theta(1 + x.op, 1), x.theta_out);
        EXPECT_EQ(ondpl1.phi(1 + x.op, 1), x.phi_out);
    }
}

// A count that, times the N cases, passes the 64 entries of the source or wave table is refused before
// anything is decomposed (PREELM 9 for sources, 10 for waves, exit 3); 64 exactly is taken.
TEST_F(DecompositionLoads, CountsAboveTheTablesAreRefused) {
    planes({1, 2, 3});
    sourc2(1) = 8;
    prelm1(1);
    EXPECT_EQ(sourc2(1), 64);
    sourc2(1) = 9;
    EXPECT_EXIT(prelm1(1), ::testing::ExitedWithCode(3), "");
    EXPECT_THAT(session.listing(), HasSubstr(zebtest::message_text("PREELM", 9, 1)));
    EXPECT_THAT(session.listing(),
                HasSubstr("The decomposition of load case 1 would give 72 point sources, more than the 64"));
    planes({2, 1});
    ondpl2(5) = 16;
    prelm3(5);
    EXPECT_EQ(ondpl2(5), 64);
    ondpl2(5) = 17;
    EXPECT_EXIT(prelm3(5), ::testing::ExitedWithCode(3), "");
    EXPECT_THAT(session.listing(),
                HasSubstr("The decomposition of load case 5 would give 68 plane waves, more than the 64"));
}

}  // namespace
