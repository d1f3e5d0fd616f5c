// A closed cylinder of 6-node triangles, rigid in a plane wave along its axis, solved with SOLVING COUPLING and
// PRESSURE FOURIER: a series that converges to a pressure about 3 % off, which the field drawn toward the
// centre of the body does not see, is refused by the points beside its edges (SOLCN 20).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/closed_body_mesh.h"
#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace {

// The cylinder of radius 0.5 and length 1.2 about the axis z: each end of rings of 6 j nodes (j = 0 to 2),
// the side of 4 rows of 12.
std::string cylinder_mesh() { return zebtest::closed_body_mesh(false, 0.5, 1.2, 2, 4); }

std::string commands(int order) {
    // k = 2.5 in water: 1500 * 2.5 / (2 pi) Hz.
    return "* cylinder\nLANGUAGE ENGLISH\n" + cylinder_mesh() +
           "EXTERNAL\n0 0 10\nPROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\nMATERIAL\nWATER\n2.25e9 1000\nFREQUENC\n"
           "596.8310366\nALGORITH MEMORY\nSOLVING COUPLING\nPRESSURE\nFOURIER\nFOURIER\n" +
           std::to_string(order) + " 0\nMAXDEGRE\n8\nINTEGRAT\n4 4 10 10\nEND\n";
}

// FOURIER 11 0 is 2.9 % off the Helmholtz solution on this mesh (HELMHOLT and COUPLING QUADRATI agree within
// 0.2 %), its field 0.13 % toward the centre and 0.57 % beside the edges.
TEST(ExtinctionCylinder, SeriesOffAtTheEndsIsRefusedByThePointsBesideTheEdges) {
    zebtest::TempDir dir;
    const zebtest::SolverRun r = zebtest::run_solver_in_child(commands(11), nullptr, "cyl");
    EXPECT_EQ(r.exit_code, 3) << r.terminal;
    EXPECT_NE(r.terminal.find("SOLCN 20"), std::string::npos) << r.terminal;
}

}  // namespace
