// The batched element pass of the assembly against the elements taken one at a time: asszeb integrates
// the rows against a whole batch of elements in one parallel region, and must leave the matrix, the free
// terms, the right-hand sides, the impedance sums and the exchange file exactly as the element-by-element
// pass does, whatever the thread count and however the mesh falls into batches; three-dimensional
// elements and meridian elements (both ring kernels) alike.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "exchange/blocks.h"
#include "runtime/file_names.h"
#include "runtime/units.h"
#include "solver/assembly/assembly.h"
#include "solver/assembly/element_driver.h"
#include "solver/control/option_check.h"
#include "solver/kernels/axisymmetric_tables.h"
#include "solver/kernels/node_loads.h"
#include "solver/sequence/case_preparation.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/stage_session.h"
#include "tests/support/axisymmetric_test_support.h"
#include "tests/support/element_test_support.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/test_support.h"

using namespace zeb;

namespace {

// What an assembly leaves behind.
struct Result {
    std::vector<dcomplex> a, b;
    std::vector<double> alpha;
    double area = 0.0;
    dcomplex load_sum;
    std::string matb;
};

enum class Flow { radiation, pregeneration };

// Water at 300 Hz in memory with a point source at the centre, on MESH.
std::string case_commands(const std::string& mesh) {
    return mesh +
           "EXTERNAL\n0.1 0.2 30\nMATERIAL\nWATER\n2.25e9 1000\nFREQUENC\n300\nINTEGRAT\n4 4\n"
           "ALGORITH MEMORY\nSOLVING HELMHOLT\nPROPAGAT RADIATIO\nDISPLACE ANALYTIC\n0 0 0 1\n\n";
}

// The case through asszeb (BATCHED) or element after element through eicnel, as asszeb did before the
// batches, on THREADS threads; a meridian with the ring kernel SCHEME (1 elliptic, 2 Gauss-Legendre).
Result assemble(const std::string& mesh, Flow flow, bool batched, int threads, int scheme = 1) {
    omp_set_num_threads(threads);
    zebtest::StageSession s(case_commands(mesh));
    s.read();
    veroc();
    precal();
    zebct3.impedance = 1;
    zebct3.axi_integration = scheme;
    if (flow == Flow::pregeneration) {
        zebct3.generation = 1;
        opnfs("MATB", 0, 'U', luunit.matb);
    }
    if (batched) {
        EXPECT_TRUE(batched_element_pass());
        asszeb();
    } else {
        cgauss(1);
        zebct3.pages = zebct3.current_page = 1;
        int32_t nnod = 0;
        for (int32_t iel = 1; iel <= zebct3.ne; ++iel) {
            nnod = element_node_count(elemen.ityp(iel), nnod);
            eicnel(iel, nnod);
        }
        if (zebct3.geometry != kGeometry3D) libaxi();  // the ring tables, as the assembly releases them
    }
    Result r;
    r.a.assign(matri1.ptr, matri1.ptr + matri1.n);
    r.b.assign(matri9.b.ptr, matri9.b.ptr + matri9.b.n);
    r.alpha.assign(matr13.ptr(1), matr13.ptr(1) + zebct3.n);
    r.area = zebct2.area;
    r.load_sum = zebct1.vav(1);
    if (flow == Flow::pregeneration) {
        clsf(luunit.matb);
        modnam("MATB");
        r.matb = zebtest::read_file(std::string(current_path()));
    }
    return r;
}

bool same_bits(const Result& x, const Result& y) {
    auto bits = [](const auto& u, const auto& v) {
        return u.size() == v.size() && std::memcmp(u.data(), v.data(), u.size() * sizeof(u[0])) == 0;
    };
    return bits(x.a, y.a) && bits(x.b, y.b) && bits(x.alpha, y.alpha) && x.area == y.area && x.load_sum == y.load_sum &&
           x.matb == y.matb;
}

TEST(ElementBatch, AssemblyGivesTheBitsOfTheElementByElementPass) {
    struct Case {
        const char* name;
        std::string mesh;
        Flow flow;
        int scheme;
    };
    const std::string quadrilaterals = zebtest::mesh_commands(zebtest::sphere_of_quadrilaterals(2));
    const std::string meridian = zebtest::meridian_mesh_commands(zebtest::sphere_meridian(7));
    const Case cases[] = {
        {"radiation, quadrilaterals", quadrilaterals, Flow::radiation, 1},
        {"radiation, triangles", zebtest::mesh_commands(zebtest::sphere_of_triangles(2)), Flow::radiation, 1},
        {"pre-generation records", quadrilaterals, Flow::pregeneration, 1},
        {"radiation, meridian, elliptic kernel", meridian, Flow::radiation, 1},
        {"radiation, meridian, Gauss-Legendre kernel", meridian, Flow::radiation, 2},
        {"pre-generation records, meridian", meridian, Flow::pregeneration, 1},
    };
    element_pass_grain = 1;  // every thread at work, however small the mesh
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& mesh = c.mesh;
        const Result one_by_one = assemble(mesh, c.flow, false, 1, c.scheme);
        ASSERT_FALSE(one_by_one.a.empty());
        // The meridian pass sums no area; nor does a pre-generation, which computes no impedance.
        if (c.mesh != meridian && c.flow != Flow::pregeneration) {
            EXPECT_NE(one_by_one.area, 0.0);
        }
        EXPECT_NE(std::count(one_by_one.a.begin(), one_by_one.a.end(), dcomplex{}),
                  std::ptrdiff_t(one_by_one.a.size()));
        EXPECT_EQ(one_by_one.matb.empty(), c.flow != Flow::pregeneration);
        for (int32_t limit : {ElementBatch::kBatchElements, 5}) {
            element_batch_limit = limit;
            for (int threads : {1, 3}) {
                SCOPED_TRACE(testing::Message() << "batches of " << limit << ", " << threads << " threads");
                EXPECT_TRUE(same_bits(assemble(mesh, c.flow, true, threads, c.scheme), one_by_one));
            }
        }
    }
    element_batch_limit = ElementBatch::kBatchElements;
    element_pass_grain = kElementPassGrain;
    omp_set_num_threads(omp_get_num_procs());
}

// A mesh held by batches outside a run, in MEMORY storage: the rows of the matrix and the free terms, which
// collect ends and clears for the next batch.
class HeldMesh {
public:
    virtual ~HeldMesh() {
        zeb::matri1.ptr = nullptr;
        zeb::element_batch_limit = ElementBatch::kBatchElements;
    }
    virtual int32_t elements() const = 0;
    // Element E (from 1) into BATCH.
    virtual void hold(ElementBatch& batch, int32_t e) const = 0;
    std::vector<dcomplex> collect() {
        std::vector<dcomplex> rows = a_;
        for (int32_t i = 1; i <= zebct3.n; ++i) {
            rows.emplace_back(matr13(i));
            matr13(i) = 0.0;
        }
        std::fill(a_.begin(), a_.end(), dcomplex{});
        return rows;
    }

protected:
    // The matrix for the N nodes installed, rows only (no right-hand sides).
    void install_matrix() {
        zebct3.load_kinds = 2;
        a_.assign(std::size_t(zebct3.n) * std::size_t(zebct3.n), dcomplex{});
        matri1.ptr = a_.data();
        collect();
    }

private:
    std::vector<dcomplex> a_;
};

// 8-node quadrilaterals on a sphere, Gauss orders 4 x 4.
class QuadrilateralMesh : public HeldMesh {
public:
    QuadrilateralMesh() : mesh_(zebtest::quad_sphere(2)) {
        zebtest::kernel_run(1.7, 4, 4);
        mesh_.install();
        install_matrix();
    }
    int32_t elements() const override { return int32_t(mesh_.elements.size()); }
    void hold(ElementBatch& batch, int32_t e) const override {
        const zebtest::Element& el = mesh_.elements[std::size_t(e - 1)];
        const int32_t imgnod[kMaxImages][kMaxElementNodes] = {};
        batch.add(el.nne, el.nodes, imgnod, el.x, el.y, el.z, ElementLoads{}, nullptr, e);
    }

private:
    zebtest::Mesh mesh_;
};

// A sphere meridian, the elliptic ring kernel.
class MeridianMesh : public HeldMesh {
public:
    MeridianMesh() : tables_(64), meridian_(zebtest::sphere_meridian(7)) {
        zebtest::axi_run(2.3, 6, 24);
        zebct2.wavelength = 2.0 * zebtest::kPi / 2.3;
        zebct3.n = zebct3.rows = int32_t(meridian_.r.size());
        zebct3.ne = meridian_.ne;
        for (int32_t i = 1; i <= zebct3.n; ++i) {
            xyzpt1.xyz(1, i) = meridian_.r[std::size_t(i - 1)];
            xyzpt1.xyz(2, i) = 0.0f;
            xyzpt1.xyz(3, i) = meridian_.z[std::size_t(i - 1)];
        }
        install_matrix();
    }
    int32_t elements() const override { return meridian_.ne; }
    void hold(ElementBatch& batch, int32_t e) const override {
        int32_t nodes[3];
        float r[3], z[3];
        for (int32_t k = 1; k <= 3; ++k) nodes[k - 1] = meridian_.nodes(e, k);
        meridian_.element(e, r, z);
        batch.add_meridian(nodes, r, z, ElementLoads{}, e);
    }

private:
    zebtest::AxiTablesScope tables_;
    zebtest::Meridian meridian_;
};

struct MeshCase {
    const char* name;
    std::unique_ptr<HeldMesh> (*make)();
};
const MeshCase kHeldMeshes[] = {
    {"quadrilaterals", [] { return std::unique_ptr<HeldMesh>(new QuadrilateralMesh); }},
    {"meridian", [] { return std::unique_ptr<HeldMesh>(new MeridianMesh); }},
};

// Two batches alive at once, as two passes of a program could have them, each with what it holds: batch X
// takes the elements in order, batch Y in reverse order (so that every slot of the one holds another
// element than the same slot of the other); their adds alternate, Y finishes, then X. Each must leave the
// bits it leaves alone.
TEST(ElementBatch, TwoBatchesAliveAtOnceDoNotDisturbEachOther) {
    for (const MeshCase& c : kHeldMeshes) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<HeldMesh> mesh = c.make();
        const int32_t ne = mesh->elements();
        auto alone = [&](bool reversed) {
            ElementBatch batch;
            for (int32_t k = 1; k <= ne; ++k) mesh->hold(batch, reversed ? ne + 1 - k : k);
            batch.finish();
            return mesh->collect();
        };
        const std::vector<dcomplex> x_alone = alone(false), y_alone = alone(true);
        ASSERT_NE(std::count(x_alone.begin(), x_alone.end(), dcomplex{}), std::ptrdiff_t(x_alone.size()));
        ElementBatch x, y;
        for (int32_t k = 1; k <= ne; ++k) {
            mesh->hold(x, k);
            mesh->hold(y, ne + 1 - k);
        }
        y.finish();
        const std::vector<dcomplex> y_both = mesh->collect();
        x.finish();
        const std::vector<dcomplex> x_both = mesh->collect();
        EXPECT_EQ(std::memcmp(x_both.data(), x_alone.data(), x_alone.size() * sizeof(dcomplex)), 0);
        EXPECT_EQ(std::memcmp(y_both.data(), y_alone.data(), y_alone.size() * sizeof(dcomplex)), 0);
    }
}

// A batch's buffers serve every run of its pass (the mesh here runs in batches of 3 elements) and are
// freed when the pass finishes, before the solution needs the memory.
// A product pass forms the Helmholtz rows of a sample of nodes times given nodal values without a matrix:
// for the sample it must give the assembled rows times the values less the right-hand side (the free term
// being 1 + the summed solid-angle terms, which the assembly adds to its own start), on any thread count,
// and leave the impedance sums alone.
TEST(ElementBatch, ProductFormsTheAssembledRowsOfTheSample) {
    zebtest::StageSession s(case_commands(zebtest::mesh_commands(zebtest::sphere_of_quadrilaterals(2))));
    s.read();
    veroc();
    precal();
    zebct3.impedance = 1;
    const int32_t n = zebct3.n;
    const std::vector<double> start(matr13.ptr(1), matr13.ptr(1) + n);
    asszeb();
    const std::vector<dcomplex> a(matri1.ptr, matri1.ptr + matri1.n), b(matri9.b.ptr, matri9.b.ptr + n);
    const double area = zebct2.area;
    std::vector<dcomplex> p(static_cast<std::size_t>(n));
    for (int32_t j = 0; j < n; ++j) p[std::size_t(j)] = dcomplex(std::cos(0.7 * j), std::sin(1.3 * j));
    const std::vector<int32_t> sample = {1, 7, n / 2, n};
    for (const int threads : {1, 3}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        omp_set_num_threads(threads);
        element_pass_grain = 1;
        std::vector<dcomplex> out(static_cast<std::size_t>(n));
        std::vector<double> alpha(static_cast<std::size_t>(n));
        MeridianBatch::Product product{p.data(), n, out.data(), alpha.data()};
        product.sample = &sample;
        ElementBatch batch;
        batch.form_product(&product);
        const int32_t no_images[kMaxImages][kMaxElementNodes] = {};
        for (int32_t iel = 1; iel <= zebct3.ne; ++iel) {
            const int32_t nne = element_nodes(elemen.ityp(iel));
            int32_t nodes[kMaxElementNodes];
            float x[kMaxElementNodes], y[kMaxElementNodes], z[kMaxElementNodes];
            gather_element(iel, nne, nodes, x, y, z);
            ElementLoads dep{};
            double normals[kMaxElementNodes][3];
            dpsi8(1, nodes, x, y, z, dep, normals);
            batch.add(nne, nodes, no_images, x, y, z, dep, nullptr, iel);
        }
        batch.finish();
        element_pass_grain = kElementPassGrain;
        for (const int32_t i : sample) {
            dcomplex row = -b[std::size_t(i - 1)];
            for (int32_t j = 1; j <= n; ++j)
                row += a[std::size_t(j - 1) * std::size_t(n) + std::size_t(i - 1)] * p[std::size_t(j - 1)];
            const double summed = matr13(i) - start[std::size_t(i - 1)];
            EXPECT_NEAR(alpha[std::size_t(i - 1)], summed, 1e-12) << "node " << i;
            const dcomplex formed = out[std::size_t(i - 1)] - alpha[std::size_t(i - 1)] * p[std::size_t(i - 1)];
            EXPECT_LT(std::abs(formed - (row - summed * p[std::size_t(i - 1)])), 1e-12) << "node " << i;
        }
        EXPECT_EQ(out[1], dcomplex{});  // node 2 is not in the sample
        EXPECT_EQ(zebct2.area, area);
    }
    omp_set_num_threads(1);
}

TEST(ElementBatch, FinishFreesWhatThePassHeld) {
    for (const MeshCase& c : kHeldMeshes) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<HeldMesh> mesh = c.make();
        element_batch_limit = 3;
        ElementBatch batch;
        for (int32_t k = 1; k <= mesh->elements(); ++k) mesh->hold(batch, k);
        EXPECT_GT(batch.scratch_bytes(), 0);
        batch.finish();
        EXPECT_EQ(batch.scratch_bytes(), 0);
        // The batch serves another pass after it.
        for (int32_t k = 1; k <= mesh->elements(); ++k) mesh->hold(batch, k);
        batch.finish();
        EXPECT_EQ(batch.scratch_bytes(), 0);
    }
}

}  // namespace
