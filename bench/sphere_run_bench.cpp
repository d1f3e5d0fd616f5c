// Whole-run timing of zebsolve on the pulsating sphere of 8-node quadrilaterals at about 500, 1000 and 2000
// nodes: wall time, peak memory, the shares of the case preparation, the assembly and the solution (the
// in-memory LU), and the same assembled matrix factored by LAPACK's zgetrf from the same OpenBLAS.
// Run by hand (see README.md): bench_sphere_run [--repeat=R] [M ...], M the elements per cube edge (default
// 5 7 10: 452, 884 and 1802 nodes).
#include <algorithm>
#include <chrono>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "solver/kernels/blas.h"
#include "solver/state/run_blocks.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_run.h"

namespace {

using cplx = std::complex<double>;
using Clock = std::chrono::steady_clock;

constexpr char kStageFile[] = "stages.txt";
constexpr char kMatrixFile[] = "matrix.bin";

// Stage observer of the child: the time of every stage entry, in seconds from the first; at the entry of
// the solution, a copy of the assembled system matrix, whose own time is noted as the stage "copy" and
// left out of the figures.
void note_stage(std::string_view stage, int32_t) {
    static const Clock::time_point start = Clock::now();
    static double copying = 0.0;
    const Clock::time_point now = Clock::now();
    {
        std::ofstream out(kStageFile, std::ios::app);
        out << stage << ' ' << std::chrono::duration<double>(now - start).count() - copying << '\n';
    }
    if (stage == "resol") {
        const int64_t n = zeb::zebct3.n;
        std::ofstream out(kMatrixFile, std::ios::binary);
        for (int64_t j = 0; j < n; ++j)
            out.write(reinterpret_cast<const char*>(zeb::matri1.ptr + j * zeb::zebct3.rows),
                      std::streamsize(sizeof(cplx) * n));
        out.close();
        copying = std::chrono::duration<double>(Clock::now() - now).count();
        std::ofstream(kStageFile, std::ios::app) << "copy " << copying << '\n';
    }
}

std::map<std::string, double> read_stages() {
    std::map<std::string, double> at;
    std::ifstream in(kStageFile);
    std::string name;
    double t;
    while (in >> name >> t) at.emplace(name, t);  // first entry of each stage
    return at;
}

// The system matrix that the child kept, factored by LAPACK's blocked LU: its time in seconds.
double lapack_factorisation(int n) {
    std::vector<cplx> a(std::size_t(n) * n);
    std::ifstream in(kMatrixFile, std::ios::binary);
    in.read(reinterpret_cast<char*>(a.data()), std::streamsize(sizeof(cplx) * a.size()));
    if (!in) return -1.0;
    std::vector<int32_t> pivots(n);
    const auto t0 = Clock::now();
    const int32_t info = zeb::lapack::zgetrf(n, n, a.data(), n, pivots.data());
    const double t = std::chrono::duration<double>(Clock::now() - t0).count();
    return info >= 0 ? t : -1.0;
}

// The figures of one whole run on MESH; false when the run failed.
struct Figures {
    double whole = 0.0, preparation = 0.0, assembly = 0.0, solution = 0.0, lapack = 0.0;
    long peak_kilobytes = 0;
};
bool measure(const zebtest::SphereMesh& mesh, const zebtest::SphereRun& run, Figures& f) {
    const int n = static_cast<int>(mesh.nodes.size());
    zebtest::TempDir dir;
    const zebtest::SolverRun r = zebtest::run_solver_in_child(
        zebtest::sphere_command_file("sphere run", mesh, 1.0, {zebtest::SphereLoad{}}, run), note_stage);
    std::map<std::string, double> at = read_stages();
    if (r.exit_code != 0 || !at.count("precal") || !at.count("asszeb") || !at.count("resol") || !at.count("edtprs")) {
        std::fprintf(stderr, "run of %d nodes ended with code %d:\n%s\n", n, r.exit_code, r.terminal.c_str());
        return false;
    }
    f.whole = r.seconds - at["copy"];
    f.preparation = at["asszeb"] - at["precal"];
    f.assembly = at["resol"] - at["asszeb"];
    f.solution = at["edtprs"] - at["resol"];
    f.peak_kilobytes = r.peak_kilobytes;
    f.lapack = lapack_factorisation(n);
    return f.lapack >= 0.0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    int repeat = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--repeat=", 0) == 0)
            repeat = std::max(1, std::atoi(arg.c_str() + 9));
        else
            sizes.push_back(std::atoi(arg.c_str()));
    }
    if (sizes.empty()) sizes = {5, 7, 10};
    setenv("ZEB_DIR", ZEB_MESSAGE_DIR, 0);
    setenv("NO_EXIT_WAIT", "1", 1);
    setenv("NO_CONSOLE", "1", 1);
    std::printf(
        "| nodes | elements | whole run | peak memory | case preparation | assembly | solution (zgeco + zgesl) "
        "| zgetrf |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (int m : sizes) {
        const zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(m, 1.0);
        zebtest::SphereRun run;
        run.set_ka(m / 2.0, 1.0);  // 8 elements per wavelength round a great circle of 4 M elements
        // Each figure is the least of the repetitions (the machine may be shared, and the child's peak
        // memory counts the pages it shares with this process); the whole run's largest is shown beside it.
        Figures best, f;
        double slowest = 0.0;
        for (int k = 0; k < repeat; ++k) {
            if (!measure(mesh, run, f)) return 1;
            slowest = std::max(slowest, f.whole);
            if (k == 0 || f.whole < best.whole) best.whole = f.whole;
            if (k == 0 || f.preparation < best.preparation) best.preparation = f.preparation;
            if (k == 0 || f.assembly < best.assembly) best.assembly = f.assembly;
            if (k == 0 || f.solution < best.solution) best.solution = f.solution;
            if (k == 0 || f.lapack < best.lapack) best.lapack = f.lapack;
            if (k == 0 || f.peak_kilobytes < best.peak_kilobytes) best.peak_kilobytes = f.peak_kilobytes;
        }
        std::printf(
            "| %zu | %zu | %.2f s (%.2f) | %.0f MB | %.2f s (%.0f %%) | %.2f s (%.0f %%) | %.2f s (%.0f %%) | %.2f s "
            "|\n",
            mesh.nodes.size(), mesh.elements.size(), best.whole, slowest, best.peak_kilobytes / 1024.0,
            best.preparation, 100.0 * best.preparation / best.whole, best.assembly, 100.0 * best.assembly / best.whole,
            best.solution, 100.0 * best.solution / best.whole, best.lapack);
        std::fflush(stdout);
    }
}
