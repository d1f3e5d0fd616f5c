// Tests of the element field integrals: the far field and the near field of a closed sphere whose surface
// solution is known exactly (a pulsating sphere and a point source inside), under both time conventions;
// the same coefficients whatever the storage; the switches of the rigid baffle and of scattering-only
// runs; the monostatic near-field diagram that takes nothing; and the image pass of a geometry-only plane.
#include "solver/results/field_integrals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <iostream>
#include <vector>

#include "solver/kernels/element_geometry.h"
#include "solver/results/field_driver.h"
#include "tests/solver/results/field_loop_session.h"
#include "tests/support/sphere_exact.h"

namespace {

using zebtest::cd;
using zebtest::kPi;
using zebtest::QuadMesh;

// The closed unit sphere of 54 elements with two radiation loads whose fields are known exactly: the
// sphere pulsating with unit displacement (case 1) and a point source inside (case 2). The parameter is the
// time convention: -1 ("-IWT", and no TIMEDEP) or +1 ("+IWT").
class ClosedSphere : public zebtest::FieldLoopSession, public ::testing::WithParamInterface<int> {
protected:
    ClosedSphere() : mesh_(sphere(3)) {
        zeb::zebct2.time_sign = static_cast<float>(GetParam());
        pulsating_load(1, mesh_, 1.0);
        source_load(2, kStrength, kSource);
        for (const auto& node : mesh_.nodes) {
            const std::array<double, 3> x = {node[0], node[1], node[2]};
            surface_[0].push_back(exact(1, x));
            surface_[1].push_back(exact(2, x));
        }
    }
    // The pressure of load case L at X.
    static cd exact(int32_t l, const std::array<double, 3>& x) {
        using namespace zeb;
        if (l == 1)
            return zebtest::pulsating_sphere_pressure(1.0, zebct2.omega, zebct2.k, 1.0, 1.0, distance(x, {}),
                                                      GetParam());
        return zebtest::point_source_pressure(kStrength, zebct2.k, distance(x, kSource), GetParam());
    }
    // Its far-field level in the direction D: r p exp(-i s k r) far away.
    static cd exact_far(int32_t l, const std::array<double, 3>& d) {
        const double s = zebtest::outgoing_sign(GetParam()), k = zeb::zebct2.k, r = 1.0e6;
        if (l == 1) return exact(1, {r * d[0], r * d[1], r * d[2]}) * r * std::exp(cd(0.0, -s * k * r));
        return double(kStrength) *
               std::exp(cd(0.0, -s * k * (d[0] * kSource[0] + d[1] * kSource[1] + d[2] * kSource[2])));
    }
    static double distance(const std::array<double, 3>& x, const std::array<float, 3>& y) {
        return std::hypot(x[0] - y[0], x[1] - y[1], x[2] - y[2]);
    }
    // The largest relative error of the field values of every diagram of the current kind.
    double worst_error() const {
        using namespace zeb;
        double worst = 0.0;
        for (int32_t j = 1; j <= dirc7.field_count; ++j) {
            const int32_t g = dirc7.field_offset + j;
            for (int32_t k = 1; k <= dirc7.ndir(g); ++k) {
                const std::array<double, 3> x = position(j, g, k);
                for (int32_t l = 1; l <= 2; ++l) {
                    const cd expected = dirc7.field_kind == 1 ? exact_far(l, x) : exact(l, x);
                    worst = std::max(worst, std::abs(field(j, k, l, surface_) - expected) / std::abs(expected));
                }
            }
        }
        return worst;
    }
    // The direction (far field) or the position (near field) of point K of diagram G.
    static std::array<double, 3> position(int32_t j, int32_t g, int32_t k) {
        using namespace zeb;
        if (dirc7.form(g) == 3) return {dirc6.px(k), dirc6.py(k), dirc6.pz(k)};
        const double fixed = dirc6.fixed(g) * kPi / 180.0, varying = dirc5(g, k);
        const double theta = dirc7.form(g) == 1 ? fixed : varying, phi = dirc7.form(g) == 1 ? varying : fixed;
        const double r = dirc7.field_kind == 1 ? 1.0 : dirc6.distance(j);
        return {r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi), r * std::cos(theta)};
    }

    static constexpr float kStrength = 2.0f;
    static constexpr std::array<float, 3> kSource = {0.2f, -0.1f, 0.15f};
    QuadMesh mesh_;
    std::vector<std::vector<cd>> surface_{2};
};

// The element integrals and the velocity terms, summed with the exact surface pressures as the field
// summation does, give the exact far field (isotropic at the pulsating sphere's level; the source's level
// |F| = Q with its phase) and the exact near field; the errors left are those of quadratic elements.
TEST_P(ClosedSphere, GivesTheExactFarAndNearFields) {
    far_diagram(1, 1, 60.0f, {0, 30, 60, 90, 120, 150, 180, 210, 240, 270, 300, 330});
    far_diagram(2, 2, 45.0f, {0, 50, 120, 180});
    field_kind(1);
    zeb::predir();
    zeb::assdir();
    EXPECT_LT(worst_error(), 1e-2) << "far field";
    release_fields();  // the coefficients of one computation live until its summation

    point_list(1, {{{3.0f, 0.0f, 0.0f}}, {{0.0f, -2.0f, 1.0f}}, {{1.0f, 1.0f, 2.5f}}});
    near_diagram(2, 1, 90.0f, 2.5f, {0, 90, 200});
    field_kind(2);
    zeb::predir();
    zeb::assdir();
    EXPECT_LT(worst_error(), 1e-2) << "near field";
}

// A list of field points may be longer than the 361 points of the image tables of the symmetry planes;
// without such planes those tables are not read, and the last points are as right as the first.
TEST_P(ClosedSphere, PointListLongerThanTheImageTables) {
    std::vector<std::array<float, 3>> points;
    for (int i = 0; i < 400; ++i) {
        const double t = 2.0 * kPi * i / 400.0;
        points.push_back({static_cast<float>(3.0 * std::cos(t)), static_cast<float>(3.0 * std::sin(t)), 0.5f});
    }
    point_list(1, points);
    field_kind(2);
    zeb::predir();
    zeb::assdir();
    EXPECT_LT(worst_error(), 1e-2);
}

INSTANTIATE_TEST_SUITE_P(TimeConventions, ClosedSphere, ::testing::Values(-1, 1),
                         [](const auto& info) { return info.param == 1 ? "PlusIwt" : "MinusIwt"; });

}  // namespace

namespace {

// One far-field and one near-field diagram of a few points with both radiation loads on the sphere.
class SphereDiagrams : public zebtest::FieldLoopSession {
protected:
    SphereDiagrams() : mesh_(sphere(2)) {
        pulsating_load(1, mesh_, 1.0);
        source_load(2, 1.5f, {{0.1f, 0.2f, -0.3f}});
        far_diagram(1, 1, 70.0f, {0, 45, 160, 300});
        point_list(1, {{{2.0f, 0.5f, 0.0f}}, {{-1.0f, 1.5f, 2.0f}}});
        near_diagram(2, 2, 20.0f, 1.8f, {15, 90, 170}, 1);  // monostatic
    }
    // Every coefficient and field value of local diagram J of the current kind.
    std::vector<cd> results(int32_t j) const {
        const int32_t g = zeb::dirc7.field_offset + j, np = zeb::dirc7.ndir(g);
        std::vector<cd> v;
        for (int32_t i = 1; i <= zeb::zebct3.n; ++i)
            for (int32_t k = 1; k <= np; ++k) v.push_back(coefficient(j, i, k));
        for (const cd& f : zeb::dirc2.a(g).span()) v.push_back(f);
        return v;
    }
    QuadMesh mesh_;
};

// The "MATDIR" records of blocks and column-segment storage hold the coefficients that "FMAT" holds in
// memory, and the field values are the same.
TEST_F(SphereDiagrams, EveryStorageGivesTheSameCoefficients) {
    for (const int32_t kind : {1, 2}) {
        zeb::zebct3.storage = zeb::kMemory;
        field_kind(kind);
        zeb::predir();
        zeb::assdir();
        const std::vector<cd> memory = results(1);
        release_fields();
        for (const int32_t storage : {zeb::kBlocks, zeb::kSkyline}) {
            SCOPED_TRACE(::testing::Message() << "kind " << kind << ", storage " << storage);
            zeb::zebct3.storage = storage;
            zeb::predir();
            zeb::assdir();
            const std::vector<cd> files = results(1);
            ASSERT_EQ(files.size(), memory.size());
            double worst = 0.0, largest = 0.0;
            for (std::size_t i = 0; i < files.size(); ++i) {
                worst = std::max(worst, std::abs(files[i] - memory[i]));
                largest = std::max(largest, std::abs(memory[i]));
            }
            EXPECT_GT(largest, 0.1);
            EXPECT_LE(worst, 1e-12 * largest);
            release_fields();
        }
    }
}

// A monostatic near-field diagram has no field: neither its coefficients nor its values receive
// anything, whatever the storage, while the bistatic diagram beside it does.
TEST_F(SphereDiagrams, MonostaticNearFieldDiagramTakesNothingInEveryStorage) {
    field_kind(2);
    for (const int32_t storage : {zeb::kMemory, zeb::kBlocks, zeb::kSkyline}) {
        SCOPED_TRACE(::testing::Message() << "storage " << storage);
        zeb::zebct3.storage = storage;
        zeb::predir();
        zeb::assdir();
        double bistatic = 0.0, monostatic = 0.0;
        for (const cd& v : results(1)) bistatic = std::max(bistatic, std::abs(v));
        for (const cd& v : results(2)) monostatic = std::max(monostatic, std::abs(v));
        EXPECT_GT(bistatic, 0.1);
        EXPECT_EQ(monostatic, 0.0);
        release_fields();
    }
}

// The kernels touch FG only when a radiation load is present and FH only outside the rigid baffle;
// what they leave alone keeps its value.
TEST_F(SphereDiagrams, KernelsFillOnlyTheTermsTheRunNeeds) {
    const auto& e = mesh_.elements[0];
    float x[8], y[8], z[8];
    for (int m = 0; m < 8; ++m) {
        x[m] = mesh_.nodes[e[m] - 1][0], y[m] = mesh_.nodes[e[m] - 1][1], z[m] = mesh_.nodes[e[m] - 1][2];
    }
    zeb::p8n2d(x, y, z, zeb::gauss1.ng1, zeb::gauss1.ng2);
    const cd untouched(7.0, -7.0);
    const struct {
        int32_t formulation, load_kinds;
        bool fh, fg;
    } cases[] = {{zeb::kHelmholtz, 1, true, true},
                 {zeb::kHelmholtz, 2, true, false},
                 {zeb::kRigidBaffle, 1, false, true},
                 {zeb::kRigidBaffle, 2, false, false},
                 {zeb::kNullField, 3, true, true}};
    for (const auto& c : cases) {
        zeb::zebct3.formulation = c.formulation;
        zeb::zebct3.load_kinds = c.load_kinds;
        for (const bool far : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "formulation " << c.formulation << ", loads " << c.load_kinds
                                              << (far ? ", far" : ", near"));
            cd fh[8], fg[8];
            std::fill(fh, fh + 8, untouched);
            std::fill(fg, fg + 8, untouched);
            if (far)
                zeb::intdir(6, 0.6, 0.0, 0.8, fh, fg);
            else
                zeb::intfld(6, 2.0, 0.5, 1.0, std::sqrt(5.25), fh, fg);
            for (int m = 0; m < 6; ++m) {
                EXPECT_EQ(fh[m] != untouched, c.fh) << m;
                EXPECT_EQ(fg[m] != untouched, c.fg) << m;
            }
            for (int m = 6; m < 8; ++m) {
                EXPECT_EQ(fh[m], untouched);
                EXPECT_EQ(fg[m], untouched);
            }
        }
    }
}

}  // namespace

namespace {

// The sphere with the plane XOY as a geometry-only plane: the elements below it are the images of those
// above. Loads without that symmetry (an oblique displacement and an off-plane source) make every term of
// the images count.
class GeometryOnlyPlane : public zebtest::FieldLoopSession {
protected:
    GeometryOnlyPlane() : mesh_(sphere(2)) {
        using namespace zeb;
        source_load(1, 1.0f, {{0.1f, 0.2f, 0.3f}});
        add_load(2, 2);
        DisplacementAnchor* comps[3] = {&depla1, &depla2, &depla3};
        for (int c = 0; c < 3; ++c) {
            Anchor<dcomplex>& a = comps[c]->data(2);
            EXPECT_TRUE(allocate_array("DEPLAX", a, static_cast<int64_t>(mesh_.nodes.size())));
            for (std::size_t i = 0; i < mesh_.nodes.size(); ++i) {
                const auto& x = mesh_.nodes[i];
                a(i + 1) = c == 0 ? dcomplex(0.3 * x[1], 0.1) : c == 1 ? dcomplex(0.0) : dcomplex(1.0 + 0.5 * x[0]);
            }
        }
        mirror_in_xoy(mesh_);
        // Far field: diagram 1 has no point whose mirror is in it; in diagram 2 points 1 and 2 are
        // mirrors of each other and point 3 lies on the plane.
        far_diagram(1, 1, 50.0f, {10, 100, 250});
        far_diagram(2, 2, 30.0f, {40, 140, 90});
        // Near field: the same pattern, and point 4 without a mirror.
        point_list(1, {{{1.5f, 0.5f, 1.2f}}, {{1.5f, 0.5f, -1.2f}}, {{0.3f, -2.0f, 0.0f}}, {{2.0f, 1.0f, 0.7f}}});
        const int32_t far1[3] = {0, 0, 0}, far2[3] = {2, 1, 3}, near[4] = {2, 1, 3, 0};
        images(1, far1, 3), images(2, far2, 3), images(kMaxDiagrams + 1, near, 4);
    }
    // DIRIMG of diagram G: the mirror of each point (0: none) and the missing-image numbers.
    static void images(int32_t g, const int32_t* mirror, int32_t np) {
        int32_t missing = 0;
        for (int32_t k = 1; k <= np; ++k) {
            zeb::dirc7.img(g, k, 1) = mirror[k - 1];
            zeb::dirc7.ord(g, k) = mirror[k - 1] == 0 ? ++missing : 0;
        }
    }
    // The field values and the coefficients of local diagram J of the current kind.
    struct Results {
        std::vector<cd> fdir;
        std::vector<std::vector<cd>> coefficients;  // node i at [i-1], point k at [k-1]
    };
    Results run(bool with_plane) {
        using namespace zeb;
        sympb2.nf = with_plane ? 1 : 0;
        sympb2.free_images = with_plane ? 1 : 0;
        predir();
        assdir();
        Results r;
        for (int32_t j = 1; j <= dirc7.field_count; ++j) {
            const int32_t g = dirc7.field_offset + j;
            for (const cd& v : dirc2.a(g).span()) r.fdir.push_back(v);
        }
        for (int32_t i = 1; i <= zebct3.n; ++i) {
            std::vector<cd> row;
            for (int32_t k = 1; k <= dirc7.ndir(dirc7.field_offset + 1); ++k) row.push_back(coefficient(1, i, k));
            r.coefficients.push_back(row);
        }
        return r;
    }
    QuadMesh mesh_;
};

// Integrating the generating elements with the image pass gives the velocity terms of the whole sphere,
// and for a point without a mirror in its diagram the coefficients of the generating elements plus the
// "MTDRSM" terms of the images are those of the whole sphere.
TEST_F(GeometryOnlyPlane, ImagesOfTheGeneratingElementsStandForTheWholeSphere) {
    using namespace zeb;
    for (const int32_t kind : {1, 2}) {
        SCOPED_TRACE(kind == 1 ? "far field" : "near field");
        field_kind(kind);
        const Results whole = run(false);
        release_fields();
        const Results half = run(true);
        const int32_t g = dirc7.field_offset + 1;
        ASSERT_NE(dirc7.mtdrsm_unit(1), 0);
        double scale = 0.0, fdir_error = 0.0, coefficient_error = 0.0;
        for (std::size_t v = 0; v < whole.fdir.size(); ++v) {
            scale = std::max(scale, std::abs(whole.fdir[v]));
            fdir_error = std::max(fdir_error, std::abs(half.fdir[v] - whole.fdir[v]));
        }
        EXPECT_GT(scale, 0.01);
        EXPECT_LT(fdir_error, 1e-12 * scale);
        scale = 0.0;
        for (int32_t i = 1; i <= zebct3.n; ++i) {
            const std::vector<cd> extra = record(dirc7.mtdrsm_unit(1), i, dirc7.nmiss(1));
            for (int32_t k = 1; k <= dirc7.ndir(g); ++k) {
                const int32_t c = dirc7.ord(g, k);
                if (c == 0) continue;
                const cd expected = whole.coefficients[i - 1][k - 1];
                scale = std::max(scale, std::abs(expected));
                coefficient_error =
                    std::max(coefficient_error, std::abs(half.coefficients[i - 1][k - 1] + extra[c - 1] - expected));
            }
        }
        EXPECT_GT(scale, 0.01);
        EXPECT_LT(coefficient_error, 1e-12 * scale);
        release_fields();
    }
}

}  // namespace

namespace {

// The unit sphere filled with the fluid, its wall pulsating with unit displacement: inside, the standing
// wave A j0(kr). The points of a list and of a diagram at a distance inside the sphere take the field of
// that wave from the representation whose pressure term is turned over, the coefficients in "FMAT" or in
// the "MATDIR" records alike (with the exterior representation's sign they were far off).
class FilledSphere : public zebtest::FieldLoopSession {
protected:
    FilledSphere() : mesh_(sphere(3)) {
        zeb::zebct4.fluid_side = 2;
        pulsating_load(1, mesh_, 1.0);
        for (std::size_t i = 0; i < mesh_.nodes.size(); ++i) surface_[0].push_back(exact(1.0));
    }
    static cd exact(double r) {
        return zebtest::interior_pulsating_sphere_pressure(1.0, zeb::zebct2.omega, zeb::zebct2.k, 1.0, 1.0, r);
    }
    QuadMesh mesh_;
    std::vector<std::vector<cd>> surface_{1};
};

TEST_F(FilledSphere, NearFieldInsideIsTheStandingWaveInEveryStorage) {
    const std::vector<std::array<float, 3>> points = {
        {{0.2f, -0.3f, 0.4f}}, {{0.0f, 0.0f, 0.5f}}, {{0.0f, 0.0f, 0.0f}}};
    for (const int32_t storage : {zeb::kMemory, zeb::kBlocks}) {
        SCOPED_TRACE(::testing::Message() << "storage " << storage);
        zeb::zebct3.storage = storage;
        point_list(1, points);
        near_diagram(2, 1, 60.0f, 0.6f, {0, 100, 250});
        field_kind(2);
        zeb::predir();
        zeb::assdir();
        double worst = 0.0;
        for (int32_t k = 1; k <= 3; ++k) {
            const auto& p = points[std::size_t(k - 1)];
            const cd want = exact(std::hypot(p[0], p[1], p[2]));
            worst = std::max(worst, std::abs(field(1, k, 1, surface_) - want) / std::abs(want));
            worst = std::max(worst, std::abs(field(2, k, 1, surface_) - exact(0.6)) / std::abs(exact(0.6)));
        }
        std::cout << "interior near field, storage " << storage << ": " << worst << '\n';
        EXPECT_LT(worst, 2e-3);  // measured 8.3e-4
        release_fields();
    }
}

}  // namespace
