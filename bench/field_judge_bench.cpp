// The field judge's share of a run whose near field is large: the rigid sphere of 650 nodes (8-node
// quadrilaterals, the cube's faces cut 6 x 6) in a plane wave at ka 1 in water, SOLVING COUPLING with PRESSURE
// QUADRATI (MAXDEGRE 4), ALGORITH MEMORY, and D near-field diagrams of 361 points each (PATTERN BISTATIC, phi
// 0 to 360 by 1 degree, at THETA 10 to 162 degrees and distances 1.5 to 3 radii). Whole zebsolve runs, in a
// forked child: the listing's processor times (every thread counted) of the judges of the solution ("checks of
// the solution", whose largest part was the field judge), of the near-field stage and of the whole run, the
// judges' share of the run, and the field judge's figures (CHKFLD 1) as the listing prints them. Given another
// zebsolve (--before=PATH, e.g. one built from an earlier commit), the same case runs with it too, one after the
// other in each round, and the figures of both are compared line by line: the ratios of the two are taken in
// one run of this program, on the same case, threads and machine. Run by hand (see README.md):
//   bench_field_judge [--before=PATH] [--threads=T] [--repeat=R] [--diagrams=D] [--write]
// T the threads of the runs (OMP_NUM_THREADS and OPENBLAS_NUM_THREADS; 0 sets neither, the run's own choice;
// default 0); R the rounds, the least of each time kept (default 3); D the diagrams (default 20, at most 80);
// --write only writes the command file in the current directory.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "bench/child_runs.h"
#include "tests/support/listing.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/test_support.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kCuts = 6;  // 18 * 6^2 + 2 = 650 nodes

std::string sphere_commands(int diagrams) {
    std::ostringstream s;
    s.precision(10);
    s << "* sphere of 650 nodes, near field\nLANGUAGE ENGLISH\n"
      << zebtest::mesh_commands(zebtest::sphere_of_quadrilaterals(kCuts))
      << "EXTERNAL\n0 0 10\nPROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\nMATERIAL\nWATER\n2.25e9 1000\nFREQUENC\n"
      << 1500.0 / (2 * kPi) << "\nNEARFIEL\n";
    for (int d = 0; d < diagrams; ++d)
        s << "PATTERN BISTATIC THETA " << 10 + 8 * (d % 20) << " DISTANCE " << 1.5 + 0.5 * (d / 5 % 4)
          << " SPAN PHI 0 360 STEP 1\n";
    s << "\nALGORITH MEMORY\nSOLVING COUPLING\nPRESSURE\nQUADRATI\nMAXDEGRE\n4\nINTEGRAT\n4 4 4 4\nEND\n";
    return s.str();
}

struct Figures {
    double wall = -1.0, total = -1.0, judges = -1.0, near = -1.0;
    std::vector<std::string> chkfld;  // the field judge's lines, as printed
    int exit_code = -1;
};

Figures run(const std::string& program, int threads) {
    std::vector<std::string> env = {"VORNE_LANGUAGE=1", "NO_EXIT_WAIT=1", "ZEB_DIR=" ZEB_MESSAGE_DIR};
    for (const char* name : {"OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS"})
        env.push_back(threads > 0 ? std::string(name) + "=" + std::to_string(threads) : std::string(name));
    Figures f;
    const auto t0 = zebbench::Clock::now();
    const zebtest::ChildResult r = zebtest::run_child(program, {"case", "zeb"}, "", env);
    f.wall = zebbench::seconds_since(t0);
    f.exit_code = r.exit_code;
    if (r.exit_code != 0) {
        std::fprintf(stderr, "%s ended with code %d:\n%s%s\n", program.c_str(), r.exit_code, r.out.c_str(),
                     r.err.c_str());
        return f;
    }
    try {
        const std::string lst = zebtest::read_file("case.lst");
        for (const auto& [name, seconds] : zebtest::processor_times(lst)) {
            if (name == "checks of the solution") f.judges = seconds;
            if (name == "near-field pressure") f.near = seconds;
        }
        f.total = zebtest::number_after(lst, "total CPU time:");
        std::istringstream in(lst);
        for (std::string line; std::getline(in, line);)
            if (line.find("error figure of the field") != std::string::npos) f.chkfld.push_back(line);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "listing: %s\n", e.what());
    }
    return f;
}

// The least of each time over the rounds; the figures of the first.
void keep_least(Figures& best, const Figures& f, bool first) {
    if (first) {
        best = f;
        return;
    }
    best.wall = std::min(best.wall, f.wall);
    best.total = std::min(best.total, f.total);
    best.judges = std::min(best.judges, f.judges);
    best.near = std::min(best.near, f.near);
}

double ratio(double a, double b) { return b > 0.0 ? a / b : -1.0; }

void print_row(const char* name, const Figures& f) {
    std::printf("%-7s %9.2f %9.2f %9.2f %9.2f %8.3f %8.3f %7zu%s\n", name, f.wall, f.total, f.near, f.judges,
                ratio(f.judges, f.total), ratio(f.judges, f.near), f.chkfld.size(),
                f.exit_code != 0 ? (" exit " + std::to_string(f.exit_code)).c_str() : "");
}

}  // namespace

int main(int argc, char** argv) {
    int threads = 0, repeat = 3, diagrams = 20;
    bool write_only = false;
    std::string before;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--threads=", 0) == 0)
            threads = std::max(0, std::atoi(arg.c_str() + 10));
        else if (arg.rfind("--repeat=", 0) == 0)
            repeat = std::max(1, std::atoi(arg.c_str() + 9));
        else if (arg.rfind("--diagrams=", 0) == 0)
            diagrams = std::clamp(std::atoi(arg.c_str() + 11), 1, 80);
        else if (arg.rfind("--before=", 0) == 0)
            before = arg.substr(9);
        else if (arg == "--write")
            write_only = true;
        else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    const std::string commands = sphere_commands(diagrams);
    if (write_only) {
        zebtest::write_file("sphere650_near.zeb", commands);
        return 0;
    }
    zebtest::TempDir dir;
    zebtest::write_file("case.zeb", commands);
    std::printf(
        "sphere of 650 nodes, COUPLING QUADRATI, %d near-field diagrams of 361 points; threads: %s; cores "
        "online: %u; load average (/proc/loadavg, 1 min) at the start: %.1f\n",
        diagrams, threads > 0 ? std::to_string(threads).c_str() : "the run's own choice",
        std::thread::hardware_concurrency(), zebbench::load_average());
    Figures now, earlier;
    for (int k = 0; k < repeat; ++k) {
        keep_least(now, run(ZEB_ZEBSOLVE, threads), k == 0);
        if (!before.empty()) keep_least(earlier, run(before, threads), k == 0);
    }
    std::printf("%-7s %9s %9s %9s %9s %8s %8s %7s\n", "run", "wall s", "CPU s", "near s", "judges s", "share", "/near",
                "CHKFLD");
    if (!before.empty()) print_row("before", earlier);
    print_row("this", now);
    if (!before.empty()) {
        std::printf("judges this/before %.4f; run CPU this/before %.3f; near-field stage this/before %.3f\n",
                    ratio(now.judges, earlier.judges), ratio(now.total, earlier.total), ratio(now.near, earlier.near));
        std::printf("CHKFLD lines %s\n", now.chkfld == earlier.chkfld ? "the same, character for character"
                                                                      : "DIFFERENT (below, before then this)");
        if (now.chkfld != earlier.chkfld)
            for (std::size_t i = 0; i < std::max(now.chkfld.size(), earlier.chkfld.size()); ++i)
                std::printf("%s\n%s\n", i < earlier.chkfld.size() ? earlier.chkfld[i].c_str() : "-",
                            i < now.chkfld.size() ? now.chkfld[i].c_str() : "-");
    }
    for (const std::string& line : now.chkfld) std::printf("%s\n", line.c_str());
    std::printf("load average at the end: %.1f\n", zebbench::load_average());
    return now.exit_code == 0 ? 0 : 1;
}
