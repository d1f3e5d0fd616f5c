// The symmetry reader (SYMMETRY) run through the command loop on small meshes: the plane lists and
// counts, the sign tables, the flags of the generating part, the image tables of elements and nodes
// for one, two and three free planes, and the message and exit code of each input error; and the
// sign tables of valsym for every plane list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "solver/control/symmetry_signs.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/command_session.h"

using namespace zeb;
using zebtest::CommandSession;
using zebtest::ReaderCase;
using zebtest::run_case;

namespace {

using Point = std::array<float, 3>;

// A mesh of 8-node elements written as NODES and ELEMENTS commands; a point met again is the same node.
class Mesh {
public:
    int32_t node(const Point& p) {
        const auto [it, added] = numbers_.try_emplace(p, static_cast<int32_t>(points_.size()) + 1);
        if (added) points_.push_back(p);
        return it->second;
    }
    // A node of its own even where another node stands.
    int32_t extra_node(const Point& p) {
        points_.push_back(p);
        return static_cast<int32_t>(points_.size());
    }
    // The 8-node element whose corners are C1..C4 in the element's local order, mid-side nodes
    // between them, every coordinate multiplied by SIGN. Returns its number.
    int32_t quad(const std::array<Point, 4>& c, const Point& sign = {1, 1, 1}) {
        auto at = [&](const Point& p) { return node({p[0] * sign[0], p[1] * sign[1], p[2] * sign[2]}); };
        auto mid = [](const Point& a, const Point& b) {
            return Point{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
        };
        std::array<int32_t, 8> e{at(c[0]),
                                 at(c[1]),
                                 at(c[2]),
                                 at(c[3]),
                                 at(mid(c[0], c[1])),
                                 at(mid(c[0], c[2])),
                                 at(mid(c[1], c[3])),
                                 at(mid(c[2], c[3]))};
        elements_.push_back(e);
        return static_cast<int32_t>(elements_.size());
    }
    // Node I moved to P (the element lists keep it).
    void move(int32_t i, const Point& p) { points_[static_cast<std::size_t>(i - 1)] = p; }
    void repeat_element(int32_t e) { elements_.push_back(elements_[static_cast<std::size_t>(e - 1)]); }
    // The number of the node at P, 0 when there is none.
    int32_t find(const Point& p) const {
        const auto it = numbers_.find(p);
        return it == numbers_.end() ? 0 : it->second;
    }
    const Point& point(int32_t i) const { return points_[static_cast<std::size_t>(i - 1)]; }
    int32_t nodes() const { return static_cast<int32_t>(points_.size()); }

    std::string commands() const {
        std::string s = "NODES\n";
        for (const auto& p : points_)
            s += std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + "\n";
        s += "\nELEMENTS\nINTEG8\n";
        for (const auto& e : elements_) {
            for (const int32_t i : e) s += std::to_string(i) + " ";
            s += "\n";
        }
        return s + "\n\n";
    }

private:
    std::map<Point, int32_t> numbers_;
    std::vector<Point> points_;
    std::vector<std::array<int32_t, 8>> elements_;
};

// A quadrilateral in the plane x = 1 with one side on z = 0 (three of its nodes on the XOY plane).
const std::array<Point, 4> kBase{Point{1, 1, 0}, Point{1, 2, 0}, Point{1, 1, 1}, Point{1, 2, 1}};

// The coordinate that the mirror in plane CODE negates.
int axis_of(int32_t code) { return code == kPlaneXOY ? 2 : code == kPlaneXOZ ? 1 : 0; }

// The planes (places in the list) of each image, as the documented order of images gives them.
const std::vector<std::vector<std::vector<int>>> kImagePlanes = {
    {{0}},
    {{0}, {1}, {0, 1}},
    {{0}, {1}, {2}, {0, 1}, {0, 2}, {1, 2}, {0, 1, 2}},
};

Point signs_of(const std::vector<int32_t>& codes, int k) {
    Point s{1, 1, 1};
    for (const int p : kImagePlanes[codes.size() - 1][static_cast<std::size_t>(k - 1)]) s[axis_of(codes[p])] = -1;
    return s;
}

std::string symmetry_command(const std::vector<int32_t>& free_planes, bool decompose) {
    static const char* names[] = {"", "XOY", "XOZ", "YOZ"};
    std::string s = "SYMMETRY\nGEOMETRY SYMMETRI\n";
    for (const int32_t c : free_planes) s += std::string("PLANE ") + names[c] + "\n";
    if (decompose) s += "DECOMPOS\n";
    return s + "\n";
}

}  // namespace

// The base element and its mirror images in every combination of the free planes, listed images
// first, so that the generating part is found by its side of the planes and not by its place.
class ImageTables : public ::testing::TestWithParam<std::vector<int32_t>> {};

TEST_P(ImageTables, EveryNodeAndGeneratingElementFindsItsImages) {
    const std::vector<int32_t> planes = GetParam();
    const int images = (1 << planes.size()) - 1;
    Mesh mesh;
    std::vector<int32_t> image_element(static_cast<std::size_t>(images) + 1);
    for (int k = images; k >= 1; --k)
        image_element[static_cast<std::size_t>(k)] = mesh.quad(kBase, signs_of(planes, k));
    const int32_t base = mesh.quad(kBase);

    CommandSession s("* images\n" + mesh.commands() + symmetry_command(planes, true) + "END\n", 1);
    s.run();

    EXPECT_EQ(sympb2.ng, static_cast<int32_t>(planes.size()));
    EXPECT_EQ(sympb2.nf, static_cast<int32_t>(planes.size()));
    EXPECT_EQ(sympb2.free_images, images);
    EXPECT_EQ(sympb2.cases, images + 1);
    for (std::size_t p = 0; p < planes.size(); ++p)
        EXPECT_EQ(sympb2.free_planes(static_cast<int32_t>(p) + 1), planes[p]);
    for (int k = 1; k <= images; ++k) {
        SCOPED_TRACE("image " + std::to_string(k));
        const Point sign = signs_of(planes, k);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(sympb1.sgna(k, c + 1), sign[c]);
        EXPECT_EQ(sympb2.elem_flag(image_element[static_cast<std::size_t>(k)]), 2);
        EXPECT_EQ(sympb2.imel(base, k), image_element[static_cast<std::size_t>(k)]);
        for (int32_t i = 1; i <= mesh.nodes(); ++i) {
            const Point& p = mesh.point(i);
            EXPECT_EQ(sympb2.inod(i, k), mesh.find({sign[0] * p[0], sign[1] * p[1], sign[2] * p[2]})) << "node " << i;
        }
    }
    EXPECT_EQ(sympb2.elem_flag(base), 1);
    // Nodes of the generating element have flag 1, even those it shares with an image on a plane.
    for (int32_t i = 1; i <= mesh.nodes(); ++i) {
        const Point& p = mesh.point(i);
        bool generating = true;
        for (const int32_t c : planes) generating = generating && p[axis_of(c)] >= 0;
        EXPECT_EQ(sympb2.node_flag(i), generating ? 1 : 2) << "node " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(OneTwoAndThreePlanes, ImageTables,
                         ::testing::Values(std::vector<int32_t>{kPlaneXOY}, std::vector<int32_t>{kPlaneXOZ},
                                           std::vector<int32_t>{kPlaneXOY, kPlaneXOZ},
                                           std::vector<int32_t>{kPlaneYOZ, kPlaneXOY},
                                           std::vector<int32_t>{kPlaneXOY, kPlaneXOZ, kPlaneYOZ},
                                           std::vector<int32_t>{kPlaneYOZ, kPlaneXOY, kPlaneXOZ}));

namespace {

// The base element mirrored in XOY and XOZ: a mesh symmetric in both planes.
std::string two_plane_mesh() {
    Mesh m;
    m.quad(kBase);
    for (const Point& s : {Point{1, 1, -1}, Point{1, -1, 1}, Point{1, -1, -1}}) m.quad(kBase, s);
    return m.commands();
}

}  // namespace

TEST(SymmetryReader, PlaneListsCountsAndSignTables) {
    const std::string mesh = two_plane_mesh();
    const ReaderCase cases[] = {
        ReaderCase("a geometry plane that is also a load plane: no free plane",
                   "SYMMETRY\nGEOMETRY SYMMETRI\nPLANE XOZ\nLOAD SYMMETRI\nPLANE XOZ\n\n")
            .prints("ZEBL5", 5)
            .leaves([] {
                EXPECT_EQ(sympb2.ng, 1);
                EXPECT_EQ(sympb2.ns, 1);
                EXPECT_EQ(sympb2.nf, 0);
                EXPECT_EQ(sympb2.free_images, 0);
                EXPECT_EQ(sympb2.cases, 1);
                EXPECT_EQ(sympb2.nload, 1);
                EXPECT_EQ(sympb2.load_planes(1), kPlaneXOZ);
                EXPECT_EQ(sympb2.load_images, 1);
                EXPECT_EQ(sympb1.sgnb(1, 2), -1.0f);
                EXPECT_EQ(sympb1.sgnb(1, 3), 1.0f);
                EXPECT_EQ(sympb2.node_flag(1), 0);  // no flags without free planes
            })
            .lists({zebtest::message_text("ZEBL5", 4, 1), "     XOZ"}),
        ReaderCase("XOY and XOZ with DECOMPOS: 2 free planes and 4 cases", mesh + symmetry_command({1, 2}, true))
            .prints("ZEBL5", 2)
            .leaves([] {
                EXPECT_EQ(sympb2.nf, 2);
                EXPECT_EQ(sympb2.free_images, 3);
                EXPECT_EQ(sympb2.cases, 4);
                EXPECT_EQ(sympb2.decomposed, 1);
                EXPECT_EQ(sympb2.nload, 0);
                EXPECT_EQ(sympb2.load_images, 0);
                for (int32_t i = 1; i <= zebct3.n; ++i) {
                    const bool generating = xyzpt1.xyz(2, i) >= 0 && xyzpt1.xyz(3, i) >= 0;
                    EXPECT_EQ(sympb2.node_flag(i), generating ? 1 : 2) << i;
                }
            }),
        ReaderCase("one free plane and one antisymmetric load plane, loads listed symmetric first",
                   mesh + "SYMMETRY\nGEOMETRY SYMMETRI\nPLANE XOZ\nPLANE XOY\nLOAD ANTISYMM\nPLANE XOZ\n\n")
            .prints("ZEBL5", 6)
            .leaves([] {
                EXPECT_EQ(sympb2.na, 1);
                EXPECT_EQ(sympb2.nf, 1);
                EXPECT_EQ(sympb2.free_planes(1), kPlaneXOY);
                EXPECT_EQ(sympb2.free_images, 1);
                EXPECT_EQ(sympb2.cases, 1);
                EXPECT_EQ(sympb1.sgna(1, 3), -1.0f);
                EXPECT_EQ(sympb2.load_planes(1), kPlaneXOZ);
                EXPECT_EQ(sympb1.sgnb(1, 2), -1.0f);
            }),
        ReaderCase("French row", "SYMETRIE\nGEOMETRI SYMETRIQ\nPLAN YOZ\nCHARGEME ANTISYME\nPLAN YOZ\n\n").leaves([] {
            EXPECT_EQ(sympb2.anti_planes(1), kPlaneYOZ);
            EXPECT_EQ(sympb1.sgnb(1, 1), -1.0f);
        }),
        ReaderCase("DECOMPOS without a free plane",
                   "SYMMETRY\nGEOMETRY SYMMETRI\nPLANE XOY\nLOAD SYMMETRI\nPLANE XOY\nDECOMPOS\n\n")
            .stops()
            .prints("ZEBL5", 3)
            .on_terminal_too(),
        ReaderCase("GEOMETRY ANTISYMM", "SYMMETRY\nGEOMETRY ANTISYMM\n\n")
            .stops()
            .prints("ZEBL5", 10)
            .on_terminal_too()
            .lists({"ANTISYMM"}),
        ReaderCase("an unknown plane", "SYMMETRY\nPLANE XYZ\n\n").stops().prints("ZEBL5", 10),
        ReaderCase("a fourth plane in a list", "SYMMETRY\nPLANE XOY\nPLANE XOZ\nPLANE YOZ\nPLANE XOY\n\n")
            .stops()
            .prints("ZEBL5", 10)
            .on_terminal_too(),
        ReaderCase("a plane named twice in a list", "SYMMETRY\nPLANE XOZ\nPLANE XOZ\n\n").stops().prints("ZEBL5", 10),
        ReaderCase("a plane in both load lists",
                   "SYMMETRY\nGEOMETRY SYMMETRI\nPLANE XOY\nLOAD SYMMETRI\nPLANE XOY\nLOAD ANTISYMM\nPLANE XOY\n\n")
            .stops()
            .prints("ZEBL5", 10),
        ReaderCase("a load plane that is not a geometry plane", "SYMMETRY\nLOAD SYMMETRI\nPLANE XOY\n\n")
            .stops()
            .prints("ZEBL5", 11)
            .on_terminal_too()
            .lists({"XOY"}),
    };
    for (const auto& c : cases) run_case(c, c.name == "French row" ? 0 : 1);
}

TEST(SymmetryReader, MeshFaults) {
    // The base element with one node moved to y = -0.1: nodes on both sides of XOZ.
    Mesh straddling;
    straddling.quad({Point{1, -0.1f, 0}, Point{1, 2, 0}, Point{1, 1, 1}, Point{1, 2, 1}});
    // An element whose image in XOY is missing.
    Mesh alone;
    alone.quad(kBase);
    // A symmetric pair of elements and two loose nodes without images.
    Mesh lopsided;
    lopsided.quad(kBase);
    lopsided.quad(kBase, {1, 1, -1});
    lopsided.node({5, 5, 5});
    lopsided.node({6, 6, 6});
    // The image element given twice.
    Mesh doubled;
    doubled.quad(kBase);
    doubled.repeat_element(doubled.quad(kBase, {1, 1, -1}));
    // Two nodes at the origin: under three planes each has 14 images, more than the table holds.
    Mesh coincident;
    for (int k = 0; k <= 7; ++k) coincident.quad(kBase, {k & 1 ? -1.f : 1.f, k & 2 ? -1.f : 1.f, k & 4 ? -1.f : 1.f});
    coincident.extra_node({0, 0, 0});
    coincident.extra_node({0, 0, 0});
    const ReaderCase cases[] = {
        ReaderCase("an element on both sides of XOZ", straddling.commands() + symmetry_command({2}, false))
            .stops()
            .prints("ZEBL5", 7)
            .on_terminal_too()
            .lists({"element 1 has nodes on both sides of the plane XOZ"}),
        ReaderCase("an element without its image", alone.commands() + symmetry_command({1}, false))
            .stops()
            .prints("ZEBL5", 8)
            .on_terminal_too()
            .lists({"element 1 has 0 images instead of 1"}),
        ReaderCase("nodes not symmetric about XOY", lopsided.commands() + symmetry_command({1}, false))
            .stops()
            .prints("ZEBL5", 9)
            .on_terminal_too()
            .lists({"node 14 has 0 images instead of 1", "node 15 has 0 images instead of 1"}),
        ReaderCase("a duplicate image element", doubled.commands() + symmetry_command({1}, false))
            .stops()
            .prints("ZEBL5", 8)
            .on_terminal_too()
            .lists({"element 1 has 2 images instead of 1"}),
        ReaderCase("coincident nodes on three planes", coincident.commands() + symmetry_command({1, 2, 3}, false))
            .stops()
            .prints("ZEBL5", 9)
            .lists({"has 14 images instead of 7"}),
        ReaderCase("an element naming a node that does not exist",
                   "NODES\n1 1 1\n\nELEMENTS\nINTEG8\n1 1 1 1 1 1 1 9\n\n\n" + symmetry_command({1}, false))
            .stops()
            .prints("ZEBL5", 12)
            .on_terminal_too()
            .lists({"element 1 has the node 9 outside the nodes 1 to 1"}),
    };
    for (const auto& c : cases) run_case(c);
}

// A meridian's free plane is refused whatever the order of PROBLEM and SYMMETRY and whichever plane, before
// the image tables: the whole meridian of two generating lines from pole to pole (y the axis) is symmetric
// about XOZ, and XOY and YOZ, which no image search would match, are refused by the same message.
TEST(SymmetryReader, FreePlanesOnAMeridianAreRefused) {
    const std::string meridian =
        "NODES\n0 1 0\n0.7071 0.7071 0\n1 0 0\n0.7071 -0.7071 0\n0 -1 0\n\n"
        "ELEMENTS\nINTEG3\n1 2 3\n3 4 5\n\n\n";
    const std::string axi = "PROBLEM\nAXI\n", oblique = "PROBLEM\nOBLICAXI\nNHARMONI 1\n";
    const std::string refusal = "SYMMETRY: the plane of geometry only XOZ ";
    const ReaderCase cases[] = {
        ReaderCase("AXI, then XOZ", axi + meridian + symmetry_command({kPlaneXOZ}, false))
            .stops()
            .prints("ZEBL5", 13)
            .on_terminal_too()
            .lists({refusal}),
        ReaderCase("XOZ and DECOMPOS, then OBLICAXI", meridian + symmetry_command({kPlaneXOZ}, true) + oblique)
            .stops()
            .prints("ZEBL5", 13)
            .lists({refusal}),
        ReaderCase("lines without PROBLEM, XOY", meridian + symmetry_command({kPlaneXOY}, false))
            .stops()
            .prints("ZEBL5", 13)
            .lists({"SYMMETRY: the plane of geometry only XOY "}),
        ReaderCase("AXI, then YOZ", axi + meridian + symmetry_command({kPlaneYOZ}, false)).stops().prints("ZEBL5", 13),
        // A load plane takes no image tables: the half meridian it needs is the mesh check's to judge.
        ReaderCase("AXI, then the load plane XOZ", axi + meridian +
                                                       "SYMMETRY\nGEOMETRY SYMMETRI\nPLANE XOZ\nLOAD SYMMETRI\n"
                                                       "PLANE XOZ\n\n")
            .leaves([] { EXPECT_EQ(sympb2.nf, 0); }),
    };
    for (const auto& c : cases) run_case(c);
}

// Coordinates are equal within 1.0E-5 of the largest distance of a node from the origin (here 2.45).
TEST(SymmetryReader, ImagesMatchWithinTheTolerance) {
    auto mesh_with_mirror_of_node_8_at = [](float x) {
        Mesh m;
        m.quad(kBase);
        m.quad(kBase, {1, 1, -1});
        m.move(m.find({1, 1.5f, -1}), {x, 1.5f, -1});
        return m.commands() + symmetry_command({kPlaneXOY}, false);
    };
    const ReaderCase cases[] = {
        ReaderCase("2.0E-5 off: 0.8E-5 of RMAX", mesh_with_mirror_of_node_8_at(1.00002f)).leaves([] {
            EXPECT_EQ(sympb2.inod(8, 1), 13);
            EXPECT_EQ(sympb2.inod(13, 1), 8);
        }),
        ReaderCase("1.0E-4 off: 4E-5 of RMAX", mesh_with_mirror_of_node_8_at(1.0001f))
            .stops()
            .prints("ZEBL5", 9)
            .lists({"node 8 has 0 images instead of 1", "node 13 has 0 images instead of 1"}),
    };
    for (const auto& c : cases) run_case(c);
}

// Every faulty node is reported before the run ends.
TEST(SymmetryReader, ReportsEveryNodeWithoutImage) {
    Mesh lopsided;
    lopsided.quad(kBase);
    lopsided.quad(kBase, {1, 1, -1});
    for (float x = 5; x < 10; ++x) lopsided.node({x, 1, 1});
    CommandSession s("* lopsided\n" + lopsided.commands() + symmetry_command({kPlaneXOY}, false) + "END\n", 1);
    EXPECT_EXIT(s.run(), ::testing::ExitedWithCode(3), "");
    const std::string lst = s.listing();
    const std::string text = zebtest::message_text("ZEBL5", 9, 1);
    int reported = 0;
    for (auto p = lst.find(text); p != std::string::npos; p = lst.find(text, p + 1)) ++reported;
    EXPECT_EQ(reported, 5);  // the loose nodes
}

TEST(Valsym, SignTablesOfEveryPlaneList) {
    CommandSession s("END\n", 1);
    struct Case {
        int32_t npl;
        std::array<int32_t, 3> codes;
        int32_t nop;
    };
    for (const Case& c : {Case{0, {0, 0, 0}, 0}, Case{1, {3, 0, 0}, 1}, Case{2, {2, 1, 0}, 3}, Case{3, {1, 3, 2}, 7}}) {
        SCOPED_TRACE(c.npl);
        std::array<float, kMaxImages> sx{}, sy{}, sz{};
        int32_t nop = -1;
        valsym(c.npl, c.codes, sx, sy, sz, nop);
        EXPECT_EQ(nop, c.nop);
        std::vector<int32_t> codes(c.codes.begin(), c.codes.begin() + c.npl);
        for (int k = 1; k <= kMaxImages; ++k) {
            const Point expected = k <= c.nop ? signs_of(codes, k) : Point{1, 1, 1};
            EXPECT_EQ(sx[k - 1], expected[0]) << k;
            EXPECT_EQ(sy[k - 1], expected[1]) << k;
            EXPECT_EQ(sz[k - 1], expected[2]) << k;
        }
    }
    for (const Case& c : {Case{1, {4, 0, 0}, 0}, Case{2, {1, 1, 0}, 0}, Case{3, {1, 2, 2}, 0}, Case{2, {0, 2, 0}, 0}}) {
        std::array<float, kMaxImages> sx{}, sy{}, sz{};
        int32_t nop = 0;
        EXPECT_EXIT(valsym(c.npl, c.codes, sx, sy, sz, nop), ::testing::ExitedWithCode(3), "");
    }
    EXPECT_THAT(s.listing(), ::testing::HasSubstr(zebtest::message_text("VALSYM", 1, 1)));
}
