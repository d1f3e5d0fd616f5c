// The listing says, under each parallel stage, the thread counts that stage used and where each came from
// (set by the user, fitted to the load, from the order of the factorisation or of a block); a setting is
// obeyed as given.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cases/command_files.h"
#include "tests/support/listing.h"
#include "tests/support/test_support.h"

namespace {

// The "Threads:" messages of the listing of zebsolve run on COMMANDS (job sphere, in English) with the
// variables ENV set ("NAME=value") or unset ("NAME"), in a scratch folder; the listing when the run fails.
std::vector<std::string> run_thread_lines(const std::string& commands, std::vector<std::string> env) {
    zebtest::TempDir dir;
    zebtest::write_file("sphere.zeb", commands);
    env.push_back("VORNE_LANGUAGE=1");
    const zebtest::ChildResult r = zebtest::run_child(zebtest::built("bin/zebsolve"), {"sphere", "zeb"}, "", env);
    const std::string lst = zebtest::read_file("sphere.lst");
    if (r.exit_code != 0) return {"exit " + std::to_string(r.exit_code) + ": " + r.out + r.err + lst};
    return zebtest::thread_lines(lst);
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
        std::string commands = zebtest::sphere_run("Threads");
        commands.insert(commands.rfind("END\n"), "FARFIELD\nPATTERN BISTATIC\nPHI 0\nSPAN THETA 0 180\nSTEP 90\n\n");
        const std::vector<std::string> lines = run_thread_lines(commands, c.env);
        ASSERT_EQ(lines.size(), 4u) << ::testing::PrintToString(lines);
        for (const std::string& line : lines)
            for (const std::string& part : c.each) EXPECT_THAT(line, ::testing::HasSubstr(part));
        if (!c.solution.empty()) {
            EXPECT_THAT(lines[2], ::testing::HasSubstr(c.solution));
        }
    }
}

// The out-of-core stores multiply and factor blocks of 128 or 256: with nothing set the solution's BLAS
// count comes from that order (one thread), not from the whole matrix's, the BLOCKS products go on a team
// fitted to the load, and the listing says so; a count that is set is obeyed there too.
TEST(ThreadSettings, TheOutOfCoreStoresTakeTheirBlasCountFromTheOrderOfABlock) {
    struct StoreCase {
        const char* storage;
        std::vector<std::string> env;
        std::string solution;
    };
    const StoreCase cases[] = {
        {"ALGORITH BLOCKS\nPRIORITY SWAPPING\n",
         {"OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS"},
         " 1 for the BLAS (by the order of a block), "},
        {"ALGORITH BLOCKS\nPRIORITY DISKSTOR\n",
         {"OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS"},
         " 1 for the BLAS (by the order of a block), "},
        {"ALGORITH BLOCKS\nPRIORITY DISKSTOR\n",
         {"OMP_NUM_THREADS=2", "OPENBLAS_NUM_THREADS"},
         "  Threads: 2 for the loops (as set), 2 for the BLAS (as set), 2 for the factorisation (as set), of "},
        {"ALGORITH SKYLINE\n",
         {"OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS"},
         " 1 for the BLAS (by the order of a block), "},
        {"ALGORITH SKYLINE\n", {"OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS=3"}, " 3 for the BLAS (as set), of "},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.storage);
        std::string commands = zebtest::sphere_run("Threads");
        const std::size_t at = commands.find("ALGORITH MEMORY\n");
        ASSERT_NE(at, std::string::npos);
        commands.replace(at, 16, c.storage);
        const std::vector<std::string> lines = run_thread_lines(commands, c.env);
        ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
        EXPECT_THAT(lines[2], ::testing::HasSubstr(c.solution));
        // BLOCKS' products go on a team fitted to the load; SKYLINE's stay on the BLAS count of a block.
        const bool blocks = std::string(c.storage).find("BLOCKS") != std::string::npos;
        if (c.solution.find("(as set), of") == std::string::npos) {
            EXPECT_EQ(lines[2].find(" for the factorisation (fitted to the load), of ") != std::string::npos, blocks)
                << lines[2];
        }
    }
}

}  // namespace
