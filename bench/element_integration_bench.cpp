// The hot path of the assembly: one element integrated against every collocation node of a mesh of a few
// thousand nodes (eiw3d), 8-node quadrilaterals and 6-node triangles on a sphere, Gauss orders 3 and 4,
// without and with a symmetric load plane, on one thread and on every core. The rows go to the element's
// column buffer (BLOCKS storage), so that the figure is the integration's, not the memory traffic of a
// large matrix. The time is wall time: with several threads it is the time of the whole element pass.
// Beside it the generating-line driver (eiwaxi) on a sphere meridian, the elliptic ring kernel.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <complex>
#include <vector>

#include "solver/assembly/axisymmetric_integration.h"
#include "solver/assembly/element_driver.h"
#include "solver/kernels/node_loads.h"
#include "solver/state/array_triples.h"
#include "tests/support/axisymmetric_test_support.h"
#include "tests/support/element_test_support.h"

namespace {

using cplx = std::complex<double>;

// The system matrix "A" of N terms as a run has it: from the run's allocator (huge pages advised for a large
// block) and cleared by every thread, installed for the rows and released at the end of the benchmark.
// A plain vector would give the rows' scattered column writes 4 KB pages, whose TLB misses the run does
// not have.
class SystemMatrix {
public:
    explicit SystemMatrix(int64_t n) {
        zeb::getsvm(zeb::matri1, n, int32_t(sizeof(cplx)));
        zeb::clear_array(zeb::matri1);
    }
    ~SystemMatrix() { zeb::freevs(zeb::matri1, zeb::matri1.n, int32_t(sizeof(cplx))); }
    SystemMatrix(const SystemMatrix&) = delete;
    SystemMatrix& operator=(const SystemMatrix&) = delete;
};

// Threads of a run: the argument, or every core for 0.
int threads_of(int64_t arg) { return arg == 0 ? omp_get_num_procs() : int(arg); }

// Args: element kind (8 or 6), Gauss order, load planes (0 or 1), threads (0: every core).
void BM_Eiw3dElementAgainstAllNodes(benchmark::State& state) {
    const int nne = int(state.range(0)), ng = int(state.range(1)), planes = int(state.range(2));
    const int threads = threads_of(state.range(3));
    omp_set_num_threads(threads);
    const zebtest::Mesh mesh = nne == 8 ? zebtest::quad_sphere(16) : zebtest::triangle_sphere(20);
    zebtest::kernel_run(2.0, ng, ng);
    zeb::zebct3.storage = zeb::kBlocks;
    zeb::zebct3.load_kinds = 2;  // no right-hand sides: the matrix rows only
    mesh.install();
    std::vector<cplx> acol(size_t(mesh.nodes.size()) * 8);
    zeb::matri8.ptr = acol.data();
    std::fill_n(zeb::sympb1.sgnb.data(), zeb::kMaxImages * 3, 1.0f);
    zeb::sympb1.sgnb(1, 3) = -1.0f;  // image 1 through the plane XOY
    zeb::sympb2.nload = planes;
    zeb::sympb2.load_images = planes;
    zeb::sympb2.ns = planes;
    const zeb::ElementLoads dep{};
    const int32_t imgnod[7][8] = {};
    size_t e = 0;
    for (auto _ : state) {
        const zebtest::Element& el = mesh.elements[e++ % mesh.elements.size()];
        zeb::eiw3d(el.nne, el.nodes, imgnod, el.x, el.y, el.z, dep, nullptr, 1);
        benchmark::DoNotOptimize(acol.data());
    }
    state.counters["nodes"] = double(mesh.nodes.size());
    state.counters["threads"] = threads;
    state.counters["pair"] = benchmark::Counter(double(state.iterations()) * double(mesh.nodes.size()),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    zeb::matri8.ptr = nullptr;
    zeb::sympb2.nload = 0;
    omp_set_num_threads(omp_get_num_procs());
}
BENCHMARK(BM_Eiw3dElementAgainstAllNodes)
    ->ArgNames({"nne", "ng", "planes", "threads"})
    ->ArgsProduct({{8}, {3}, {0}, {1, 0}})
    ->ArgsProduct({{8}, {4}, {0}, {1, 2, 4, 0}})
    ->ArgsProduct({{6}, {4}, {0}, {1, 0}})
    ->ArgsProduct({{8}, {4}, {1}, {1, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The run of the meridian benchmarks: meridian M's nodes as the collocation nodes, NG1 line and NG2 ring
// points a wavelength at k = 2, no right-hand sides (the matrix rows only). Returns the node count.
int install_meridian(const zebtest::Meridian& m, int ng1, int ng2) {
    zebtest::axi_run(2.0, ng1, ng2);
    zeb::zebct2.wavelength = 2.0 * zebtest::kPi / 2.0;
    zeb::zebct3.load_kinds = 2;
    const int n = int(m.r.size());
    zeb::zebct3.n = zeb::zebct3.rows = n;
    for (int i = 1; i <= n; ++i) {
        zeb::xyzpt1.xyz(1, i) = m.r[i - 1];
        zeb::xyzpt1.xyz(2, i) = 0.0f;
        zeb::xyzpt1.xyz(3, i) = m.z[i - 1];
    }
    return n;
}

// Args: meridian elements, line points, ring points per wavelength, threads (0: every core). The rows go
// to A (MEMORY storage, n x n).
void BM_EiwaxiElementAgainstAllNodes(benchmark::State& state) {
    const int ne = int(state.range(0)), ng1 = int(state.range(1)), ng2 = int(state.range(2));
    const int threads = threads_of(state.range(3));
    omp_set_num_threads(threads);
    zebtest::AxiTablesScope tables(300);
    const zebtest::Meridian m = zebtest::sphere_meridian(ne);
    const int n = install_meridian(m, ng1, ng2);
    SystemMatrix a(int64_t(n) * int64_t(n));
    const zeb::ElementLoads dep{};
    int e = 0;
    for (auto _ : state) {
        e = e % m.ne + 1;
        int32_t nodes[3];
        float re[3], ze[3];
        for (int k = 1; k <= 3; ++k) nodes[k - 1] = m.nodes(e, k);
        m.element(e, re, ze);
        zeb::eiwaxi(nodes, re, ze, dep, e);
        benchmark::DoNotOptimize(zeb::matri1.ptr);
    }
    state.counters["nodes"] = double(n);
    state.counters["threads"] = threads;
    state.counters["pair"] = benchmark::Counter(double(state.iterations()) * double(n),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    omp_set_num_threads(omp_get_num_procs());
}
BENCHMARK(BM_EiwaxiElementAgainstAllNodes)
    ->ArgNames({"elements", "ng1", "ng2", "threads"})
    ->ArgsProduct({{200}, {6}, {24}, {1, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The whole element pass as the assembly runs it: every element of the mesh held in one ElementBatch and
// the rows integrated against all of them in one parallel region (the held elements' grids and loads
// prepared on one thread first, as asszeb does). Args: elements per cube edge of the sphere of 8-node
// quadrilaterals (12: 864 elements, 2594 nodes), threads (0: every core). MEMORY storage, rows into A
// (n x n), matrix rows only. "pair" is the time per element and collocation node.
void BM_ElementBatchWholePass(benchmark::State& state) {
    const int edge = int(state.range(0)), threads = threads_of(state.range(1));
    omp_set_num_threads(threads);
    const zebtest::Mesh mesh = zebtest::quad_sphere(edge);
    zebtest::kernel_run(2.0, 4, 4);
    zeb::zebct3.storage = zeb::kMemory;
    zeb::zebct3.load_kinds = 2;
    mesh.install();
    const size_t n = mesh.nodes.size();
    SystemMatrix a(int64_t(n) * int64_t(n));
    const zeb::ElementLoads dep{};
    const int32_t imgnod[7][8] = {};
    for (auto _ : state) {
        zeb::ElementBatch batch;
        int32_t iel = 0;
        for (const zebtest::Element& el : mesh.elements)
            batch.add(el.nne, el.nodes, imgnod, el.x, el.y, el.z, dep, nullptr, ++iel);
        batch.run();
        benchmark::DoNotOptimize(zeb::matri1.ptr);
    }
    state.counters["nodes"] = double(n);
    state.counters["threads"] = threads;
    state.counters["pair"] = benchmark::Counter(double(state.iterations()) * double(n) * double(mesh.elements.size()),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    omp_set_num_threads(omp_get_num_procs());
}
BENCHMARK(BM_ElementBatchWholePass)
    ->ArgNames({"edge", "threads"})
    ->ArgsProduct({{12}, {1, 2, 4, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The whole meridian pass as the assembly runs it (ElementBatch::add_meridian, then one parallel region):
// the meridian of BM_EiwaxiElementAgainstAllNodes. Args: meridian elements, line points, ring points per
// wavelength, threads (0: every core).
void BM_MeridianBatchWholePass(benchmark::State& state) {
    const int ne = int(state.range(0)), ng1 = int(state.range(1)), ng2 = int(state.range(2));
    const int threads = threads_of(state.range(3));
    omp_set_num_threads(threads);
    zebtest::AxiTablesScope tables(300);
    const zebtest::Meridian m = zebtest::sphere_meridian(ne);
    const int n = install_meridian(m, ng1, ng2);
    SystemMatrix a(int64_t(n) * int64_t(n));
    const zeb::ElementLoads dep{};
    for (auto _ : state) {
        zeb::ElementBatch batch;
        for (int e = 1; e <= m.ne; ++e) {
            int32_t nodes[3];
            float re[3], ze[3];
            for (int k = 1; k <= 3; ++k) nodes[k - 1] = m.nodes(e, k);
            m.element(e, re, ze);
            batch.add_meridian(nodes, re, ze, dep, e);
        }
        batch.run();
        benchmark::DoNotOptimize(zeb::matri1.ptr);
    }
    state.counters["nodes"] = double(n);
    state.counters["threads"] = threads;
    state.counters["pair"] = benchmark::Counter(double(state.iterations()) * double(n) * double(m.ne),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    omp_set_num_threads(omp_get_num_procs());
}
BENCHMARK(BM_MeridianBatchWholePass)
    ->ArgNames({"elements", "ng1", "ng2", "threads"})
    ->ArgsProduct({{200}, {6}, {24}, {1, 2, 4, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
