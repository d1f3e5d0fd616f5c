// The mesh check on closed and open test surfaces: node use, the orientation propagated from element 1
// and turned toward the exterior point, the corrected elements kept and written to ELE, the refusal of
// elements without an integration rule, and the meridian lines of axisymmetric bodies.
#include "solver/control/mesh_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/blocks.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/stage_session.h"
#include "tests/support/sphere_mesh.h"

using namespace zeb;
using ::testing::HasSubstr;
using ::testing::Not;
using zebtest::cube_sphere;
using zebtest::element_in_blocks;
using zebtest::load_mesh;
using zebtest::message_text;
using zebtest::QuadMesh;
using zebtest::turned;

namespace {

// Occurrences of TEXT in S.
int count_of(const std::string& s, const std::string& text) {
    int n = 0;
    // Each search starts one character past the last hit, so overlapping occurrences are counted
    // too.
    for (auto at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
    return n;
}

// The line of ELE for an 8-node element.
std::string ele_line(int e, const std::array<int32_t, 8>& n) {
    // "INTEG8 / *" is 10 characters, then 5 for the element number, 1 for the star, 48 for eight
    // nodes of 6 and 1 for the slash. That makes 65 characters plus the terminator, inside the
    // 80-byte buffer while each number fits its width.
    char line[80];
    std::snprintf(line, sizeof line, "INTEG8 / *%5d*%6d%6d%6d%6d%6d%6d%6d%6d/", e, n[0], n[1], n[2], n[3], n[4], n[5],
                  n[6], n[7]);
    return line;
}

// The whole ELE text expected for MESH: one line per element, numbered from 1 in mesh order, each
// ending in a newline.
std::string expected_ele(const QuadMesh& mesh) {
    std::string s;
    for (std::size_t e = 0; e < mesh.elements.size(); ++e)
        s += ele_line(static_cast<int>(e + 1), mesh.elements[e]) + "\n";
    return s;
}

// Sets the point that the EXTERNAL command would set. The orientation check turns the surface
// relative to this point.
void exterior(float x, float y, float z) {
    zebct2.exterior[0] = x;
    zebct2.exterior[1] = y;
    zebct2.exterior[2] = z;
}

}  // namespace

// Element 1 faces the exterior point at x = 10 and every element agrees with it. Nothing changes,
// no ELE file is written, and the turning messages CHK3D 5 and CHK3D 8 are absent.
TEST(MeshCheck, OutwardSphereWithTheExteriorPointOutsidePassesUnchanged) {
    zebtest::StageSession s;
    const QuadMesh sphere = cube_sphere(2);
    load_mesh(sphere);
    exterior(10.0f, 0.0f, 0.0f);
    chkele();
    for (int e = 1; e <= zebct3.ne; ++e) EXPECT_EQ(element_in_blocks(e), sphere.elements[e - 1]);
    EXPECT_FALSE(std::filesystem::exists("case.ele"));
    const std::string lst = s.listing();
    EXPECT_THAT(lst, HasSubstr(message_text("CHKELE", 1, 1)));
    EXPECT_THAT(lst, HasSubstr(message_text("CHK3D", 4, 1)));
    EXPECT_THAT(lst, HasSubstr(message_text("CHK3D", 7, 1)));
    EXPECT_THAT(lst, Not(HasSubstr(message_text("CHK3D", 5, 1))));
    EXPECT_THAT(lst, Not(HasSubstr(message_text("CHK3D", 8, 1))));
}

TEST(MeshCheck, ElementsAgainstElementOneAreTurnedAndWrittenToEle) {
    zebtest::StageSession s;
    const QuadMesh sphere = cube_sphere(2);
    QuadMesh flipped = sphere;
    // Elements 5, 13 and 24 are reversed so they disagree with element 1. chkele must turn each
    // one back to the original node order.
    for (int e : {5, 13, 24}) flipped.elements[e - 1] = turned(flipped.elements[e - 1]);
    load_mesh(flipped);
    exterior(10.0f, 0.0f, 0.0f);
    chkele();
    for (int e = 1; e <= zebct3.ne; ++e) EXPECT_EQ(element_in_blocks(e), sphere.elements[e - 1]) << e;
    EXPECT_EQ(zebtest::read_file("case.ele"), expected_ele(sphere));
    const std::string lst = s.listing();
    for (int e : {5, 13, 24}) EXPECT_THAT(lst, HasSubstr("Element " + std::to_string(e) + " turned over"));
    // Only the first eight characters of the turn-over message are counted, so the element number
    // it carries does not matter. Three turned elements give three hits.
    EXPECT_EQ(count_of(lst, message_text("CHK3D", 5, 1).substr(0, 8)), 3);
    // CHK3D 10 goes to the terminal only, never to the listing.
    EXPECT_THAT(s.terminal(), HasSubstr(message_text("CHK3D", 10, 1)));
    EXPECT_THAT(lst, Not(HasSubstr(message_text("CHK3D", 10, 1))));
}

// With every element reversed, all agree with element 1, so no single element is turned. The whole
// surface then faces away from the exterior point and is turned as a whole: CHK3D 8, then CHK3D 9
// in the listing.
TEST(MeshCheck, InwardSphereIsTurnedTowardTheExteriorPoint) {
    zebtest::StageSession s;
    const QuadMesh sphere = cube_sphere(2);
    QuadMesh inward = sphere;
    for (auto& e : inward.elements) e = turned(e);
    load_mesh(inward);
    exterior(10.0f, 0.0f, 0.0f);
    chkele();
    for (int e = 1; e <= zebct3.ne; ++e) EXPECT_EQ(element_in_blocks(e), sphere.elements[e - 1]) << e;
    EXPECT_EQ(zebtest::read_file("case.ele"), expected_ele(sphere));
    const std::string lst = s.listing();
    EXPECT_THAT(lst, Not(HasSubstr(message_text("CHK3D", 5, 1))));
    const auto at = lst.find(message_text("CHK3D", 8, 1));
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(lst.find(message_text("CHK3D", 9, 1), at), std::string::npos);
}

// The exterior point is left as the fresh session has it. The outward sphere around the origin
// comes out with every element reversed, and the ELE file is written.
TEST(MeshCheck, WithoutExternalAnOutwardBodyAroundTheOriginIsTurnedInward) {
    zebtest::StageSession s;
    const QuadMesh sphere = cube_sphere(2);
    load_mesh(sphere);
    chkele();
    for (int e = 1; e <= zebct3.ne; ++e) EXPECT_EQ(element_in_blocks(e), turned(sphere.elements[e - 1])) << e;
    EXPECT_TRUE(std::filesystem::exists("case.ele"));
}

// A tetrahedron of four six-node triangles (corners 1 to 4, mid-side nodes 5 to 10), seen from the
// point (0.2, 0.2, -10) below the face z = 0.
TEST(MeshCheck, EleLinesOfSixNodeTriangles) {
    zebtest::StageSession s(
        "NODES\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n0.5 0 0\n0 0.5 0\n0 0 0.5\n0.5 0.5 0\n0.5 0 0.5\n"
        "0 0.5 0.5\n\nELEMENTS\nINTEG6\n1 3 2 6 8 5\n1 2 4 5 9 7\n4 1 3 7 6 10\n"
        "2 3 4 8 10 9\n\n\nEXTERNAL\n0.2 0.2 -10\n");
    s.read();
    chkele();
    // Only element 3 changes: corners 4 1 3 become 1 4 3, and mid-side nodes 7 6 10 become 7 10 6,
    // each still between the same two corners. The other lines keep their input order.
    EXPECT_EQ(zebtest::read_file("case.ele"),
              "INTEG6 / *    1*     1     3     2     6     8     5/\n"
              "INTEG6 / *    2*     1     2     4     5     9     7/\n"
              "INTEG6 / *    3*     1     4     3     7    10     6/\n"
              "INTEG6 / *    4*     2     3     4     8    10     9/\n");
}

TEST(MeshCheck, PrintLevelFourListsEachDecisionInTheLanguageOfTheRun) {
    struct Case {
        int32_t language;
        const char* coherent;
        const char* incoherent;
    };
    // The French expected lines are written as Latin-1 bytes.
    const Case cases[] = {
        {0, " El\xe9ments 3 et 1 coh\xe9rents : 4 2\n", " El\xe9ments 2 et 3 incoh\xe9rents : 11 12\n"},
        {1, " Elements 3 and 1 consistent: 4 2\n", " Elements 2 and 3 inconsistent: 11 12\n"},
    };
    for (const Case& c : cases) {
        zebtest::StageSession s;
        QuadMesh sphere = cube_sphere(1);
        sphere.elements[1] = turned(sphere.elements[1]);
        load_mesh(sphere);
        exterior(10.0f, 0.1f, 0.2f);
        // Print level 4 makes chkele list each pair decision. Language 0 gives the French lines
        // and 1 the English ones.
        ctrimp.print_level = 4;
        lvlctr.language = c.language;
        chkele();
        const std::string lst = s.listing();
        // Element 2, opposite element 1, is settled in the second pass by its neighbour 3.
        EXPECT_THAT(lst, HasSubstr(c.coherent));
        EXPECT_THAT(lst, HasSubstr(c.incoherent));
    }
}

TEST(MeshCheck, FreeMidSideNodesOfAHemisphere) {
    // The predicate keeps z > 0, the half the test name calls a hemisphere. Its equator is an open
    // edge with free mid-side nodes.
    const QuadMesh half = cube_sphere(2, [](const std::array<double, 3>& c) { return c[2] > 0.0; });
    struct Case {
        const char* name;
        int32_t load_plane;  // symmetric-load plane code, 0 none
        int32_t formulation;
        bool accepted;
    };
    const Case cases[] = {{"load symmetry XOY", 1, kHelmholtz, true},
                          {"load symmetry XOZ only", 2, kHelmholtz, false},
                          {"no plane", 0, kHelmholtz, false},
                          {"rigid baffle", 0, kRigidBaffle, true}};
    // The free edge is accepted with a load symmetric about XOY, the plane of the equator, or with
    // the rigid-baffle formulation. XOZ alone or no plane ends the run with code 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zebtest::StageSession s;
        load_mesh(half);
        exterior(0.0f, 0.0f, 10.0f);
        zebct3.formulation = c.formulation;
        // sympb2 holds a load plane only when the case names one.
        if (c.load_plane != 0) {
            sympb2.nload = 1;
            sympb2.load_planes(1) = c.load_plane;
        }
        if (c.accepted) {
            chkele();
            EXPECT_THAT(s.listing(), Not(HasSubstr(message_text("CHK3D", 2, 1))));
            continue;
        }
        EXPECT_EXIT(chkele(), ::testing::ExitedWithCode(3), "");
        // Every free mid-side node of the equator is reported: 4 sides of 2 elements.
        EXPECT_EQ(count_of(s.terminal(), message_text("CHK3D", 2, 1)), 8);
    }
}

// Each case builds a faulty mesh in a fresh session. chkele must then exit with code 3, with the
// message in the listing and its value on the terminal.
TEST(MeshCheck, FaultsEndTheRunWithCodeThreeAfterTheirMessages) {
    struct Case {
        const char* name;
        std::function<void()> mesh;
        const char* key;
        int num;
        std::string value;  // text of the message's value on the terminal
    };
    const Case cases[] = {
        {"a node in no element",
         [] {
             load_mesh(cube_sphere(1));
             // The mesh has 20 nodes, as the node-list case below reports, so the added node 21 is
             // in no element.
             zebct3.n += 1;
         },
         "CHK3D", 1, " Node 21 belongs"},
        {"a single element",
         [] {
             QuadMesh one = cube_sphere(1);
             one.elements.resize(1);
             load_mesh(one);
             // The node count is set to 8, the node count of one 8-node element. The run still
             // stops, its message saying after 1 passes.
             zebct3.n = 8;
         },
         "CHK3D", 6, "after 1 passes"},
        {"a 4-node element in a 3D mesh",
         [] {
             load_mesh(cube_sphere(1));
             // Type 2 on element 4 gives it 4 nodes, which a 3D mesh refuses.
             elemen.ityp(4) = 2;
         },
         "CHK3D", 11, " Element 4 has 4 nodes"},
        {"an element naming a node past NODES",
         [] {
             load_mesh(cube_sphere(1));
             // With eight nodes per element, element 2's list starts at entry 9, so entry 11 is
             // its third node. Node 27 is past the 20 nodes given.
             elemen.list(11) = 27;
         },
         "CHKELE", 3, " Element 2 lists node 27 but NODES gives 20"},
        {"no elements", [] { zebct3.n = 3; }, "CHKELE", 2, " The mesh has 0 elements and 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zebtest::StageSession s;
        c.mesh();
        exterior(10.0f, 0.0f, 0.0f);
        EXPECT_EXIT(chkele(), ::testing::ExitedWithCode(3), "");
        EXPECT_THAT(s.listing(), HasSubstr(message_text(c.key, c.num, 1)));
        EXPECT_THAT(s.terminal(), HasSubstr(c.value));
    }
}

// INTEG3 elements here are three-node meridian lines.
TEST(MeshCheck, MeridianLines) {
    // Half circle from the axis to the axis: x is the radius, y runs along the axis.
    const std::string nodes = "NODES\n0 -1\n0.7 -0.7\n1 0\n0.7 0.7\n0 1\n\n";
    struct Case {
        const char* name;
        std::string elements;
        const char* key;  // nullptr: accepted
        int num;
        std::string value;
    };
    // Elements 1 2 3 then 3 4 5 run one way, from axis to axis. Writing the second as 5 4 3 makes
    // both elements end at node 3. Dropping it leaves node 3, at radius 1, as a free end. Both of
    // those stop with CHKAXI 2 at node 3. A six-node element is not a meridian line.
    const Case cases[] = {
        {"two elements one way", "INTEG3\n1 2 3\n3 4 5\n", nullptr, 0, ""},
        {"the last element the other way", "INTEG3\n1 2 3\n5 4 3\n", "CHKAXI", 2, " At node 3 "},
        {"a free end off the axis", "INTEG3\n1 2 3\n", "CHKAXI", 2, " At node 3 "},
        {"a 6-node element", "INTEG6\n1 2 3 4 5 1\n", "CHKAXI", 1, " Element 1 is not"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two empty records follow the elements: one ends the INTEG3 group and the other ends the
        // ELEMENTS command.
        zebtest::StageSession s("PROBLEM\nAXI\n" + nodes + "ELEMENTS\n" + c.elements + "\n\n");
        s.read();
        if (c.key == nullptr) {
            chkele();
            continue;
        }
        EXPECT_EXIT(chkele(), ::testing::ExitedWithCode(3), "");
        EXPECT_THAT(s.listing(), HasSubstr(message_text(c.key, c.num, 1)));
        EXPECT_THAT(s.terminal(), HasSubstr(c.value));
    }
}

// Node 4 at (2, 2) is off the axis and in no element, and is refused with CHKAXI 3.
TEST(MeshCheck, MeridianNodeOffTheAxisInNoElement) {
    zebtest::StageSession s("PROBLEM\nAXI\nNODES\n0 -1\n1 0\n0 1\n2 2\n\nELEMENTS\nINTEG3\n1 2 3\n\n\n");
    s.read();
    EXPECT_EXIT(chkele(), ::testing::ExitedWithCode(3), "");
    EXPECT_THAT(s.terminal(), HasSubstr(message_text("CHKAXI", 3, 1)));
}
