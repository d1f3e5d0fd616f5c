// Tests of the field summation (coefficients times the surface solution, added into FDIR and FDRVOR,
// with the monostatic solutions read from VECMST or PRESM) and of the end of the field step.
#include "solver/results/field_output.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <span>

#include "exchange/blocks.h"
#include "runtime/block_files.h"
#include "runtime/units.h"
#include "tests/solver/control/message_text.h"
#include "tests/solver/results/field_session.h"

namespace zebtest {
namespace {

using namespace zeb;
using ::testing::HasSubstr;

constexpr cd kI(0.0, 1.0);

// FIELD - (k/(4 pi)) sum over the nodes of i T(i) P(i).
cd expected(cd field, const std::vector<cd>& t, const std::vector<cd>& p) {
    cd s;
    for (std::size_t i = 0; i < t.size(); ++i) s += kI * t[i] * p[i];
    return field - s * zebct2.k / (4.0 * zebct1.pi);
}

// Coefficients T(i, d) of a diagram of NP points over N nodes, distinct for every diagram SEED.
std::vector<std::vector<cd>> coefficients(int n, int np, double seed) {
    std::vector<std::vector<cd>> t(np, std::vector<cd>(n));
    for (int d = 0; d < np; ++d)
        for (int i = 0; i < n; ++i) t[d][i] = cd(seed + 0.5 * i - d, 1.0 - 0.25 * i * seed + 0.1 * d);
    return t;
}

class FieldSummation : public FieldSession {
protected:
    FieldSummation() {
        zebct2.k = 2.0;
        zebct3.n = kN;
    }

    // The coefficients of local diagram J: FMAT in memory (storage 1), else the MATDIR file.
    void store_coefficients(int32_t j, const std::vector<std::vector<cd>>& t) {
        const int np = static_cast<int>(t.size());
        if (zebct3.storage == kMemory) {
            std::vector<cd> flat;
            for (const auto& column : t) flat.insert(flat.end(), column.begin(), column.end());
            fill(dirc1.a(j), flat);
            return;
        }
        int32_t& lu = dirc7.matdir_unit(j);
        opnfd(field_work_file("MATDIR", j), 16 * np, 'U', lu);
        for (int i = 0; i < kN; ++i) {
            std::vector<cd> row(np);
            for (int d = 0; d < np; ++d) row[d] = t[d][i];
            ASSERT_EQ(rio::write_direct(lu, i + 1, std::as_bytes(std::span<const cd>(row))), 0);
        }
    }

    // The surface solution of load case L (node i at (L-1) LD + i) in "B" or "BVOR".
    static std::vector<cd> column(const Anchor<cd>& a, int32_t l) {
        return {a.ptr + (l - 1) * matri9.ld, a.ptr + (l - 1) * matri9.ld + kN};
    }

    static constexpr int kN = 3;
};

// One monostatic and one bistatic far-field diagram, the monostatic solutions in VECMST as two records
// of two values per vector, the coefficients in memory or in the MATDIR files: the same field, added
// to what FDIR already holds. The MATDIR files and VECMST are gone after the end step.
class FieldSummationByStorage : public FieldSummation, public ::testing::WithParamInterface<int32_t> {};

TEST_P(FieldSummationByStorage, AddsTheFieldOfEveryDiagram) {
    zebct3.storage = GetParam();
    zebct3.load_cases = 2;
    zebct3.load_kind(1) = 2, zebct3.load_kind(2) = 2;
    computation(1, 2);
    diagram(1, 1, 1, {0.0, 90.0});
    diagram(2, 1, 2, {10.0, 20.0});
    const auto t1 = coefficients(kN, 2, 1.0);
    const auto t2 = coefficients(kN, 2, -2.0);
    store_coefficients(1, t1);
    store_coefficients(2, t2);

    matri9.ld = 4;
    fill(matri9.b, {{1, 2}, {0, -1}, {3, 0.5}, {99, 99}, {-1, 1}, {2, 2}, {0.5, -3}, {99, 99}});
    const std::vector<cd> before1 = {{0.25, -0.5}, {1, 1}};
    const std::vector<cd> before2 = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    fill(dirc2.a(1), before1);
    fill(dirc2.a(2), before2);

    const std::vector<std::vector<cd>> v = {{{1, 0}, {0, 1}, {2, -1}}, {{-0.5, 0.5}, {4, 0}, {0, -3}}};
    dirc7.mono_records = 2, dirc7.mono_values = 2, dirc7.mono_record_bytes = 32;
    taklu(dirc7.vecmst_unit);
    for (int d = 0; d < 2; ++d) {
        const cd rec1[2] = {v[d][0], v[d][1]};
        const cd rec2[2] = {v[d][2], {77, 77}};  // the rest of the last record is not part of the vector
        fwrblk(zebct0.view(), "VECMST  ", 2 * d + 1, rec1, 32, dirc7.vecmst_unit);
        fwrblk(zebct0.view(), "VECMST  ", 2 * d + 2, rec2, 32, dirc7.vecmst_unit);
    }

    dirsom();
    for (int d = 0; d < 2; ++d) {
        const cd want = expected(before1[d], t1[d], v[d]);
        EXPECT_NEAR(std::abs(dirc2.a(1)(d + 1) - want), 0.0, 1e-13) << "monostatic " << d + 1;
    }
    for (int l = 1; l <= 2; ++l)
        for (int d = 0; d < 2; ++d) {
            const int at = (l - 1) * 2 + d;
            const cd want = expected(before2[at], t2[d], column(matri9.b, l));
            EXPECT_NEAR(std::abs(dirc2.a(2)(at + 1) - want), 0.0, 1e-13) << "load " << l << " point " << d + 1;
        }
    EXPECT_FALSE(dirc1.a(1).allocated());
    EXPECT_FALSE(dirc1.a(2).allocated());
    EXPECT_THAT(listing(), HasSubstr(message_text("DIRSOM", 1, 1)));
    EXPECT_THAT(terminal(), HasSubstr(message_text("DIRSOM", 1, 1)));

    dirend();
    EXPECT_EQ(dirc7.vecmst_unit, 0);
    EXPECT_EQ(presnt("VECMST"), 0);
    for (int j = 1; j <= 2; ++j) {
        EXPECT_EQ(dirc7.matdir_unit(j), 0);
        EXPECT_EQ(presnt(field_work_file("MATDIR", j)), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(MemoryAndFiles, FieldSummationByStorage, ::testing::Values(kMemory, kBlocks, kSkyline));

// The post-generation modes: FDIR receives the field of B + BVOR; in mode 2 FDRVOR receives the field
// of BVOR alone, for scattering load cases only.
TEST_F(FieldSummation, SecondSolutionOfThePostGenerationModes) {
    enum Source { kB, kBAndBvor, kBvor, kNothing };
    struct Case {
        int32_t generation, load_kind;
        Source fdir, fdrvor;
    };
    const Case cases[] = {
        {0, 3, kB, kNothing},
        {2, 3, kBAndBvor, kBvor},
        {2, 2, kBAndBvor, kNothing},
        {3, 3, kBAndBvor, kNothing},
    };
    const auto t = coefficients(kN, 1, 0.5);
    for (const Case& c : cases) {
        SCOPED_TRACE("generation " + std::to_string(c.generation) + ", load kind " + std::to_string(c.load_kind));
        zebct3.storage = kMemory;
        zebct3.generation = c.generation;
        zebct3.load_cases = 1;
        zebct3.load_kind(1) = c.load_kind;
        computation(1, 1);
        diagram(1, 1, 2, {0.0});
        store_coefficients(1, t);
        matri9.ld = kN;
        fill(matri9.b, {{1, 0}, {0, 2}, {-1, 1}});
        fill(matr10, {{0, 3}, {2, 0}, {1, 1}});
        fill(dirc2.a(1), {{0, 0}});
        if (c.generation == 2) fill(dirc3.a(1), {{0, 0}});

        dirsom();
        auto field_of = [&](Source s) {
            std::vector<cd> p = column(matri9.b, 1), q = column(matr10, 1);
            if (s == kNothing) return cd{};
            if (s == kBvor) p = q;
            if (s == kBAndBvor)
                for (int i = 0; i < kN; ++i) p[i] += q[i];
            return expected({}, t[0], p);
        };
        EXPECT_NEAR(std::abs(dirc2.a(1)(1) - field_of(c.fdir)), 0.0, 1e-13);
        if (c.generation == 2) {
            EXPECT_NEAR(std::abs(dirc3.a(1)(1) - field_of(c.fdrvor)), 0.0, 1e-13);
        }
    }
}

// In the post-generation modes the monostatic solutions come from PRESM, after its header record.
TEST_F(FieldSummation, MonostaticSolutionsFromPresmInPostGeneration) {
    zebct3.storage = kMemory;
    zebct3.generation = 2;
    computation(1, 1);
    diagram(1, 2, 1, {0.0, 45.0});
    const auto t = coefficients(kN, 2, 3.0);
    store_coefficients(1, t);
    fill(dirc2.a(1), {{0, 0}, {0, 0}});

    luea1.records = 1, luea1.terms = kN, luea1.recl = 16 * kN;
    opnfd("PRESM", luea1.recl, 'U', luunit.presm);
    const std::vector<std::vector<cd>> v = {{{1, 1}, {2, 0}, {0, -1}}, {{0, 5}, {-1, 0}, {3, 3}}};
    const std::vector<cd> header(kN, cd(-9, -9));
    ASSERT_EQ(rio::write_direct(luunit.presm, 1, std::as_bytes(std::span<const cd>(header))), 0);
    for (int d = 0; d < 2; ++d)
        ASSERT_EQ(rio::write_direct(luunit.presm, d + 2, std::as_bytes(std::span<const cd>(v[d]))), 0);

    dirsom();
    for (int d = 0; d < 2; ++d)
        EXPECT_NEAR(std::abs(dirc2.a(1)(d + 1) - expected({}, t[d], v[d])), 0.0, 1e-13) << d + 1;
    clsf(luunit.presm);
    luea1 = {};
}

// A near-field diagram declared monostatic receives nothing and reads no monostatic vector; its
// coefficients are released all the same. The bistatic near-field diagram beside it is summed.
TEST_F(FieldSummation, MonostaticNearFieldDiagramReceivesNothing) {
    zebct3.storage = kMemory;
    zebct3.load_cases = 1;
    zebct3.load_kind(1) = 1;
    computation(2, 2);
    diagram(81, 1, 1, {0.0, 90.0});
    diagram(82, 2, 2, {0.0});
    store_coefficients(1, coefficients(kN, 2, 1.0));
    const auto t = coefficients(kN, 1, 2.0);
    store_coefficients(2, t);
    matri9.ld = kN;
    fill(matri9.b, {{1, 0}, {0, 1}, {1, 1}});
    fill(dirc2.a(81), {{5, 5}, {6, 6}});
    fill(dirc2.a(82), {{0, 0}});

    dirsom();
    EXPECT_EQ(dirc2.a(81)(1), cd(5, 5));
    EXPECT_EQ(dirc2.a(81)(2), cd(6, 6));
    EXPECT_NEAR(std::abs(dirc2.a(82)(1) - expected({}, t[0], column(matri9.b, 1))), 0.0, 1e-13);
    EXPECT_FALSE(dirc1.a(1).allocated());
    EXPECT_FALSE(dirc1.a(2).allocated());
}

// The end step closes and deletes the work files that are open, under their names of one digit and a
// blank or of two digits, and leaves the others alone.
TEST_F(FieldSummation, EndStepDeletesTheWorkFilesOfTheCall) {
    computation(1, 10);
    opnfd(field_work_file("MTDRSM", 9), 32, 'U', dirc7.mtdrsm_unit(9));
    opnfd(field_work_file("MATDIR", 10), 32, 'U', dirc7.matdir_unit(10));
    ASSERT_EQ(presnt("MTDRSM9 "), 1);
    ASSERT_EQ(presnt("MATDIR10"), 1);

    dirend();
    EXPECT_EQ(presnt("MTDRSM9 "), 0);
    EXPECT_EQ(presnt("MATDIR10"), 0);
    EXPECT_EQ(dirc7.mtdrsm_unit(9), 0);
    EXPECT_EQ(dirc7.matdir_unit(10), 0);
    const std::string lst = listing();
    EXPECT_EQ(occurrences(lst, message_text("DIREND", 1, 1)), 1);
    EXPECT_THAT(lst, HasSubstr(message_text("DIREND", 1, 1) + " 9 "));
    EXPECT_THAT(lst, HasSubstr(message_text("DIREND", 2, 1) + " 10 "));
    EXPECT_THAT(lst, ::testing::Not(HasSubstr(message_text("DIREND", 3, 1))));
}

}  // namespace
}  // namespace zebtest
