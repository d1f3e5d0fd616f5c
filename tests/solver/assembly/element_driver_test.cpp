// The three-dimensional element driver on closed sphere meshes: the radiation of a pulsating sphere solved
// from the assembled rows against the exact pressure, the free terms and the static row sums, the time
// convention and the fluid side, the storages and pages, half models with a symmetric or antisymmetric load
// plane against the full model, the free-plane images of the right-hand sides, the MATB records, and the same
// numbers and records to the bit whatever the number of threads of the element pass.
#include "solver/assembly/element_driver.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <map>
#include <vector>

#include "exchange/blocks.h"
#include "runtime/blocks.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"
#include "solver/kernels/linpack.h"
#include "solver/kernels/node_loads.h"
#include "solver/kernels/regular_integrals.h"
#include "solver/kernels/singular_integrals.h"
#include "tests/solver/control/stage_session.h"
#include "tests/support/element_test_support.h"
#include "tests/support/test_support.h"

namespace {

using cplx = std::complex<double>;
using zebtest::Element;
using zebtest::Mesh;

// The arrays of one assembly in MEMORY storage: A (n x n), B (one load case), ACOL8, the displacements of
// the load case, the free terms at 1.
struct Assembly {
    int n = 0;
    std::vector<cplx> a, b, acol, ux, uy, uz;

    explicit Assembly(const Mesh& mesh) {
        mesh.install();
        n = zeb::zebct3.n;
        a.assign(size_t(n) * n, 0.0);
        b.assign(n, 0.0);
        acol.assign(size_t(n) * 8, 0.0);
        zeb::matri1.ptr = a.data();
        zeb::matri8.ptr = acol.data();
        zeb::matri9.b.ptr = b.data();
        zeb::matri9.ld = n;
        for (int i = 1; i <= n; ++i) zeb::matr13(i) = 1.0;
        ux.assign(n, 0.0);
        uy.assign(n, 0.0);
        uz.assign(n, 0.0);
        zeb::depla1.data(1).ptr = ux.data();
        zeb::depla2.data(1).ptr = uy.data();
        zeb::depla3.data(1).ptr = uz.data();
    }
    ~Assembly() {
        zeb::matri1.ptr = zeb::matri8.ptr = zeb::matri9.b.ptr = nullptr;
        zeb::depla1.data(1).ptr = zeb::depla2.data(1).ptr = zeb::depla3.data(1).ptr = nullptr;
    }
    cplx& at(int i, int j) { return a[size_t(j - 1) * n + (i - 1)]; }

    // Every element of the mesh through the driver, with its load values; ELEMENTS selects them (all when
    // empty), IMAGES gives the free-plane image elements of each.
    void run(const Mesh& mesh, const std::vector<int>& elements = {},
             const std::map<int, std::vector<std::array<int, 8>>>& images = {}) {
        for (size_t e = 1; e <= mesh.elements.size(); ++e) {
            if (!elements.empty() && std::find(elements.begin(), elements.end(), int(e)) == elements.end()) continue;
            const Element& el = mesh.elements[e - 1];
            zeb::ElementLoads dep{}, depimg[7]{};
            int32_t imgnod[7][8] = {};
            double unrm[8][3];
            loads(el, dep, unrm);
            if (auto it = images.find(int(e)); it != images.end()) {
                for (size_t k = 0; k < it->second.size(); ++k) {
                    Element img = el;
                    for (int j = 0; j < el.nne; ++j) {
                        imgnod[k][j] = it->second[k][j];
                        const auto& p = mesh.nodes[imgnod[k][j] - 1];
                        img.nodes[j] = imgnod[k][j];
                        img.x[j] = float(p[0]), img.y[j] = float(p[1]), img.z[j] = float(p[2]);
                    }
                    loads(img, depimg[k], unrm);
                }
            }
            zeb::eiwork(el.nne, el.nodes, imgnod, el.x, el.y, el.z, dep, depimg, int(e));
        }
    }
    static void loads(const Element& e, zeb::ElementLoads& dep, double (*unrm)[3]) {
        if (e.nne == 8) {
            zeb::dpsi8(1, e.nodes, e.x, e.y, e.z, dep, unrm);
        } else {
            zeb::dpsi6(1, e.nodes, e.x, e.y, e.z, dep, unrm);
        }
    }
};

// A Helmholtz run at wave number K with one displacement load case, unit density and sound speed.
void radiation_run(double k, int ng = 4) {
    zebtest::kernel_run(k, ng, ng);
    zeb::zebct2.omega = k;
    zeb::zebct2.c = 1.0;
    zeb::zebct2.time_sign = -1.0f;
    zeb::mater.density = 1.0f;
    zeb::zebct3.load_cases = 1;
    zeb::zebct3.load_kind(1) = 2;
    zeb::zebct3.load_kinds = 1;
}

// The pulsating sphere of radius 1 (unit radial displacement, rho omega^2 = k^2): p = k^2 / (ik - 1) on the
// surface. The assembled rows (sum H - ALPHA) p = sum G DEP, the free term subtracted from the diagonal as
// the end of the assembly does, solved for the node pressures (measured at ka = 1: largest relative error
// 0.0021 with 54 quadrilaterals, 0.0036 with 72 triangles).
TEST(Eiw3d, PulsatingSphere) {
    struct Case {
        const char* name;
        Mesh mesh;
        double tolerance;
    };
    const Case cases[] = {{"quadrilaterals", zebtest::quad_sphere(3), 0.004},
                          {"triangles", zebtest::triangle_sphere(3), 0.006}};
    const double k = 1.0;
    const cplx exact = k * k / cplx(-1.0, k);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        radiation_run(k);
        Assembly s(c.mesh);
        for (int i = 0; i < s.n; ++i) {
            const auto& p = c.mesh.nodes[i];
            s.ux[i] = p[0], s.uy[i] = p[1], s.uz[i] = p[2];
        }
        s.run(c.mesh);
        for (int i = 1; i <= s.n; ++i) s.at(i, i) -= zeb::matr13(i);  // the free term on the diagonal
        std::vector<int32_t> ipvt(s.n);
        std::vector<cplx> work(s.n);
        double rcond;
        zeb::zgeco(s.a.data(), s.n, s.n, ipvt.data(), rcond, work.data());
        zeb::zgesl(s.a.data(), s.n, s.n, ipvt.data(), s.b.data(), 0);
        double worst = 0.0;
        for (int i = 0; i < s.n; ++i) worst = std::max(worst, std::abs(s.b[i] - exact) / std::abs(exact));
        EXPECT_LT(worst, c.tolerance);
    }
}

// At k = 0 the double layer of a constant density is the solid angle: each row of H sums to the node's
// free term less one, and the free terms are about one half.
TEST(Eiw3d, StaticRowSumsAreTheSolidAngles) {
    const Mesh mesh = zebtest::quad_sphere(2);
    radiation_run(0.0);
    Assembly s(mesh);
    s.run(mesh);
    for (int i = 1; i <= s.n; ++i) {
        cplx row = 0.0;
        for (int j = 1; j <= s.n; ++j) row += s.at(i, j);
        EXPECT_NEAR(std::abs(row - (zeb::matr13(i) - 1.0)), 0.0, 1e-13) << "row " << i;
        EXPECT_NEAR(zeb::matr13(i), 0.5, 0.08) << "row " << i;
    }
}

// "+IWT" conjugates G and H, "-IWT" and no convention do not; an interior fluid negates the matrix terms and
// (through the node normals) the load values, never the free terms.
TEST(Eiw3d, TimeConventionAndFluidSide) {
    const Mesh mesh = zebtest::triangle_sphere(1);
    struct Run {
        std::vector<cplx> a, b;
        std::vector<double> alpha;
    };
    auto assemble = [&](float sign, int side) {
        radiation_run(1.3, 3);
        zeb::zebct2.time_sign = sign;
        zeb::zebct4.fluid_side = side;
        Assembly s(mesh);
        for (int i = 0; i < s.n; ++i) s.ux[i] = 0.5 + i % 3, s.uz[i] = -0.25 * (i % 2);  // real displacements
        s.run(mesh);
        return Run{s.a, s.b, std::vector<double>(zeb::matr13.ptr(1), zeb::matr13.ptr(1) + s.n)};
    };
    const Run minus = assemble(-1.0f, 1), none = assemble(0.0f, 1), plus = assemble(1.0f, 1);
    const Run interior = assemble(-1.0f, 2);
    for (size_t k = 0; k < minus.a.size(); ++k) {
        EXPECT_EQ(none.a[k], minus.a[k]);
        EXPECT_EQ(plus.a[k], std::conj(minus.a[k]));
        EXPECT_EQ(interior.a[k], -minus.a[k]);
    }
    for (size_t i = 0; i < minus.b.size(); ++i) {
        EXPECT_NE(minus.b[i].imag(), 0.0);
        EXPECT_EQ(none.b[i], minus.b[i]);
        EXPECT_NEAR(std::abs(plus.b[i] - std::conj(minus.b[i])), 0.0, 1e-15);
        EXPECT_NEAR(std::abs(interior.b[i] + minus.b[i]), 0.0, 1e-15);
        EXPECT_EQ(interior.alpha[i], minus.alpha[i]);
    }
}

// The nodes of MESH on the non-negative side of z = 0 and the elements made of them: the half model, with
// the full number of each half node.
struct Half {
    Mesh mesh;
    std::vector<int> full_node;  // full number of half node i at [i-1]
};
Half upper_half(const Mesh& full) {
    Half h;
    std::vector<int> number(full.nodes.size() + 1, 0);
    for (size_t i = 0; i < full.nodes.size(); ++i) {
        if (full.nodes[i][2] < 0.0) continue;
        h.mesh.nodes.push_back(full.nodes[i]);
        h.full_node.push_back(int(i) + 1);
        number[i + 1] = int(h.mesh.nodes.size());
    }
    for (const Element& e : full.elements) {
        Element g = e;
        bool kept = true;
        for (int k = 0; k < e.nne; ++k) kept = kept && (g.nodes[k] = number[e.nodes[k]]) != 0;
        if (kept) h.mesh.elements.push_back(g);
    }
    return h;
}

// The load plane XOY, symmetric or antisymmetric, in the sign table and the counts.
void plane_xoy(bool symmetric) {
    std::fill_n(zeb::sympb1.sgnb.data(), zeb::kMaxImages * 3, 1.0f);
    zeb::sympb1.sgnb(1, 3) = -1.0f;
    zeb::sympb2.nload = 1;
    zeb::sympb2.load_images = 1;
    zeb::sympb2.ns = symmetric ? 1 : 0;
    zeb::sympb2.na = symmetric ? 0 : 1;
}

// A half model with a symmetric or antisymmetric plane gives the rows of the full model: the row sums (for a
// symmetric load) or the rows applied to the antisymmetric field z (for an antisymmetric load), the free
// terms and the right-hand sides of a symmetric (radial) or antisymmetric (along z) displacement.
TEST(Eiw3d, HalfModelsGiveTheRowsOfTheFullModel) {
    const Mesh full = zebtest::quad_sphere(2);
    const Half half = upper_half(full);
    for (bool symmetric : {true, false}) {
        SCOPED_TRACE(symmetric ? "symmetric plane" : "antisymmetric plane");
        auto field = [&](const std::array<double, 3>& p) { return symmetric ? 1.0 : p[2]; };
        auto displace = [&](const Mesh& mesh, Assembly& s) {
            for (int i = 0; i < s.n; ++i) {
                const auto& p = mesh.nodes[i];
                if (symmetric) {
                    s.ux[i] = p[0], s.uy[i] = p[1], s.uz[i] = p[2];
                } else {
                    s.uz[i] = 1.0;
                }
            }
        };
        radiation_run(1.3, 6);
        Assembly f(full);
        displace(full, f);
        f.run(full);
        const std::vector<double> full_alpha(zeb::matr13.ptr(1), zeb::matr13.ptr(1) + f.n);

        plane_xoy(symmetric);
        Assembly h(half.mesh);
        displace(half.mesh, h);
        h.run(half.mesh);
        zeb::sympb2.nload = 0;
        for (int i = 1; i <= h.n; ++i) {
            const int fi = half.full_node[i - 1];
            cplx row_half = 0.0, row_full = 0.0;
            for (int j = 1; j <= h.n; ++j) row_half += h.at(i, j) * field(half.mesh.nodes[j - 1]);
            for (int j = 1; j <= f.n; ++j) row_full += f.at(fi, j) * field(full.nodes[j - 1]);
            EXPECT_NEAR(std::abs(row_half - row_full), 0.0, 1e-13) << "row " << i;
            EXPECT_NEAR(zeb::matr13(i), full_alpha[fi - 1], 1e-13) << "row " << i;
            EXPECT_NEAR(std::abs(h.b[i - 1] - f.b[fi - 1]), 0.0, 1e-13) << "row " << i;
        }
    }
}

// The free plane XOY without decomposition: the image-node table of the full mesh, and for each element of
// the upper half its image element (its nodes in the image's own order).
struct FreePlane {
    std::vector<int> generating;                            // elements integrated
    std::map<int, std::vector<std::array<int, 8>>> images;  // IMGNOD of each
};
FreePlane free_plane_xoy(const Mesh& full) {
    FreePlane fp;
    std::map<std::array<long, 3>, int> at;
    for (size_t i = 0; i < full.nodes.size(); ++i)
        at[{std::lround(full.nodes[i][0] * 1e6), std::lround(full.nodes[i][1] * 1e6),
            std::lround(full.nodes[i][2] * 1e6)}] = int(i) + 1;
    for (size_t i = 0; i < full.nodes.size(); ++i) {
        const auto& p = full.nodes[i];
        zeb::sympb2.inod(int32_t(i) + 1, 1) =
            at.at({std::lround(p[0] * 1e6), std::lround(p[1] * 1e6), std::lround(-p[2] * 1e6)});
    }
    for (size_t e = 1; e <= full.elements.size(); ++e) {
        const Element& el = full.elements[e - 1];
        bool upper = true;
        for (int k = 0; k < el.nne; ++k) upper = upper && full.nodes[el.nodes[k] - 1][2] >= 0.0;
        if (!upper) continue;
        fp.generating.push_back(int(e));
        for (const Element& other : full.elements) {
            int matched = 0;
            for (int k = 0; k < el.nne; ++k)
                matched += std::count(other.nodes, other.nodes + other.nne, zeb::sympb2.inod(el.nodes[k], 1)) > 0;
            if (matched == el.nne) {
                std::array<int, 8> img{};
                std::copy(other.nodes, other.nodes + other.nne, img.begin());
                fp.images[int(e)].push_back(img);
            }
        }
    }
    zeb::sympb2.nf = 1;
    zeb::sympb2.free_images = 1;
    return fp;
}

// With a free plane only the generating elements are integrated; their images through the plane add their
// right-hand-side terms at the image nodes, so that every node gets the right-hand side of the full model.
// (An image element here lists the images of the element's nodes in another order, and its grid is the
// mirror of the element's, so the two assemblies agree to rounding.)
TEST(Eiw3d, FreePlaneImagesCompleteTheRightHandSides) {
    const Mesh full = zebtest::quad_sphere(2);
    auto displace = [&](Assembly& s) {
        for (int i = 0; i < s.n; ++i) {
            const auto& p = full.nodes[i];
            s.ux[i] = {p[0] + 0.3, 0.1 * p[2]}, s.uy[i] = 2.0 * p[1], s.uz[i] = {p[2] * p[2], -p[0]};
        }
    };
    radiation_run(1.1, 5);
    Assembly f(full);
    displace(f);
    f.run(full);
    const FreePlane fp = free_plane_xoy(full);
    ASSERT_EQ(fp.generating.size(), full.elements.size() / 2);
    Assembly h(full);
    displace(h);
    h.run(full, fp.generating, fp.images);
    zeb::sympb2.nf = zeb::sympb2.free_images = 0;
    for (int i = 1; i <= f.n; ++i) EXPECT_NEAR(std::abs(h.b[i - 1] - f.b[i - 1]), 0.0, 1e-13) << "node " << i;
}

// An image element that lacks the image of one of the element's nodes stops the run with a message.
TEST(Eiw3dDeathTest, InconsistentImageElementStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Mesh full = zebtest::quad_sphere(2);
    radiation_run(1.0, 3);
    Assembly h(full);
    FreePlane fp = free_plane_xoy(full);
    auto& img = fp.images[fp.generating[0]][0];
    img[3] = img[2];  // one node twice, another missing
    auto run = [&] {
        zeb::rio::initialise();   // its shutdown flushes the units at the exit
        zeb::inilv0();            // the unit pool the message file is read through; the listing on standard error
        zeb::lunit.term_out = 0;  // the terminal copy too
        zeb::lvlctr.language = 1;
        h.run(full, {fp.generating[0]}, fp.images);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(3),
                "Inconsistent image element: node +[0-9]+ +has image node +[0-9]+ +under symmetry image +1");
    zeb::sympb2.nf = zeb::sympb2.free_images = 0;
}

// In pre-generation mode and in the interpolation storage phase the element writes one MATB record per
// mesh node: its NNE single-layer terms after the images and the conjugation ("+IWT", which pre-generation
// requires), in the storage phase with each node's phase taken relative to its distance from the point (and
// from the image point for the image). The rigid baffle writes none and puts G into the matrix instead.
TEST(Eiw3d, MatbRecordsOfTheExchangeAndStorageWorkFlows) {
    zebtest::TempDir dir;
    const Half half = upper_half(zebtest::quad_sphere(2));
    const Mesh& mesh = half.mesh;
    const int element = 3;
    const Element& e = mesh.elements[element - 1];
    constexpr int kUnit = 31;
    struct Case {
        const char* name;
        int formulation, generation, phase;
        float time_sign;
    };
    const Case cases[] = {{"pre-generation, Helmholtz", zeb::kHelmholtz, 1, 0, 1.0f},
                          {"pre-generation, rigid baffle", zeb::kRigidBaffle, 1, 0, 1.0f},
                          {"storage phase, Helmholtz", zeb::kHelmholtz, 0, 1, -1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        radiation_run(0.9, 4);
        zeb::zebct3.formulation = c.formulation;
        zeb::zebct3.generation = c.generation;
        zeb::zebct3.interpolation = c.phase;
        zeb::zebct2.time_sign = c.time_sign;
        plane_xoy(true);
        Assembly s(mesh);
        // The expected records: the terms from each node, with the image and the conjugation.
        std::vector<std::array<cplx, 8>> expected(s.n);
        zeb::p8n2d(e.x, e.y, e.z, 4, 4);
        auto distances = [&](double xp, double yp, double zp, double* dist) {
            for (int j = 0; j < 8; ++j) dist[j] = std::hypot(e.x[j] - xp, e.y[j] - yp, e.z[j] - zp);
        };
        for (int i = 1; i <= s.n; ++i) {
            const double xp = zeb::xyzpt1.xyz(1, i), yp = zeb::xyzpt1.xyz(2, i), zp = zeb::xyzpt1.xyz(3, i);
            cplx g[8] = {}, h[8] = {}, gi[8] = {}, hi[8] = {};
            double alpha = 0, ai = 0;
            double dist[8] = {}, dist_image[8] = {};
            if (c.phase == 1) {
                distances(xp, yp, zp, dist);
                distances(xp, yp, -zp, dist_image);
            }
            const int k = int(std::find(e.nodes, e.nodes + 8, i) - e.nodes) + 1;
            if (k <= 8) {
                zeb::i8n2d(k, {xp, yp, zp}, e.x, e.y, e.z, g, h, alpha, dist);
            } else {
                zeb::inthel(8, {xp, yp, zp}, g, h, alpha, dist);
            }
            if (zp == 0.0) {
                for (auto& v : g) v *= 2.0;
            } else {
                zeb::inthel(8, {xp, yp, -zp}, gi, hi, ai, dist_image);
                for (int j = 0; j < 8; ++j) g[j] += gi[j];
            }
            for (int j = 0; j < 8; ++j) expected[i - 1][j] = c.time_sign == 1.0f ? std::conj(g[j]) : g[j];
        }
        ASSERT_EQ(
            zeb::rio::open_unit(kUnit, "matb",
                                {zeb::rio::Access::Sequential, zeb::rio::Form::Unformatted, zeb::rio::Status::Replace}),
            0);
        zeb::luunit.matb = kUnit;
        s.run(mesh, {element});
        zeb::rio::rewind(kUnit);
        std::vector<std::byte> record;
        int count = 0;
        while (zeb::rio::read_record(kUnit, record) == 0) {
            ++count;
            ASSERT_EQ(record.size(), 8u * 16u);
            cplx g[8];
            std::memcpy(g, record.data(), sizeof g);
            for (int j = 0; j < 8; ++j) EXPECT_NEAR(std::abs(g[j] - expected[count - 1][j]), 0.0, 1e-15);
        }
        zeb::rio::close_unit(kUnit, false);
        zeb::luunit.matb = 0;
        zeb::sympb2.nload = 0;
        if (c.formulation == zeb::kHelmholtz) {
            EXPECT_EQ(count, s.n);
        } else {
            EXPECT_EQ(count, 0);
            for (int i = 1; i <= s.n; ++i)
                for (int k = 1; k <= 8; ++k)
                    EXPECT_NEAR(std::abs(s.at(i, e.nodes[k - 1]) - expected[i - 1][k - 1]), 0.0, 1e-15);
        }
        for (const cplx& v : s.b) EXPECT_EQ(v, cplx(0.0, 0.0));  // no right-hand sides in the work-flows
    }
}

// The element pass shares the collocation nodes among the threads; each node writes only its own row, and
// what lands elsewhere (the free-plane images' right-hand sides, the MATB records) is entered after the
// nodes in their order. The matrix, the free terms, the right-hand sides and the records of the whole mesh
// must then be the same to the bit on 1, 2 and 4 threads, in each work-flow that reaches those parts.
TEST(Eiw3d, SameBitsWhateverTheThreadCount) {
    enum Planes { kFreePlane, kLoadPlanes, kNoPlane };
    struct Case {
        const char* name;
        Mesh mesh;
        Planes planes;
        int generation, phase;
        float time_sign;
    };
    const Case cases[] = {
        {"free plane, radiation load, quadrilaterals", zebtest::quad_sphere(2), kFreePlane, 0, 0, -1.0f},
        {"symmetric and antisymmetric load planes, triangles", zebtest::triangle_sphere(2), kLoadPlanes, 0, 0, -1.0f},
        {"pre-generation records, load planes", zebtest::quad_sphere(2), kLoadPlanes, 1, 0, 1.0f},
        {"storage-phase records, load planes", zebtest::quad_sphere(2), kLoadPlanes, 0, 1, -1.0f},
    };
    struct Pass {
        std::vector<cplx> a, b;
        std::vector<double> alpha;
        std::string records;
    };
    zeb::element_pass_grain = 1;  // every thread at work, however small the mesh
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pass = [&](int threads) {
            zebtest::TempDir dir;
            omp_set_num_threads(threads);
            EXPECT_EQ(zeb::pass_threads(1 << 20), threads);
            radiation_run(1.7, 4);
            zeb::zebct3.generation = c.generation;
            zeb::zebct3.interpolation = c.phase;
            zeb::zebct2.time_sign = c.time_sign;
            Assembly s(c.mesh);
            for (int i = 0; i < s.n; ++i) {
                const auto& p = c.mesh.nodes[i];
                s.ux[i] = {p[0] + 0.3, 0.1 * p[2]}, s.uy[i] = 2.0 * p[1], s.uz[i] = {p[2] * p[2], -p[0]};
            }
            constexpr int kUnit = 33;
            EXPECT_EQ(zeb::rio::open_unit(
                          kUnit, "matb",
                          {zeb::rio::Access::Sequential, zeb::rio::Form::Unformatted, zeb::rio::Status::Replace}),
                      0);
            zeb::luunit.matb = kUnit;
            if (c.planes == kFreePlane) {
                const FreePlane fp = free_plane_xoy(c.mesh);
                s.run(c.mesh, fp.generating, fp.images);
                zeb::sympb2.nf = zeb::sympb2.free_images = 0;
            } else {
                // XOY symmetric and XOZ antisymmetric: nodes on one plane, on the other, on both and on none.
                std::fill_n(zeb::sympb1.sgnb.data(), zeb::kMaxImages * 3, 1.0f);
                zeb::sympb1.sgnb(1, 3) = zeb::sympb1.sgnb(2, 2) = zeb::sympb1.sgnb(3, 3) = zeb::sympb1.sgnb(3, 2) =
                    -1.0f;
                zeb::sympb2.nload = 2;
                zeb::sympb2.load_images = 3;
                zeb::sympb2.ns = zeb::sympb2.na = 1;
                s.run(c.mesh);
                zeb::sympb2.nload = zeb::sympb2.load_images = zeb::sympb2.ns = zeb::sympb2.na = 0;
            }
            zeb::rio::close_unit(kUnit, true);
            zeb::luunit.matb = 0;
            return Pass{s.a, s.b, std::vector<double>(zeb::matr13.ptr(1), zeb::matr13.ptr(1) + s.n),
                        zebtest::read_file(dir.path() / "matb")};
        };
        const Pass one = pass(1);
        EXPECT_LT(std::count(one.a.begin(), one.a.end(), cplx(0.0, 0.0)), long(one.a.size()));
        EXPECT_EQ(one.records.empty(), c.generation == 0 && c.phase == 0);
        EXPECT_EQ(std::count(one.b.begin(), one.b.end(), cplx(0.0, 0.0)) == long(one.b.size()), !one.records.empty());
        for (int threads : {2, 4}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            const Pass many = pass(threads);
            EXPECT_EQ(std::memcmp(many.a.data(), one.a.data(), one.a.size() * sizeof(cplx)), 0);
            EXPECT_EQ(std::memcmp(many.b.data(), one.b.data(), one.b.size() * sizeof(cplx)), 0);
            EXPECT_EQ(std::memcmp(many.alpha.data(), one.alpha.data(), one.alpha.size() * sizeof(double)), 0);
            EXPECT_TRUE(many.records == one.records);
        }
    }
    omp_set_num_threads(omp_get_num_procs());
    zeb::element_pass_grain = zeb::kElementPassGrain;
}

// The rows of a pass in blocks: each row in exactly one block, no block above the most rows, the blocks
// handed out last of the least size, so that the threads finish together, and those handed out together
// not neighbours.
TEST(RowBlocks, EveryRowOnceAndSmallBlocksLast) {
    struct Case {
        int32_t n, threads;
    };
    for (const Case c : {Case{1, 1}, Case{3, 8}, Case{401, 8}, Case{2594, 1}, Case{2594, 8}, Case{7940, 3}}) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << ", threads " << c.threads);
        const std::vector<zeb::RowBlock> blocks = zeb::row_blocks(c.n, c.threads);
        ASSERT_FALSE(blocks.empty());
        if (c.threads > 1 && blocks.size() > std::size_t(c.threads)) {
            for (std::size_t b = 0; b + 1 < std::size_t(c.threads); ++b) {
                EXPECT_NE(blocks[b].last + 1, blocks[b + 1].first);
            }
        }
        std::vector<zeb::RowBlock> sorted = blocks;
        std::sort(sorted.begin(), sorted.end(),
                  [](const zeb::RowBlock& a, const zeb::RowBlock& b) { return a.first < b.first; });
        int32_t next = 1;
        for (const zeb::RowBlock& b : sorted) {
            EXPECT_EQ(b.first, next);
            EXPECT_GE(b.last, b.first);
            EXPECT_LE(b.last - b.first + 1, zeb::kMostRowsPerBlock);
            next = b.last + 1;
        }
        EXPECT_EQ(next, c.n + 1);
        // Rows enough for several blocks a thread: the last block is of the least size (or what is left).
        if (c.n >= 4 * c.threads * zeb::kLeastRowsPerBlock) {
            EXPECT_LE(blocks.back().last - blocks.back().first + 1, zeb::kLeastRowsPerBlock);
        }
        if (c.n >= 2 * c.threads * zeb::kMostRowsPerBlock) {
            EXPECT_EQ(sorted.front().last - sorted.front().first + 1, zeb::kMostRowsPerBlock);
        }
    }
}

}  // namespace
