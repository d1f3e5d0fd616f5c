// The cost of the field-inside check on a meridian: whole runs of PRESSURE FOURIER (SOLVING NULLFIEL and
// COUPLING, FOURIER 8 0) on the meridian of a sphere of 40 to 320 generating lines, harmonic 0 in a wave along
// the axis and OBLICAXI harmonic 2 in a wave at 50 degrees, each in a forked child of this build with the stage
// trace, and SOLVING HELMHOLT on the same meridian and harmonic in the same invocation. Two ratios per row: the
// check's wall time (from its stage to the next) over the whole run, and the FOURIER run over the HELMHOLT run.
// Run by hand (see README.md):
//   bench_meridian_check [--threads=T] [--repeat=R] [LINES ...]
// T the OpenMP and OpenBLAS threads of the runs (default 2); R the repetitions, of which the least times are
// kept (default 3); LINES the generating-line counts (default 40 80 160 320).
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
#include "tests/support/test_support.h"

extern "C" void openblas_set_num_threads(int) __attribute__((weak));

namespace {

constexpr char kJob[] = "merid";
constexpr double kPi = 3.14159265358979323846;

// The command file: the meridian of LINES 3-node lines of the sphere of radius 1, rigid in a plane wave at
// ka 2.5, harmonic 0 along the axis or OBLICAXI harmonic HARMONIC at 50 degrees from it, solved by FORM.
std::string commands(int lines, int harmonic, const std::string& form) {
    std::ostringstream s;
    s.precision(10);
    s << "* meridian check\nLANGUAGE ENGLISH\nPROBLEM\n"
      << (harmonic == 0 ? std::string("AXI\n") : "OBLICAXI\nNHARMONI " + std::to_string(harmonic) + "\n") << "NODES\n";
    for (int i = 0; i <= 2 * lines; ++i) {
        const double t = i * kPi / (2 * lines);
        s << (i == 0 || i == 2 * lines ? 0.0 : std::sin(t)) << ' ' << std::cos(t) << " 0\n";
    }
    s << "\nELEMENTS\nINTEG3\n";
    for (int e = 0; e < lines; ++e) s << 2 * e + 1 << ' ' << 2 * e + 2 << ' ' << 2 * e + 3 << '\n';
    s << "\n\nEXTERNAL\n0 0 10\nPROPAGAT SCATTERI\nPLANEWAV\n1\n1 " << (harmonic == 0 ? 0 : 50)
      << " 0\nMATERIAL\nWATER\n2250000000 1000\nFREQUENC\n"
      << 2.5 * 1500.0 / (2.0 * kPi) << "\nALGORITH MEMORY\n";
    const std::string gauss = harmonic == 0 ? "16 4" : "16 8";
    if (form == "HELMHOLT")
        s << "SOLVING HELMHOLT\nINTEGRAT\n" << gauss << '\n';
    else
        s << "SOLVING " << form << "\nPRESSURE\nFOURIER\nFOURIER\n8 0\nMAXDEGRE\n20\nINTEGRAT\n" << gauss << " 16 16\n";
    s << "END\n";
    return s.str();
}

struct Figures {
    double whole = -1.0, check = 0.0;
    int exit_code = -1;
};

// One run of COMMANDS in a child on THREADS threads: its wall time and that of the check (chkext to the
// stage after it, or to the end of a refused run).
Figures run_child(const std::string& text, int threads) {
    zebtest::write_file(std::string(kJob) + ".zeb", text);
    const zebbench::TracedEnd e = zebbench::run_traced_child(kJob, [&](char**) {
        omp_set_num_threads(threads);
        if (openblas_set_num_threads != nullptr) openblas_set_num_threads(threads);
    });
    Figures f;
    if (e.exit_code < 0) return f;
    const double end = e.end;
    f.whole = end - e.start;
    f.exit_code = e.exit_code;
    double from = -1.0;
    for (const auto& [stage, t] : zebbench::read_stage_times()) {
        if (from >= 0.0) {
            f.check += t - from;
            from = -1.0;
        }
        if (stage == "chkext") from = t;
    }
    if (from >= 0.0) f.check += end - from;
    return f;
}

Figures least(const std::string& text, int threads, int repeat) {
    Figures best;
    for (int r = 0; r < repeat; ++r) {
        const Figures f = run_child(text, threads);
        if (best.whole < 0.0 || f.whole < best.whole) best = f;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    int threads = 2, repeat = 3;
    std::vector<int> lines;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--threads=", 0) == 0)
            threads = std::atoi(arg.c_str() + 10);
        else if (arg.rfind("--repeat=", 0) == 0)
            repeat = std::max(1, std::atoi(arg.c_str() + 9));
        else
            lines.push_back(std::atoi(arg.c_str()));
    }
    if (lines.empty()) lines = {40, 80, 160, 320};
    setenv("NO_EXIT_WAIT", "1", 1);
    setenv("ZEB_DIR", ZEB_MESSAGE_DIR, 1);
    zebtest::TempDir dir;
    std::printf("threads %d, least of %d, load average %.1f\n", threads, repeat, zebbench::load_average());
    std::printf("| harmonic | lines | formulation | exit | run | check | check / run | HELMHOLT | run / HELMHOLT |\n");
    std::printf("|---:|---:|---|---:|---:|---:|---:|---:|---:|\n");
    for (const int harmonic : {0, 2}) {
        for (const int n : lines) {
            const Figures helmholtz = least(commands(n, harmonic, "HELMHOLT"), threads, repeat);
            for (const char* form : {"NULLFIEL", "COUPLING"}) {
                const Figures f = least(commands(n, harmonic, form), threads, repeat);
                std::printf("| %d | %d | %s | %d | %s | %s | %.2f | %s | %.2f |\n", harmonic, n, form, f.exit_code,
                            zebbench::seconds(f.whole).c_str(), zebbench::seconds(f.check).c_str(),
                            f.whole > 0.0 ? f.check / f.whole : 0.0, zebbench::seconds(helmholtz.whole).c_str(),
                            f.whole / helmholtz.whole);
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
