// The cores that other work leaves free, from the kernel's count of running tasks. On a machine shared with
// other programs a run that starts more threads than there are free cores waits, at every synchronisation,
// for threads that the system has given away; the parallel stages take no more threads than this count.
#include "runtime/platform/cpu_load.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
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

// How the scheduler weighs a process: its autogroup (the kernel shares the processors between groups,
// one per session, then between the tasks of a group by their nice values), that group's nice value, and
// the process's own nice value.
struct Standing {
    long group = -1;
    long group_nice = 0;
    long nice = 0;
};

// The autogroup line of process PID ("/autogroup-N nice X"), into S; false when the system does not say.
bool read_group(const std::string& pid, Standing& s) {
    std::ifstream in("/proc/" + pid + "/autogroup");
    std::string name, word;
    if (!(in >> name >> word >> s.group_nice) || word != "nice") return false;
    const std::size_t dash = name.rfind('-');
    if (dash == std::string::npos) return false;
    s.group = std::strtol(name.c_str() + dash + 1, nullptr, 10);
    return true;
}

// The fields of a stat line after the command name (in parentheses, which may hold blanks): field 3, the
// state, first.
std::string after_name(const std::string& line) {
    const std::size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 > line.size() ? std::string() : line.substr(close + 2);
}

// Tasks of process PID that run or wait for a core, from STAT_FIELDS (its stat line after the name) and,
// for a process of several threads, its tasks' stat lines.
int32_t process_running_tasks(const std::string& pid, const std::string& stat_fields, long threads) {
    if (threads <= 1) return !stat_fields.empty() && stat_fields[0] == 'R' ? 1 : 0;
    int32_t n = 0;
    const std::string tasks = "/proc/" + pid + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) return 0;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream in(tasks + "/" + e->d_name + "/stat");
        std::string line;
        std::getline(in, line);
        const std::string fields = after_name(line);
        if (!fields.empty() && fields[0] == 'R') ++n;
    }
    closedir(dir);
    return n;
}

// The running tasks of other processes that take processor time from a process of standing OWN whose
// priority was raised: those of its own autogroup with a nice value not above its own, and those of the
// groups whose nice value is not above its group's. The others yield the processors to it (a nice
// difference of 10 is a tenth of the share, of 20 about a hundredth).
int32_t competing_tasks(const Standing& own) {
    int32_t n = 0;
    const std::string self = std::to_string(getpid());
    DIR* dir = opendir("/proc");
    if (dir == nullptr) return 0;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9' || self == e->d_name) continue;
        const std::string pid = e->d_name;
        std::ifstream in("/proc/" + pid + "/stat");
        std::string line;
        std::getline(in, line);
        const std::string fields = after_name(line);
        // Fields 3 (state) to 20 (threads): nice is field 19, the 17th of these.
        std::istringstream words(fields);
        std::string word;
        long values[18] = {};
        for (int k = 0; k < 18 && words >> word; ++k) values[k] = k == 0 ? 0 : std::strtol(word.c_str(), nullptr, 10);
        const int32_t running = process_running_tasks(pid, fields, values[17]);
        if (running == 0) continue;
        Standing s;
        s.nice = values[16];
        const bool grouped = read_group(pid, s);
        const bool competes = !grouped || s.group == own.group ? s.nice <= own.nice : s.group_nice <= own.group_nice;
        if (competes) n += running;
    }
    closedir(dir);
    return n;
}

}  // namespace

bool threads_follow_load = true;

int32_t free_cores() {
    const auto cores = static_cast<int32_t>(std::max<long>(sysconf(_SC_NPROCESSORS_ONLN), 1));
    // A run given a raised priority (a negative nice value, of the process or of its autogroup) has the
    // processors that lower-priority work would otherwise share with it: only the tasks that do not yield
    // to it count.
    Standing own;
    errno = 0;
    own.nice = getpriority(PRIO_PROCESS, 0);
    if (errno != 0) own.nice = 0;
    if (!read_group(std::to_string(getpid()), own)) own.group_nice = 0;
    if (own.nice < 0 || own.group_nice < 0) return std::clamp(cores - competing_tasks(own), 1, cores);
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
