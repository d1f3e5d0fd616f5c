// Main of every test executable: the environment the programs expect, then GoogleTest.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/platform/cpu_load.h"

// OpenBLAS's own thread count, when the BLAS is OpenBLAS (a weak reference, null otherwise).
extern "C" void openblas_set_num_threads(int) __attribute__((weak));

namespace {

// The instructions that OpenBLAS's kernels of FAMILY need; empty for a family this suite does not know.
std::vector<std::string> family_needs(const std::string& family) {
    if (family == "SkylakeX") return {"avx512f", "avx512cd", "avx512bw", "avx512dq", "avx512vl"};
    if (family == "Haswell" || family == "Zen") return {"avx2", "fma"};
    return {};
}

// Why this processor cannot run FAMILY's kernels (one the suite knows), from the flags of /proc/cpuinfo;
// empty when it can.
std::string family_refused(const std::string& family) {
    const std::vector<std::string> needs = family_needs(family);
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line, flags;
    while (std::getline(cpuinfo, line))
        if (line.rfind("flags", 0) == 0) {
            flags = line.substr(line.find(':') + 1) + " ";
            break;
        }
    if (flags.empty()) return "/proc/cpuinfo names no instruction flags to check OpenBLAS's " + family + " kernels";
    std::string missing;
    for (const std::string& flag : needs)
        if (flags.find(" " + flag + " ") == std::string::npos) missing += " " + flag;
    if (missing.empty()) return {};
    return "this processor does not run OpenBLAS's " + family + " kernels (it lacks" + missing + ")";
}

// The exit status of a run whose tests cannot run on this processor (ctest's SKIP_RETURN_CODE).
constexpr int kSkipped = 77;

}  // namespace

int main(int argc, char** argv) {
    // A family of OpenBLAS's kernels named for the run (ZEB_OPENBLAS_FAMILY, the thread tests' runs under
    // each family): the library takes it from OPENBLAS_CORETYPE as it loads, before main, so the test starts
    // itself again with that set when the processor it runs on runs the family (chosen here, at the run,
    // not on the machine that configured the build), and runs no test when it does not, saying why.
    const char* family = std::getenv("ZEB_OPENBLAS_FAMILY");
    const char* coretype = std::getenv("OPENBLAS_CORETYPE");
    if (family != nullptr && *family != '\0' && (coretype == nullptr || std::string(coretype) != family)) {
        if (family_needs(family).empty()) {
            std::fprintf(stderr,
                         "ZEB_OPENBLAS_FAMILY names %s, a family of OpenBLAS's kernels the suite does not know\n",
                         family);
            return 1;
        }
        const std::string why = family_refused(family);
        if (!why.empty()) {
            std::printf("[  SKIPPED ] every test: %s\n", why.c_str());
            return kSkipped;
        }
        setenv("OPENBLAS_CORETYPE", family, 1);
        ::execv("/proc/self/exe", argv);
        std::perror("restarting the test with OPENBLAS_CORETYPE set");
        return 1;
    }

    setenv("ZEB_SOURCE_DIR", ZEB_TEST_SOURCE_DIR, 0);
    setenv("ZEB_BINARY_DIR", ZEB_TEST_BINARY_DIR, 0);
    setenv("ZEB_DIR", ZEB_TEST_SOURCE_DIR "/messages", 0);
    setenv("NO_EXIT_WAIT", "1", 0);
    setenv("NO_CONSOLE", "1", 0);
    // The tests run many processes side by side (ctest -j) on small matrices: BLAS threads would only
    // contend for the cores. Programs started by a test inherit the setting; a test that measures
    // threads sets its own counts.
    setenv("OPENBLAS_NUM_THREADS", "1", 0);
    if (openblas_set_num_threads != nullptr) openblas_set_num_threads(1);
    // The tests set their thread counts themselves and check what those counts give, whatever the load.
    zeb::threads_follow_load = false;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
