// Main of every test executable: the environment the programs expect, then GoogleTest.
#include <gtest/gtest.h>

#include <cstdlib>

#include "runtime/platform/cpu_load.h"

// OpenBLAS's own thread count, when the BLAS is OpenBLAS (a weak reference, null otherwise).
extern "C" void openblas_set_num_threads(int) __attribute__((weak));

int main(int argc, char** argv) {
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
