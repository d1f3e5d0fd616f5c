// The cost of the judges of a Fourier series, as ratios in one run: a rigid sphere of radius 1 in a wave
// along its axis at k = 2.5, its meridian of L generating lines (or, given as 3d:M, the sphere of 8-node
// quadrilaterals with M elements per cube edge), solved with SOLVING NULLFIEL and PRESSURE FOURIER 8 0
// (MAXDEGRE 8) and beside it with SOLVING HELMHOLT on the same mesh. Each run is a
// forked child of this program running the solver's main sequence with the stage trace: the residual of
// the surface equation (chkres) is timed from its entry to the next stage's, so is the field inside the body
// (chkext), and the whole run from the fork to the wait. Printed: the times, the residual's share of the
// run, both judges' share, and the FOURIER run against HELMHOLT's.
// Run by hand (see README.md):
//   bench_surface_residual [--threads=T] [--repeat=R] [L ... 3d:M ...]   (default 40 80 160 320 3d:5 3d:12)
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/child_runs.h"
#include "bench/traced_child.h"
#include "runtime/blocks.h"
#include "runtime/startup.h"
#include "solver/sequence/main_sequence.h"
#include "tests/support/sphere_cases.h"

namespace {

constexpr char kJob[] = "meridian";

// The command file of the sphere's meridian of LINES generating lines (CUBE: of the three-dimensional sphere
// of CUBE elements per cube edge) under FORMULATION's commands.
std::string command_file(int lines, int cube, const std::string& formulation) {
    const double pi = std::acos(-1.0), k = 2.5, c = 1500.0;
    std::ostringstream s;
    s.precision(10);
    if (cube > 0) {
        // EXTERNAL names a point outside the body, which orients the elements' normals.
        s << "LANGUAGE ENGLISH\n"
          << zebtest::mesh_commands(zebtest::sphere_of_quadrilaterals(cube, 1.0)) << "EXTERNAL\n0 0 10\n";
    } else {
        s << "LANGUAGE ENGLISH\nPROBLEM\nAXI\nNODES\n";
        for (int i = 0; i <= 2 * lines; ++i) {
            const double t = i * pi / (2 * lines);
            s << (i == 0 || i == 2 * lines ? 0.0 : std::sin(t)) << ' ' << std::cos(t) << " 0\n";
        }
        s << "\nELEMENTS\nINTEG3\n";
        for (int e = 0; e < lines; ++e) s << 2 * e + 1 << ' ' << 2 * e + 2 << ' ' << 2 * e + 3 << '\n';
        s << "\n\n";
    }
    s << "PROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\nMATERIAL\nWATER\n2.25e9 1000\nFREQUENC\n"
      << k * c / (2 * pi) << "\nALGORITH MEMORY\n"
      << formulation << "END\n";
    return s.str();
}

struct Times {
    double whole = 0.0, residual = -1.0, inside = -1.0;
    int exit = -1;
};

// The stage after FROM's first entry: the first entry that follows it.
double stage_time(const std::vector<std::pair<std::string, double>>& at, const std::string& from) {
    for (std::size_t i = 0; i + 1 < at.size(); ++i)
        if (at[i].first == from) return at[i + 1].second - at[i].second;
    return -1.0;
}

Times run_child(int threads, const std::string& text) {
    std::ofstream(std::string(kJob) + ".zeb") << text;
    Times t;
    const zebbench::TracedEnd e = zebbench::run_traced_child(kJob, [&](char**) {
        if (threads > 0) omp_set_num_threads(threads);
    });
    if (e.exit_code < 0) return t;
    t.whole = e.end - e.start;
    t.exit = e.exit_code;
    const std::vector<std::pair<std::string, double>> at = zebbench::read_stage_times();
    t.residual = stage_time(at, "chkres");
    t.inside = stage_time(at, "chkext");
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> sizes;
    int threads = 2, repeat = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--threads=", 0) == 0)
            threads = std::atoi(arg.c_str() + 10);
        else if (arg.rfind("--repeat=", 0) == 0)
            repeat = std::max(1, std::atoi(arg.c_str() + 9));
        else
            sizes.push_back(arg);
    }
    if (sizes.empty()) sizes = {"40", "80", "160", "320", "3d:5", "3d:12"};
    setenv("ZEB_DIR", ZEB_MESSAGE_DIR, 0);
    setenv("NO_EXIT_WAIT", "1", 1);
    setenv("NO_CONSOLE", "1", 1);
    const std::string fourier =
        "SOLVING NULLFIEL\nINTEGRAT\n16 4 16 16\nPRESSURE\nFOURIER\nFOURIER\n8 0\nMAXDEGRE\n8\n";
    const std::string helmholtz = "SOLVING HELMHOLT\nINTEGRAT\n16 4\n";
    const std::string fourier_3d =
        "SOLVING NULLFIEL\nINTEGRAT\n4 4 10 10\nPRESSURE\nFOURIER\nFOURIER\n8 0\nMAXDEGRE\n8\n";
    const std::string helmholtz_3d = "SOLVING HELMHOLT\nINTEGRAT\n4 4\n";
    std::printf(
        "| mesh | threads | FOURIER run | residual | field inside | HELMHOLT run | residual / run | "
        "judges / run | FOURIER / HELMHOLT |\n|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const std::string& size : sizes) {
        const bool solid = size.rfind("3d:", 0) == 0;
        const int lines = solid ? 0 : std::atoi(size.c_str()), cube = solid ? std::atoi(size.c_str() + 3) : 0;
        const std::string name =
            solid ? std::to_string(zebtest::sphere_of_quadrilaterals(cube, 1.0).nodes.size()) + " nodes"
                  : std::to_string(lines) + " lines";
        Times f, h;
        for (int r = 0; r < repeat; ++r) {
            const Times a = run_child(threads, command_file(lines, cube, solid ? fourier_3d : fourier));
            const Times b = run_child(threads, command_file(lines, cube, solid ? helmholtz_3d : helmholtz));
            if (a.exit != 0 || b.exit != 0) {
                std::printf("| %s | runs ended with exit %d and %d |\n", name.c_str(), a.exit, b.exit);
                return 1;
            }
            if (r == 0 || a.whole < f.whole) f = a;
            if (r == 0 || b.whole < h.whole) h = b;
        }
        std::printf("| %s | %d | %s | %s | %s | %s | %.2f | %.2f | %.2f |\n", name.c_str(), threads,
                    zebbench::seconds(f.whole).c_str(), zebbench::seconds(f.residual).c_str(),
                    zebbench::seconds(f.inside).c_str(), zebbench::seconds(h.whole).c_str(), f.residual / f.whole,
                    (f.residual + f.inside) / f.whole, f.whole / h.whole);
        std::fflush(stdout);
    }
    return 0;
}
