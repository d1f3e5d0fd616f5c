// A whole zebsolve run inside a test or benchmark: the solver's main sequence on a command file, in a forked
// child so that its exit ends only the child, with an observer on the stage trace and an allocator of the
// named arrays that can keep what the stages leave in memory (the solved surface pressures, the field
// values) in files the caller reads back. Whoever includes this links the solver's libraries and the
// incident-pressure plug-in.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/named_arrays.h"
#include "runtime/startup.h"
#include "solver/control/case_sizes.h"
#include "solver/sequence/main_sequence.h"
#include "solver/state/field_blocks.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"
#include "tests/support/keeping_allocator.h"
#include "tests/support/test_support.h"

namespace zebtest {

struct SolverRun {
    int exit_code = -1;        // the child's exit status, or 128 + signal
    std::string terminal;      // its terminal output (standard output and error)
    double seconds = 0.0;      // wall time of the whole run
    long peak_kilobytes = 0;   // the child's peak resident memory
    double cpu_seconds = 0.0;  // the child's processor time, user and system, every thread counted
};

// Runs the solver on COMMANDS, written as the command file of job JOB in the current directory, the job-name
// dialogue answered by the words JOB and "zeb", standard input empty; OBSERVER (may be null) sees every
// stage entry of the run, and ALLOCATOR (when given) serves the run's named arrays.
inline SolverRun run_solver_in_child(const std::string& commands, zeb::StageObserver observer,
                                     const std::string& job = "sphere", zeb::ArrayAllocator* allocator = nullptr) {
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
        if (allocator) zeb::set_array_allocator(allocator);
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
    r.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    r.terminal = read_file("terminal.txt");
    return r;
}

// ---- The solved surface pressures ----

constexpr char kSolutionFile[] = "solution.bin";

// Whether STAGE is the one before which "B" holds the solved unknowns: the reconstruction of the nodal
// pressures when the solution is a Fourier series (it replaces the coefficients), the surface printing
// otherwise.
inline bool unknowns_stage(std::string_view stage) {
    const bool series = zeb::series_gives_nodal_pressures() && zeb::zebct3.load_cases != 0;
    return stage == (series ? "cnnodp" : "edtprs");
}

// Stage observer: when the solved unknowns stand in "B", keeps the node count, the load-case count and the
// solved right-hand sides B (n values per load case) in kSolutionFile.
inline void keep_solution(std::string_view stage, int32_t) {
    if (!unknowns_stage(stage)) return;
    // A solution in Fourier terms has fewer rows than nodes: only the rows "B" holds are kept.
    const int32_t n = std::min(zeb::zebct3.n, zeb::matri9.ld), cases = zeb::zebct3.load_cases;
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

// ---- The field values ----

constexpr char kFieldFile[] = "fields.bin";

// The allocator of the named arrays that keeps the field values: the runtime's own, except that when the
// field tables release the "FDIR" of a bistatic diagram (after its last table, on the last decomposition
// case, no solver stage reporting itself in between) it first appends to kFieldFile the diagram's global
// number g (far field j, near field 80 + j), its point count, the load-case count and the values, load case
// after load case. The far and near fields of one run both append, so each run needs a fresh directory.
class FieldKeeper final : public KeepingAllocator {
    void keep(const void* ref, int64_t allocated_n, const zeb::Allocation& a) override {
        constexpr int32_t kBistatic = 2;
        for (int32_t g = 1; g <= zeb::kMaxRequests; ++g) {
            if (ref != &zeb::dirc2.a(g) || zeb::dirc7.mode(g) != kBistatic) continue;
            const int32_t np = zeb::dirc7.ndir(g), cases = zeb::zebct3.load_cases;
            if (a.first == nullptr || int64_t{np} * cases > allocated_n) return;
            std::ofstream out(kFieldFile, std::ios::binary | std::ios::app);
            out.write(reinterpret_cast<const char*>(&g), sizeof g);
            out.write(reinterpret_cast<const char*>(&np), sizeof np);
            out.write(reinterpret_cast<const char*>(&cases), sizeof cases);
            out.write(static_cast<const char*>(a.first),
                      std::streamsize(sizeof(std::complex<double>)) * np * std::streamsize(cases));
            return;
        }
    }
};

// The field values that a FieldKeeper kept: diagram g (far field j, near field 80 + j), point d, load case L.
struct FieldValues {
    struct Diagram {
        int points = 0, cases = 0;
        std::vector<std::complex<double>> v;  // point d of load case L at [(L - 1) points + d - 1]
    };
    std::map<int, Diagram> diagrams;
    bool has(int g) const { return diagrams.count(g) != 0; }
    const Diagram& diagram(int g) const { return diagrams.at(g); }
    std::complex<double> at(int g, int point, int load) const {
        const Diagram& d = diagrams.at(g);
        return d.v[std::size_t(load - 1) * d.points + point - 1];
    }
};

inline FieldValues read_fields() {
    FieldValues f;
    std::ifstream in(kFieldFile, std::ios::binary);
    for (;;) {
        int32_t g = 0, np = 0, cases = 0;
        in.read(reinterpret_cast<char*>(&g), sizeof g);
        in.read(reinterpret_cast<char*>(&np), sizeof np);
        in.read(reinterpret_cast<char*>(&cases), sizeof cases);
        if (!in || np <= 0 || cases <= 0) break;
        FieldValues::Diagram d;
        d.points = np;
        d.cases = cases;
        d.v.resize(std::size_t(np) * cases);
        in.read(reinterpret_cast<char*>(d.v.data()), std::streamsize(sizeof(std::complex<double>) * d.v.size()));
        if (!in) break;
        f.diagrams[g] = std::move(d);
    }
    return f;
}

// ---- The field values of every diagram, monostatic ones included ----

constexpr char kDiagramFile[] = "diagrams.bin";

// The allocator that keeps the far field of every diagram when the field tables release its "FDIR", after
// its last table: diagram g, its point count and its values (one a point for a monostatic diagram, one a
// point and load case for a bistatic one).
class DiagramKeeper final : public KeepingAllocator {
    void keep(const void* ref, int64_t allocated_n, const zeb::Allocation& a) override {
        for (int32_t g = 1; g <= zeb::kMaxDiagrams; ++g) {
            if (ref != &zeb::dirc2.a(g) || a.first == nullptr) continue;
            const int32_t values = static_cast<int32_t>(allocated_n);
            std::ofstream out(kDiagramFile, std::ios::binary | std::ios::app);
            out.write(reinterpret_cast<const char*>(&g), sizeof g);
            out.write(reinterpret_cast<const char*>(&values), sizeof values);
            out.write(static_cast<const char*>(a.first), std::streamsize(sizeof(std::complex<double>)) * values);
        }
    }
};

// The values kept by DiagramKeeper, by diagram; the file removed.
inline std::map<int, std::vector<std::complex<double>>> read_diagrams() {
    std::map<int, std::vector<std::complex<double>>> d;
    std::ifstream in(kDiagramFile, std::ios::binary);
    for (;;) {
        int32_t g = 0, values = 0;
        in.read(reinterpret_cast<char*>(&g), sizeof g);
        in.read(reinterpret_cast<char*>(&values), sizeof values);
        if (!in || values <= 0) break;
        std::vector<std::complex<double>> v(static_cast<std::size_t>(values));
        in.read(reinterpret_cast<char*>(v.data()), std::streamsize(sizeof(std::complex<double>)) * values);
        if (!in) break;
        d[g] = std::move(v);
    }
    in.close();
    std::filesystem::remove(kDiagramFile);
    return d;
}

}  // namespace zebtest
