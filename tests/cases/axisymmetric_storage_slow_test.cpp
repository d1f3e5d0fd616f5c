// The sphere meridian of 160 generating lines (321 nodes) with its system matrix in each out-of-core storage,
// as an axisymmetric body and one oblique harmonic: three tile rows of 128 (BLOCKS SWAPPING), two block rows
// of 256 (BLOCKS DISKSTOR) and several column pages (SKYLINE), each partial at the end; the same surface
// pressures as in memory, to rounding, and those of the exact solution.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cases/meridian_storage_runs.h"

namespace {

using zebtest::GeometryTolerance;

TEST(AxisymmetricStorage, MeridianOfSeveralTilesBlocksAndPagesMatchesTheSphereAndTheMatrixInMemory) {
    const std::vector<GeometryTolerance> table = {
        {zebtest::kMeridianGeometries[0], {1.0, 1.0}},
        {zebtest::kMeridianGeometries[1], {1.0, 1.0}},
        {zebtest::kMeridianGeometries[2], {1.0, 1.0}},
    };
    zebtest::check_meridian_storages(zebtest::sphere_meridian(160), table);
}

}  // namespace
