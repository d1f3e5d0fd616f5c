// The cost of sending the staged files to the disk: whole zebsolve runs of a pre-generation (GENERATI
// PRE-VOR) on the rigid sphere of the whole-run bench, the same binary with its syncs and, in turn, with
// them made empty by a preloaded library (no_sync.cpp), as a ratio of wall times; beside it the wall time
// spent in the syncs themselves (sync_clock.cpp), which a shared machine's load disturbs far less.
// Run by hand (see README.md):
//   bench_staged_sync [--repeat=R] [M]
// M the elements per cube edge (default 21: 7940 nodes); R the runs of each kind, in turn (default 3).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/sphere_cases.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
constexpr char kJob[] = "sphere";

// The pre-generation of the sphere of M elements per cube edge at ka = M / 2, as bench_sphere_run's case: a
// radiation case whose displacements the structural package gives and a plane wave along +z.
std::string commands(int m) {
    const zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(m, 1.0);
    zebtest::SphereRun run;
    run.set_ka(m / 2.0, 1.0);
    run.time_sign = 1;  // the coupling's time convention
    zebtest::SphereLoad wave;
    wave.kind = zebtest::SphereLoad::kPlaneWave;
    std::string text = zebtest::sphere_command_file("rigid sphere, pre-generation", mesh, 1.0, {wave}, run);
    const std::string loads = "PROPAGAT SCATTERI";
    text.insert(text.find(loads), "GENERATI PRE-VOR\nPROPAGAT RADIATIO\n\n");
    return text;
}

// One run in a fresh folder; its wall time in seconds, negative when it failed. PRELOAD: the library that
// makes the syncs empty, or "".
double run(const std::string& text, bool sync, double& bytes, double& in_syncs) {
    zebtest::TempDir dir;
    zebtest::write_file(std::string(kJob) + ".zeb", text);
    const std::string clock = fs::absolute("syncs.txt").string();
    std::vector<std::string> env{"VORNE_LANGUAGE=1", "ZEB_SYNC_TIME_FILE=" + clock,
                                 std::string("LD_PRELOAD=") + (sync ? ZEB_SYNC_CLOCK : ZEB_NO_SYNC)};
    std::fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const zebtest::ChildResult r = zebtest::run_child(ZEB_ZEBSOLVE, {kJob, "zeb"}, "", env);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (r.exit_code != 0) {
        std::fprintf(stderr, "zebsolve ended with %d\n%s%s", r.exit_code, r.out.c_str(), r.err.c_str());
        return -1.0;
    }
    in_syncs = 0.0;
    if (sync) std::ifstream(clock) >> in_syncs;
    fs::remove(clock);
    bytes = 0.0;
    for (const auto& e : fs::recursive_directory_iterator("."))
        if (e.is_regular_file()) bytes += static_cast<double>(e.file_size());
    return t;
}

double load_average() {
    double load = -1.0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 == 1 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 3, m = 21;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--repeat=", 0) == 0)
            repeat = std::max(1, std::atoi(a.c_str() + 9));
        else
            m = std::atoi(a.c_str());
    }
    ::setenv("ZEB_DIR", ZEB_MESSAGE_DIR, 0);
    ::setenv("NO_EXIT_WAIT", "1", 1);
    const std::string text = commands(m);
    const std::size_t nodes = zebtest::sphere_of_quadrilaterals(m, 1.0).nodes.size();
    std::vector<double> synced, unsynced, shares;
    double bytes = 0.0, in_syncs = 0.0;
    for (int k = 0; k < repeat; ++k) {
        // The two kinds in turn, the first alternating, so that both see the same load.
        for (const bool sync : {k % 2 == 0, k % 2 != 0}) {
            const double t = run(text, sync, bytes, in_syncs);
            if (t < 0) return 1;
            (sync ? synced : unsynced).push_back(t);
            if (sync) shares.push_back(in_syncs / t);
            std::printf("%5zu nodes, %s: %.2f s", nodes, sync ? "synced  " : "no syncs", t);
            if (sync) std::printf(", of which %.3f s in the syncs (%.2f %%)", in_syncs, 100.0 * in_syncs / t);
            std::printf(" (load %.1f)\n", load_average());
            std::fflush(stdout);
        }
    }
    std::printf(
        "%zu nodes, %.0f MB written: median %.2f s synced / %.2f s without syncs = %.3f; least %.3f; "
        "in the syncs: median %.2f %% of the run\n",
        nodes, bytes / 1e6, median(synced), median(unsynced), median(synced) / median(unsynced),
        *std::min_element(synced.begin(), synced.end()) / *std::min_element(unsynced.begin(), unsynced.end()),
        100.0 * median(shares));
    return 0;
}
