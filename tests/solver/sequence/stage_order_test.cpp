// The order in which the harmonic driver and the per-case preparation call their stages, recorded
// through the stage trace on scenario command files: a plain Helmholtz run in memory, a decomposed
// load with two free planes, PRE-VOR, POST-VOR, the storage phase of INTERPOL in 3D and AXI, and the
// rigid baffle; and the preparation steps of each geometry, formulation and storage.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "runtime/units.h"
#include "solver/control/option_check.h"
#include "solver/sequence/case_preparation.h"
#include "solver/sequence/harmonic_driver.h"
#include "solver/state/array_triples.h"
#include "solver/state/run_blocks.h"
#include "solver/stores/stores.h"
#include "tests/solver/control/stage_session.h"

using namespace zeb;
using ::testing::HasSubstr;

namespace {

// A closed tetrahedron of 6-node triangles in water, Helmholtz in memory.
const std::string kTetrahedron =
    "NODES\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n0.5 0 0\n0 0.5 0\n0 0 0.5\n0.5 0.5 0\n0.5 0 0.5\n0 0.5 0.5\n\n"
    "ELEMENTS\nINTEG6\n1 3 2 6 8 5\n1 2 4 5 9 7\n1 4 3 7 10 6\n2 3 4 8 10 9\n\n\n"
    "EXTERNAL\n0.2 0.2 -10\nMATERIAL\nWATER\n2.25e9 1000\nFREQUENC\n1000\nINTEGRAT\n4 4 4 4\n";
const std::string kHelmholtzInMemory = kTetrahedron + "ALGORITH MEMORY\nSOLVING HELMHOLT\n";

// The stages the harmonic driver calls itself.
const std::set<std::string> kDriverStages = {"precal", "asszeb", "assend", "asintx",    "cnxsmi",   "pstifr",
                                             "pstifx", "somprs", "preifr", "prefei",    "resol",    "edtprs",
                                             "edtps",  "imped",  "prpost", "dirprs(1)", "dirprs(2)"};
// The steps the preparation of a case calls itself.
const std::set<std::string> kPreparationSteps = {"preaxi", "prezeb", "prebfd", "preelm(1)",
                                                 "prepca", "prepbl", "prepbc"};

std::vector<std::string> only(const std::set<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& s : zebtest::recorded_stages())
        if (names.count(s)) out.push_back(s);
    return out;
}

// Records the stages, stands in for the assembly where its entries are not built yet (a unit matrix
// for the solution to solve) and, at the end of each pass, releases what the stages of the case leave.
void record_and_release(std::string_view stage, int32_t arg) {
    zebtest::record_stage(stage, arg);
    if (stage == "assend" && matri1.allocated()) {
        const int64_t n = zebct3.rows;
        for (int64_t i = 1; i <= n && i * n <= matri1.n; ++i) matri1((i - 1) * n + i) = 1.0;
    }
    if (stage == "edtprs" || stage == "edtps") {
        release_array("A", matri1);
        release_array("ZWRK", matri7);
        release_array("ACOL8", matri8);
    }
}

// For a run that ends inside a stage: the driver's stages so far on standard error.
void record_to_stderr(std::string_view stage, int32_t arg) {
    zebtest::record_stage(stage, arg);
    if (kDriverStages.count(zebtest::recorded_stages().back()))
        std::fprintf(stderr, "stage %s\n", zebtest::recorded_stages().back().c_str());
}

void one_far_field_diagram() {
    dirc7.nfar = 1;
    dirc7.form[0] = 1;
    dirc7.mode[0] = 2;
    dirc6.fixed[0] = 90.0f;
    dirc6.end[0] = 360.0f;
    dirc6.step[0] = 90.0f;
}

void one_radiation_case() {
    zebct3.load_cases = 1;
    zebct3.load_kinds = 1;
    zebct3.load_kind[0] = 1;
}

// A point source inside the tetrahedron, so that the impedance stage has a velocity to normalise by.
void one_source() {
    sourc2[0] = 1;
    sourc1.qs[0][0] = 1.0f;
    sourc1.xs[0][0] = sourc1.ys[0][0] = sourc1.zs[0][0] = 0.2f;
}

std::vector<std::string> repeat(const std::vector<std::string>& pass, int times) {
    std::vector<std::string> out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), pass.begin(), pass.end());
    return out;
}

}  // namespace

TEST(StageOrder, HarmonicDriverScenarios) {
    struct Scenario {
        const char* name;
        std::string commands;
        std::function<void()> blocks;  // requests set in the blocks after reading
        std::vector<std::string> stages;
    };
    const Scenario scenarios[] = {
        {"plain Helmholtz in memory with one far-field diagram",
         kHelmholtzInMemory,
         [] {
             one_radiation_case();
             one_far_field_diagram();
         },
         {"precal", "asszeb", "assend", "resol", "edtprs", "dirprs(1)"}},
        {"decomposed load with two free planes, impedance and a far field",
         kHelmholtzInMemory + "IMPEDANC RADIATIO\nREFERENC\nVELOCITY AVERAGE\n",
         [] {
             one_radiation_case();
             one_source();
             one_far_field_diagram();
             // What SYMMETRY leaves for the free planes XOY and XOZ with DECOMPOS, every node and
             // element in the generating part.
             sympb2.ng = sympb2.nf = 2;
             sympb2.geom_planes[0] = sympb2.free_planes[0] = 1;
             sympb2.geom_planes[1] = sympb2.free_planes[1] = 2;
             sympb2.free_images = 3;
             sympb2.decomposed = 1;
             sympb2.cases = 4;
             for (int i = 0; i < 10; ++i) sympb2.node_flag[i] = 1;
             // ... and each node and element its own image, as if on both planes.
             for (int k = 0; k < 3; ++k)
                 for (int i = 0; i < 10; ++i) sympb2.inod[k][i] = i + 1;
             for (int e = 0; e < 4; ++e) sympb2.elem_flag[e] = 1;
             for (int k = 0; k < 3; ++k)
                 for (int e = 0; e < 4; ++e) sympb2.imel[k][e] = e + 1;
             for (int k = 0; k < 3; ++k)
                 for (int c = 0; c < 3; ++c) sympb1.sgna[c][k] = 1.0f;
             sympb1.sgna[2][0] = sympb1.sgna[1][1] = sympb1.sgna[2][2] = sympb1.sgna[1][2] = -1.0f;
         },
         [] {
             auto s = repeat({"precal", "asszeb", "assend", "resol", "edtps", "dirprs(1)"}, 4);
             // The last case prints the recombined results.
             s.insert(s.end() - 1, {"edtprs", "imped", "prpost"});
             return s;
         }()},
        {"PRE-VOR",
         kHelmholtzInMemory + "GENERATI PRE-VOR\nTIMEDEP\n+IWT\n",
         [] {
             one_radiation_case();
             one_far_field_diagram();
             opnfs("MATB", 0, 'U', luunit.matb);  // the element records of the assembly go there
         },
         {"precal", "asszeb", "assend", "prefei"}},
        {"POST-VOR with impedance and a far field",
         kHelmholtzInMemory + "GENERATI POST-VOR\nIMPEDANC RADIATIO\nREFERENC\nVELOCITY AVERAGE\n",
         [] {
             one_radiation_case();
             one_source();
             one_far_field_diagram();
         },
         {"precal", "somprs", "edtprs", "imped", "dirprs(1)"}},
        {"INTERPOL STORAGE in 3D",
         kHelmholtzInMemory + "INTERPOL STORAGE\nBOUNDS 100 200\nMAXFREQ 300\n",
         one_radiation_case,
         {"precal", "preifr"}},
        {"RIGIDBAF",
         kTetrahedron + "ALGORITH MEMORY\nSOLVING RIGIDBAF\nXOY\n",
         [] {
             one_radiation_case();
             one_far_field_diagram();
         },
         {"precal", "asszeb", "assend", "edtprs", "dirprs(1)"}},
    };
    for (const Scenario& sc : scenarios) {
        SCOPED_TRACE(sc.name);
        zebtest::StageSession s(sc.commands);
        s.read();
        sc.blocks();
        stage_observer = record_and_release;
        veroc();
        zebhr();
        clsf(luunit.matb);
        EXPECT_EQ(only(kDriverStages), sc.stages);
        EXPECT_EQ(sympb2.current_case,
                  sc.stages.back() == "preifr" || sc.stages.back() == "prefei" ? 1 : sympb2.cases + 1);
    }
}

TEST(StageOrder, InterpolStorageOfAnAxisymmetricBodyEndsInTheAssembly) {
    zebtest::StageSession s("PROBLEM\nAXI\n" + kHelmholtzInMemory + "INTERPOL STORAGE\nBOUNDS 100 200\nMAXFREQ 300\n");
    s.read();
    one_radiation_case();
    stage_observer = record_to_stderr;
    veroc();
    EXPECT_EXIT(zebhr(), ::testing::ExitedWithCode(0), "stage precal\nstage asintx\n$");
}

TEST(StageOrder, PreparationStepsOfEachCase) {
    struct Case {
        const char* name;
        std::function<void()> set;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {"3D in memory", [] {}, {"prezeb"}},
        {"AXI", [] { zebct3.geometry = kGeometryAxi; }, {"preaxi", "prezeb"}},
        {"OBLIQUEA", [] { zebct3.geometry = kGeometryOblique; }, {"preaxi", "prezeb"}},
        {"RIGIDBAF without decomposition", [] { zebct3.formulation = kRigidBaffle; }, {"prezeb", "prebfd"}},
        {"decomposed", [] { sympb2.decomposed = 1; }, {"prezeb", "preelm(1)"}},
        {"SKYLINE", [] { zebct3.storage = kSkyline; }, {"prezeb", "prepca"}},
        {"BLOCKS SWAPPING",
         [] {
             zebct3.storage = kBlocks;
             zebct3.priority = 1;
         },
         {"prezeb", "prepbl"}},
        {"BLOCKS DISKSTOR",
         [] {
             zebct3.storage = kBlocks;
             zebct3.priority = 2;
         },
         {"prezeb", "prepbc"}},
        {"BLOCKS without a priority", [] { zebct3.storage = kBlocks; }, {"prezeb"}},
        {"no ALGORITH", [] { zebct3.storage = 0; }, {"prezeb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zebtest::StageSession s(kHelmholtzInMemory);
        s.read();
        c.set();
        precal();
        EXPECT_EQ(only(kPreparationSteps), c.steps);
        EXPECT_THAT(s.terminal(), HasSubstr(zebtest::message_text("PRECAL", 1, 1)));
    }
}

TEST(StageOrder, PreparationBannerOncePerCaseAndItsTimeAdded) {
    zebtest::StageSession s(kHelmholtzInMemory);
    s.read();
    timer.prep = 5.0f;
    precal();
    EXPECT_GE(timer.prep, 5.0f);
    const std::string banner = zebtest::message_text("PRECAL", 1, 1);
    const std::string lst = s.listing();
    EXPECT_EQ(lst.find(banner), lst.rfind(banner));
}
