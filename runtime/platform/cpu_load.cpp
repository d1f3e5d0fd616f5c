// The cores a run may use and the cores that other work leaves free on them. On a machine shared with other
// programs a stage that starts more threads than there are free cores waits, at every synchronisation, for
// threads that the system has given away. The look is one read of /proc/stat: the processor time that the
// kernel counted on the process's own processors since the last look, less the process's own.
#include "runtime/platform/cpu_load.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace zeb {

SystemFiles system_files;
bool threads_follow_load = true;

namespace {

int32_t online_cpus() { return static_cast<int32_t>(std::max<long>(sysconf(_SC_NPROCESSORS_ONLN), 1)); }

// The whole file PATH (the proc files are generated at once, so one read sees one state); empty when it
// cannot be read.
std::string read_all(const std::string& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[16384];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return text;
}

double seconds_of(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The whole cores of a quota of QUOTA microseconds every PERIOD, 0 for none.
int32_t quota_cores(long long quota, long long period) {
    if (quota <= 0 || period <= 0) return 0;
    return static_cast<int32_t>(std::min<long long>((quota + period - 1) / period, 1 << 20));
}

// The smallest quota over the group PATH and the groups above it, in the hierarchy mounted at ROOT; READ
// gives the cores of one group's folder (0: none).
template <class Read>
int32_t smallest_quota(const std::string& root, std::string path, Read read) {
    int32_t least = 0;
    for (;;) {
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        const int32_t cores = read(path == "/" || path.empty() ? root : root + path);
        if (cores > 0) least = least == 0 ? cores : std::min(least, cores);
        if (path.empty() || path == "/") break;
        const std::size_t slash = path.rfind('/');
        path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    }
    return least;
}

// Version 2: "max 100000" or "QUOTA PERIOD".
int32_t cpu_max_cores(const std::string& folder) {
    std::istringstream in(read_all(folder + "/cpu.max"));
    std::string quota;
    long long period = 0;
    if (!(in >> quota >> period) || quota == "max") return 0;
    return quota_cores(std::atoll(quota.c_str()), period);
}

// Version 1: cpu.cfs_quota_us (-1: none) over cpu.cfs_period_us.
int32_t cfs_cores(const std::string& folder) {
    long long quota = -1, period = 0;
    std::istringstream(read_all(folder + "/cpu.cfs_quota_us")) >> quota;
    std::istringstream(read_all(folder + "/cpu.cfs_period_us")) >> period;
    return quota_cores(quota, period);
}

// Whether the process's priority was raised: a negative nice value, of the process or of its autogroup
// (the kernel's group of a session, whose nice value weighs the session against the others).
bool priority_raised() {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    if (errno == 0 && nice < 0) return true;
    std::istringstream in(read_all(system_files.proc + "/self/autogroup"));
    std::string name, word;
    long group_nice = 0;
    return in >> name >> word >> group_nice && word == "nice" && group_nice < 0;
}

// The process's looks, from its mask and priority; the first look at the process's start, so that the
// first stage compares with the time before it.
LoadWatch& process_watch() {
    static LoadWatch watch = [] {
        const bool raised = priority_raised();
        LoadWatch w(affinity_cpus(), !raised, online_cpus());
        w.free_after(cpu_sample(w.cpus(), w.count_niced()));
        return w;
    }();
    return watch;
}

[[maybe_unused]] const bool start_look = (process_watch(), true);

}  // namespace

std::vector<int32_t> affinity_cpus() {
    std::vector<int32_t> cpus;
    for (int size = 1024; size <= (1 << 20) && cpus.empty(); size *= 4) {
        cpu_set_t* set = CPU_ALLOC(size);
        if (set == nullptr) break;
        const std::size_t bytes = CPU_ALLOC_SIZE(size);
        CPU_ZERO_S(bytes, set);
        const bool got = sched_getaffinity(0, bytes, set) == 0;
        if (got)
            for (int c = 0; c < size; ++c)
                if (CPU_ISSET_S(c, bytes, set)) cpus.push_back(c);
        CPU_FREE(set);
        if (!got && errno != EINVAL) break;
    }
    if (cpus.empty())
        for (int32_t c = 0; c < online_cpus(); ++c) cpus.push_back(c);
    return cpus;
}

int32_t cgroup_cpu_limit() {
    std::istringstream lines(read_all(system_files.proc + "/self/cgroup"));
    std::string line;
    int32_t least = 0;
    auto keep = [&least](int32_t cores) {
        if (cores > 0) least = least == 0 ? cores : std::min(least, cores);
    };
    while (std::getline(lines, line)) {
        // "ID:CONTROLLERS:PATH"; version 2 has ID 0 and no controllers.
        const std::size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1), path = line.substr(second + 1);
        if (controllers.empty()) {
            keep(smallest_quota(system_files.cgroup, path, cpu_max_cores));
            continue;
        }
        std::istringstream names(controllers);
        std::string name;
        bool cpu = false;
        while (std::getline(names, name, ',')) cpu = cpu || name == "cpu";
        if (!cpu) continue;
        // Mounted as the joined controllers' name (cpu,cpuacct) or as cpu alone.
        keep(smallest_quota(system_files.cgroup + "/" + controllers, path, cfs_cores));
        if (controllers != "cpu") keep(smallest_quota(system_files.cgroup + "/cpu", path, cfs_cores));
    }
    return least;
}

int32_t cpu_ceiling() {
    static const int32_t ceiling = [] {
        const auto cpus = static_cast<int32_t>(affinity_cpus().size());
        const int32_t quota = cgroup_cpu_limit();
        return std::max(quota > 0 ? std::min(cpus, quota) : cpus, 1);
    }();
    return ceiling;
}

namespace {

// This process's threads that are running or ready to run (state R in /proc/self/task/*/stat): the
// OpenMP threads of the last stage still spinning, a library's pool, which procs_running counts too.
int32_t own_running_threads() {
    std::error_code error;
    int32_t running = 0;
    for (const auto& task : std::filesystem::directory_iterator(system_files.proc + "/self/task", error)) {
        const std::string stat = read_all(task.path().string() + "/stat");
        const std::size_t close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'R') ++running;
    }
    return running;
}

}  // namespace

CpuSample cpu_sample(const std::vector<int32_t>& cpus, bool count_niced) {
    CpuSample s;
    s.wall = seconds_of(CLOCK_MONOTONIC);
    s.own = seconds_of(CLOCK_PROCESS_CPUTIME_ID);
    const std::string text = read_all(system_files.proc + "/stat");
    if (text.empty()) return s;
    const int32_t highest = cpus.empty() ? -1 : cpus.back();
    std::vector<bool> in_mask(static_cast<std::size_t>(highest + 1), false);
    for (int32_t c : cpus) in_mask[static_cast<std::size_t>(c)] = true;
    const double tick = 1.0 / static_cast<double>(std::max<long>(sysconf(_SC_CLK_TCK), 1));
    long long busy = 0;
    const char* p = text.c_str();
    while (*p != '\0') {
        const char* end = std::strchr(p, '\n');
        if (end == nullptr) end = p + std::strlen(p);
        if (std::strncmp(p, "cpu", 3) == 0 && p[3] >= '0' && p[3] <= '9') {
            char* after = nullptr;
            const long cpu = std::strtol(p + 3, &after, 10);
            if (cpu <= highest && in_mask[static_cast<std::size_t>(cpu)]) {
                // user nice system idle iowait irq softirq steal (guest time is inside user).
                long long v[8] = {};
                for (long long& x : v) x = std::strtoll(after, &after, 10);
                busy += v[0] + v[2] + v[5] + v[6] + v[7] + (count_niced ? v[1] : 0);
            }
        } else if (std::strncmp(p, "procs_running ", 14) == 0) {
            s.running = static_cast<int32_t>(std::strtol(p + 14, nullptr, 10));
        }
        p = *end == '\0' ? end : end + 1;
    }
    s.busy = static_cast<double>(busy) * tick;
    s.own_running = std::max(own_running_threads(), 1);
    s.known = true;
    return s;
}

int32_t free_between(const CpuSample& before, const CpuSample& after, int32_t cpus) {
    const double window = after.wall - before.wall;
    if (window <= 0.0) return std::max(cpus, 1);
    const double others = ((after.busy - before.busy) - (after.own - before.own)) / window;
    return std::clamp(cpus - static_cast<int32_t>(std::lround(std::max(others, 0.0))), 1, std::max(cpus, 1));
}

LoadWatch::LoadWatch(std::vector<int32_t> cpus, bool count_niced, int32_t online)
    : cpus_(std::move(cpus)), count_niced_(count_niced), online_(std::max(online, 1)) {}

int32_t LoadWatch::free_after(const CpuSample& now) {
    const auto cpus = static_cast<int32_t>(cpus_.size());
    if (!now.known) return cpus;
    if (!base_.known) base_ = now;
    if (now.wall - base_.wall >= kShortestLoadWindow) {
        last_ = free_between(base_, now, cpus);
        base_ = now;
    }
    if (last_ > 0) return last_;
    // No window yet: the machine's running tasks but this process's threads, their share on the mask.
    const double others = std::max(now.running - now.own_running, 0) * static_cast<double>(cpus) / online_;
    return std::clamp(cpus - static_cast<int32_t>(std::lround(others)), 1, std::max(cpus, 1));
}

int32_t free_cores() {
    LoadWatch& watch = process_watch();
    return watch.free_after(cpu_sample(watch.cpus(), watch.count_niced()));
}

}  // namespace zeb
