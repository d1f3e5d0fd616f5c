// The listing says, under each parallel stage, the thread counts that stage used and whether they were set
// by the user or chosen by the run; a setting is obeyed as given.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/cases/command_files.h"
#include "tests/support/test_support.h"

namespace {

// The "Threads:" lines of the listing LST.
std::vector<std::string> thread_lines(const std::string& lst) {
    std::vector<std::string> found;
    std::istringstream in(lst);
    std::string line;
    while (std::getline(in, line))
        if (line.find("Threads:") != std::string::npos) found.push_back(line);
    return found;
}

struct SettingsCase {
    const char* name;
    std::vector<std::string> env;
    // What every stage's line holds (the preparation, the assembly, the solution and the far field).
    std::vector<std::string> each;
    // What the solution's line holds (its factorisation of order 74).
    std::string solution;
};

const SettingsCase kCases[] = {
    {"both set",
     {"OMP_NUM_THREADS=3", "OPENBLAS_NUM_THREADS=2"},
     {"  Threads: 3 for the loops (as set), 2 for the BLAS (as set), of "},
     ""},
    {"OMP_NUM_THREADS alone",
     {"OMP_NUM_THREADS=5", "OPENBLAS_NUM_THREADS"},
     {"  Threads: 5 for the loops (as set), 5 for the BLAS (as set), of "},
     ""},
    {"nothing set",
     {"OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS"},
     {" for the loops (fitted to the load), ", " for the BLAS (by the order), of "},
     " 1 for the BLAS (by the order), of "},
};

TEST(ThreadSettings, EachStageListsTheCountsItUsed) {
    for (const SettingsCase& c : kCases) {
        SCOPED_TRACE(c.name);
        zebtest::TempDir dir;
        std::string commands = zebtest::sphere_run("Threads");
        commands.insert(commands.rfind("END\n"), "FARFIELD\nPATTERN BISTATIC\nPHI 0\nSPAN THETA 0 180\nSTEP 90\n\n");
        zebtest::write_file("sphere.zeb", commands);
        std::vector<std::string> env = c.env;
        env.push_back("VORNE_LANGUAGE=1");
        const zebtest::ChildResult r = zebtest::run_child(zebtest::built("bin/zebsolve"), {"sphere", "zeb"}, "", env);
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        const std::vector<std::string> lines = thread_lines(zebtest::read_file("sphere.lst"));
        ASSERT_EQ(lines.size(), 4u) << zebtest::read_file("sphere.lst");
        for (const std::string& line : lines)
            for (const std::string& part : c.each) EXPECT_THAT(line, ::testing::HasSubstr(part));
        if (!c.solution.empty()) {
            EXPECT_THAT(lines[2], ::testing::HasSubstr(c.solution));
        }
    }
}

}  // namespace
