// The order in which the harmonic driver and the per-case preparation call their stages, recorded
// through the stage trace on scenario command files. The available paths (Helmholtz in memory, with its
// field, impedance and self-scattering stages, and its pre-generation) run to their end, and the time domain
// passes the option check to its own driver. Every path whose stages are not built (the post-generation
// modes, the interpolation phases, the out-of-core storages, the null-field formulation) is refused by the
// option check before any stage.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "exchange/blocks.h"
#include "runtime/fatal.h"
#include "runtime/platform/staged_files.h"
#include "runtime/units.h"
#include "solver/control/option_check.h"
#include "solver/sequence/case_preparation.h"
#include "solver/sequence/harmonic_driver.h"
#include "solver/sequence/time_domain_driver.h"
#include "solver/solution/solution.h"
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
const std::string kImpedance = "IMPEDANC RADIATIO\nREFERENC\nVELOCITY AVERAGE\n";

// The stages the harmonic driver calls itself.
const std::set<std::string> kDriverStages = {"precal", "asszeb", "assend", "asintx",    "cnxsmi",   "pstifr",
                                             "pstifx", "somprs", "preifr", "prefei",    "resol",    "edtprs",
                                             "edtps",  "imped",  "prpost", "dirprs(1)", "dirprs(2)"};
// The steps the preparation of a case calls itself.
const std::set<std::string> kPreparationSteps = {"preaxi", "prezeb", "prebfd", "preelm(1)",
                                                 "prepca", "prepbl", "prepbc"};

bool driver_or_preparation(const std::string& s) { return kDriverStages.count(s) || kPreparationSteps.count(s); }

std::vector<std::string> only(const std::set<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& s : zebtest::recorded_stages())
        if (names.count(s)) out.push_back(s);
    return out;
}

// Records the stages, stands in for the assembly of a unit matrix (the solution then solves it) and, at
// the end of each pass, releases what the stages of the case leave.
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

// For a run that ends inside a stage: the driver's stages and the preparation steps so far on standard
// error, one "stage NAME" line each.
void record_to_stderr(std::string_view stage, int32_t arg) {
    zebtest::record_stage(stage, arg);
    if (driver_or_preparation(zebtest::recorded_stages().back()))
        std::fprintf(stderr, "stage %s\n", zebtest::recorded_stages().back().c_str());
}

// The regular expression of the "stage NAME" lines of STAGES, and nothing else.
std::string stage_lines(const std::vector<std::string>& stages) {
    std::string re = "^";
    for (const std::string& s : stages) {
        re += "stage ";
        for (char c : s) {
            if (c == '(' || c == ')') re += '\\';
            re += c;
        }
        re += "\n";
    }
    return re + "$";
}

void one_far_field_diagram() {
    dirc7.nfar = 1;
    dirc7.form(1) = 1;
    dirc7.mode(1) = 2;
    dirc6.fixed(1) = 90.0f;
    dirc6.end(1) = 360.0f;
    dirc6.step(1) = 90.0f;
}

void one_radiation_case() {
    zebct3.load_cases = 1;
    zebct3.load_kinds = 1;
    zebct3.load_kind(1) = 1;
}

// A point source inside the tetrahedron, so that the impedance stage has a velocity to normalise by.
void one_source() {
    sourc2(1) = 1;
    sourc1.qs(1, 1) = 1.0f;
    sourc1.xs(1, 1) = sourc1.ys(1, 1) = sourc1.zs(1, 1) = 0.2f;
}

void radiation_with_far_field() {
    one_radiation_case();
    one_far_field_diagram();
}

// What SYMMETRY leaves for the free planes XOY and XOZ, every node and element in the generating part and
// each its own image, as if on both planes.
void two_free_planes() {
    sympb2.ng = sympb2.nf = 2;
    sympb2.geom_planes(1) = sympb2.free_planes(1) = 1;
    sympb2.geom_planes(2) = sympb2.free_planes(2) = 2;
    sympb2.free_images = 3;
    sympb2.cases = 1;
    for (int i = 1; i <= 10; ++i) sympb2.node_flag(i) = 1;
    for (int k = 1; k <= 3; ++k)
        for (int i = 1; i <= 10; ++i) sympb2.inod(i, k) = i;
    for (int e = 1; e <= 4; ++e) sympb2.elem_flag(e) = 1;
    for (int k = 1; k <= 3; ++k)
        for (int e = 1; e <= 4; ++e) sympb2.imel(e, k) = e;
    for (int k = 1; k <= 3; ++k)
        for (int c = 1; c <= 3; ++c) sympb1.sgna(k, c) = 1.0f;
    sympb1.sgna(1, 3) = sympb1.sgna(2, 2) = sympb1.sgna(3, 3) = sympb1.sgna(3, 2) = -1.0f;
}

// A path that is not computed: the command file, the requests set in the blocks after reading, and the words
// of the NOTAVL message with which the option check refuses it.
struct RefusedPath {
    const char* name;
    std::string commands;
    std::function<void()> blocks;
    std::vector<std::string> words;  // as the message prints them, blanks made single
};

const std::string kNullFieldInMemory = kTetrahedron + "ALGORITH MEMORY\nSOLVING NULLFIEL\nPRESSURE\nQUADRATI\n";
const std::string kCouplingInMemory = kTetrahedron + "ALGORITH MEMORY\nSOLVING COUPLING\nPRESSURE\nQUADRATI\n";
const std::string kCloseNodes = "ORIGINS\nNUMBER 2\n0.2 0.2 0.1\n0.2 0.2 0.3\nCLOSENOD ACTIVATI\n";

// One row for each path that the option check refuses as not computed.
std::vector<RefusedPath> refused_paths() {
    const auto none = [] {};
    return {
        {"ANALYSIS TIMEDOMA with SIGNAL SQUARE",
         kHelmholtzInMemory + "ANALYSIS TIMEDOMA\nSIGNAL SQUARE\nTIME 1\nLOCATION 2.5\n",
         none,
         {"ANALYSIS TIMEDOMA", "together with SIGNAL SQUARE"}},
        {"SOLVING NULLFIEL with FARFIELD MONOSTAT",
         kNullFieldInMemory,
         [] {
             one_far_field_diagram();
             dirc7.mode(1) = 1;
             zebct3.pressure_form = 1;  // FOURIER, which the monostatic row alone refuses
         },
         {"SOLVING NULLFIEL", "together with FARFIELD MONOSTAT"}},
        {"SOLVING NULLFIEL, PRESSURE QUADRATI on a three-dimensional body with a single origin",
         kNullFieldInMemory,
         none,
         {"SOLVING NULLFIEL, PRESSURE QUADRATI on a three-dimensional body", "with a single origin"}},
        {"SOLVING COUPLING with GENERATI PRE-VOR and a geometry-only plane",
         kCouplingInMemory + "GENERATI PRE-VOR\n",
         [] { sympb2.nf = 1; },
         {"COUPLING PRE-VOR", "together with SYMMETRY GEOMETRY"}},
        {"SOLVING COUPLING with ORIGINS CLOSENOD ACTIVATI",
         kCouplingInMemory + kCloseNodes,
         none,
         {"SOLVING COUPLING", "together with ORIGINS CLOSENOD"}},
        {"SOLVING NULLFIEL with ORIGINS CLOSENOD ACTIVATI",
         kNullFieldInMemory + kCloseNodes,
         [] { zebct3.pressure_form = 1; },  // FOURIER, which the close-node row alone refuses
         {"SOLVING NULLFIEL", "together with ORIGINS CLOSENOD"}},
    };
}

// The text with every run of blanks made one blank: the words of a refusal are padded to eight characters.
std::string single_blanks(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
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
         radiation_with_far_field,
         {"precal", "asszeb", "assend", "resol", "edtprs", "dirprs(1)"}},
        {"impedance and a near field",
         kHelmholtzInMemory + kImpedance + "NEARFIEL\nNODES NUMBER 1\n3 4 0\n\n",
         [] {
             one_radiation_case();
             one_source();
         },
         {"precal", "asszeb", "assend", "resol", "edtprs", "imped", "dirprs(2)"}},
        {"SKYLINE storage",
         kTetrahedron + "ALGORITH SKYLINE\nSOLVING HELMHOLT\n",
         one_radiation_case,
         {"precal", "asszeb", "assend", "resol", "edtprs"}},
        // The complete solution printed and its impedance taken on the last case, then the case's own
        // solution put back for its field.
        {"decomposed load with two free planes, impedance and a far field",
         kHelmholtzInMemory + kImpedance,
         [] {
             radiation_with_far_field();
             one_source();
             two_free_planes();
             sympb2.decomposed = 1;
             sympb2.cases = 4;
         },
         {"precal", "asszeb", "assend", "resol", "edtps", "dirprs(1)",                                    // case 1
          "precal", "asszeb", "assend", "resol", "edtps", "dirprs(1)",                                    // case 2
          "precal", "asszeb", "assend", "resol", "edtps", "dirprs(1)",                                    // case 3
          "precal", "asszeb", "assend", "resol", "edtps", "edtprs",    "imped", "prpost", "dirprs(1)"}},  // case 4
    };
    for (const Scenario& sc : scenarios) {
        SCOPED_TRACE(sc.name);
        zebtest::StageSession s(sc.commands);
        s.read();
        sc.blocks();
        stage_observer = record_and_release;
        veroc();
        zebhr();
        EXPECT_EQ(only(kDriverStages), sc.stages);
        EXPECT_EQ(sympb2.current_case, sympb2.cases + 1);
    }
}

// A pre-generation run inverts the system of the first case in place of the solution and ends there:
// no surface results, no field; the inverse is on MATA, one record a column, which takes its name with the
// other files of the set at the run's successful end (its group commit), not before.
TEST(StageOrder, PreGenerationInvertsTheFirstCaseAndEndsThere) {
    zebtest::StageSession s(kHelmholtzInMemory + "GENERATI PRE-VOR\nTIMEDEP\n+IWT\n");
    s.read();
    radiation_with_far_field();
    stage_observer = record_and_release;
    veroc();
    zebhr();
    EXPECT_EQ(only(kDriverStages), (std::vector<std::string>{"precal", "asszeb", "assend", "prefei"}));
    EXPECT_EQ(sympb2.current_case, 1);
    EXPECT_FALSE(matri1.allocated());
    EXPECT_EQ(luunit.mata, 0);
    EXPECT_EQ(luunit.matb, 0);
    EXPECT_THAT(s.listing(), HasSubstr(zebtest::message_text("PREFEI", 1, 1)));
    EXPECT_THAT(s.listing(), HasSubstr(zebtest::message_text("ENDEF", 1, 1)));
    EXPECT_FALSE(std::filesystem::exists("case/case.mata"));
    EXPECT_EQ(std::filesystem::file_size(zeb::rio::bytes_of("case/case.mata")), 10u * 10u * 16u);
    EXPECT_EQ(zeb::rio::commit_all_staged(true).status, 0);
    EXPECT_EQ(std::filesystem::file_size("case/case.mata"), 10u * 10u * 16u);
}

// The option check refuses each path that is not computed with its NOTAVL message naming the combination,
// on the listing and the terminal, exit 3, before the driver calls any stage.
TEST(StageOrder, PathsNotBuiltAreRefusedBeforeAnyStage) {
    for (const RefusedPath& p : refused_paths()) {
        SCOPED_TRACE(p.name);
        zebtest::StageSession s(p.commands);
        s.read();
        p.blocks();
        stage_observer = record_to_stderr;
        EXPECT_EXIT(
            {
                veroc();
                zebhr();
            },
            ::testing::ExitedWithCode(3), "^$");
        const std::string listed = single_blanks(s.listing()), said = single_blanks(s.terminal());
        std::vector<std::string> words = p.words;
        words.push_back(zebtest::message_text("NOTAVL", 2, 1));
        for (const std::string& w : words) {
            EXPECT_THAT(listed, HasSubstr(single_blanks(w)));
            EXPECT_THAT(said, HasSubstr(single_blanks(w)));
        }
    }
}

TEST(StageOrder, TheTimeDomainPassesTheOptionCheckAndItsDriverStartsWithThePreparation) {
    zebtest::StageSession s(kHelmholtzInMemory + "ANALYSIS TIMEDOMA\nSIGNAL COSINUSO\nTIME 1\nLOCATION 2.5\n");
    s.read();
    veroc();
    EXPECT_THAT(s.listing(), ::testing::Not(HasSubstr(zebtest::message_text("NOTAVL", 2, 1))));
    // The driver prepares the case, whose request check takes one scattering load case on an
    // axisymmetric body: the tetrahedron without a load case stops there (ANRES 4), before any assembly.
    stage_observer = record_to_stderr;
    EXPECT_EXIT(zebtr(), ::testing::ExitedWithCode(3), stage_lines({"precal", "prezeb"}));
    EXPECT_THAT(s.listing(), HasSubstr(zebtest::message_text("ANRES", 4, 1)));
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
