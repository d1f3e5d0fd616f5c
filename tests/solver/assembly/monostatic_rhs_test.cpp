// The monostatic right-hand sides: the vector file's layout and size report, the incident wave of one
// direction in both time conventions, the images of a decomposition case and the pre-generation file.
#include "solver/assembly/monostatic_rhs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "exchange/blocks.h"
#include "runtime/block_files.h"
#include "runtime/units.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/stage_session.h"

using namespace zeb;
using ::testing::HasSubstr;

namespace {

constexpr double kPi = 3.141592653589793;

class MonostaticRhs : public ::testing::Test {
protected:
    MonostaticRhs() {
        zebct1.pi = kPi;
        zebct2.k = 2.0;
        zebct2.time_sign = 0.0f;
        zebct3.generation = 0;
        sympb2.cases = sympb2.current_case = 1;
    }
    ~MonostaticRhs() override {
        if (dirc7.vecmst_unit != 0) {
            fwrblk(zebct0.view(), "VECMST  ", 0, nullptr, 0, dirc7.vecmst_unit);
            clsf(dirc7.vecmst_unit);
        }
    }
    // N nodes on a line of slope (0.1, 0.2, 0.3) per node.
    static void nodes(int32_t n) {
        zebct3.n = n;
        for (int32_t i = 1; i <= n; ++i)
            for (int32_t c = 1; c <= 3; ++c) xyzpt1.xyz(c, i) = 0.1f * static_cast<float>(c * i);
    }
    // Far-field diagram K, monostatic when MONO, sweeping theta at fixed phi (degrees) over the angles given.
    static void theta_diagram(int32_t k, bool mono, float phi, const std::vector<double>& thetas) {
        dirc7.nfar = std::max(dirc7.nfar, k);
        dirc7.form(k) = 2;
        dirc7.mode(k) = mono ? 1 : 2;
        dirc7.ndir(k) = static_cast<int32_t>(thetas.size());
        dirc6.fixed(k) = phi;
        for (int32_t j = 1; j <= dirc7.ndir(k); ++j) dirc5(k, j) = thetas[j - 1];
    }
    static std::vector<dcomplex> vector_record(int32_t rec) {
        std::vector<dcomplex> v(static_cast<std::size_t>(dirc7.mono_values));
        frdblk(zebct0.view(), "VECMST  ", rec, v.data(), dirc7.mono_record_bytes, dirc7.vecmst_unit);
        return v;
    }
    // The wave exp(i k d . x) at node I for the direction of polar angle THETA and azimuth PHI.
    static dcomplex wave(int32_t i, double theta, double phi) {
        const float* p = xyzpt1.xyz.column(i);
        const double d =
            p[0] * std::sin(theta) * std::cos(phi) + p[1] * std::sin(theta) * std::sin(phi) + p[2] * std::cos(theta);
        return std::polar(1.0, zebct2.k * d);
    }

    zebtest::StageSession session_;
};

TEST_F(MonostaticRhs, NoMonostaticDiagramWritesNothing) {
    nodes(3);
    theta_diagram(1, false, 0.0f, {0.0, 1.0});
    pimst1();
    EXPECT_EQ(presnt("VECMST  "), 0);
    EXPECT_EQ(dirc7.vecmst_unit, 0);
    EXPECT_THAT(session_.listing(), ::testing::Not(HasSubstr("VECMST")));
}

TEST_F(MonostaticRhs, VectorFileLayoutAndSize) {
    nodes(500);
    theta_diagram(1, false, 0.0f, {0.0});
    std::vector<double> thetas;
    for (int j = 0; j < 37; ++j) thetas.push_back(j * kPi / 36.0);
    theta_diagram(2, true, 0.0f, thetas);
    pimst1();
    EXPECT_EQ(dirc7.mono_records, 1);
    EXPECT_EQ(dirc7.mono_values, 500);
    EXPECT_EQ(dirc7.mono_record_bytes, 8000);
    const std::string lst = session_.listing();
    EXPECT_THAT(lst, HasSubstr("records in all: 37"));
    EXPECT_THAT(lst, HasSubstr("size of the file (KB):     289.06"));
    // The last vector is that of theta = pi: a wave going along -z... reversed, along +z.
    const std::vector<dcomplex> v = vector_record(37);
    EXPECT_NEAR(std::abs(v[499] + 1.0e-6 * wave(500, 0.0, 0.0)), 0.0, 1e-18);
}

// Theta = 0: the incident wave comes down from +z, exp(-i k z), conjugated under "+IWT".
TEST_F(MonostaticRhs, DirectionAlongTheAxisInBothTimeConventions) {
    for (float sign : {-1.0f, 1.0f}) {
        SCOPED_TRACE(sign);
        zebct2.time_sign = sign;
        nodes(4);
        theta_diagram(1, true, 0.0f, {0.0});
        pimst1();
        const std::vector<dcomplex> v = vector_record(1);
        for (int32_t i = 1; i <= 4; ++i) {
            dcomplex want = -1.0e-6 * std::polar(1.0, -zebct2.k * xyzpt1.xyz(3, i));
            if (sign == 1.0f) want = std::conj(want);
            EXPECT_NEAR(std::abs(v[i - 1] - want), 0.0, 1e-18) << "node " << i;
        }
        fwrblk(zebct0.view(), "VECMST  ", 0, nullptr, 0, dirc7.vecmst_unit);
        clsf(dirc7.vecmst_unit);
    }
}

// Two decomposition cases by the plane XOY: case 2 (antisymmetric) gathers the wave and its mirror
// image with opposite signs, each at half the weight.
TEST_F(MonostaticRhs, DecompositionCaseGathersTheImagesWithTheCaseSigns) {
    nodes(3);
    const double theta = 0.7, phi = 0.4;
    theta_diagram(1, true, static_cast<float>(phi * 180.0 / kPi), {theta});
    sympb2.decomposed = 1;
    sympb2.cases = 2;
    sympb2.full_nf = 1;
    sympb2.free_planes(1) = 1;
    for (int32_t c : {1, 2}) {
        SCOPED_TRACE(c);
        sympb2.current_case = c;
        pimst1();
        const std::vector<dcomplex> v = vector_record(1);
        const double f = static_cast<float>(phi * 180.0 / kPi) * kPi / 180.0;  // the fixed angle as stored
        for (int32_t i = 1; i <= 3; ++i) {
            const dcomplex direct = wave(i, theta + kPi, f), mirror = wave(i, kPi - theta + kPi, f);
            const dcomplex want = -5.0e-7 * (direct + (c == 1 ? 1.0 : -1.0) * mirror);
            EXPECT_NEAR(std::abs(v[i - 1] - want), 0.0, 1e-15) << "node " << i;
        }
        fwrblk(zebct0.view(), "VECMST  ", 0, nullptr, 0, dirc7.vecmst_unit);
        clsf(dirc7.vecmst_unit);
    }
}

// Pre-generation: record 1 of PRESM holds the counts, the vectors follow from record 2.
TEST_F(MonostaticRhs, PreGenerationWritesThePresmFile) {
    nodes(2);
    zebct3.generation = 1;
    theta_diagram(1, true, 0.0f, {0.0, 0.5});
    theta_diagram(2, false, 0.0f, {0.0});
    theta_diagram(3, true, 0.0f, {1.0});
    dirc7.mono_records = 1, dirc7.mono_values = 2, dirc7.mono_record_bytes = 32;
    luunit.presm = 0;
    opnfd("PRESM", 32, 'U', luunit.presm);
    pimst1();
    EXPECT_EQ(dirc7.vecmst_unit, 0);
    std::vector<std::byte> rec(32);
    rio::read_direct(luunit.presm, 1, rec);
    int32_t head[3];
    std::memcpy(head, rec.data(), sizeof head);
    EXPECT_EQ(head[0], 2);
    EXPECT_EQ(head[1], 3);
    EXPECT_EQ(head[2], 2);
    rio::read_direct(luunit.presm, 4, rec);  // third vector: theta = 1 of diagram 3
    dcomplex v[2];
    std::memcpy(v, rec.data(), sizeof v);
    EXPECT_NEAR(std::abs(v[1] + 1.0e-6 * wave(2, 1.0 + kPi, 0.0)), 0.0, 1e-18);
    clsf(luunit.presm);
}

}  // namespace
