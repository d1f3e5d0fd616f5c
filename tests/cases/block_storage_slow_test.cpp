// Whole runs of one sphere case in each storage of the system matrix: in memory, in tiles of 128 swapped
// to disk (BLOCKS SWAPPING) and in blocks of 256 on disk (BLOCKS DISKSTOR). The 290 nodes make three tile
// rows and two block rows, a partial one each; the surface pressures of the pulsating sphere and of a plane
// wave, and their far field, must come out the same in every storage, to rounding, with a monostatic
// diagram whose right-hand sides are solved in batches beside them.
#include <gtest/gtest.h>

#include <complex>
#include <string>
#include <vector>

#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_exact.h"
#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace {

struct Solved {
    zebtest::SurfacePressures surface;
    zebtest::FieldValues fields;
    std::string listing;
};

Solved solve(const std::string& storage) {
    zebtest::SphereRun run;
    run.set_ka(1.0, 1.0);
    zebtest::SphereLoad pulsating, wave;
    wave.kind = zebtest::SphereLoad::kPlaneWave;
    wave.theta_deg = 30.0;
    wave.phi_deg = 20.0;
    std::string commands = zebtest::sphere_command_file(
        "sphere in each storage", zebtest::sphere_of_quadrilaterals(4, 1.0), 1.0, {pulsating, wave}, run);
    const std::string memory = "ALGORITH MEMORY\n";
    commands.replace(commands.find(memory), memory.size(), storage);
    // Eleven monostatic directions: a batch of eight and one of three.
    commands.insert(commands.rfind("END\n"),
                    "FARFIELD\nPATTERN MONOSTAT\nPHI 0\nSPAN THETA 0 180\nSTEP 18\n\n"
                    "FARFIELD\nPATTERN BISTATIC\nPHI 45\nSPAN THETA 0 180\nSTEP 30\n\n");
    zebtest::TempDir dir;
    zebtest::FieldKeeper keeper;
    const zebtest::SolverRun r = zebtest::run_solver_in_child(commands, zebtest::keep_solution, "sphere", &keeper);
    EXPECT_EQ(r.exit_code, 0) << r.terminal;
    return {zebtest::read_solution(), zebtest::read_fields(), zebtest::read_file("sphere.lst")};
}

std::vector<zebtest::cplx> values(const zebtest::FieldValues& f, int g) {
    return f.has(g) ? f.diagram(g).v : std::vector<zebtest::cplx>{};
}

TEST(BlockStorage, EveryStorageGivesTheSolutionAndFieldsOfTheMatrixInMemory) {
    const Solved memory = solve("ALGORITH MEMORY\n");
    ASSERT_EQ(memory.surface.n, 290);
    EXPECT_EQ(memory.listing.find(" read:"), std::string::npos);
    // The bistatic diagram, kept as the first: 7 directions of 2 load cases.
    ASSERT_EQ(values(memory.fields, 1).size(), 14u);
    for (const char* storage : {"ALGORITH BLOCKS\nPRIORITY SWAPPING\n", "ALGORITH BLOCKS\nPRIORITY DISKSTOR\n"}) {
        SCOPED_TRACE(storage);
        const Solved s = solve(storage);
        // The tiles or blocks went through their files.
        EXPECT_NE(s.listing.find(" read:"), std::string::npos);
        EXPECT_LT(zebtest::worst_relative(s.surface.p, memory.surface.p), 1e-10);
        EXPECT_LT(zebtest::worst_relative(values(s.fields, 1), values(memory.fields, 1)), 1e-10);
    }
}

}  // namespace
