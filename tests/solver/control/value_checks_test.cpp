// The check of the expansion origins against the symmetry planes: with NULLFIEL or COUPLING every origin
// lies on every declared plane, within 1e-4 of the mesh size, or the run ends with CHKVAL 5 naming the first
// origin off a plane and that plane (exit 3); other formulations and bodies without planes are not looked at.
#include "solver/control/value_checks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "solver/state/plane_tolerance.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/stage_session.h"

using namespace zeb;
using ::testing::HasSubstr;

namespace {

// A harmonic run at 100 Hz with one scattering case, FORMULATION, the geometry planes CODES and the origins.
void set_run(int32_t formulation, const std::vector<int32_t>& codes, const std::vector<std::array<float, 3>>& origins) {
    zebct3.formulation = formulation;
    zebct3.geometry = kGeometry3D;
    zebct2.f = 100.0f;
    zebct3.load_cases = 1;
    zebct3.load_kind(1) = 3;
    sympb2.ng = static_cast<int32_t>(codes.size());
    for (std::size_t p = 0; p < codes.size(); ++p) sympb2.geom_planes(static_cast<int32_t>(p + 1)) = codes[p];
    cnuct3.norigins = static_cast<int32_t>(origins.size());
    for (std::size_t o = 0; o < origins.size(); ++o)
        for (int32_t c = 1; c <= 3; ++c) cnuct2.orig(c, static_cast<int32_t>(o + 1)) = origins[o][std::size_t(c - 1)];
}

}  // namespace

TEST(ValueChecks, ExpansionOriginsLieOnEveryDeclaredPlane) {
    constexpr int32_t kXOY = 1, kXOZ = 2, kYOZ = 3;
    struct Case {
        const char* name;
        std::function<void()> set;
        std::string refusal;  // the words of CHKVAL 5 that name the origin and the plane, "" when the run goes on
    };
    const Case cases[] = {
        {"COUPLING, the centre on XOY",
         [] {
             set_run(kCoupling, {kXOY}, {{0, 0, 0}});
         },
         ""},
        {"COUPLING, an origin a rounding off XOY",
         [] {
             set_run(kCoupling, {kXOY}, {{0.3f, 0, 5.0e-5f}});
         },
         ""},
        {"COUPLING, an origin 2e-4 of the mesh size off XOY",
         [] {
             set_run(kCoupling, {kXOY}, {{0, 0, 0}, {0.3f, 0, 2.0e-4f}});
         },
         "Expansion origin 2"},
        {"NULLFIEL, the second origin off the second plane",
         [] {
             set_run(kNullField, {kXOY, kXOZ}, {{0.5f, 0, 0}, {0, 0.3f, 0}});
         },
         "does not lie on the symmetry plane XOZ"},
        {"NULLFIEL, three planes: the centre alone",
         [] {
             set_run(kNullField, {kYOZ, kXOY, kXOZ}, {{0, 0, 0}});
         },
         ""},
        {"NULLFIEL, an origin on the z axis: on YOZ, off XOY",
         [] {
             set_run(kNullField, {kYOZ, kXOY}, {{0, 0, 0.5f}});
         },
         "does not lie on the symmetry plane XOY"},
        {"NULLFIEL without planes, any origin",
         [] {
             set_run(kNullField, {}, {{0.2f, 0.3f, 0.4f}});
         },
         ""},
        {"HELMHOLT with a plane: no origin is used",
         [] {
             set_run(kHelmholtz, {kXOY}, {{0, 0, 0.4f}});
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zebtest::StageSession s;
        set_mesh_size(1.0);
        c.set();
        if (c.refusal.empty()) {
            chkval();
            EXPECT_THAT(s.listing(), Not(HasSubstr("does not lie on the symmetry plane")));
        } else {
            EXPECT_EXIT(chkval(), ::testing::ExitedWithCode(3), "");
            for (const std::string& out : {s.listing(), s.terminal()}) EXPECT_THAT(out, HasSubstr(c.refusal));
        }
        set_mesh_size(0.0);
    }
}
