// A whole zebsolve run inside a test or benchmark: the solver's main sequence on a command file, in a forked
// child so that its exit ends only the child, with an observer on the stage trace that can keep what the
// stages leave in memory (the solved surface pressures) in files the caller reads back. Whoever includes
// this links the solver's libraries and the incident-pressure plug-in.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <complex>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/startup.h"
#include "solver/sequence/main_sequence.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"
#include "tests/support/test_support.h"

namespace zebtest {

struct SolverRun {
    int exit_code = -1;       // the child's exit status, or 128 + signal
    std::string terminal;     // its terminal output (standard output and error)
    double seconds = 0.0;     // wall time of the whole run
    long peak_kilobytes = 0;  // the child's peak resident memory
};

// Runs the solver on COMMANDS, written as the command file of job JOB in the current directory, the job-name
// dialogue answered by the words JOB and "zeb", standard input empty; OBSERVER (may be null) sees every
// stage entry of the run.
inline SolverRun run_solver_in_child(const std::string& commands, zeb::StageObserver observer,
                                     const std::string& job = "sphere") {
    write_file(job + ".zeb", commands);
    std::cout.flush();
    std::fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open("terminal.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || in < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0 || dup2(in, 0) < 0) _exit(125);
        zeb::program_profile = {.pool_units = 21, .buffer_chars = 20000, .interactive_exit = true};
        zeb::stage_observer = observer;
        std::string name = "zebsolve", word = job, kind = "zeb";
        char* argv[] = {name.data(), word.data(), kind.data(), nullptr};
        zeb::program_entry(3, argv);
        zeb::MAIN__();
    }
    SolverRun r;
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.peak_kilobytes = usage.ru_maxrss;
    r.terminal = read_file("terminal.txt");
    return r;
}

// ---- The solved surface pressures ----

constexpr char kSolutionFile[] = "solution.bin";

// Stage observer: when the surface printing begins, keeps the node count, the load-case count and the
// solved right-hand sides B (n values per load case) in kSolutionFile.
inline void keep_solution(std::string_view stage, int32_t) {
    if (stage != "edtprs") return;
    const int32_t n = zeb::zebct3.n, cases = zeb::zebct3.load_cases;
    std::ofstream out(kSolutionFile, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&n), sizeof n);
    out.write(reinterpret_cast<const char*>(&cases), sizeof cases);
    for (int32_t l = 1; l <= cases; ++l)
        out.write(reinterpret_cast<const char*>(&zeb::matri9.b(int64_t{l - 1} * zeb::matri9.ld + 1)),
                  std::streamsize(sizeof(std::complex<double>)) * n);
}

// The surface pressures that keep_solution kept: node i of load case L at p[(L - 1) n + i - 1].
struct SurfacePressures {
    int n = 0, cases = 0;
    std::vector<std::complex<double>> p;
    std::complex<double> at(int node, int load) const { return p[std::size_t(load - 1) * n + node - 1]; }
};

inline SurfacePressures read_solution() {
    SurfacePressures s;
    std::ifstream in(kSolutionFile, std::ios::binary);
    if (!in) return s;
    in.read(reinterpret_cast<char*>(&s.n), sizeof s.n);
    in.read(reinterpret_cast<char*>(&s.cases), sizeof s.cases);
    if (!in || s.n <= 0 || s.cases <= 0) return {};
    s.p.resize(std::size_t(s.n) * s.cases);
    in.read(reinterpret_cast<char*>(s.p.data()), std::streamsize(sizeof(std::complex<double>) * s.p.size()));
    return in ? s : SurfacePressures{};
}

}  // namespace zebtest
