// The sphere meridian of 4 generating lines (9 nodes) with its system matrix in each out-of-core storage, as an
// axisymmetric body and one oblique harmonic: the same surface pressures as in memory, those of the exact
// solution; the oblique harmonic refuses its radiation cases in every storage. And the time domain, whose
// matrices live in memory, refuses the out-of-core storages before they are set up.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cases/meridian_storage_runs.h"

namespace {

using zebtest::GeometryTolerance;

TEST(AxisymmetricStorage, SmallMeridianInEveryStorageMatchesTheSphereAndTheMatrixInMemory) {
    const std::vector<GeometryTolerance> table = {
        // Measured: 6.8e-3 (pulsating) and 7.5e-4 (wave along the axis); 2.9e-4, 5.1e-4 and 3.2e-3 (both
        // oblique waves) in harmonics 0, 1 and 2.
        {zebtest::kMeridianGeometries[0], {0.014, 0.0015}},
        {zebtest::kMeridianGeometries[1], {6e-4, 6e-4}},
        {zebtest::kMeridianGeometries[2], {0.001, 0.001}},
        {zebtest::kMeridianGeometries[3], {0.0065, 0.0065}},
    };
    zebtest::check_meridian_storages(zebtest::sphere_meridian(4), table);
}

// An oblique harmonic takes plane waves only: the pulsating sphere is refused in every storage, before the
// assembly.
TEST(AxisymmetricStorage, ObliqueHarmonicRefusesARadiationCaseInEveryStorage) {
    const zebtest::Meridian m = zebtest::sphere_meridian(4);
    std::vector<zebtest::Storage> storages = {zebtest::kMemoryStorage};
    storages.insert(storages.end(), zebtest::kOutOfCoreStorages.begin(), zebtest::kOutOfCoreStorages.end());
    for (const zebtest::Storage& s : storages) {
        SCOPED_TRACE(s.name);
        const zebtest::MeridianRun r = zebtest::run_meridian(zebtest::meridian_storage_commands(
            m, zebtest::kMeridianGeometries[1], s, {zebtest::pulsating_load(), zebtest::plane_wave(60.0)}));
        EXPECT_EQ(r.run.exit_code, 3) << r.run.terminal;
        EXPECT_NE(r.run.terminal.find("Load case 1 is not a scattering case"), std::string::npos) << r.run.terminal;
        EXPECT_EQ(r.listing.find("Assembly of the system"), std::string::npos);
    }
}

// The stages of a run in a child, one name a line, in kStagesFile.
constexpr char kStagesFile[] = "stages.txt";
void append_stage(std::string_view stage, int32_t) { std::ofstream(kStagesFile, std::ios::app) << stage << '\n'; }

// The time domain keeps its influence matrix and its factors in memory: BLOCKS and SKYLINE are refused with
// their message (ANRES 10, terminal and listing, exit 3) before their stores are set up or anything is
// integrated, since the steps have no path through those stores.
TEST(TimeDomainStorage, OutOfCoreStoragesAreRefusedBeforeTheirStores) {
    const zebtest::SphereRun run = zebtest::meridian_run();
    for (const zebtest::Storage& s : zebtest::kOutOfCoreStorages) {
        SCOPED_TRACE(s.name);
        std::string commands =
            zebtest::meridian_storage_commands(zebtest::sphere_meridian(4), zebtest::kMeridianGeometries[0],
                                               zebtest::kMemoryStorage, {zebtest::plane_wave(0.0)});
        const std::string memory = zebtest::kMemoryStorage.commands;
        commands.replace(commands.find(memory), memory.size(), s.commands);
        commands.insert(commands.rfind("END\n"),
                        "ANALYSIS TIMEDOMA\nSIGNAL SINUSOID\nTIME 32\nLOCATION -1.5\nTIME\nSTEPNUMB 32\nSTEPVALU " +
                            std::to_string(1.0 / run.frequency / 16.0) + "\n");
        zebtest::TempDir dir;
        const zebtest::SolverRun r = zebtest::run_solver_in_child(commands, append_stage, "sphere");
        EXPECT_EQ(r.exit_code, 3) << r.terminal;
        const std::string message = "ANALYSIS TIMEDOMA keeps its matrices in memory: give";
        EXPECT_NE(r.terminal.find(message), std::string::npos) << r.terminal;
        EXPECT_NE(zebtest::read_file("sphere.lst").find(message), std::string::npos);
        const std::string stages = zebtest::read_file(kStagesFile);
        EXPECT_NE(stages.find("prezeb\n"), std::string::npos) << stages;
        for (const char* later : {"prepfc", "prepbl", "prepbc", "prepca", "asszeb"})
            EXPECT_EQ(stages.find(std::string(later) + "\n"), std::string::npos) << later;
    }
}

}  // namespace
