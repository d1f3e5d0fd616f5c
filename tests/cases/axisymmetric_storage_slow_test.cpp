// The sphere meridian of 160 generating lines (321 nodes) with its system matrix in each out-of-core storage,
// as an axisymmetric body and one oblique harmonic: three tile rows of 128 (BLOCKS SWAPPING), two block rows
// of 256 (BLOCKS DISKSTOR) and several column pages (SKYLINE), each partial at the end; the same surface
// pressures as in memory, to rounding, and those of the exact solution.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/cases/meridian_storage_runs.h"

namespace {

using zebtest::GeometryTolerance;

TEST(AxisymmetricStorage, MeridianOfSeveralTilesBlocksAndPagesMatchesTheSphereAndTheMatrixInMemory) {
    const std::vector<GeometryTolerance> table = {
        // Measured: 6.7e-4 (pulsating) and 4.9e-5 (wave along the axis); 1.2e-4 and 3.6e-4 (both oblique
        // waves) in harmonics 0 and 1.
        {zebtest::kMeridianGeometries[0], {0.0014, 1e-4}},
        {zebtest::kMeridianGeometries[1], {2.5e-4, 2.5e-4}},
        {zebtest::kMeridianGeometries[2], {7e-4, 7e-4}},
    };
    // The partitions as the listing gives them: 9 tiles of which 5 partial (65 rows or columns), 4 blocks
    // of which 3 partial, 4 column pages of at most 16350 terms.
    const std::map<std::string, std::string> partition = {
        {"BLOCKS SWAPPING", "Tiles of the matrix: 9 , tile rows: 3"},
        {"BLOCKS DISKSTOR", "Number of blocks: 2 by 2"},
        {"SKYLINE", "Number of pages: 4"},
    };
    // Four line points an element are plenty on these short elements.
    zebtest::check_meridian_storages(zebtest::sphere_meridian(160), table, 4, partition);
}

}  // namespace
