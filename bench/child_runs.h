// What the whole-run benchmarks share: a competing load of busy processes, the bare LAPACK solution of a
// random system in a child, the machine's load average, and their arguments' lists and times as text.
#pragma once

#include <omp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "solver/kernels/blas.h"
#include "solver/kernels/thread_fit.h"

namespace zebbench {

// The numbers of the comma-separated LIST ("1,0").
inline std::vector<int> numbers(const std::string& list) {
    std::vector<int> v;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) v.push_back(std::atoi(item.c_str()));
    return v;
}

// S seconds as the tables give them: "0.81 s", "27.9 s".
inline std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, s < 10.0 ? "%.2f s" : "%.1f s", s);
    return text;
}

// The load average of the last minute.
inline double load_average() {
    double load = -1.0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

// The bare LAPACK solution of a random complex system of order N (parts uniform in [-1, 1), fixed seed) on
// THREADS threads in a child: the wall time of zgetrf + zgetrs alone (the matrix is formed before the clock
// starts), negative when the child failed.
inline double run_bare_lu(int threads, std::size_t n) {
    constexpr char kTimeFile[] = "lu.txt";
    std::remove(kTimeFile);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        zeb::set_blas_threads(threads);
        omp_set_num_threads(threads);
        const auto order = static_cast<int32_t>(n);
        std::vector<std::complex<double>> a(n * n), b(n);
        std::vector<int32_t> ipvt(n);
        std::mt19937_64 gen(20261215u + n);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        for (auto& v : a) v = {u(gen), u(gen)};
        for (auto& v : b) v = {u(gen), u(gen)};
        const auto start = std::chrono::steady_clock::now();
        const int32_t info = zeb::lapack::zgetrf(order, order, a.data(), order, ipvt.data());
        zeb::lapack::zgetrs('N', order, 1, a.data(), order, ipvt.data(), b.data(), order);
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::ofstream(kTimeFile) << (info == 0 ? t : -1.0) << '\n';
        _exit(0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1.0;
    double t = -1.0;
    std::ifstream(kTimeFile) >> t;
    return t;
}

// The competing load: one busy process per core, at the same priority as the runs, until stopped.
class CompetingLoad {
public:
    explicit CompetingLoad(int processes) {
        std::fflush(nullptr);
        for (int k = 0; k < processes; ++k) {
            const pid_t pid = fork();
            if (pid == 0) {
                volatile uint64_t spin = 0;
                for (;;) spin = spin + 1;
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~CompetingLoad() {
        for (pid_t pid : pids_) kill(pid, SIGKILL);
        for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
    }
    CompetingLoad(const CompetingLoad&) = delete;
    CompetingLoad& operator=(const CompetingLoad&) = delete;

private:
    std::vector<pid_t> pids_;
};

}  // namespace zebbench
