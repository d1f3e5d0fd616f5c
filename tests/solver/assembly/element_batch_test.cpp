// The batched element pass of the assembly against the elements taken one at a time: asszeb integrates
// the rows against a whole batch of elements in one parallel region, and must leave the matrix, the free
// terms, the right-hand sides, the impedance sums and the exchange file exactly as the element-by-element
// pass does, whatever the thread count and however the mesh falls into batches; three-dimensional
// elements and meridian elements (both ring kernels) alike.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include "exchange/blocks.h"
#include "runtime/file_names.h"
#include "runtime/units.h"
#include "solver/assembly/assembly.h"
#include "solver/assembly/element_driver.h"
#include "solver/control/option_check.h"
#include "solver/kernels/axisymmetric_tables.h"
#include "solver/sequence/case_preparation.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/stage_session.h"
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
        if (c.mesh != meridian) {
            EXPECT_NE(one_by_one.area, 0.0);  // the meridian pass sums no area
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

}  // namespace
