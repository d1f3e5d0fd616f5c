// The cost of the field-inside check on a meridian: whole runs of PRESSURE FOURIER (SOLVING NULLFIEL and
// COUPLING, FOURIER 8 0) on the meridian of a sphere of 40 to 320 generating lines, harmonic 0 in a wave along
// the axis and OBLICAXI harmonic 2 in a wave at 50 degrees, each in a forked child of this build with the stage
// trace, and SOLVING HELMHOLT on the same meridian and harmonic in the same invocation. Two ratios per row: the
// check's wall time (from its stage to the next) over the whole run, and the FOURIER run over the HELMHOLT run.
// Run by hand (see README.md):
//   bench_meridian_check [--threads=T] [--repeat=R] [LINES ...]
// T the OpenMP and OpenBLAS threads of the runs (default 2); R the repetitions, of which the least times are
// kept (default 3); LINES the generating-line counts (default 40 80 160 320).
//   bench_meridian_check --body [--threads=T] [--repeat=R] [LINES ...]
// The body check of the mesh check instead (body_check.h: the volume, every node's reading with its path along
// the meridian, the rims, the thinnest place), timed in this process (the least of R), beside the whole
// HELMHOLT run it precedes (INTEGRAT 8 4, a wave along the axis at k = 1) in a forked child: on the disk of
// radius 1 and half-thickness 0.01 of LINES lines a face (every node thin, a path each), the prolate
// spheroid 1:100 of 2 LINES lines (every node across the axis) and the sphere of 2 LINES lines.
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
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
#include "solver/control/body_check.h"
#include "solver/sequence/main_sequence.h"
#include "solver/state/run_blocks.h"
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

// ---- The body check on thin meridians ----

using Points = std::vector<std::array<double, 2>>;

Points disk_points(int lines) {
    Points p;
    const double t = 0.01;
    for (int i = 0; i <= 2 * lines; ++i) p.push_back({double(i) / (2 * lines), t});
    p.push_back({1.0, 0.0});
    for (int i = 2 * lines; i >= 0; --i) p.push_back({double(i) / (2 * lines), -t});
    return p;
}

// The spheroid of radius A about the axis and half-length C along it, LINES lines at equal polar steps.
Points spheroid_points(double a, double c, int lines) {
    Points p;
    for (int i = 0; i <= 2 * lines; ++i) {
        const double t = kPi * i / (2 * lines);
        p.push_back({i == 0 || i == 2 * lines ? 0.0 : a * std::sin(t), c * std::cos(t)});
    }
    return p;
}

std::string body_commands(const Points& p) {
    std::ostringstream s;
    s.precision(10);
    s << "* body check\nLANGUAGE ENGLISH\nPROBLEM\nAXI\nNODES\n";
    for (const auto& q : p) s << q[0] << ' ' << q[1] << " 0\n";
    s << "\nELEMENTS\nINTEG3\n";
    for (std::size_t e = 0; 2 * e + 2 < p.size(); ++e) s << 2 * e + 1 << ' ' << 2 * e + 2 << ' ' << 2 * e + 3 << '\n';
    s << "\n\nEXTERNAL\n0 0 10\nPROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\nMATERIAL\nWATER\n2250000000 1000\nFREQUENC\n"
      << 1500.0 / (2.0 * kPi) << "\nALGORITH MEMORY\nSOLVING HELMHOLT\nINTEGRAT\n8 4\nEND\n";
    return s.str();
}

// The meridian P into the solver's mesh blocks, as the reader leaves it.
zeb::MeshView load_points(const Points& p) {
    using namespace zeb;
    zebct3.n = static_cast<int32_t>(p.size());
    zebct3.ne = static_cast<int32_t>((p.size() - 1) / 2);
    for (int32_t i = 1; i <= zebct3.n; ++i) {
        xyzpt1.xyz(1, i) = float(p[std::size_t(i - 1)][0]);
        xyzpt1.xyz(2, i) = float(p[std::size_t(i - 1)][1]);
        xyzpt1.xyz(3, i) = 0.0f;
    }
    int32_t k = 0;
    for (int32_t e = 1; e <= zebct3.ne; ++e) {
        elemen.ityp(e) = kInteg3;
        elemen.ideb(e) = k + 1;
        for (int32_t a = 1; a <= 3; ++a) elemen.list(++k) = 2 * (e - 1) + a;
    }
    elemen.nl = k;
    return solver_mesh();
}

int body_rows(const std::vector<int>& lines, int threads, int repeat) {
    zebtest::TempDir dir;
    zeb::gauss1.ng1 = 8;
    zeb::zebct3.formulation = zeb::kHelmholtz;
    std::printf("threads %d, least of %d, load average %.1f\n", threads, repeat, zebbench::load_average());
    std::printf("| meridian | nodes | check | run | exit | check / run |\n|---|---:|---:|---:|---:|---:|\n");
    for (const int n : lines) {
        const struct {
            std::string what;
            Points p;
        } rows[] = {{"disk 0.01, " + std::to_string(n) + " lines a face", disk_points(n)},
                    {"prolate 1:100, " + std::to_string(2 * n) + " lines", spheroid_points(0.01, 1.0, 2 * n)},
                    {"sphere, " + std::to_string(2 * n) + " lines", spheroid_points(1.0, 1.0, 2 * n)}};
        for (const auto& row : rows) {
            const zeb::MeshView m = load_points(row.p);
            double check = 1e30;
            for (int r = 0; r < repeat; ++r) {
                const auto start = std::chrono::steady_clock::now();
                double parts = 0.0, scale = 0.0;
                volatile double v = zeb::meridian_volume(m, &parts, &scale);
                const std::vector<zeb::MeridianReading> readings = zeb::meridian_readings(m, 8);
                volatile int32_t rim = zeb::thinnest_rim(m, readings).element;
                volatile int32_t node = zeb::thinnest_meridian_place(readings, 8).node;
                (void)v;
                (void)rim;
                (void)node;
                check =
                    std::min(check, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            }
            const Figures f = least(body_commands(row.p), threads, repeat);
            std::printf("| %s | %zu | %.2f ms | %s | %d | %.2f %% |\n", row.what.c_str(), row.p.size(), 1e3 * check,
                        zebbench::seconds(f.whole).c_str(), f.exit_code, f.whole > 0.0 ? 100.0 * check / f.whole : 0.0);
            std::fflush(stdout);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int threads = 2, repeat = 3;
    bool body = false;
    std::vector<int> lines;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--body")
            body = true;
        else if (arg.rfind("--threads=", 0) == 0)
            threads = std::atoi(arg.c_str() + 10);
        else if (arg.rfind("--repeat=", 0) == 0)
            repeat = std::max(1, std::atoi(arg.c_str() + 9));
        else
            lines.push_back(std::atoi(arg.c_str()));
    }
    if (lines.empty()) lines = {40, 80, 160, 320};
    setenv("NO_EXIT_WAIT", "1", 1);
    setenv("ZEB_DIR", ZEB_MESSAGE_DIR, 1);
    if (body) return body_rows(lines, threads, repeat);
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
