// The cores a run may use come from its own limits (affinity mask, control-group quota), and the load from
// the processor time counted on its own processors: a job given 4 processors of a machine whose other
// processors are all busy has its 4 free. Fake proc and cgroup trees stand in for the system's.
#include "runtime/platform/cpu_load.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Points the looks at a fake tree in a scratch folder for the life of the object.
class FakeSystem {
public:
    FakeSystem() : saved_(zeb::system_files) {
        zeb::system_files.proc = (fs::current_path() / "proc").string();
        zeb::system_files.cgroup = (fs::current_path() / "cgroup").string();
    }
    ~FakeSystem() { zeb::system_files = saved_; }
    FakeSystem(const FakeSystem&) = delete;
    FakeSystem& operator=(const FakeSystem&) = delete;

    void file(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        zebtest::write_file(path, text);
    }

private:
    zeb::SystemFiles saved_;
};

struct QuotaCase {
    const char* name;
    const char* cgroup;                        // proc/self/cgroup
    std::map<std::string, std::string> files;  // below the cgroup mount
    int32_t cores;
};

const QuotaCase kQuotaCases[] = {
    {"v2 quota of 2.5 cores", "0::/job\n", {{"job/cpu.max", "250000 100000\n"}}, 3},
    {"v2 no quota", "0::/job\n", {{"job/cpu.max", "max 100000\n"}}, 0},
    {"v2 parent's quota smaller",
     "0::/a/b\n",
     {{"a/cpu.max", "200000 100000\n"}, {"a/b/cpu.max", "600000 100000\n"}},
     2},
    {"v2 root only (a container's own tree)", "0::/\n", {{"cpu.max", "400000 100000\n"}}, 4},
    {"v2 no file", "0::/job\n", {}, 0},
    {"v1 cpu,cpuacct",
     "5:memory:/x\n4:cpu,cpuacct:/slurm/job\n",
     {{"cpu,cpuacct/slurm/job/cpu.cfs_quota_us", "400000\n"}, {"cpu,cpuacct/slurm/job/cpu.cfs_period_us", "100000\n"}},
     4},
    {"v1 mounted as cpu",
     "4:cpuacct,cpu:/job\n",
     {{"cpu/job/cpu.cfs_quota_us", "150000\n"}, {"cpu/job/cpu.cfs_period_us", "100000\n"}},
     2},
    {"v1 no quota", "1:cpu:/\n", {{"cpu/cpu.cfs_quota_us", "-1\n"}, {"cpu/cpu.cfs_period_us", "100000\n"}}, 0},
    {"v1 memory controller only", "4:memory:/job\n", {{"memory/job/cpu.cfs_quota_us", "100000\n"}}, 0},
};

TEST(CpuLoad, CgroupQuotaGivesTheWholeCoresItGrants) {
    for (const QuotaCase& c : kQuotaCases) {
        SCOPED_TRACE(c.name);
        zebtest::TempDir dir;
        FakeSystem sys;
        sys.file("proc/self/cgroup", c.cgroup);
        for (const auto& [path, text] : c.files) sys.file("cgroup/" + path, text);
        EXPECT_EQ(zeb::cgroup_cpu_limit(), c.cores);
    }
}

// A /proc/stat of four processors in ticks of the kernel (user nice system idle iowait irq softirq steal).
std::string stat_text(const std::vector<std::vector<long>>& cpus, int running) {
    std::string text = "cpu  1 2 3 4 5 6 7 8 0 0\n";
    for (std::size_t c = 0; c < cpus.size(); ++c) {
        text.append("cpu").append(std::to_string(c));
        for (long v : cpus[c]) text.append(" ").append(std::to_string(v));
        text += " 0 0\n";
    }
    return text + "intr 12345 0 0\nctxt 99\nprocs_running " + std::to_string(running) + "\nprocs_blocked 0\n";
}

TEST(CpuLoad, SampleCountsTheBusyTimeOfTheMaskOnly) {
    zebtest::TempDir dir;
    FakeSystem sys;
    const double tick = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    sys.file("proc/stat", stat_text({{1000, 7, 0, 5, 0, 0, 0, 0},
                                     {100, 30, 20, 999, 4, 2, 3, 5},
                                     {5000, 0, 0, 1, 0, 0, 0, 0},
                                     {10, 1, 10, 999, 0, 0, 0, 0}},
                                    6));
    // This process's threads: two running (one of them the caller), one asleep.
    sys.file("proc/self/task/101/stat", "101 (zebsolve) R 1 101 101 0 -1");
    sys.file("proc/self/task/102/stat", "102 (a (b) c) S 1 101 101 0 -1");
    sys.file("proc/self/task/103/stat", "103 (omp worker) R 1 101 101 0 -1");
    const zeb::CpuSample all = zeb::cpu_sample({1, 3}, true);
    ASSERT_TRUE(all.known);
    EXPECT_EQ(all.running, 6);
    EXPECT_EQ(all.own_running, 2);
    EXPECT_NEAR(all.busy, (100 + 30 + 20 + 2 + 3 + 5 + 10 + 1 + 10) * tick, 1e-9);
    // A process of raised priority does not count the time of niced processes, which yield to it.
    EXPECT_NEAR(zeb::cpu_sample({1, 3}, false).busy, (100 + 20 + 2 + 3 + 5 + 10 + 10) * tick, 1e-9);
    fs::remove("proc/stat");
    EXPECT_FALSE(zeb::cpu_sample({1, 3}, true).known);
}

// Two looks a second apart: the machine's 8 processors, the mask's first four.
struct LoadCase {
    const char* name;
    double busy_ticks_per_cpu[8];  // over the second between the looks, in seconds
    double own;                    // this process's processor time over that second
    int32_t free;
};

const LoadCase kLoadCases[] = {
    {"quiet", {0, 0, 0, 0, 0, 0, 0, 0}, 0.0, 4},
    {"other jobs on the other processors only", {0, 0, 0, 0, 1, 1, 1, 1}, 0.0, 4},
    {"our own threads on the mask", {1, 1, 1, 0.9, 0, 0, 0, 0}, 3.9, 4},
    {"two cores' worth of others on the mask", {1, 1, 0.5, 0.5, 1, 1, 1, 1}, 1.0, 2},
    {"the mask taken by others", {1, 1, 1, 1, 0, 0, 0, 0}, 0.0, 1},
};

TEST(CpuLoad, FreeCoresAreThoseOfTheMaskThatOthersLeft) {
    const long hz = sysconf(_SC_CLK_TCK);
    for (const LoadCase& c : kLoadCases) {
        SCOPED_TRACE(c.name);
        zebtest::TempDir dir;
        FakeSystem sys;
        const std::vector<int32_t> mask = {0, 1, 2, 3};
        std::vector<std::vector<long>> before(8, {100, 0, 0, 1000, 0, 0, 0, 0}), after = before;
        for (std::size_t k = 0; k < 8; ++k) {
            const long busy = std::lround(c.busy_ticks_per_cpu[k] * static_cast<double>(hz));
            after[k][0] += busy;
            after[k][3] += hz - busy;
        }
        sys.file("proc/stat", stat_text(before, 9));
        zeb::CpuSample first = zeb::cpu_sample(mask, true);
        sys.file("proc/stat", stat_text(after, 9));
        zeb::CpuSample second = zeb::cpu_sample(mask, true);
        first.wall = 10.0, second.wall = 11.0;
        first.own = 5.0, second.own = 5.0 + c.own;
        EXPECT_EQ(zeb::free_between(first, second, 4), c.free);
    }
}

// The looks of free_cores, each a sample at a wall time, the busy seconds of the mask and the machine's
// running tasks: a window opens at the first look and closes at the first look at least 50 ms later, whose
// estimate stands until the next window closes; before any window, the running tasks tell.
TEST(CpuLoad, FreeCoresLookOverWindowsOfFiftyMilliseconds) {
    struct Look {
        double wall, busy;
        int32_t running;
        int32_t want;
        int32_t own_running = 1;
    };
    struct WatchCase {
        const char* name;
        std::vector<Look> looks;
    };
    const WatchCase cases[] = {
        {"first look: the other running tasks on the mask's share of 8",
         {{10.0, 0.0, 5, 2}}},  // 4 others, half on the mask's 4 processors
        {"a look too soon keeps to the running tasks", {{10.0, 0.0, 1, 4}, {10.03, 0.09, 1, 4}}},
        {"this process's own spinning threads are not others", {{10.0, 0.0, 9, 4, 9}}},
        {"others beside this process's threads", {{10.0, 0.0, 9, 2, 5}}},
        {"the window closes at 50 ms: 3 of 4 busy", {{10.0, 0.0, 1, 4}, {10.1, 0.3, 1, 1}, {10.12, 0.3, 9, 1}}},
        {"the next window starts where the last closed", {{10.0, 0.0, 1, 4}, {10.1, 0.3, 1, 1}, {10.2, 0.3, 1, 4}}},
    };
    for (const WatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        zeb::LoadWatch watch({0, 1, 2, 3}, true, 8);
        for (const Look& l : c.looks) {
            zeb::CpuSample s;
            s.wall = l.wall, s.busy = l.busy, s.running = l.running, s.own_running = l.own_running, s.known = true;
            EXPECT_EQ(watch.free_after(s), l.want) << "at " << l.wall;
        }
    }
    zeb::LoadWatch watch({0, 1}, true, 2);
    EXPECT_EQ(watch.free_after(zeb::CpuSample{}), 2) << "no stat: every processor of the mask";
}

TEST(CpuLoad, AffinityMaskNarrowsTheProcessors) {
    const std::vector<int32_t> all = zeb::affinity_cpus();
    ASSERT_FALSE(all.empty());
    // In a child, so that the test process keeps its processors.
    const pid_t pid = fork();
    if (pid == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(all.back(), &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(2);
        const std::vector<int32_t> narrowed = zeb::affinity_cpus();
        _exit(narrowed == std::vector<int32_t>{all.back()} ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
