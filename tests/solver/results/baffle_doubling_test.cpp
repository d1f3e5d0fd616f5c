// Tests of the rigid baffle's field doubling: which field values are doubled (the radiation load cases of
// the bistatic diagrams of the current kind) and which keep their bits (scattering cases, monostatic
// diagrams, the diagrams of the other kind), and the stage time it charges.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/blocks.h"
#include "runtime/listing.h"
#include "solver/results/field_completion.h"
#include "tests/solver/results/field_session.h"

namespace zebtest {
namespace {

using namespace zeb;

class BaffleDoubling : public FieldSession {
protected:
    BaffleDoubling() {
        zebct3.formulation = kRigidBaffle;
        zebct3.load_cases = 3;
        zebct3.load_kind(1) = 1;  // point sources
        zebct3.load_kind(2) = 3;  // scattering
        zebct3.load_kind(3) = 2;  // prescribed displacement
    }

    // Distinct values, none of them a power of two away from another, for an array of N entries.
    static std::vector<cd> values(int n, double seed) {
        std::vector<cd> v;
        for (int i = 0; i < n; ++i) v.emplace_back(seed + 0.37 * i, -1.3 + 0.11 * i * seed);
        return v;
    }
};

// Far and near field alike: in the bistatic diagram of the computation, load cases 1 and 3 are doubled
// and case 2 (scattering) keeps its bits; the monostatic diagram and the bistatic diagram of the other
// kind of field, which shares FDIR's anchors, are left alone.
TEST_F(BaffleDoubling, RadiationCasesOfTheBistaticDiagramsOfTheKindAreDoubled) {
    for (int32_t kind : {1, 2}) {
        SCOPED_TRACE(kind == 1 ? "far field" : "near field");
        const int32_t other = kind == 1 ? 2 : 1;
        computation(other, 1);
        const int32_t g_other = dirc7.field_offset + 1;
        diagram(g_other, 2, 2, {0, 45, 90});
        computation(kind, 2);
        const int32_t g1 = dirc7.field_offset + 1, g2 = dirc7.field_offset + 2;
        diagram(g1, 2, 2, {0, 60, 120, 180});  // bistatic, 4 points
        diagram(g2, 1, 1, {0, 90, 180});       // monostatic, 3 points
        const std::vector<cd> bistatic = values(3 * 4, 1.0), monostatic = values(3, 2.0), untouched = values(9, 3.0);
        fill(dirc2.a(g1), bistatic);
        fill(dirc2.a(g2), monostatic);
        fill(dirc2.a(g_other), untouched);

        sbfd2();

        for (int32_t l = 1; l <= 3; ++l) {
            for (int32_t k = 1; k <= 4; ++k) {
                const std::size_t at = static_cast<std::size_t>((l - 1) * 4 + k - 1);
                const cd want = l == 2 ? bistatic[at] : 2.0 * bistatic[at];
                EXPECT_EQ(dirc2.a(g1)(int64_t(at) + 1), want) << "load case " << l << " point " << k;
            }
        }
        for (int32_t k = 1; k <= 3; ++k) EXPECT_EQ(dirc2.a(g2)(k), monostatic[k - 1]) << "monostatic point " << k;
        for (int32_t e = 1; e <= 9; ++e) EXPECT_EQ(dirc2.a(g_other)(e), untouched[e - 1]) << "other kind, entry " << e;
        dirc7.nfar = dirc7.nnear = 0;
    }
}

// The time goes to timer word 6 in the far field and word 7 in the near field, the other word keeping
// its value; timer word 1 holds the clock at the start of the step. Enough diagrams and load cases that
// the step takes measurable processor time.
TEST_F(BaffleDoubling, ChargesItsTimeToTheFieldOfItsKind) {
    zebct3.load_cases = kMaxLoadCases;
    for (int32_t l = 1; l <= kMaxLoadCases; ++l) zebct3.load_kind(l) = 2;
    for (int32_t kind : {1, 2}) {
        SCOPED_TRACE(kind == 1 ? "far field" : "near field");
        computation(kind, kMaxDiagrams);
        const std::vector<double> angles(kMaxDirections, 0.0);
        for (int32_t j = 1; j <= kMaxDiagrams; ++j) {
            const int32_t g = dirc7.field_offset + j;
            diagram(g, 2, 2, angles);
            fill(dirc2.a(g), values(kMaxLoadCases * kMaxDirections, j));
        }
        timer.far_field = 1.0f;
        timer.near_field = 2.0f;
        const float before = second();

        sbfd2();

        const float after = second();
        EXPECT_GE(timer.start, before);
        EXPECT_LE(timer.start, after);
        float& charged = kind == 1 ? timer.far_field : timer.near_field;
        const float left = kind == 1 ? timer.near_field : timer.far_field;
        EXPECT_GT(charged, kind == 1 ? 1.0f : 2.0f);
        EXPECT_LE(charged, (kind == 1 ? 1.0f : 2.0f) + (after - before));
        EXPECT_EQ(left, kind == 1 ? 2.0f : 1.0f);
        EXPECT_EQ(dirc2.a(dirc7.field_offset + kMaxDiagrams)(kMaxLoadCases * kMaxDirections),
                  2.0 * values(kMaxLoadCases * kMaxDirections, kMaxDiagrams).back());
    }
}

}  // namespace
}  // namespace zebtest
