// Sizes, null-field terms, named arrays and direction tables of a case, on the examples of the
// formulations: the system sizes, the term list, which arrays each run allocates and with how many
// elements, what the later decomposition cases keep, the failure messages, and the directions with
// their symmetry images.
#include "solver/control/case_sizes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/named_arrays.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/stage_session.h"

using namespace zeb;
using ::testing::HasSubstr;
using ::testing::Not;
using zebtest::message_text;

namespace {

void helmholtz(int32_t nodes, int32_t load_cases) {
    // Kind 1 for every load case, one load kind in all, in-memory storage.
    zebct3.formulation = kHelmholtz;
    zebct3.storage = kMemory;
    zebct3.n = nodes;
    zebct3.load_cases = load_cases;
    zebct3.load_kinds = 1;
    for (int32_t l = 1; l <= load_cases; ++l) zebct3.load_kind(l) = 1;
}

// Builds on one load case of kind 1; pressure_form 2 is the QUADRATI form named by the system-size
// cases.
void null_field(int32_t formulation, int32_t nodes, int32_t degree, int32_t origins) {
    helmholtz(nodes, 1);
    zebct3.formulation = formulation;
    zebct3.pressure_form = 2;
    zebct3.max_degree = degree;
    cnuct3.norigins = origins;
}

// Far-field diagram d: THETA (form 1) or PHI (form 2) fixed at FIXED, the other swept.
void sweep(int32_t d, int32_t form, float fixed, float start, float end, float step) {
    dirc7.form(d) = form;
    dirc6.fixed(d) = fixed;
    dirc6.start(d) = start;
    dirc6.end(d) = end;
    dirc6.step(d) = step;
}

// An allocator that finds the memory exhausted for one anchor and serves the others.
class ExhaustedFor : public ArrayAllocator {
public:
    // Allocation of the one anchor REF returns null pointers and size -1; every other call goes to
    // the runtime allocator unchanged.
    explicit ExhaustedFor(const void* ref) : ref_(ref) {}
    void check_arguments(Entry e, int64_t n, int32_t s) override { base().check_arguments(e, n, s); }
    Allocation allocate(const void* ref, int64_t n, int32_t s) override {
        if (ref == ref_) return {nullptr, nullptr, -1};
        return base().allocate(ref, n, s);
    }
    void release(const void* ref, int64_t n, int32_t s, int64_t an, const Allocation& a) override {
        base().release(ref, n, s, an, a);
    }

private:
    static ArrayAllocator& base() { return runtime_array_allocator(); }
    const void* ref_;
};

}  // namespace

TEST(CaseSizes, HelmholtzInMemoryWithFiveHundredNodes) {
    zebtest::StageSession s;
    ctrimp.print_level = 2;
    helmholtz(500, 2);
    inidat();
    // 500 nodes give 500 × 500 = 250000 matrix terms, the last of them zero; the right-hand sides
    // hold 2 cases × 500 rows with leading dimension 500.
    EXPECT_EQ(zebtrn1.td_terms, 250000);
    EXPECT_EQ(matri1.n, 250000);
    EXPECT_EQ(matri1(250000), dcomplex(0.0, 0.0));
    EXPECT_EQ(matri9.b.n, 1000);
    EXPECT_EQ(matri9.ld, 500);
    EXPECT_FALSE(matr11.allocated());
    EXPECT_FALSE(matri8.allocated());
    EXPECT_EQ(matr13(500), 1.0);
    const std::string lst = s.listing();
    EXPECT_THAT(lst, HasSubstr("Preparation of the data of the case: 500 nodes."));
    // 4000000 bytes are 3906.25 KB, reported in MB.
    EXPECT_THAT(lst, HasSubstr("A        allocated:       3.81 MB"));
    // Only the inidat stage is recorded for this run.
    EXPECT_EQ(zebtest::recorded_stages(), std::vector<std::string>{"inidat"});
}

TEST(CaseSizes, NullFieldTermsInThreeDimensions) {
    zebtest::StageSession s;
    null_field(kNullField, 4, 3, 2);
    inidat();
    // Degree 3 gives (3 + 1)² = 16 terms, listed by degree and, within a degree D, by order from
    // -D to D.
    EXPECT_EQ(cnuct3.nterms, 16);
    std::vector<std::pair<int, int>> terms;
    for (int k = 1; k <= 16; ++k) terms.emplace_back(cnuct3.ideg(k), cnuct3.iord(k));
    EXPECT_EQ(terms, (std::vector<std::pair<int, int>>{{0, 0},
                                                       {1, -1},
                                                       {1, 0},
                                                       {1, 1},
                                                       {2, -2},
                                                       {2, -1},
                                                       {2, 0},
                                                       {2, 1},
                                                       {2, 2},
                                                       {3, -3},
                                                       {3, -2},
                                                       {3, -1},
                                                       {3, 0},
                                                       {3, 1},
                                                       {3, 2},
                                                       {3, 3}}));
}

TEST(CaseSizes, SystemSizesOfEachFormulation) {
    struct Case {
        const char* name;
        std::function<void()> set;
        int32_t rows, unknowns, terms, k, coupled_terms, coupled_rows;
    };
    // NULLFIEL: 16 terms × 2 origins = 32 rows on 4 unknowns, 32 × 4 = 128 terms. COUPLING: 9
    // terms × 1 origin = 9 null-field rows added to 100 nodes, 109 × 100 = 10900 terms, with a
    // coupled block of 100 × 100 = 10000.
    const Case cases[] = {
        {"HELMHOLT, 500 nodes", [] { helmholtz(500, 2); }, 500, 500, 250000, 0, 0, 0},
        {"NULLFIEL QUADRATI, 4 nodes, degree 3, two origins", [] { null_field(kNullField, 4, 3, 2); }, 32, 4, 128, 16,
         0, 0},
        {"COUPLING, 100 nodes, degree 2, one origin", [] { null_field(kCoupling, 100, 2, 1); }, 109, 100, 10900, 9,
         10000, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zebtest::StageSession s;
        c.set();
        inidat();
        EXPECT_EQ(zebct3.rows, c.rows);
        EXPECT_EQ(zebct3.unknowns, c.unknowns);
        EXPECT_EQ(zebct3.terms, c.terms);
        EXPECT_EQ(zebct3.nf_rows, c.k);
        EXPECT_EQ(zebct3.coupled_terms, c.coupled_terms);
        EXPECT_EQ(zebct3.coupled_rows, c.coupled_rows);
        EXPECT_EQ(matri1.n, c.terms);
        // The right-hand sides always take load cases × rows entries.
        EXPECT_EQ(matri9.b.n, zebct3.load_cases * c.rows);
    }
}

TEST(CaseSizes, CouplingNullFieldWork) {
    zebtest::StageSession s;
    null_field(kCoupling, 100, 2, 1);
    inidat();
    EXPECT_EQ(matri7.n, 900);  // max(100 columns, no Fourier terms) x 9 terms x 1 origin
}

TEST(CaseSizes, AxisymmetricAndObliqueTermLists) {
    struct Case {
        int32_t geometry, harmonic;
        std::vector<std::pair<int, int>> terms;  // degree and order of each term, MAXDEGRE 4
    };
    // AXI keeps order 0 only, so MAXDEGRE 4 gives degrees 0 to 4; OBLIQUEA with harmonic 2 keeps
    // order 2 from degree 2 to 4, three terms.
    const Case cases[] = {{kGeometryAxi, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
                          {kGeometryOblique, 2, {{2, 2}, {3, 2}, {4, 2}}}};
    for (const Case& c : cases) {
        zebtest::StageSession s;
        null_field(kCoupling, 10, 4, 1);
        zebct3.geometry = c.geometry;
        zebct3.harmonic = c.harmonic;
        inidat();
        std::vector<std::pair<int, int>> terms;
        for (int k = 1; k <= zebct3.nf_rows; ++k) terms.emplace_back(cnuct3.ideg(k), cnuct3.iord(k));
        EXPECT_EQ(terms, c.terms);
    }
    {
        // Selected terms of an axisymmetric problem keep their degree and lose their order.
        zebtest::StageSession s;
        null_field(kCoupling, 10, 4, 1);
        zebct3.geometry = kGeometryAxi;
        // A preset nterms of 2 is a term selection; inidat keeps its two terms and their degrees
        // and sets order 2 of term 2 to 0 with a SELECT message on the terminal.
        cnuct3.nterms = 2;
        cnuct3.ideg(1) = 1;
        cnuct3.ideg(2) = 3;
        cnuct3.iord(2) = 2;
        inidat();
        EXPECT_EQ(zebct3.nf_rows, 2);
        EXPECT_EQ(cnuct3.ideg(2), 3);
        EXPECT_EQ(cnuct3.iord(2), 0);
        EXPECT_THAT(s.terminal(), HasSubstr("SELECT: the order of term 2 is set to 0"));
    }
}

TEST(CaseSizes, RefusedTermListsEndTheRun) {
    struct Case {
        const char* name;
        std::function<void()> set;
        int num;
        std::string text;
    };
    // With no text given, the terminal must show the listing message itself; otherwise the given
    // text with its values.
    const Case cases[] = {
        {"QUADRATI, 3-D: 32 rows of two origins, fewer than seven times the 17 nodes",
         [] { null_field(kNullField, 17, 3, 2); }, 5, ""},
        {"FOURIER with fewer terms than Fourier terms",
         [] {
             // Degree 1 gives 4 terms, fewer than the 9 Fourier terms.
             null_field(kNullField, 17, 1, 1);
             zebct3.pressure_form = 1;
             zebct3.fourier_terms = 9;
         },
         4, ""},
        {"OBLIQUEA harmonic above the degree",
         [] {
             null_field(kCoupling, 10, 2, 1);
             zebct3.geometry = kGeometryOblique;
             zebct3.harmonic = 3;
         },
         2, "the harmonic 3 exceeds MAXDEGRE 2 :"},
        {"a degree with more terms than the tables hold", [] { null_field(kCoupling, 10, 9, 1); }, 21,
         "MAXDEGRE 9 gives 100 null-field terms; the limit is 81 :"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zebtest::StageSession s;
        c.set();
        EXPECT_EXIT(inidat(), ::testing::ExitedWithCode(3), "");
        EXPECT_THAT(s.listing(), HasSubstr(message_text("INIDAT", c.num, 1)));
        EXPECT_THAT(s.terminal(), HasSubstr(c.text.empty() ? message_text("INIDAT", c.num, 1) : c.text));
    }
    zebtest::StageSession s;
    // MAXDEGRE 8 gives exactly 81 terms and is accepted.
    null_field(kCoupling, 10, 8, 1);
    inidat();
    EXPECT_EQ(zebct3.nf_rows, 81);
}

TEST(CaseSizes, ArraysOfEachRoute) {
    struct Case {
        const char* name;
        std::function<void()> set;
        std::vector<std::pair<const Anchor<dcomplex>*, int64_t>> complex;  // allocated arrays and sizes
        std::vector<std::pair<const Anchor<double>*, int64_t>> real;
    };
    // Each case lists the arrays it must allocate with their sizes; every other array of the two
    // lists below must stay unallocated, shown as -1. Sizes for 10 nodes: matrix 10 × 10 = 100,
    // column buffer 8 × 10 = 80, right-hand sides cases × rows.
    const Case cases[] = {
        {"rigid baffle in a plain run: no matrix",

         [] {
             helmholtz(10, 2);
             zebct3.formulation = kRigidBaffle;
         },
         {{&matri9.b, 20}},
         {}},
        {"rigid baffle in PRE-VOR: the matrix, no right-hand sides",
         [] {
             helmholtz(10, 2);
             zebct3.formulation = kRigidBaffle;
             zebct3.generation = 1;
         },
         {{&matri1, 100}},
         {}},
        {"POST-VOR with a radiation case",
         [] {
             helmholtz(10, 1);
             zebct3.generation = 2;
         },
         {{&matri1, 100}, {&matri9.b, 10}, {&matr10, 10}},
         {}},
        {"INTERPOL FREQUENC in memory: the column buffer too",
         [] {
             helmholtz(10, 1);
             zebct3.interpolation = 2;
         },
         {{&matri1, 100}, {&matri8, 80}, {&matri9.b, 10}},
         {}},
        {"INTERPOL STORAGE: the matrix only",
         [] {
             helmholtz(10, 1);
             zebct3.interpolation = 1;
         },
         {{&matri1, 100}},
         {}},
        {"SKYLINE: the column buffer, no matrix",
         [] {
             helmholtz(10, 1);
             zebct3.storage = kSkyline;
         },
         {{&matri8, 80}, {&matri9.b, 10}},
         {}},
        {"scattering cases: incident pressures of the cases with a wave",
         [] {
             // Cases 2 and 3 both carry a nonzero wave count, -1 included, so the incident
             // pressures take 2 × 10 = 20.
             helmholtz(10, 3);
             zebct3.load_kinds = 3;
             zebct3.load_kind(2) = zebct3.load_kind(3) = 3;
             ondpl2(2) = 2;
             ondpl2(3) = -1;
         },
         {{&matri1, 100}, {&matri9.b, 30}, {&matr11, 20}},
         {}},
        {"NULLFIEL scattering: incident pressures on nodes and rows",
         [] {
             // Incident pressures on 4 nodes plus 32 null-field rows give 36; the right-hand sides
             // follow the 32 rows.
             null_field(kNullField, 4, 3, 2);
             zebct3.load_kinds = 2;
             zebct3.load_kind(1) = 3;
             ondpl2(1) = 1;
         },
         {{&matri1, 128}, {&matri9.b, 32}, {&matr11, 36}},
         {}},
        {"time domain with PRE-VOR",
         [] {
             // The time-domain arrays are real: 10 × 10 = 100, three of 10 nodes, and 5 steps × 10
             // nodes = 50.
             helmholtz(10, 1);
             zebtrn1.analysis = 2;
             zebtrn1.steps = 5;
             zebct3.generation = 1;
         },
         {},
         {{&zebtrn2, 100}, {&zebtrn3, 10}, {&zebtrn5, 10}, {&zebtrn4, 10}, {&zebtrn6, 50}}},
    };
    const Anchor<dcomplex>* all_complex[] = {&matri1, &matri7, &matri8, &matri9.b, &matr10, &matr11};
    const Anchor<double>* all_real[] = {&zebtrn2, &zebtrn3, &zebtrn4, &zebtrn5, &zebtrn6};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zebtest::StageSession s;
        c.set();
        inidat();
        for (const auto* a : all_complex) {
            int64_t n = -1;
            for (const auto& [anchor, size] : c.complex)
                if (anchor == a) n = size;
            EXPECT_EQ(a->allocated() ? a->n : -1, n) << "complex array " << (a - &matri1);
        }
        for (const auto* a : all_real) {
            int64_t n = -1;
            for (const auto& [anchor, size] : c.real)
                if (anchor == a) n = size;
            EXPECT_EQ(a->allocated() ? a->n : -1, n) << "real array";
        }
    }
}

TEST(CaseSizes, LaterDecompositionCasesKeepTheRightHandSidesAndClearThem) {
    zebtest::StageSession s;
    // Nodes 1 to 7 belong to the generating part of a two-case decomposition.
    helmholtz(12, 1);
    zebct3.storage = kSkyline;
    zebct3.load_kinds = 2;
    zebct3.load_kind(1) = 3;
    ondpl2(1) = 1;
    sympb2.decomposed = 1;
    sympb2.cases = 2;
    for (int i = 1; i <= 12; ++i) sympb2.node_flag(i) = i <= 7 ? 1 : 2;
    inidat();
    // The first case sizes the case's arrays on the 7 generating nodes, the right-hand sides on all 12.
    EXPECT_EQ(matri8.n, 8 * 7);
    EXPECT_EQ(matri9.b.n, 12);
    EXPECT_EQ(matr11.n, 12);
    const dcomplex* b = matri9.b.ptr;
    const dcomplex* prsinc = matr11.ptr;
    matri9.b(3) = {1.0, 2.0};
    matr11(5) = {3.0, 4.0};
    release_array("ACOL8", matri8);  // its user releases it before the next case
    // The second case sees the mesh reduced to the generating part.
    sympb2.current_case = 2;
    zebct3.n = 7;
    inidat();
    EXPECT_EQ(matri8.n, 8 * 7);
    EXPECT_EQ(zebct3.rows, 7);
    EXPECT_EQ(matri9.b.ptr, b);
    EXPECT_EQ(matr11.ptr, prsinc);
    EXPECT_EQ(matri9.b(3), dcomplex(0.0, 0.0));
    EXPECT_EQ(matr11(5), dcomplex(0.0, 0.0));
    EXPECT_THAT(s.listing(), Not(HasSubstr("data of the case: 7 nodes")));
}

TEST(CaseSizes, NoMemoryForAnArrayEndsTheRunWithItsMessage) {
    zebtest::StageSession s;
    helmholtz(10, 1);
    // Only the allocation of the right-hand sides fails; the run ends with code 3 and message 10.
    ExhaustedFor allocator(&matri9.b);
    set_array_allocator(&allocator);
    EXPECT_EXIT(inidat(), ::testing::ExitedWithCode(3), "");
    // The allocator is reset in this process before the local one goes out of scope.
    set_array_allocator(nullptr);
    EXPECT_THAT(s.terminal(), HasSubstr(message_text("INIDAT", 10, 1)));
    EXPECT_THAT(s.listing(), HasSubstr(message_text("INIDAT", 10, 1)));
}

TEST(DirectionTables, SweepsCountTheirDirectionsFromTheStart) {
    zebtest::StageSession s;
    helmholtz(4, 1);
    dirc7.nfar = 2;
    // Diagram 1 from 0 to 90 by 40 gives 0, 40 and 80 degrees, three directions counted from the
    // start; diagram 2 from 0 to 360 by 1 keeps both ends, 361. dirc5 holds the angles in radians.
    sweep(1, 1, 90.0f, 0.0f, 90.0f, 40.0f);
    sweep(2, 2, 0.0f, 0.0f, 360.0f, 1.0f);
    inidat();
    EXPECT_EQ(dirc7.ndir(1), 3);
    EXPECT_DOUBLE_EQ(dirc5(1, 1), 0.0);
    EXPECT_DOUBLE_EQ(dirc5(1, 2), 40.0 * std::numbers::pi / 180.0);
    EXPECT_DOUBLE_EQ(dirc5(1, 3), 80.0 * std::numbers::pi / 180.0);
    EXPECT_EQ(dirc7.ndir(2), 361);
    EXPECT_DOUBLE_EQ(dirc5(2, 361), 360.0 * std::numbers::pi / 180.0);
}

TEST(DirectionTables, TooManyDirectionsOrPoints) {
    struct Case {
        const char* name;
        std::function<void()> set;
        int num;
        std::string text;
    };
    const Case cases[] = {
        {"a sweep by half a degree over a turn",
         [] {
             dirc7.nfar = 2;
             sweep(1, 1, 90.0f, 0.0f, 90.0f, 10.0f);
             // 0 to 360 by 0.5 gives 721 directions, above 361; diagram 1 passes.
             sweep(2, 1, 90.0f, 0.0f, 360.0f, 0.5f);
         },
         18, " Diagram 2 has more than 361 directions"},
        {"81 far-field diagrams", [] { dirc7.nfar = 81; }, 17, ""},
        {"a list of 1501 points",
         [] {
             dirc7.nnear = 1;
             dirc7.form(81) = 3;
             dirc7.npoints = 1501;
         },
         19, ""},
        {"a list of 362 points with a free plane",
         [] {
             dirc7.nnear = 1;
             dirc7.form(81) = 3;
             dirc7.npoints = 362;
             // With a free plane the point limit drops from the 1500 of the previous case to 361.
             sympb2.nf = 1;
             sympb2.free_images = 1;
         },
         22, " Near-field point list 1 has 362 points; with free SYMMETRY planes the limit is 361 :"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zebtest::StageSession s;
        helmholtz(4, 1);
        c.set();
        EXPECT_EXIT(inidat(), ::testing::ExitedWithCode(3), "");
        EXPECT_THAT(s.listing(), HasSubstr(message_text("INIDAT", c.num, 1)));
        EXPECT_THAT(s.terminal(), HasSubstr(c.text.empty() ? message_text("INIDAT", c.num, 1) : c.text));
    }
}

TEST(DirectionTables, ImagesUnderTheFreePlaneXozAndTheDirectionsToCompute) {
    zebtest::StageSession s;
    helmholtz(4, 1);
    sympb2.nf = 1;
    sympb2.free_images = 1;
    // Image 1 turns y, the XOZ plane. The sweep gives 0, 90, 180, 270 and 360 degrees: 90 and 270
    // are each other's images, 0 and 180 their own, and the closing 360 gets image 0 and order 1.
    for (int c = 1; c <= 3; ++c) sympb1.sgna(1, c) = c == 2 ? -1.0f : 1.0f;
    dirc7.nfar = 1;
    sweep(1, 1, 90.0f, 0.0f, 360.0f, 90.0f);
    inidat();
    ASSERT_EQ(dirc7.ndir(1), 5);
    std::vector<int> img, ord;
    for (int j = 1; j <= 5; ++j) {
        img.push_back(dirc7.img(1, j, 1));
        ord.push_back(dirc7.ord(1, j));
    }
    EXPECT_EQ(img, (std::vector<int>{1, 4, 3, 2, 0}));
    EXPECT_EQ(ord, (std::vector<int>{0, 0, 0, 0, 1}));
}

TEST(DirectionTables, PointListsAreTheirOwnVectors) {
    zebtest::StageSession s;
    helmholtz(4, 1);
    sympb2.nf = 1;
    sympb2.free_images = 1;
    for (int c = 1; c <= 3; ++c) sympb1.sgna(1, c) = c == 3 ? -1.0f : 1.0f;  // XOY
    dirc7.nnear = 1;
    dirc7.form(81) = 3;
    dirc7.npoints = 3;
    // Points 1 and 2 mirror each other under z; point 3 has z 1.0e-6.
    const float pts[3][3] = {{2, 0, 1}, {2, 0, -1}, {0, 3, 0.000001f}};
    for (int j = 1; j <= 3; ++j) {
        dirc6.px(j) = pts[j - 1][0];
        dirc6.py(j) = pts[j - 1][1];
        dirc6.pz(j) = pts[j - 1][2];
    }
    inidat();
    EXPECT_EQ(dirc7.ndir(81), 3);
    EXPECT_EQ(dirc7.img(81, 1, 1), 2);
    EXPECT_EQ(dirc7.img(81, 2, 1), 1);
    EXPECT_EQ(dirc7.img(81, 3, 1), 3);  // z below eps counts as 0: its own image
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(dirc7.ord(81, j), 0);
}
