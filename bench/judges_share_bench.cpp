// The share of the judges of the solution (the series one lower, the field inside the body and any later
// check, on the listing's line "checks of the solution") in whole zebsolve runs with PRESSURE FOURIER: on
// meridians of a sphere of 40 to 320 generating lines (SOLVING NULLFIEL, FOURIER 8 0), each beside HELMHOLT on
// the same meridian, and on three-dimensional bodies with edges that the benchmark meshes itself (a closed
// cylinder and a hexagonal prism, 6-node triangles, about 400, 1,000 and 2,600 nodes; SOLVING COUPLING or
// NULLFIEL, FOURIER 8 0). The judges' share is read from the listing (processor time of the process, every
// thread counted): judges over the total; the meridian's FOURIER run is given over HELMHOLT's in wall time and
// in processor time. `listed` is the listing's total over the child's processor time as the system counts it
// (wait4), which also holds the loader and the exit after the summary: the listing's count of the whole run.
// Run by hand (see README.md):
//   bench_judges_share [--threads=T] [--repeat=R] [--formulation=coupling|nullfiel] [--k=K] [--fourier=P]
//                      [--write] [CASE ...]
// CASE merid:L (L generating lines), cyl:J or prism:J (J rings on each end; the side has as many rows as
// keep its elements about square: 338, 1250 and 2882 nodes for J = 2, 4 and 6); default merid:40 merid:80
// merid:160 merid:320 cyl:2 cyl:4 cyl:6 prism:2 prism:4 prism:6. T the threads of the runs (OMP_NUM_THREADS
// and OPENBLAS_NUM_THREADS; 0 sets neither, the run's own choice; default 0); R the runs of each case, the
// least of each figure kept (default 1); K the wave number of the three-dimensional bodies (default 2.5), P
// their series' order (FOURIER P 0, default 20, with MAXDEGRE 8: the cylinder's series of orders 4 to 14 are
// refused there, not converged or off, and rightly); --write only writes the cases' command files in the
// current directory.
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "bench/child_runs.h"
#include "tests/support/closed_body_mesh.h"
#include "tests/support/listing.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/test_support.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The three-dimensional bodies: radius (circumradius of the prism's hexagon) and length, along z.
constexpr double kRadius = 0.5, kLength = 1.2;
// The wave number of every three-dimensional run: k = 2.5 in water (1500 k / 2 pi Hz) unless given.
double body_k = 2.5;
// The order P of the three-dimensional bodies' series FOURIER P 0 (MAXDEGRE 8).
int body_order = 20;

// The body's mesh: J rings on each end, the side of as many rows as keep its elements about square.
std::string body_mesh(bool prism, int rings, std::size_t& node_count) {
    const int rows = std::max(1, static_cast<int>(std::lround(kLength / (2 * kPi * kRadius / (6 * rings)))));
    return zebtest::closed_body_mesh(prism, kRadius, kLength, rings, rows, &node_count);
}

// A rigid body in a plane wave along its axis at body_k, solved as FORMULATION with PRESSURE FOURIER
// body_order 0.
std::string body_commands(bool prism, int rings, const std::string& formulation, std::size_t& nodes) {
    std::ostringstream s;
    s.precision(10);
    s << "* body\nLANGUAGE ENGLISH\n"
      << body_mesh(prism, rings, nodes)
      << "EXTERNAL\n0 0 10\nPROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\nMATERIAL\nWATER\n2.25e9 1000\nFREQUENC\n"
      << 1500.0 * body_k / (2 * kPi) << "\nALGORITH MEMORY\nSOLVING " << formulation << "\nPRESSURE\nFOURIER\nFOURIER\n"
      << body_order << " 0\nMAXDEGRE\n"
      << 8 << "\nINTEGRAT\n4 4 10 10\nEND\n";
    return s.str();
}

// The figures of one run: wall time, the listing's total and judges' processor times, the child's processor time
// as the system counts it, the exit code.
struct Figures {
    double wall = -1.0, total = -1.0, judges = -1.0, solution = -1.0, child_cpu = -1.0;
    int exit_code = -1;
};

// The processor time, user and system, of this process's children that have been waited for.
double children_cpu_seconds() {
    rusage usage{};
    if (getrusage(RUSAGE_CHILDREN, &usage) != 0) return 0.0;
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

Figures run(const std::string& commands, int threads) {
    zebtest::write_file("case.zeb", commands);
    std::vector<std::string> env = {"VORNE_LANGUAGE=1", "NO_EXIT_WAIT=1", "ZEB_DIR=" ZEB_MESSAGE_DIR};
    for (const char* name : {"OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS"})
        env.push_back(threads > 0 ? std::string(name) + "=" + std::to_string(threads) : std::string(name));
    Figures f;
    const double children_before = children_cpu_seconds();
    const auto t0 = zebbench::Clock::now();
    const zebtest::ChildResult r = zebtest::run_child(ZEB_ZEBSOLVE, {"case", "zeb"}, "", env);
    f.wall = zebbench::seconds_since(t0);
    f.child_cpu = children_cpu_seconds() - children_before;
    f.exit_code = r.exit_code;
    if (r.exit_code != 0) {
        std::fprintf(stderr, "run ended with code %d:\n%s%s\n", r.exit_code, r.out.c_str(), r.err.c_str());
        return f;
    }
    try {
        const std::string lst = zebtest::read_file("case.lst");
        for (const auto& [name, seconds] : zebtest::processor_times(lst))
            if (name == "checks of the solution")
                f.judges = seconds;
            else if (name == "solution")
                f.solution = seconds;
        f.total = zebtest::number_after(lst, "total CPU time:");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "listing: %s\n", e.what());
    }
    return f;
}

// The least of each figure over the runs.
Figures least(const std::string& commands, int threads, int repeat) {
    Figures best;
    for (int k = 0; k < repeat; ++k) {
        const Figures f = run(commands, threads);
        if (k == 0 || f.exit_code != 0) {
            if (k == 0 || best.exit_code == 0) best = f;
            if (f.exit_code != 0) return best;
            continue;
        }
        best.wall = std::min(best.wall, f.wall);
        best.total = std::min(best.total, f.total);
        best.judges = std::min(best.judges, f.judges);
        best.solution = std::min(best.solution, f.solution);
        best.child_cpu = std::min(best.child_cpu, f.child_cpu);
    }
    return best;
}

double ratio(double a, double b) { return b > 0.0 ? a / b : -1.0; }

}  // namespace

int main(int argc, char** argv) {
    int threads = 0, repeat = 1;
    bool write_only = false;
    std::string formulation = "COUPLING";
    std::vector<std::string> cases;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--threads=", 0) == 0)
            threads = std::max(0, std::atoi(arg.c_str() + 10));
        else if (arg.rfind("--repeat=", 0) == 0)
            repeat = std::max(1, std::atoi(arg.c_str() + 9));
        else if (arg.rfind("--k=", 0) == 0)
            body_k = std::atof(arg.c_str() + 4);
        else if (arg.rfind("--fourier=", 0) == 0)
            body_order = std::max(0, std::atoi(arg.c_str() + 10));
        else if (arg == "--write")
            write_only = true;
        else if (arg == "--formulation=nullfiel")
            formulation = "NULLFIEL";
        else if (arg == "--formulation=coupling")
            formulation = "COUPLING";
        else
            cases.push_back(arg);
    }
    if (cases.empty())
        cases = {"merid:40", "merid:80", "merid:160", "merid:320", "cyl:2",
                 "cyl:4",    "cyl:6",    "prism:2",   "prism:4",   "prism:6"};
    if (write_only) {
        // The command files alone, in the current directory (KIND_SIZE.zeb; a meridian's HELMHOLT run as
        // merid_L_h.zeb), to run by hand.
        for (const std::string& c : cases) {
            const std::size_t colon = c.find(':');
            const std::string kind = c.substr(0, colon);
            const int size = colon == std::string::npos ? 0 : std::atoi(c.c_str() + colon + 1);
            const std::string job = kind + "_" + std::to_string(size);
            std::size_t nodes = 0;
            if (kind == "merid") {
                zebtest::write_file(job + ".zeb", zebtest::plane_wave_meridian_commands(size, true));
                zebtest::write_file(job + "_h.zeb", zebtest::plane_wave_meridian_commands(size, false));
            } else {
                zebtest::write_file(job + ".zeb", body_commands(kind == "prism", size, formulation, nodes));
            }
        }
        return 0;
    }
    zebtest::TempDir dir;
    std::printf("threads: %s; cores online: %u; load average at the start: %.1f\n",
                threads > 0 ? std::to_string(threads).c_str() : "the run's own choice",
                std::thread::hardware_concurrency(), zebbench::load_average());
    std::printf("%-10s %6s %10s %10s %10s %10s %8s %12s %12s %7s %6s\n", "case", "nodes", "wall", "CPU", "solution",
                "judges", "share", "wall/HELMH", "CPU/HELMH", "listed", "load");
    for (const std::string& c : cases) {
        const std::size_t colon = c.find(':');
        const std::string kind = c.substr(0, colon);
        const int size = colon == std::string::npos ? 0 : std::atoi(c.c_str() + colon + 1);
        if (size <= 0 || (kind != "merid" && kind != "cyl" && kind != "prism")) {
            std::fprintf(stderr, "unknown case %s\n", c.c_str());
            return 2;
        }
        std::size_t nodes = static_cast<std::size_t>(2 * size + 1);
        const std::string commands = kind == "merid" ? zebtest::plane_wave_meridian_commands(size, true)
                                                     : body_commands(kind == "prism", size, formulation, nodes);
        const Figures f = least(commands, threads, repeat);
        Figures h;
        if (kind == "merid") h = least(zebtest::plane_wave_meridian_commands(size, false), threads, repeat);
        std::printf("%-10s %6zu %10s %10s %10s %10s %8.3f", c.c_str(), nodes, zebbench::seconds(f.wall).c_str(),
                    zebbench::seconds(f.total).c_str(), zebbench::seconds(f.solution).c_str(),
                    zebbench::seconds(f.judges).c_str(), ratio(f.judges, f.total));
        if (kind == "merid")
            std::printf(" %12.2f %12.2f", ratio(f.wall, h.wall), ratio(f.total, h.total));
        else
            std::printf(" %12s %12s", "", "");
        std::printf(" %7.3f %6.1f%s\n", ratio(f.total, f.child_cpu), zebbench::load_average(),
                    f.exit_code != 0 ? (" exit " + std::to_string(f.exit_code)).c_str() : "");
        std::fflush(stdout);
    }
    return 0;
}
