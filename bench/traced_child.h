// The solver's main sequence of this build run in a forked child with the stage trace, for the benchmarks
// that time its stages: the child writes the monotonic time of every stage entry, and of its end, to
// kStageFile in the current directory, which the parent reads after the wait.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/startup.h"
#include "solver/sequence/main_sequence.h"
#include "solver/state/stage_trace.h"

namespace zebbench {

inline constexpr char kStageFile[] = "stages.txt";

// Seconds of the monotonic clock, which the child and this process share.
inline double monotonic_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline void note_stage_time(const char* stage) {
    std::ofstream out(kStageFile, std::ios::app);
    out.precision(15);
    out << stage << ' ' << monotonic_now() << '\n';
}

// Stage observer of the child: the time of every stage entry, and of the end of the run (at exit).
inline void note_stage(std::string_view stage, int32_t) {
    static const bool at_exit = std::atexit([] { note_stage_time("end"); }) == 0;
    (void)at_exit;
    note_stage_time(std::string(stage).c_str());
}

// The stage entries the child wrote, in order.
inline std::vector<std::pair<std::string, double>> read_stage_times() {
    std::vector<std::pair<std::string, double>> at;
    std::ifstream in(kStageFile);
    std::string name;
    double t;
    while (in >> name >> t) at.emplace_back(name, t);
    return at;
}

// How a traced child ended: its exit code (128 + the signal when killed; -1 when it could not be started or
// waited for), the monotonic times of the fork and of the end of the wait, its resources.
struct TracedEnd {
    int exit_code = -1;
    double start = 0.0, end = 0.0;
    rusage usage{};
};

// Runs the job JOB of the current directory in a forked child, its terminal output on terminal.txt and its
// input from /dev/null: SETUP (thread counts; it may also exec another program with the ARGV it is given)
// and then the solver's main sequence with the stage trace on a fresh kStageFile.
template <class Setup>
TracedEnd run_traced_child(const char* job, Setup&& setup) {
    std::remove(kStageFile);
    std::fflush(nullptr);
    TracedEnd e;
    e.start = monotonic_now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open("terminal.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || in < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0 || dup2(in, 0) < 0) _exit(125);
        std::string name = "zebsolve", word = job, kind = "zeb";
        char* argv[] = {name.data(), word.data(), kind.data(), nullptr};
        setup(argv);
        zeb::program_profile = {.pool_units = 21, .buffer_chars = 20000, .interactive_exit = true};
        zeb::stage_observer = note_stage;
        zeb::program_entry(3, argv);
        zeb::MAIN__();
    }
    int status = 0;
    if (pid < 0 || wait4(pid, &status, 0, &e.usage) != pid) return e;
    e.end = monotonic_now();
    e.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return e;
}

}  // namespace zebbench
