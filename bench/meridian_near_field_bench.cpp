// The cost of a meridian's near field: whole zebsolve runs of the rigid sphere's meridian in a plane wave
// along the axis (HELMHOLT, INTEGRAT 16 4) with 1,500 near-field points, by this build and, in the same
// invocation, by other zebsolve binaries (earlier builds), each with and without its near-field request. The
// near field's cost is the difference of the runs' processor times (user and system, from wait4), each the
// least of R repetitions; the builds run in turn, so that all see the same load. Two sets of points: "field",
// radii 1.05 to 3 a (30 radii by 50 polar angles), and "skin", radii 1.01 to 1.21 a.
// Run by hand in a scratch directory (see README.md):
//   bench_meridian_near_field [--repeat=R] [--threads=T] [--ka=K[,K...]] [--lines=L[,L...]]
//                             [--base=NAME:ZEBSOLVE ...] [--base-messages=DIR]
// R default 5; T the OpenMP threads of every run (default 1); K the reduced wave numbers (default 1);
// L the meridian's lines (default 16 and 32); DIR the message folder of the bases (default this build's).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bench/child_runs.h"
#include "bench/traced_child.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/test_support.h"

namespace {

constexpr char kJob[] = "near";
constexpr double kPi = 3.141592653589793;

// A build: this one (an empty binary) or another zebsolve.
struct Build {
    std::string name, binary;
};

// The near-field request of 1,500 points: 30 radii from FIRST to LAST (times the radius 1) by 50 polar
// angles, the points given as their radius and axial coordinate.
std::string near_request(double first, double last) {
    std::ostringstream s;
    s.precision(10);
    s << "NEARFIEL\nNODES NUMBER 1500\n";
    for (int i = 0; i < 30; ++i) {
        const double radius = first + i * (last - first) / 29.0;
        for (int j = 0; j < 50; ++j) {
            const double theta = (j + 0.5) * kPi / 50.0;
            s << radius * std::sin(theta) << ' ' << radius * std::cos(theta) << " 0\n";
        }
    }
    s << '\n';
    return s.str();
}

// The processor time (user and system, every thread) of the job kJob of the current directory run by BUILD
// on THREADS threads, or a negative figure when the run failed.
double run_cpu(const Build& build, int threads, const std::string& messages) {
    const zebbench::TracedEnd e = zebbench::run_traced_child(kJob, [&](char** argv) {
        const std::string t = std::to_string(threads);
        setenv("OMP_NUM_THREADS", t.c_str(), 1);
        setenv("OPENBLAS_NUM_THREADS", t.c_str(), 1);
        if (!build.binary.empty()) {
            setenv("ZEB_DIR", messages.c_str(), 1);
            execv(build.binary.c_str(), argv);
            _exit(126);
        }
        omp_set_num_threads(threads);
    });
    if (e.exit_code != 0) {
        std::fprintf(stderr, "%s: the run ended with code %d:\n%s\n", build.name.c_str(), e.exit_code,
                     zebtest::read_file("terminal.txt").c_str());
        return -1.0;
    }
    const rusage& u = e.usage;
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

std::vector<double> reals(const std::string& list) {
    std::vector<double> v;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) v.push_back(std::atof(item.c_str()));
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 5, threads = 1;
    std::vector<double> kas = {1.0};
    std::vector<int> lines = {16, 32};
    std::vector<Build> builds = {{"this build", {}}};
    std::string messages = ZEB_MESSAGE_DIR;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const std::string& key) { return arg.substr(key.size()); };
        if (arg.rfind("--repeat=", 0) == 0) {
            repeat = std::max(1, std::atoi(value("--repeat=").c_str()));
        } else if (arg.rfind("--threads=", 0) == 0) {
            threads = std::max(1, std::atoi(value("--threads=").c_str()));
        } else if (arg.rfind("--ka=", 0) == 0) {
            kas = reals(value("--ka="));
        } else if (arg.rfind("--lines=", 0) == 0) {
            lines = zebbench::numbers(value("--lines="));
        } else if (arg.rfind("--base-messages=", 0) == 0) {
            messages = value("--base-messages=");
        } else if (arg.rfind("--base=", 0) == 0) {
            const std::string b = value("--base=");
            const std::size_t colon = b.find(':');
            if (colon == std::string::npos) {
                std::fprintf(stderr, "--base=NAME:ZEBSOLVE\n");
                return 2;
            }
            builds.push_back({b.substr(0, colon), b.substr(colon + 1)});
        } else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    setenv("ZEB_DIR", ZEB_MESSAGE_DIR, 0);
    setenv("NO_EXIT_WAIT", "1", 1);
    setenv("NO_CONSOLE", "1", 1);

    std::printf("threads %d, least of %d; load average %.1f\n\n", threads, repeat, zebbench::load_average());
    std::printf("| ka | lines | points | build | run (processor time) | near field | this build / build |\n");
    std::printf("|---:|---:|---|---|---:|---:|---:|\n");
    struct PointSet {
        const char* name;
        double first, last;
    };
    for (double ka : kas)
        for (int l : lines)
            for (const PointSet& set : {PointSet{"field", 1.05, 3.0}, PointSet{"skin", 1.01, 1.21}}) {
                zebtest::SphereRun run;
                run.set_ka(ka, 1.0);
                run.ng1 = 16;
                zebtest::SphereLoad wave;
                wave.kind = zebtest::SphereLoad::kPlaneWave;
                const std::string bare =
                    zebtest::meridian_command_file("sphere meridian", zebtest::sphere_meridian(l), 1.0, {wave}, run);
                std::string with = bare;
                with.insert(with.rfind("END\n"), near_request(set.first, set.last));
                zebtest::TempDir dir;
                std::vector<double> whole(builds.size(), 1e30), without(builds.size(), 1e30);
                for (int k = 0; k < repeat; ++k)
                    for (std::size_t b = 0; b < builds.size(); ++b) {
                        zebtest::write_file(std::string(kJob) + ".zeb", with);
                        const double w = run_cpu(builds[b], threads, messages);
                        zebtest::write_file(std::string(kJob) + ".zeb", bare);
                        const double o = run_cpu(builds[b], threads, messages);
                        if (w < 0.0 || o < 0.0) return 1;
                        whole[b] = std::min(whole[b], w);
                        without[b] = std::min(without[b], o);
                    }
                const double ours = whole[0] - without[0];
                for (std::size_t b = 0; b < builds.size(); ++b) {
                    const double near = whole[b] - without[b];
                    std::printf("| %g | %d | %s | %s | %s | %s | %.2f |\n", ka, l, set.name, builds[b].name.c_str(),
                                zebbench::seconds(whole[b]).c_str(), zebbench::seconds(near).c_str(), ours / near);
                    std::fflush(stdout);
                }
            }
    std::printf("\nload average %.1f\n", zebbench::load_average());
    return 0;
}
