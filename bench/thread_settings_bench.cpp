// Whole zebsolve runs with nothing set beside the same runs with every explicit thread setting (1, 2, 4
// and all cores: OMP_NUM_THREADS and OPENBLAS_NUM_THREADS both), on the machine as it is and beside a
// competing load (as many busy processes as cores), in each storage: the ratio of the run with nothing
// set to the best explicit setting, and whether each setting gave the same bits with and without the load.
// In MEMORY storage the bare LAPACK zgetrf + zgetrs of the same order on all cores runs beside them, and
// the whole run with nothing set is given over it; the runs with nothing set and on all cores over the run
// on one thread.
// Run by hand (see README.md):
//   bench_thread_settings [--repeat=R] [--row-seconds=S] [--loads=L[,L]] [STORAGE:M ...]
// STORAGE memory, swapping, diskstor or skyline; M the elements per cube edge of the rigid sphere (18 M^2 + 2
// nodes); default memory:8 memory:12 memory:17 memory:21 swapping:10 diskstor:12 skyline:8. R rounds (default
// 3): in each, every setting runs once, in an order that changes from round to round so that each follows a
// different setting each time (a run right after one on all cores beside the load starts behind), and each
// figure is the median of the rounds. A row goes on past R rounds, up to 10 R, until its runs with nothing set
// took S seconds (default 5), since short runs beside a busy machine vary much from one to the next. The
// median, not the least: over many rounds the least of the best of four settings is the luckiest of 4 R runs
// set against the luckiest of R (bench/README.md); the least ratio is printed beside it. L 0 for the machine
// as it is, 1 with the competing load (default 0,1).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "bench/child_runs.h"
#include "runtime/platform/cpu_load.h"
#include "tests/support/listing.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/test_support.h"

namespace {

using zebbench::Clock;
using zebbench::numbers;
using zebbench::seconds;

struct Case {
    std::string storage;  // memory, swapping, diskstor, skyline
    int m = 0;
};

// The storage commands of the case, in place of the sphere's ALGORITH MEMORY.
std::string storage_commands(const std::string& storage) {
    if (storage == "swapping") return "ALGORITH BLOCKS\nPRIORITY SWAPPING\n";
    if (storage == "diskstor") return "ALGORITH BLOCKS\nPRIORITY DISKSTOR\n";
    if (storage == "skyline") return "ALGORITH SKYLINE\n";
    return "ALGORITH MEMORY\n";
}

// The rigid sphere of M elements per cube edge in a plane wave at ka = M / 2, one bistatic diagram.
std::string command_file(const Case& c, std::size_t& nodes) {
    const zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(c.m, 1.0);
    nodes = mesh.nodes.size();
    zebtest::SphereRun run;
    run.set_ka(c.m / 2.0, 1.0);
    zebtest::SphereLoad wave;
    wave.kind = zebtest::SphereLoad::kPlaneWave;
    std::string commands = zebtest::sphere_command_file("rigid sphere", mesh, 1.0, {wave}, run);
    const std::size_t at = commands.find("ALGORITH MEMORY\n");
    if (at != std::string::npos) commands.replace(at, 16, storage_commands(c.storage));
    commands.insert(commands.rfind("END\n"), "FARFIELD\nPATTERN BISTATIC\nPHI 0\nSPAN THETA 0 180\nSTEP 5\n\n");
    return commands;
}

// One run of the job in the current directory with THREADS in both variables (0: neither set): its wall
// time, and its bits (the results of the listing without times and thread counts, the condition estimate
// and the diagram's file); a negative time when it failed.
double run(int threads, std::string& bits) {
    std::vector<std::string> env = {"VORNE_LANGUAGE=1", "NO_EXIT_WAIT=1", "ZEB_DIR=" ZEB_MESSAGE_DIR};
    for (const char* name : {"OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS"})
        env.push_back(threads > 0 ? std::string(name) + "=" + std::to_string(threads) : std::string(name));
    const auto t0 = Clock::now();
    const zebtest::ChildResult r = zebtest::run_child(ZEB_ZEBSOLVE, {"sphere", "zeb"}, "", env);
    const double t = zebbench::seconds_since(t0);
    if (r.exit_code != 0) {
        std::fprintf(stderr, "run on %d threads ended with code %d:\n%s%s\n", threads, r.exit_code, r.out.c_str(),
                     r.err.c_str());
        return -1.0;
    }
    try {
        bits =
            zebtest::condition_and_results(zebtest::read_file("sphere.lst")) + zebtest::read_file("sphere/sphere.pat");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "run on %d threads: %s\n", threads, e.what());
        return -1.0;
    }
    return t;
}

// The median of TIMES (of the two middle ones for an even count).
double median_of(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    return n % 2 == 1 ? times[n / 2] : 0.5 * (times[n / 2 - 1] + times[n / 2]);
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 3;
    double row_seconds = 5.0;
    std::vector<int> loads = {0, 1};
    std::vector<Case> cases;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--repeat=", 0) == 0) {
            repeat = std::max(1, std::atoi(arg.c_str() + 9));
        } else if (arg.rfind("--row-seconds=", 0) == 0) {
            row_seconds = std::max(0.0, std::atof(arg.c_str() + 14));
        } else if (arg.rfind("--loads=", 0) == 0) {
            loads = numbers(arg.substr(8));
        } else {
            const std::size_t colon = arg.find(':');
            if (colon == std::string::npos) {
                std::fprintf(stderr, "a case is STORAGE:M, not %s\n", arg.c_str());
                return 2;
            }
            cases.push_back({arg.substr(0, colon), std::atoi(arg.c_str() + colon + 1)});
        }
    }
    if (cases.empty())
        cases = {{"memory", 8},    {"memory", 12},   {"memory", 17}, {"memory", 21},
                 {"swapping", 10}, {"diskstor", 12}, {"skyline", 8}};
    const int cores = std::max(1, zeb::cpu_ceiling());
    std::vector<int> settings = {0, 1, 2, 4};
    if (cores > 4) settings.push_back(cores);
    // The steps through the settings, one a round: each prime to their count, so that a round runs each once,
    // and each step gives every setting another one before it.
    std::vector<std::size_t> steps;
    for (std::size_t s = 1; s < settings.size(); ++s)
        if (std::gcd(s, settings.size()) == 1) steps.push_back(s);
    std::printf(
        "%d cores, %d rounds (up to %d until a row's runs with nothing set took %g s), median of the rounds; "
        "load average at the start %.2f\n\n",
        cores, repeat, 10 * repeat, row_seconds, zebbench::load_average());
    std::printf(
        "| storage | nodes | competing load | nothing set | 1 | 2 | 4 | all | best explicit | ratio | ratio of the "
        "least | same bits "
        "with and without load | bare LU (all cores) | nothing set / bare LU | nothing set / 1 | all / 1 | load "
        "average | rounds |\n"
        "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---:|---:|---:|---:|---:|---:|\n");
    std::fflush(stdout);

    for (const Case& c : cases) {
        std::size_t n = 0;
        const std::string commands = command_file(c, n);
        std::map<int, std::string> bits_by_load[2];
        for (int loaded : loads) {
            const zebbench::CompetingLoad load(loaded != 0 ? cores : 0);
            zebtest::TempDir dir;
            zebtest::write_file("sphere.zeb", commands);
            std::map<int, std::vector<double>> times;
            std::vector<double> lu;
            double load_low = zebbench::load_average(), load_high = load_low, spent = 0.0;
            int round = 0;
            for (; round < repeat || (spent < row_seconds && round < 10 * repeat); ++round) {
                const std::size_t step = steps[static_cast<std::size_t>(round) % steps.size()];
                for (std::size_t k = 0; k < settings.size(); ++k) {
                    const int threads = settings[(k * step + static_cast<std::size_t>(round)) % settings.size()];
                    std::string bits;
                    const double t = run(threads, bits);
                    if (t < 0.0) return 1;
                    if (threads == 0) spent += t;
                    times[threads].push_back(t);
                    std::string& kept = bits_by_load[loaded != 0][threads];
                    if (kept.empty()) kept = bits;
                    if (kept != bits) kept = "differs from round to round";
                }
                if (c.storage == "memory") lu.push_back(zebbench::run_bare_lu(cores, n));
                const double now = zebbench::load_average();
                load_low = std::min(load_low, now);
                load_high = std::max(load_high, now);
            }
            std::map<int, double> median, least;
            for (int s : settings) {
                median[s] = median_of(times[s]);
                least[s] = *std::min_element(times[s].begin(), times[s].end());
            }
            int best = settings[1], best_least = settings[1];
            for (int s : settings) {
                if (s > 0 && median[s] < median[best]) best = s;
                if (s > 0 && least[s] < least[best_least]) best_least = s;
            }
            // Same bits with and without the load: known once both loads ran, on the second row.
            std::string same = "-";
            if (loaded != 0 && bits_by_load[0].size() == bits_by_load[1].size()) {
                std::string differ;
                for (int s : settings)
                    if (bits_by_load[0][s] != bits_by_load[1][s])
                        differ += (differ.empty() ? "" : ", ") + (s > 0 ? std::to_string(s) : std::string("not set"));
                same = differ.empty() ? "yes, every setting" : "no: " + differ;
            }
            const double all = median[settings.back()], bare = lu.empty() ? 0.0 : median_of(lu);
            std::printf(
                "| %s | %zu | %s | %s | %s | %s | %s | %s | %s (%d) | %.2f | %.2f | %s | %s | %s | %.2f | %.2f | "
                "%.1f-%.1f | %d |\n",
                c.storage.c_str(), n, loaded != 0 ? "yes" : "no", seconds(median[0]).c_str(),
                seconds(median[1]).c_str(), seconds(median[2]).c_str(), seconds(median[4]).c_str(),
                seconds(all).c_str(), seconds(median[best]).c_str(), best, median[0] / median[best],
                least[0] / least[best_least], same.c_str(), c.storage == "memory" ? seconds(bare).c_str() : "-",
                c.storage == "memory" ? std::to_string(median[0] / bare).substr(0, 4).c_str() : "-",
                median[0] / median[1], all / median[1], load_low, load_high, round);
            std::fflush(stdout);
        }
    }
    return 0;
}
