// Main of every test executable: the environment the programs expect, then GoogleTest.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("ZEB_SOURCE_DIR", ZEB_TEST_SOURCE_DIR, 0);
    setenv("ZEB_BINARY_DIR", ZEB_TEST_BINARY_DIR, 0);
    setenv("ZEB_DIR", ZEB_TEST_SOURCE_DIR "/messages", 0);
    setenv("NO_EXIT_WAIT", "1", 0);
    setenv("NO_CONSOLE", "1", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
