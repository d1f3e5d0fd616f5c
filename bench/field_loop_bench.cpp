// The field loops on one thread and on every thread: the element loop (assdir) and the summation (dirsom)
// of a far-field diagram of 361 directions and of a near-field list of points, on a closed sphere of 8-node
// quadrilaterals of about 2000 nodes with a pulsating load, the coefficients held in memory. The blocks are
// set as the field driver leaves them before its element loop; each figure is the least wall time of R
// repetitions (one thread and every thread in turn), and the values of every thread count are checked to be
// those of one thread, bit for bit. The load average of the machine is printed before and after.
// Run by hand (see README.md): bench_field_loop [--repeat=R] [--threads=T] [M], M the elements per cube edge
// (default 10: 600 elements, 1802 nodes), T the thread count compared with one (default: every core).
#include <omp.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/named_arrays.h"
#include "runtime/platform/record_io.h"
#include "runtime/reader.h"
#include "runtime/startup.h"
#include "runtime/units.h"
#include "solver/kernels/gauss_rules.h"
#include "solver/results/field_driver.h"
#include "solver/results/field_integrals.h"
#include "solver/results/field_output.h"
#include "solver/state/array_triples.h"
#include "solver/state/field_blocks.h"
#include "solver/state/run_blocks.h"
#include "tests/support/sphere_mesh.h"
#include "tests/support/test_support.h"

namespace {

using cplx = std::complex<double>;
using Clock = std::chrono::steady_clock;

constexpr double kPi = 3.141592653589793;
constexpr int32_t kNearPoints = 400;

// The runtime started and the listing and the terminal output on files of the current directory.
void start_runtime() {
    using namespace zeb;
    rio::initialise();
    iniuse();
    inilv0();
    reader_reset();
    store_start_values();
    lvlctr.language = 1;
    vaxvm1.job = Name8("BENCH");
    opnfs("LST", 121, 'F', lunit.listing);
    lunit.term_out = 0;
    opnfs("TRM", 121, 'F', lunit.term_out);
}

// The unit sphere of 6 M^2 elements pulsating with unit displacement at wave number K (fluid of sound
// speed and density 1), Gauss orders 4 x 4; its surface pressure, the exact one, in "B".
void set_up_case(int m, double k) {
    using namespace zeb;
    const zebtest::QuadMesh mesh = zebtest::cube_sphere(m);
    zebtest::load_mesh(mesh);
    zebct1.pi = kPi;
    sympb2.cases = sympb2.current_case = 1;
    zebct3.formulation = kHelmholtz;
    zebct3.storage = kMemory;
    zebct3.geometry = kGeometry3D;
    zebct4.fluid_side = 1;
    gauss1.ng1 = gauss1.ng2 = 4;
    ingaus(1, 0, nullptr, nullptr);
    zebct2.k = k;
    zebct2.c = 1.0;
    zebct2.omega = k;
    zebct2.wavelength = 2.0 * kPi / k;
    zebct2.time_sign = -1.0f;
    mater.density = 1.0f;

    zebct3.load_cases = 1;
    zebct3.load_kind(1) = 2;
    zebct3.load_kinds = 1;
    const int64_t n = zebct3.n;
    DisplacementAnchor* comps[3] = {&depla1, &depla2, &depla3};
    for (int c = 0; c < 3; ++c) {
        Anchor<dcomplex>& a = comps[c]->data(1);
        getsvm(a, n, 16);
        for (int64_t i = 1; i <= n; ++i) a(i) = mesh.nodes[static_cast<std::size_t>(i - 1)][c];
    }
    // p = rho omega^2 U0 a^2 / (1 - i k a) exp(i k (r - a)) / r with U0 = a = r = 1.
    const cplx p = k * k / cplx(1.0, -k);
    getsvm(matri9.b, n, 16);
    matri9.ld = n;
    for (int64_t i = 1; i <= n; ++i) matri9.b(i) = p;
}

// Far-field diagram 1: theta 90 degrees, phi from 0 to 360 by 1 degree. Near-field diagram 1: a list of
// points on a spiral over the sphere of radius 2.
void set_up_diagrams() {
    using namespace zeb;
    dirc7.nfar = 1;
    dirc7.form(1) = 1;
    dirc7.mode(1) = 2;
    dirc7.ndir(1) = kMaxDirections;
    dirc6.fixed(1) = 90.0f;
    for (int32_t d = 1; d <= kMaxDirections; ++d) dirc5(1, d) = (d - 1) * kPi / 180.0;
    dirc7.nnear = 1;
    const int32_t g = kMaxDiagrams + 1;
    dirc7.form(g) = 3;
    dirc7.mode(g) = 2;
    dirc7.ndir(g) = dirc7.npoints = kNearPoints;
    for (int32_t k = 1; k <= kNearPoints; ++k) {
        const double z = 1.0 - (2.0 * k - 1.0) / kNearPoints, phi = 2.4 * k, r = std::sqrt(1.0 - z * z);
        dirc6.px(k) = static_cast<float>(2.0 * r * std::cos(phi));
        dirc6.py(k) = static_cast<float>(2.0 * r * std::sin(phi));
        dirc6.pz(k) = static_cast<float>(2.0 * z);
    }
}

struct Timing {
    double elements = 1e30, summation = 1e30;  // least wall times
    double cpu = 1e30;                         // least processor time of both, every thread counted
    std::vector<cplx> fdir;                    // the field values of the last repetition
};

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Processor time of the process (all its threads), in seconds.
double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The element loop and the summation of field kind KIND on THREADS threads, once, into T.
void field_loops(int32_t kind, int threads, Timing& t) {
    using namespace zeb;
    omp_set_num_threads(threads);
    dirc7.field_kind = kind;
    dirc7.field_count = 1;
    dirc7.field_offset = kind == 1 ? 0 : kMaxDiagrams;
    const int32_t g = dirc7.field_offset + 1;
    predir();
    const double cpu = cpu_seconds();
    Clock::time_point start = Clock::now();
    assdir();
    t.elements = std::min(t.elements, seconds_since(start));
    start = Clock::now();
    dirsom();
    t.summation = std::min(t.summation, seconds_since(start));
    t.cpu = std::min(t.cpu, cpu_seconds() - cpu);
    const std::span<const cplx> values = dirc2.a(g).span();
    t.fdir.assign(values.begin(), values.end());
    release_array("FDIR", dirc2.a(g));
}

double load_average() {
    double load = 0.0;
    return getloadavg(&load, 1) == 1 ? load : -1.0;
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 3, m = 10, threads = omp_get_num_procs();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--repeat=", 0) == 0)
            repeat = std::max(1, std::atoi(a.c_str() + 9));
        else if (a.rfind("--threads=", 0) == 0)
            threads = std::max(1, std::atoi(a.c_str() + 10));
        else
            m = std::max(1, std::atoi(a.c_str()));
    }
    setenv("ZEB_DIR", ZEB_MESSAGE_DIR, 0);
    setenv("NO_EXIT_WAIT", "1", 1);
    setenv("NO_CONSOLE", "1", 1);
    zebtest::TempDir dir;
    start_runtime();
    set_up_case(m, m / 2.0);
    set_up_diagrams();
    std::printf("sphere of %d elements, %d nodes, ka = %.1f, Gauss 4 x 4; %d cores; least of %d runs; load %.1f\n",
                zeb::zebct3.ne, zeb::zebct3.n, m / 2.0, omp_get_num_procs(), repeat, load_average());
    std::printf("%-28s %8s %12s %12s %12s %12s %8s %10s %s\n", "loop", "threads", "elements", "summation", "total",
                "cpu", "speed-up", "efficiency", "values");
    for (const int32_t kind : {1, 2}) {
        const char* name = kind == 1 ? "far field, 361 directions" : "near field, 400 points";
        // One thread and every thread in turn, so that both meet the same load of the machine.
        Timing one, all;
        for (int r = 0; r < repeat; ++r) {
            field_loops(kind, 1, one);
            field_loops(kind, threads, all);
        }
        const bool same = one.fdir.size() == all.fdir.size() &&
                          std::memcmp(one.fdir.data(), all.fdir.data(), one.fdir.size() * sizeof(cplx)) == 0;
        const double t1 = one.elements + one.summation, tn = all.elements + all.summation;
        std::printf("%-28s %8d %10.1f ms %10.1f ms %10.1f ms %10.1f ms\n", name, 1, 1e3 * one.elements,
                    1e3 * one.summation, 1e3 * t1, 1e3 * one.cpu);
        std::printf("%-28s %8d %10.1f ms %10.1f ms %10.1f ms %10.1f ms %8.2f %9.0f %% %s\n", name, threads,
                    1e3 * all.elements, 1e3 * all.summation, 1e3 * tn, 1e3 * all.cpu, t1 / tn,
                    100.0 * t1 / tn / threads, same ? "identical" : "DIFFER");
    }
    std::printf("load average at the end %.1f\n", load_average());
    return 0;
}
