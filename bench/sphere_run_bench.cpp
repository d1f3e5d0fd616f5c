// Whole-run timing of zebsolve on a rigid sphere of 8-node quadrilaterals in a plane wave, with one bistatic
// far-field diagram, at about 2600 and 8000 nodes, beside the bare LAPACK zgetrf + zgetrs of the same order
// on the same threads (ratio of wall times): wall time, peak memory and the share of each stage (case
// preparation, assembly, solution, surface results, far field), on one thread and on every thread, on the
// machine as it is and again with a competing load that the benchmark starts itself (as many busy processes
// as cores). When a second zebsolve binary is given (an earlier build of the solver), the same command files
// run by it in the same invocation, beside ours, as a ratio of wall times and peak memories.
// Run by hand (see README.md):
//   bench_sphere_run [--repeat=R[,R...]] [--threads=T[,T...]] [--loads=L[,L]] [--directions=D]
//                    [--base=ZEBSOLVE --base-messages=DIR] [M ...]
// M the elements per cube edge (default 12 21: 2594 and 7940 nodes); R the repetitions of each M in turn (the
// last one for the rest; default 1); T the thread counts (default 1 and 0: 0 sets nothing, so that the run
// chooses its counts as a user's run does, and its bare LU runs on every core); L 0 for the machine as
// it is, 1 with the competing load (default 0,1); D the directions of the diagram (default 37: theta 0 to
// 180 degrees by 5); DIR the message folder of the base.
#include <fcntl.h>
#include <omp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/child_runs.h"
#include "bench/traced_child.h"
#include "runtime/blocks.h"
#include "runtime/platform/cpu_load.h"
#include "runtime/startup.h"
#include "solver/kernels/blas.h"
#include "solver/sequence/main_sequence.h"
#include "tests/support/listing.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/test_support.h"

extern "C" void openblas_set_num_threads(int) __attribute__((weak));

namespace {

using zebbench::CompetingLoad;
using zebbench::load_average;
using zebbench::numbers;
using zebbench::run_bare_lu;
using zebbench::seconds;

constexpr char kJob[] = "sphere";

// The stages whose shares are reported: from the first entry of FROM to the first entry of TO ("end": the
// end of the child's run).
struct Stage {
    const char* name;
    const char* from;
    const char* to;
};
constexpr std::array<Stage, 5> kStages = {{
    {"case preparation", "precal", "asszeb"},
    {"assembly", "asszeb", "resol"},
    {"solution", "resol", "edtprs"},
    {"surface results", "edtprs", "dirprs"},
    {"far field", "dirprs", "end"},
}};

// The first entry of each stage.
std::map<std::string, double> read_stages() {
    std::map<std::string, double> at;
    for (const auto& [name, t] : zebbench::read_stage_times()) at.emplace(name, t);
    return at;
}

// The figures of one whole run.
struct Figures {
    double whole = 0.0;
    long peak_kilobytes = 0;
    double cpu = 0.0;                            // processor time of the child, user and system, every thread counted
    std::array<double, kStages.size()> stage{};  // seconds; negative when not known
};

// Runs the job kJob in the current directory in a child on THREADS threads (OpenMP and OpenBLAS; 0: nothing
// set, the run's own choice): the solver's main sequence of this build with the stage trace, or the program
// BINARY with messages from MESSAGES. Wall time from the fork to the end of the wait, peak resident memory
// from wait4.
int run_child(int threads, const std::string& binary, const std::string& messages, Figures& f) {
    const zebbench::TracedEnd e = zebbench::run_traced_child(kJob, [&](char** argv) {
        const std::string t = std::to_string(threads);
        if (threads > 0) {
            setenv("OMP_NUM_THREADS", t.c_str(), 1);
            setenv("OPENBLAS_NUM_THREADS", t.c_str(), 1);
        } else {
            unsetenv("OMP_NUM_THREADS");
            unsetenv("OPENBLAS_NUM_THREADS");
        }
        if (!binary.empty()) {
            setenv("ZEB_DIR", messages.c_str(), 1);
            execv(binary.c_str(), argv);
            _exit(126);
        }
        // This process read the variables when it started: the thread counts are set again here (the run
        // sets them at each stage when nothing is set).
        if (threads > 0) {
            omp_set_num_threads(threads);
            if (openblas_set_num_threads != nullptr) openblas_set_num_threads(threads);
        }
    });
    if (e.exit_code < 0) return -1;
    const double end = e.end;
    const rusage& usage = e.usage;
    f.whole = end - e.start;
    f.peak_kilobytes = usage.ru_maxrss;
    f.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    f.stage.fill(-1.0);
    std::map<std::string, double> at = read_stages();
    if (!at.empty() && !at.count("end")) at["end"] = end;
    for (std::size_t s = 0; s < kStages.size(); ++s)
        if (at.count(kStages[s].from) && at.count(kStages[s].to)) f.stage[s] = at[kStages[s].to] - at[kStages[s].from];
    return e.exit_code;
}

// The least of each figure over repetitions.
void keep_least(Figures& best, const Figures& f, bool first) {
    if (first) {
        best = f;
        return;
    }
    best.whole = std::min(best.whole, f.whole);
    best.peak_kilobytes = std::min(best.peak_kilobytes, f.peak_kilobytes);
    best.cpu = std::min(best.cpu, f.cpu);
    for (std::size_t s = 0; s < kStages.size(); ++s) best.stage[s] = std::min(best.stage[s], f.stage[s]);
}

// The processor times of the end-of-run summary of the listing in the current directory, as "name seconds"
// pairs joined by semicolons; empty when there is no listing, the reader's complaint when it has no times.
std::string listing_times() {
    std::string found;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        if (entry.path().extension() != ".lst") continue;
        try {
            for (const auto& [name, seconds] : zebtest::processor_times(zebtest::read_file(entry.path()))) {
                char text[160];
                std::snprintf(text, sizeof text, "%s %.2f s", name.c_str(), seconds);
                found += (found.empty() ? "" : "; ") + std::string(text);
            }
        } catch (const zebtest::ListingError& e) {
            found += (found.empty() ? "" : "; ") + std::string(e.what());
        }
    }
    return found;
}

// The levels of the far-field diagram of the last run (its pattern file); none, with the reader's complaint on
// the error stream, when it does not read.
std::vector<double> pattern_levels() {
    std::vector<double> levels;
    try {
        for (const auto& row : zebtest::pattern_rows(zebtest::read_file(std::string(kJob) + "/" + kJob + ".pat")))
            levels.push_back(row.second);
    } catch (const zebtest::ListingError& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return levels;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes, repeats = {1}, thread_counts, loads = {0, 1};
    int directions = 37;
    std::string base, base_messages;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* key) {
            const std::size_t n = std::string(key).size();
            return arg.rfind(key, 0) == 0 ? arg.substr(n) : std::string();
        };
        if (arg.rfind("--repeat=", 0) == 0)
            repeats = numbers(value("--repeat="));
        else if (arg.rfind("--threads=", 0) == 0)
            thread_counts = numbers(value("--threads="));
        else if (arg.rfind("--loads=", 0) == 0)
            loads = numbers(value("--loads="));
        else if (arg.rfind("--directions=", 0) == 0)
            directions = std::max(2, std::atoi(value("--directions=").c_str()));
        else if (arg.rfind("--base=", 0) == 0)
            base = value("--base=");
        else if (arg.rfind("--base-messages=", 0) == 0)
            base_messages = value("--base-messages=");
        else
            sizes.push_back(std::atoi(arg.c_str()));
    }
    const int cores = zeb::cpu_ceiling();  // the processors this process is given (mask and quota)
    if (sizes.empty()) sizes = {12, 21};
    if (repeats.empty()) repeats = {1};
    if (thread_counts.empty()) thread_counts = {1, 0};
    if (!base.empty() && base_messages.empty()) {
        std::fprintf(stderr, "--base needs --base-messages (the message folder of that build)\n");
        return 2;
    }
    setenv("ZEB_DIR", ZEB_MESSAGE_DIR, 0);
    setenv("NO_EXIT_WAIT", "1", 1);
    setenv("NO_CONSOLE", "1", 1);

    std::printf(
        "| nodes | competing load | threads | whole run | bare LU | ratio |%s peak memory | processor time | load "
        "average |",
        base.empty() ? "" : " base (ours / base) |");
    for (const Stage& s : kStages) std::printf(" %s |", s.name);
    std::printf(" rest |\n|---:|---:|---:|---:|---:|---:|%s---:|---:|---:|", base.empty() ? "" : "---:|");
    for (std::size_t s = 0; s <= kStages.size(); ++s) std::printf("---:|");
    std::printf("\n");
    std::fflush(stdout);
    std::vector<std::string> base_times, summary;

    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const int m = sizes[i];
        const int repeat = std::max(1, repeats[std::min(i, repeats.size() - 1)]);
        const zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(m, 1.0);
        const std::size_t n = mesh.nodes.size();
        zebtest::SphereRun run;
        run.set_ka(m / 2.0, 1.0);  // 8 elements per wavelength round a great circle of 4 M elements
        zebtest::SphereLoad wave;
        wave.kind = zebtest::SphereLoad::kPlaneWave;  // travelling along +z
        std::string commands = zebtest::sphere_command_file("rigid sphere", mesh, 1.0, {wave}, run);
        char diagram[128];
        std::snprintf(diagram, sizeof diagram, "FARFIELD\nPATTERN BISTATIC\nPHI 0\nSPAN THETA 0 180\nSTEP %.10g\n\n",
                      180.0 / (directions - 1));
        commands.insert(commands.rfind("END\n"), diagram);

        for (int loaded : loads) {
            const CompetingLoad load(loaded != 0 ? cores : 0);
            std::map<int, Figures> by_threads;
            for (int threads : thread_counts) {
                zebtest::TempDir dir;
                zebtest::write_file(std::string(kJob) + ".zeb", commands);
                // Each figure is the least of the repetitions (the machine is shared); ours, the bare LU and
                // the base run in turn, so that all see the same load.
                Figures ours, theirs, f;
                double lu = 0.0;
                double load_low = load_average(), load_high = load_low;
                std::string times;
                double apart = 0.0;  // largest difference of the diagrams' levels, ours and the base's (dB)
                for (int k = 0; k < repeat; ++k) {
                    int code = run_child(threads, {}, {}, f);
                    if (code != 0) {
                        std::fprintf(stderr, "run of %zu nodes ended with code %d:\n%s\n", n, code,
                                     zebtest::read_file("terminal.txt").c_str());
                        return 1;
                    }
                    keep_least(ours, f, k == 0);
                    const std::vector<double> levels = pattern_levels();
                    if (levels.size() != std::size_t(directions)) {
                        std::fprintf(stderr, "run of %zu nodes: %zu directions in the diagram\n", n, levels.size());
                        return 1;
                    }
                    const double t = run_bare_lu(threads > 0 ? threads : cores, n);
                    if (t < 0.0) {
                        std::fprintf(stderr, "bare LU of order %zu failed\n", n);
                        return 1;
                    }
                    lu = k == 0 ? t : std::min(lu, t);
                    if (!base.empty()) {
                        code = run_child(threads, base, base_messages, f);
                        if (code != 0) {
                            std::fprintf(stderr, "base run of %zu nodes ended with code %d:\n%s\n", n, code,
                                         zebtest::read_file("terminal.txt").c_str());
                            return 1;
                        }
                        if (k == 0 || f.whole < theirs.whole) times = listing_times();
                        const std::vector<double> base_levels = pattern_levels();
                        if (base_levels.size() != levels.size()) {
                            std::fprintf(stderr, "base run of %zu nodes: %zu directions in the diagram\n", n,
                                         base_levels.size());
                            return 1;
                        }
                        for (std::size_t d = 0; d < levels.size(); ++d)
                            apart = std::max(apart, std::abs(levels[d] - base_levels[d]));
                        keep_least(theirs, f, k == 0);
                    }
                    const double now_load = load_average();
                    load_low = std::min(load_low, now_load);
                    load_high = std::max(load_high, now_load);
                }
                by_threads[threads] = ours;
                std::string peak = std::to_string(ours.peak_kilobytes / 1024) + " MB", against;
                if (!base.empty()) {
                    char ratio[96];
                    std::snprintf(ratio, sizeof ratio, " %s (%.2f) |", seconds(theirs.whole).c_str(),
                                  ours.whole / theirs.whole);
                    against = ratio;
                    peak += " / " + std::to_string(theirs.peak_kilobytes / 1024) + " MB";
                    char levels[64];
                    std::snprintf(levels, sizeof levels, "; diagrams apart by at most %.3g dB", apart);
                    base_times.push_back(std::to_string(n) + " nodes, " + std::to_string(threads) +
                                         " threads, base: " + times + levels);
                }
                const std::string shown = threads > 0 ? std::to_string(threads) : "not set";
                std::printf("| %zu | %s | %s | %s | %s | %.2f |%s %s | %s | %.1f-%.1f |", n, loaded ? "yes" : "no",
                            shown.c_str(), seconds(ours.whole).c_str(), seconds(lu).c_str(), ours.whole / lu,
                            against.c_str(), peak.c_str(), seconds(ours.cpu).c_str(), load_low, load_high);
                double rest = ours.whole;
                for (double s : ours.stage) {
                    if (s < 0.0)
                        std::printf(" ? |");
                    else
                        std::printf(" %s (%.0f %%) |", seconds(s).c_str(), 100.0 * s / ours.whole);
                    rest -= std::max(0.0, s);
                }
                std::printf(" %.0f %% |\n", 100.0 * rest / ours.whole);
                std::fflush(stdout);
            }
            // Against one thread: the whole run, and the assembly's parallel efficiency (its time on one
            // thread over T times its time on T threads).
            if (by_threads.count(1)) {
                const Figures& one = by_threads[1];
                for (const auto& [threads, f] : by_threads) {
                    if (threads == 1) continue;
                    char line[256];
                    std::snprintf(line, sizeof line,
                                  "%zu nodes, %s competing load, %s threads: whole run %.2f of one thread's, "
                                  "assembly efficiency %.0f %% of %d",
                                  n, loaded ? "with" : "no", threads > 0 ? std::to_string(threads).c_str() : "unset",
                                  f.whole / one.whole,
                                  100.0 * one.stage[1] / ((threads > 0 ? threads : cores) * f.stage[1]),
                                  threads > 0 ? threads : cores);
                    summary.push_back(line);
                }
            }
        }
    }
    if (!summary.empty()) {
        std::printf("\nAgainst one thread:\n");
        for (const std::string& line : summary) std::printf("  %s\n", line.c_str());
    }
    if (!base_times.empty()) {
        std::printf(
            "\nProcessor times of the base's listing (its quickest run), and the far-field levels of ours "
            "and the base's:\n");
        for (const std::string& line : base_times) std::printf("  %s\n", line.c_str());
    }
}
