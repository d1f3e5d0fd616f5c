// Checks of the requested results against the loads: field diagrams, radiation impedance,
// self-scattering pairs and the restrictions of the time domain, each refusal with its message and
// exit code 3, and the set-up order of a case around them.
#include "solver/control/request_checks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "solver/sequence/case_setup.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/stage_session.h"

using namespace zeb;
using ::testing::HasSubstr;
using zebtest::message_text;

namespace {

struct CheckCase {
    std::string name;
    std::function<void()> set;
    void (*check)();
    const char* key;  // nullptr: accepted
    int num = 0;
    bool terminal = true;  // the message is on the terminal too
    std::string value = {};
};

void load_case(int32_t l, int32_t kind, int32_t waves = 0) {
    zebct3.load_cases = std::max(zebct3.load_cases, l);
    zebct3.load_kind(l) = kind;
    ondpl2(l) = waves;
}

void far_diagrams(std::initializer_list<int32_t> modes) {
    for (int32_t m : modes) dirc7.mode(++dirc7.nfar) = m;
}

// A time-domain run that passes every restriction: Helmholtz on an axisymmetric body, one plane wave,
// one list of points far enough from the surface.
void time_domain_run() {
    zebtrn1.analysis = 2;
    zebct3.formulation = kHelmholtz;
    zebct3.geometry = kGeometryAxi;
    load_case(1, 3, 1);
    zebct3.n = 1;
    zebct2.c = 1500.0;
    zebtrn8.dt = 0.001f;
    zebtrn1.steps = 10;
    zebtrn1.signal_kind = 1;          // a sine
    zebct2.f = 0.01f;                 // 1e5 steps a period
    zebtrn1.signal_duration = 50000;  // half a period
    dirc7.nnear = 1;
    dirc7.form(81) = 3;
    dirc7.npoints = 1;
    dirc6.px(1) = 3.0f;  // 3 m from the node at the origin, c dt = 1.5 m
}

}  // namespace

TEST(RequestChecks, RefuseRequestsTheLoadsCannotServe) {
    const CheckCase cases[] = {
        {"monostatic diagram of a radiation problem",
         [] {
             zebct3.load_kinds = 1;
             far_diagrams({2, 1, 2});
         },
         dirpro, "DIRPRO", 2, true, " Far-field diagram 2 is MONOSTAT"},
        // Load planes leave the incident waves of a monostatic diagram half solved, DECOMPOS or not (it
        // splits the geometry-only planes only).
        {"monostatic diagram on the part of the mesh that load planes leave",
         [] {
             zebct3.load_kinds = 2;
             sympb2.nload = 2;
             far_diagrams({2, 1});
         },
         dirpro, "DIRPRO", 3, true, " Far-field diagram 2 is MONOSTAT: its incident waves"},
        {"monostatic diagram of a decomposed problem with a load plane",
         [] {
             zebct3.load_kinds = 2;
             sympb2.nload = 1;
             sympb2.decomposed = 1;
             sympb2.current_case = 1;
             far_diagrams({1});
         },
         dirpro, "DIRPRO", 3, true, " Far-field diagram 1 is MONOSTAT: its incident waves"},
        // From the second case on, the case's own planes count among the load planes.
        {"monostatic diagram at a later case of a decomposed problem",
         [] {
             zebct3.load_kinds = 2;
             sympb2.nload = 1;
             sympb2.decomposed = 1;
             sympb2.current_case = 2;
             far_diagrams({1});
         },
         dirpro, nullptr},
        {"bistatic diagram on the part of the mesh that load planes leave",
         [] {
             zebct3.load_kinds = 2;
             load_case(1, 3, 1);
             sympb2.nload = 1;
             far_diagrams({2});
         },
         dirpro, nullptr},
        {"bistatic near field without an incident wave",
         [] {
             zebct3.load_kinds = 2;
             load_case(1, 3, 0);
             dirc7.nnear = 1;
             dirc7.mode(81) = 2;
         },
         dirpro, "DIRPRO", 1},
        {"bistatic near field with a plane wave in some case",
         [] {
             zebct3.load_kinds = 2;
             load_case(1, 3, 0);
             load_case(2, 3, 1);
             dirc7.nnear = 1;
             dirc7.mode(81) = 2;
         },
         dirpro, nullptr},
        {"impedance of scattering only", [] { zebct3.load_kinds = 2; }, imppro, "IMPPRO", 1},
        {"impedance at a node with point sources only",
         [] {
             zebct3.load_kinds = 1;
             zebct3.ref_velocity = 3;
             load_case(1, 1);
         },
         imppro, "IMPPRO", 2},
        {"average impedance with point sources only",
         [] {
             zebct3.load_kinds = 1;
             zebct3.ref_velocity = 1;
             load_case(1, 1);
         },
         imppro, nullptr},
        // The impedance integrals take surface elements only: no axisymmetric mesh, whatever the loads.
        {"impedance of an axisymmetric body",
         [] {
             zebct3.geometry = kGeometryAxi;
             zebct3.load_kinds = 2;
         },
         imppro, "IMPPRO", 3},
        {"impedance of an oblique-harmonic body", [] { zebct3.geometry = kGeometryOblique; }, imppro, "IMPPRO", 3},
        {"self-scattering on an axisymmetric body",
         [] {
             zebct3.geometry = kGeometryAxi;
             load_case(1, 2);
             load_case(2, 3, 1);
             zebct3.self_pairs = 1;
             zebct3.pair_radiation(1) = 1;
             zebct3.pair_scattering(1) = 2;
         },
         atdfvt, "ATDFVT", 2},
        {"self-scattering on an oblique-harmonic body", [] { zebct3.geometry = kGeometryOblique; }, atdfvt, "ATDFVT",
         2},
        {"self-scattering pair with the user incident pressure",
         [] {
             load_case(1, 2);
             load_case(2, 3, -4);
             zebct3.self_pairs = 1;
             zebct3.pair_radiation(1) = 1;
             zebct3.pair_scattering(1) = 2;
         },
         atdfvt, nullptr},
        {"self-scattering pair of two radiation cases",
         [] {
             load_case(1, 2);
             load_case(2, 1);
             zebct3.self_pairs = 2;
             zebct3.pair_radiation(1) = 1;
             zebct3.pair_scattering(1) = 1;
         },
         atdfvt, "ATDFVT", 1},
        {"time domain that passes", time_domain_run, anres, nullptr},
        {"time domain with COUPLING",
         [] {
             time_domain_run();
             zebct3.formulation = kCoupling;
         },
         anres, "ANRES", 1},
        {"time domain with GAUSSLEG rings",
         [] {
             time_domain_run();
             zebct3.axi_integration = 2;
         },
         anres, "ANRES", 2},
        {"time domain with two load cases",
         [] {
             time_domain_run();
             load_case(2, 3, 1);
         },
         anres, "ANRES", 3},
        {"time domain with a radiation case",
         [] {
             time_domain_run();
             load_case(1, 2);
         },
         anres, "ANRES", 4},
        {"time domain with two plane waves",
         [] {
             time_domain_run();
             ondpl2(1) = 2;
         },
         anres, "ANRES", 5},
        {"time domain with a far field",
         [] {
             time_domain_run();
             dirc7.nfar = 1;
         },
         anres, "ANRES", 6},
        {"time domain with a near-field pattern",
         [] {
             time_domain_run();
             dirc7.form(81) = 1;
         },
         anres, "ANRES", 7},
        {"time domain with a point too close",
         [] {
             time_domain_run();
             dirc6.px(1) = 1.0f;
         },
         anres, "ANRES", 8, true, "from the surface; nearest:   1.00000     ."},
        {"time domain sine at 10 steps a period",
         [] {
             time_domain_run();
             zebct2.f = 100.0f;
         },
         anres, "ANRES", 15},
        {"time domain sine at 63 steps a period",
         [] {
             time_domain_run();
             zebct2.f = 1000.0f / 63.0f;
         },
         anres, "ANRES", 15},
        {"time domain sine at 64 steps a period",
         [] {
             time_domain_run();
             zebtrn1.signal_duration = 64;
             zebct2.f = 1000.0f / 64.0f;
         },
         anres, nullptr},
        {"time domain pulse at 15 steps a period",
         [] {
             time_domain_run();
             zebtrn1.signal_kind = 2;
             zebct2.f = 1000.0f / 15.0f;
         },
         anres, "ANRES", 15},
        {"time domain pulse at 16 steps a period",
         [] {
             time_domain_run();
             zebtrn1.signal_kind = 2;
             zebtrn1.signal_duration = 32;  // two periods
             zebct2.f = 1000.0f / 16.0f;
         },
         anres, nullptr},
        // The pulse's envelope lasts two periods: any other duration stops it at a kink or a jump. Within half a
        // step of an even number of periods it ends smoothly.
        {"time domain pulse of three periods",
         [] {
             time_domain_run();
             zebtrn1.signal_kind = 2;
             zebtrn1.signal_duration = 48;
             zebct2.f = 1000.0f / 16.0f;
         },
         anres, "ANRES", 18, true, "TIME lasts   3.00000"},
        {"time domain pulse of four periods within 0.4 step",
         [] {
             time_domain_run();
             zebtrn1.signal_kind = 2;
             zebtrn1.signal_duration = 64;
             zebct2.f = 1000.0f / 16.1f;
         },
         anres, nullptr},
        {"time domain pulse of two periods and 0.6 step",
         [] {
             time_domain_run();
             zebtrn1.signal_kind = 2;
             zebtrn1.signal_duration = 33;
             zebct2.f = 1000.0f / 16.2f;
         },
         anres, "ANRES", 18},
        {"time domain pulse shorter than a period",
         [] {
             time_domain_run();
             zebtrn1.signal_kind = 2;
             zebtrn1.signal_duration = 8;
             zebct2.f = 1000.0f / 16.0f;
         },
         anres, "ANRES", 18},
        // The sine stops at its zero after a whole number of half periods (within a tenth of a step), at a jump
        // otherwise.
        {"time domain sine of 4.25 periods",
         [] {
             time_domain_run();
             zebtrn1.signal_duration = 272;
             zebct2.f = 1000.0f / 64.0f;
         },
         anres, "ANRES", 19, true, "TIME lasts   4.25000"},
        {"time domain sine of 4.5 periods",
         [] {
             time_domain_run();
             zebtrn1.signal_duration = 288;
             zebct2.f = 1000.0f / 64.0f;
         },
         anres, nullptr},
        {"time domain sine of half a period and 0.2 step",
         [] {
             time_domain_run();
             zebtrn1.signal_duration = 32;
             zebct2.f = 1000.0f / 64.4f;
         },
         anres, "ANRES", 19},
        // The wave runs c dt = 1.5 m a step: across the rings of the node at the origin and of a field point
        // 3 m out and 2999 m down the axis, hypot(6, 2999) / 1.5 = 1999.3 steps; 2 m further down, beyond the
        // 2000 steps that any run marches.
        {"time domain with a field point 2999 m down the axis",
         [] {
             time_domain_run();
             dirc6.pz(1) = -2999.0f;
         },
         anres, nullptr},
        {"time domain with a field point 3001 m down the axis",
         [] {
             time_domain_run();
             dirc6.pz(1) = -3001.0f;
         },
         anres, "ANRES", 17},
        {"time domain with a point at exactly c dt",
         [] {
             time_domain_run();
             zebtrn8.dt = 0.5f;
             zebct2.c = 6.0;
         },
         anres, nullptr},
        {"time domain with two lists of points",
         [] {
             time_domain_run();
             dirc7.nnear = 2;
             dirc7.form(82) = 3;
         },
         anres, "ANRES", 8},
        {"time domain on a 3D body",
         [] {
             time_domain_run();
             zebct3.geometry = kGeometry3D;
         },
         anres, "ANRES", 9},
        {"time domain without TIME",
         [] {
             time_domain_run();
             zebtrn8.dt = 0.0f;
         },
         anres, "ANRES", 11},
        {"time domain with a history at node 2 of 1",
         [] {
             time_domain_run();
             zebtrn1.history_count = 1;
             zebtrn1.history_node(1) = 2;
         },
         anres, "ANRES", 12},
        {"time domain whose wave starts above the body",
         [] {
             time_domain_run();
             zebtrn8.source_z = 0.5f;
         },
         anres, "ANRES", 13},
        {"time domain whose wave ends its steps below the body",
         [] {
             time_domain_run();
             zebtrn8.source_z = -15.5f;  // c x 10 steps x dt = 15 m
         },
         anres, "ANRES", 13},
        {"time domain of a sine at 0 Hz",
         [] {
             time_domain_run();
             zebct2.f = 0.0f;
         },
         anres, "ANRES", 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zebtest::StageSession s;
        c.set();
        if (c.key == nullptr) {
            c.check();
            continue;
        }
        EXPECT_EXIT(c.check(), ::testing::ExitedWithCode(3), "");
        const std::string text = message_text(c.key, c.num, 1);
        EXPECT_THAT(s.listing(), HasSubstr(text));
        if (c.terminal) {
            EXPECT_THAT(s.terminal(), HasSubstr(c.value.empty() ? text : c.value));
        } else {
            EXPECT_THAT(s.terminal(), ::testing::Not(HasSubstr(text)));
        }
    }
}

// The steps of the set-up in their order. The post-generation inputs end the run on the time convention
// exp(-iwt).
TEST(CaseSetup, StepsInTheirOrderUnderTheirConditions) {
    struct Case {
        const char* name;
        std::function<void()> set;
        std::vector<std::string> stages;
        const char* empty_stage = nullptr;  // the last of STAGES, which ends the run
        std::string message = {};           // the message that ends it
    };
    const Case cases[] = {
        {"plain run", [] {}, {"prezeb", "inidat", "prepfc"}},
        {"PRE-VOR",
         [] {
             zebct3.generation = 1;
             zebct2.time_sign = 1.0f;
         },
         {"prezeb", "inidat", "prepfc", "preef1"}},
        {"TEST with INTERPOL FREQUENC and exp(-iwt)",
         [] {
             zebct3.generation = 3;
             zebct3.interpolation = 2;
         },
         {"prezeb", "inidat", "prepfc", "preef2"},
         "preef2",
         message_text("PREEF2", 1, 1)},
        {"INTERPOL STORAGE", [] { zebct3.interpolation = 1; }, {"prezeb", "inidat", "prepfc", "prepif"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zebtest::StageSession s;
        zebct3.formulation = kHelmholtz;
        zebct3.storage = kMemory;
        zebct3.n = 4;
        c.set();
        if (c.empty_stage == nullptr) {
            prezeb();
            EXPECT_EQ(zebtest::recorded_stages(), c.stages);
            continue;
        }
        // The child's stages, one a line on standard error.
        stage_observer = [](std::string_view stage, int32_t) {
            std::fprintf(stderr, "%.*s\n", static_cast<int>(stage.size()), stage.data());
        };
        std::string lines = "^";
        for (const std::string& stage : c.stages) lines += stage + "\n";
        EXPECT_EXIT(prezeb(), ::testing::ExitedWithCode(3), lines + "$");
        EXPECT_THAT(s.listing(), HasSubstr(c.message));
    }
}

TEST(CaseSetup, RequestChecksComeBeforeTheSizes) {
    zebtest::StageSession s;
    zebct3.formulation = kHelmholtz;
    zebct3.n = 4;
    zebct3.load_kinds = 2;
    zebct3.impedance = 1;
    far_diagrams({1});
    dirc7.mode(1) = 2;  // refused by the diagram check, before the impedance check that also refuses
    EXPECT_EXIT(prezeb(), ::testing::ExitedWithCode(3), "");
    EXPECT_THAT(s.listing(), HasSubstr(message_text("DIRPRO", 1, 1)));
    EXPECT_THAT(s.listing(), ::testing::Not(HasSubstr(message_text("IMPPRO", 1, 1))));
    EXPECT_THAT(s.listing(), ::testing::Not(HasSubstr(message_text("INIDAT", 1, 1))));
}
