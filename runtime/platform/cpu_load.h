// The cores a run may use and the share of them that other work leaves free: the ceiling from the process's
// own limits (its affinity mask, its control group's processor quota), the load from the processor time that
// the kernel counts on those cores.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zeb {

// Where the looks read: the proc file system (stat, self/cgroup) and the control groups' mount. The tests
// point them at fake trees.
struct SystemFiles {
    std::string proc = "/proc";
    std::string cgroup = "/sys/fs/cgroup";
};
extern SystemFiles system_files;

// The processors this process may run on (its affinity mask, which a cpuset or taskset narrows), in
// ascending order; every online processor when the system does not say.
std::vector<int32_t> affinity_cpus();

// The whole cores the control group's processor quota grants (cgroup v2 cpu.max, v1 cpu.cfs_quota_us over
// cpu.cfs_period_us, rounded up; the smallest over the group and the groups above it), 0 when no quota.
int32_t cgroup_cpu_limit();

// The most threads a stage of this process takes: the processors of its affinity mask, at most the
// cgroup's quota, at least 1. Read at the first call; the process's limits are those it started with.
int32_t cpu_ceiling();

// One look at the processors of the mask: their busy time in seconds from the kernel's per-processor
// counts (what is not idle or waiting for input; the time of processes of positive nice values only when
// COUNT_NICED, as such processes yield to one whose priority was raised), this process's processor time,
// the monotonic clock, and the machine's running tasks (procs_running). KNOWN is false when stat cannot
// be read.
struct CpuSample {
    double busy = 0.0;
    double own = 0.0;
    double wall = 0.0;
    int32_t running = 0;      // the machine's running tasks (procs_running)
    int32_t own_running = 1;  // this process's threads among them, the caller's included
    bool known = false;
};
CpuSample cpu_sample(const std::vector<int32_t>& cpus, bool count_niced);

// The processors of the mask (CPUS of them) that other work left free between two looks: the mask less
// the processors' busy time that was not this process's, over the time between (to the nearest core), at
// least 1.
int32_t free_between(const CpuSample& before, const CpuSample& after, int32_t cpus);

// The shortest time between two looks whose busy times are worth comparing: the kernel counts them in
// ticks of 10 ms.
constexpr double kShortestLoadWindow = 0.05;

// The looks of free_cores on the processors CPUS (of ONLINE on the machine): the processors that other work
// leaves free, from the processor time since the last look that was at least kShortestLoadWindow before.
// Before such a window has passed, the machine's other running tasks in proportion to the mask.
class LoadWatch {
public:
    LoadWatch(std::vector<int32_t> cpus, bool count_niced, int32_t online);
    const std::vector<int32_t>& cpus() const { return cpus_; }
    bool count_niced() const { return count_niced_; }
    // The free processors after the look NOW (cpu_sample on cpus() and count_niced()).
    int32_t free_after(const CpuSample& now);

private:
    std::vector<int32_t> cpus_;
    bool count_niced_;
    int32_t online_;
    CpuSample base_;  // the last look that began a window
    int32_t last_ = 0;
};

// The processors of the process's mask that other work leaves free: the process's LoadWatch (niced work
// not counted when its priority was raised), whose first look was at the process's start. One read of
// /proc/stat; no wait.
int32_t free_cores();

// Whether the runs' thread counts are set by the fitting (true by default). The tests, which run side by
// side and check the results of the thread counts they set themselves, turn it off.
extern bool threads_follow_load;

}  // namespace zeb
