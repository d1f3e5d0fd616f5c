// The field loops on several threads: the element loop and the summation give the same coefficients,
// records and field values, bit for bit, on 1, 2 and 4 threads and element after element (direl for each
// element in turn, as the loop did before it took the elements in blocks): on a closed sphere with
// far-field and near-field diagrams of both forms and a list of points, in every storage and under both
// time conventions, and with XOY as a geometry-only plane (points with mirrors in their diagram, on the
// plane and without mirror).
#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/block_files.h"
#include "runtime/units.h"
#include "solver/control/case_sizes.h"
#include "solver/control/symmetry_signs.h"
#include "solver/results/field_driver.h"
#include "solver/results/field_integrals.h"
#include "solver/results/field_output.h"
#include "tests/solver/results/field_loop_session.h"

namespace {

using zebtest::cd;

constexpr int32_t kNearPoints = 30;

// What a field computation leaves, in one vector: for every diagram of the kind, the coefficients (FMAT or
// the MATDIR records), the MTDRSM records and FDIR after the element loop, then FDIR after the summation.
class FieldThreads : public zebtest::FieldLoopSession {
protected:
    FieldThreads() : threads_(omp_get_max_threads()) {}
    ~FieldThreads() override {
        zeb::dirend();  // VECMST closed and deleted
        omp_set_num_threads(threads_);
    }

    // How the element loop runs.
    enum class Loop { kBlocks, kElementAfterElement };

    std::vector<cd> results(int32_t kind, int threads, Loop loop = Loop::kBlocks) {
        using namespace zeb;
        omp_set_num_threads(threads);
        field_kind(kind);
        predir();
        if (loop == Loop::kBlocks) {
            assdir();
        } else {
            for (int32_t iel = 1; iel <= zebct3.ne; ++iel)
                if (sympb2.nf == 0 || sympb2.elem_flag(iel) != 2) direl(iel, element_nodes(elemen.ityp(iel)));
        }
        std::vector<cd> out;
        for (int32_t j = 1; j <= dirc7.field_count; ++j) {
            const int32_t g = dirc7.field_offset + j;
            for (int32_t i = 1; i <= zebct3.n; ++i)
                for (int32_t k = 1; k <= dirc7.ndir(g); ++k) out.push_back(coefficient(j, i, k));
            if (dirc7.mtdrsm_unit(j) != 0)
                for (int32_t i = 1; i <= zebct3.n; ++i)
                    for (const cd& v : record(dirc7.mtdrsm_unit(j), i, dirc7.nmiss(j))) out.push_back(v);
            if (dirc2.a(g).allocated()) out.insert(out.end(), dirc2.a(g).span().begin(), dirc2.a(g).span().end());
        }
        dirsom();
        for (int32_t j = 1; j <= dirc7.field_count; ++j) {
            const Anchor<dcomplex>& fdir = dirc2.a(dirc7.field_offset + j);
            if (fdir.allocated()) out.insert(out.end(), fdir.span().begin(), fdir.span().end());
        }
        release_fields();
        return out;
    }

    // Every field kind on 1, 2 and 4 threads, and element after element: the same bits.
    void expect_the_same_whatever_the_threads() {
        for (const int32_t kind : {1, 2}) {
            SCOPED_TRACE(kind == 1 ? "far field" : "near field");
            const std::vector<cd> one = results(kind, 1);
            double largest = 0.0;
            for (const cd& v : one) largest = std::max(largest, std::abs(v));
            EXPECT_GT(largest, 0.01);
            expect_same_bits(one, results(kind, 1, Loop::kElementAfterElement), "element after element");
            for (const int threads : {2, 4})
                expect_same_bits(one, results(kind, threads), std::to_string(threads) + " threads");
        }
    }
    static void expect_same_bits(const std::vector<cd>& a, const std::vector<cd>& b, const std::string& what) {
        ASSERT_EQ(a.size(), b.size()) << what;
        std::size_t differ = 0;
        for (std::size_t i = 0; i < a.size(); ++i) differ += std::memcmp(&a[i], &b[i], sizeof(cd)) != 0;
        EXPECT_EQ(differ, 0u) << what << ": " << differ << " of " << a.size() << " values differ";
    }

    // Far-field diagrams: 1 theta fixed (73 directions), 2 phi fixed (19), 3 monostatic; near-field
    // diagrams: 1 a list of points, 2 theta fixed at a distance (36 points), 3 monostatic (takes nothing).
    // The sweeps as the readers leave them, the angles and image tables by direction_tables.
    static void diagrams() {
        using namespace zeb;
        sweep(1, 1, 2, 60.0f, 0.0f, 360.0f, 5.0f);
        sweep(2, 2, 2, 45.0f, 0.0f, 180.0f, 10.0f);
        sweep(3, 1, 1, 30.0f, 0.0f, 90.0f, 15.0f);
        dirc7.nfar = 3;
        std::vector<std::array<float, 3>> points;
        for (int32_t k = 1; k <= kNearPoints; ++k) {
            // Points 2m and 2m + 1 are mirrors of each other under z -> -z, but a multiple of 3 lies on the
            // plane, which leaves its partner without a mirror.
            const int32_t pair = k / 2;
            const float z = k % 3 == 0 ? 0.0f : (k % 2 == 0 ? 0.9f : -0.9f) * static_cast<float>(pair % 5 + 1);
            points.push_back({2.0f + 0.1f * static_cast<float>(pair), 1.5f - 0.2f * static_cast<float>(pair), z});
        }
        point_list(1, points);
        sweep(kMaxDiagrams + 2, 1, 2, 90.0f, 0.0f, 350.0f, 10.0f);
        dirc6.distance(2) = 2.5f;
        sweep(kMaxDiagrams + 3, 2, 1, 20.0f, 15.0f, 165.0f, 75.0f);
        dirc6.distance(3) = 1.8f;
        dirc7.nnear = 3;
        direction_tables();
    }
    static void sweep(int32_t g, int32_t form, int32_t mode, float fixed, float start, float end, float step) {
        using namespace zeb;
        dirc7.form(g) = form;
        dirc7.mode(g) = mode;
        dirc6.fixed(g) = fixed;
        dirc6.start(g) = start;
        dirc6.end(g) = end;
        dirc6.step(g) = step;
    }

    // The surface solution of every load case ("B"), and the vectors of the monostatic far-field
    // directions in VECMST, one record each.
    void solution() {
        using namespace zeb;
        const int32_t n = zebct3.n;
        std::vector<cd> b;
        for (int32_t l = 1; l <= zebct3.load_cases; ++l)
            for (int32_t i = 1; i <= n; ++i) b.emplace_back(std::cos(0.3 * i + l), std::sin(0.7 * i - l));
        fill(matri9.b, b);
        matri9.ld = n;
        dirc7.mono_records = 1, dirc7.mono_values = n, dirc7.mono_record_bytes = 16 * n;
        taklu(dirc7.vecmst_unit);
        for (int32_t d = 1; d <= dirc7.ndir(3); ++d) {
            std::vector<cd> v;
            for (int32_t i = 1; i <= n; ++i) v.emplace_back(0.5 * d - 0.01 * i, 1.0 / (i + d));
            fwrblk(zebct0.view(), "VECMST  ", d, v.data(), dirc7.mono_record_bytes, dirc7.vecmst_unit);
        }
    }

    int threads_;
};

// The closed sphere of 54 elements with a pulsating load, a point source inside and a scattering case
// (which takes no velocity term): the loops of both kinds on several threads, in each storage and under
// each time convention.
class ClosedSphereOnThreads : public FieldThreads, public ::testing::WithParamInterface<std::tuple<int32_t, float>> {
protected:
    ClosedSphereOnThreads() : mesh_(sphere(3)) {
        zeb::zebct3.storage = std::get<0>(GetParam());
        zeb::zebct2.time_sign = std::get<1>(GetParam());
        pulsating_load(1, mesh_, 1.0);
        source_load(2, 2.0f, {{0.2f, -0.1f, 0.15f}});
        add_load(3, 3);
        diagrams();
        solution();
    }
    zebtest::QuadMesh mesh_;
};

TEST_P(ClosedSphereOnThreads, SameValuesWhateverTheThreads) {
    // Diagrams large enough for the loops to run on the threads.
    ASSERT_GE(int64_t{zeb::dirc7.ndir(2)} * zeb::gauss1.ng1 * zeb::gauss1.ng2, zeb::kParallelGaussPoints);
    expect_the_same_whatever_the_threads();
}

INSTANTIATE_TEST_SUITE_P(StoragesAndTimeConventions, ClosedSphereOnThreads,
                         ::testing::Combine(::testing::Values(zeb::kMemory, zeb::kBlocks, zeb::kSkyline),
                                            ::testing::Values(-1.0f, 1.0f)),
                         [](const auto& info) {
                             const int32_t storage = std::get<0>(info.param);
                             return std::string(storage == zeb::kMemory   ? "Memory"
                                                : storage == zeb::kBlocks ? "Blocks"
                                                                          : "Skyline") +
                                    (std::get<1>(info.param) == 1.0f ? "PlusIwt" : "MinusIwt");
                         });

// XOY as a geometry-only plane: the elements above it integrated with their images, the velocity terms
// of the points with a mirror in their diagram reaching the mirror's entries, those of the points without
// one formed at the mirrored point and their pressure terms in the MTDRSM records.
class GeometryOnlyPlaneOnThreads : public FieldThreads, public ::testing::WithParamInterface<int32_t> {
protected:
    GeometryOnlyPlaneOnThreads() : mesh_(sphere(2)) {
        using namespace zeb;
        zebct3.storage = GetParam();
        mirror_in_xoy(mesh_);
        sympb2.nf = 1;
        sympb2.free_images = 1;
        source_load(1, 1.0f, {{0.1f, 0.2f, 0.3f}});
        pulsating_load(2, mesh_, 0.5);
        diagrams();
        solution();
    }
    zebtest::QuadMesh mesh_;
};

TEST_P(GeometryOnlyPlaneOnThreads, SameValuesWhateverTheThreads) {
    using namespace zeb;
    // The diagrams hold every kind of point: far diagram 1 none with a mirror (theta 60), far diagram 2
    // pairs of mirrors and a point on the plane, the list pairs, points on the plane and points without.
    int32_t mirrored = 0, on_plane = 0, missing = 0;
    for (const int32_t g : {1, 2, kMaxDiagrams + 1})
        for (int32_t k = 1; k <= dirc7.ndir(g); ++k) {
            const int32_t mm = dirc7.img(g, k, 1);
            (mm == 0 ? missing : mm == k ? on_plane : mirrored) += 1;
        }
    EXPECT_GT(mirrored, 0);
    EXPECT_GT(on_plane, 0);
    EXPECT_GT(missing, 0);
    expect_the_same_whatever_the_threads();
}

INSTANTIATE_TEST_SUITE_P(Storages, GeometryOnlyPlaneOnThreads, ::testing::Values(zeb::kMemory, zeb::kBlocks),
                         [](const auto& info) { return info.param == zeb::kMemory ? "Memory" : "Blocks"; });

// A symmetric load plane XOY and an antisymmetric one XOZ: each element's images summed at every point
// and direction, the points on the planes doubled or zeroed, on several threads.
class LoadPlanesOnThreads : public FieldThreads {
protected:
    LoadPlanesOnThreads() : mesh_(sphere(2)) {
        using namespace zeb;
        sympb2.ns = sympb2.na = 1;
        sympb2.nload = 2;
        sympb2.load_images = 3;
        sympb2.load_planes(1) = kPlaneXOY;
        sympb2.load_planes(2) = kPlaneXOZ;
        std::fill_n(sympb1.sgnb.data(), kMaxImages * 3, 1.0f);
        sympb1.sgnb(1, 3) = sympb1.sgnb(2, 2) = sympb1.sgnb(3, 2) = sympb1.sgnb(3, 3) = -1.0f;
        source_load(1, 1.0f, {{0.1f, 0.2f, 0.3f}});
        pulsating_load(2, mesh_, 0.5);
        diagrams();
        solution();
    }
    zebtest::QuadMesh mesh_;
};

TEST_F(LoadPlanesOnThreads, SameValuesWhateverTheThreads) { expect_the_same_whatever_the_threads(); }

}  // namespace
