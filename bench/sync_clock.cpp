// Loaded before the C library in the staged-file bench's runs with syncs (LD_PRELOAD): fsync and fdatasync
// pass through, and the wall time spent in them is added up and written, in seconds, to the file that
// ZEB_SYNC_TIME_FILE names when the process ends. Never used outside the bench.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<long long> nanoseconds{0};

template <class F>
int timed(const char* name, int fd) {
    static auto real = reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
    const auto start = std::chrono::steady_clock::now();
    const int status = real(fd);
    nanoseconds +=
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    return status;
}

// The programs end with _exit as well as exit: the total is written after each sync, the last one standing.
void record() {
    if (const char* path = std::getenv("ZEB_SYNC_TIME_FILE"))
        if (FILE* f = std::fopen(path, "w")) {
            std::fprintf(f, "%.6f\n", static_cast<double>(nanoseconds.load()) * 1e-9);
            std::fclose(f);
        }
}

}  // namespace

extern "C" {

int fsync(int fd) {
    const int status = timed<int (*)(int)>("fsync", fd);
    record();
    return status;
}

int fdatasync(int fd) {
    const int status = timed<int (*)(int)>("fdatasync", fd);
    record();
    return status;
}

}  // extern "C"
