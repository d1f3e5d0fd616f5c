// The cores that other work leaves free, from the kernel's count of running tasks. On a machine shared with
// other programs a run that starts more threads than there are free cores waits, at every synchronisation,
// for threads that the system has given away; the parallel stages take no more threads than this count.
#include "runtime/platform/cpu_load.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace zeb {

namespace {

constexpr int kLooks = 3;

// Tasks running or ready to run on the whole machine, -1 when /proc/stat does not say.
int32_t running_tasks() {
    std::ifstream in("/proc/stat");
    std::string word;
    while (in >> word) {
        if (word == "procs_running") {
            int32_t n = -1;
            in >> n;
            return n;
        }
        in.ignore(1 << 20, '\n');
    }
    return -1;
}

// This process's tasks that are running or ready to run.
int32_t own_running_tasks() {
    int32_t n = 0;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) return 1;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream in(std::string("/proc/self/task/") + e->d_name + "/stat");
        std::string line;
        std::getline(in, line);
        // The state follows the command name, which is in parentheses and may hold blanks.
        const std::size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'R') ++n;
    }
    closedir(dir);
    return std::max(n, 1);
}

}  // namespace

bool threads_follow_load = true;

int32_t free_cores() {
    const auto cores = static_cast<int32_t>(std::max<long>(sysconf(_SC_NPROCESSORS_ONLN), 1));
    int32_t others[kLooks];
    for (int k = 0; k < kLooks; ++k) {
        if (k > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const int32_t all = running_tasks();
        if (all < 0) return cores;
        others[k] = std::max(all - own_running_tasks(), 0);
    }
    std::sort(others, others + kLooks);
    return std::clamp(cores - others[kLooks / 2], 1, cores);
}

}  // namespace zeb
