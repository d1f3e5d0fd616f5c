// Tests of the completion of the field's node coefficients over the geometry-only symmetry planes: the
// rules on small hand-made diagrams in every storage of the coefficients; a sphere integrated by its
// generating part and completed against the whole sphere, for one, two and three planes, in the far and
// the near field, with a near-field list of 361 points whose last point has mirrors; and the banner.
#include "solver/results/field_completion.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/units.h"
#include "solver/control/case_sizes.h"
#include "solver/control/symmetry_signs.h"
#include "solver/results/field_driver.h"
#include "solver/results/field_integrals.h"
#include "tests/solver/control/message_text.h"
#include "tests/solver/results/field_loop_session.h"

namespace {

using zebtest::cd;
using zebtest::QuadMesh;

// Values per node and point: node i at [i - 1], point (or missing-image number) k at [k - 1].
using Grid = std::vector<std::vector<cd>>;

// Values whose sums, with up to three copies of an entry, are exact and tell the entries apart: one
// power of four each, V(i, k) in the real part and S(i, u) in the imaginary part.
Grid powers(int32_t n, int32_t np) {
    Grid v(static_cast<std::size_t>(n), std::vector<cd>(static_cast<std::size_t>(np)));
    for (int32_t i = 1; i <= n; ++i)
        for (int32_t k = 1; k <= np; ++k) v[i - 1][k - 1] = cd(std::ldexp(1.0, 2 * ((i - 1) * np + k - 1)), 0.0);
    return v;
}
Grid imaginary(Grid g) {
    for (auto& row : g)
        for (cd& x : row) x = cd(0.0, x.real());
    return g;
}

// A diagram of the hand-made cases: the node flags and images INOD(i, op), the point images
// DIRIMG(k, op) and the missing-image numbers; the coefficients V it is given and the extra terms S of
// its "MTDRSM" records; what V must become, written entry by entry from the initial V and S.
struct RuleCase {
    const char* name;
    int32_t nop;
    std::vector<int32_t> flag;               // node i at [i - 1]
    std::vector<std::vector<int32_t>> inod;  // [i - 1][op - 1]
    std::vector<std::vector<int32_t>> img;   // [op - 1][k - 1]
    std::vector<int32_t> ord;                // [k - 1]
    std::function<Grid(const Grid& v, const Grid& s)> expected;
    bool extra_file_open = true;  // false: the unit of "MTDRSM" names no open file (NMISS = 0)
};

// 1-based access to a grid, for the expected values.
struct At {
    const Grid& g;
    cd operator()(int32_t i, int32_t k) const { return g[i - 1][k - 1]; }
};
void put(Grid& g, int32_t i, int32_t k, cd v) { g[i - 1][k - 1] = v; }

constexpr int32_t kUnopenedUnit = 97;

std::vector<RuleCase> rule_cases() {
    std::vector<RuleCase> cases;
    // One plane: node 1 on it, nodes 2 and 3 a mirror pair; points 1 and 2 mirrors of each other, point
    // 3 its own mirror.
    cases.push_back({"a node on the plane and a mirror pair of nodes",
                     1,
                     {1, 1, 2},
                     {{1}, {3}, {2}},
                     {{2, 1, 3}},
                     {0, 0, 0},
                     [](const Grid& v0, const Grid&) {
                         const At v{v0};
                         Grid e = v0;
                         put(e, 1, 1, v(1, 1) + v(1, 2));
                         put(e, 1, 2, v(1, 1) + v(1, 2));
                         put(e, 1, 3, 2.0 * v(1, 3));
                         put(e, 3, 1, v(2, 2));
                         put(e, 3, 2, v(2, 1));
                         put(e, 3, 3, v(2, 3));
                         return e;
                     }});
    // The same diagram without extra terms, whose "MTDRSM" unit is not open: any transfer on it would
    // end the process through the record layer.
    RuleCase closed = cases.back();
    closed.name = "no extra terms, no transfer on the extra-term unit";
    closed.extra_file_open = false;
    cases.push_back(closed);
    // Points 3 and 4 have no mirror: step 1 leaves them to every node, and every node, generating or
    // mirror, takes its extra terms there.
    cases.push_back({"points without a mirror take the extra terms of every node",
                     1,
                     {1, 1, 2},
                     {{1}, {3}, {2}},
                     {{2, 1, 0, 0}},
                     {0, 0, 1, 2},
                     [](const Grid& v0, const Grid& s0) {
                         const At v{v0}, s{s0};
                         Grid e = v0;
                         put(e, 1, 1, v(1, 1) + v(1, 2));
                         put(e, 1, 2, v(1, 1) + v(1, 2));
                         put(e, 3, 1, v(2, 2));
                         put(e, 3, 2, v(2, 1));
                         for (int32_t i = 1; i <= 3; ++i) {
                             put(e, i, 3, v(i, 3) + s(i, 1));
                             put(e, i, 4, v(i, 4) + s(i, 2));
                         }
                         return e;
                     }});
    // No point has a mirror: the coefficients only take their extra terms.
    cases.push_back({"no point has a mirror",
                     1,
                     {1, 1, 2},
                     {{1}, {3}, {2}},
                     {{0, 0, 0}},
                     {1, 2, 3},
                     [](const Grid& v0, const Grid& s0) {
                         const At v{v0}, s{s0};
                         Grid e = v0;
                         for (int32_t i = 1; i <= 3; ++i)
                             for (int32_t k = 1; k <= 3; ++k) put(e, i, k, v(i, k) + s(i, k));
                         return e;
                     }});
    // Two planes (images 1: P1, 2: P2, 3: both). Node 1 on both planes, node 2 on P1 only with its
    // mirror node 3 under P2 and under both. Points 1-4 one another's images; point 5 on P1, point 6 its
    // mirror in P2. Every addition to a node on planes is taken from its values before the step.
    cases.push_back({"two planes, a node on both and a node on one",
                     3,
                     {1, 1, 2},
                     {{1, 1, 1}, {2, 3, 3}, {3, 2, 2}},
                     {{2, 1, 4, 3, 5, 6}, {3, 4, 1, 2, 6, 5}, {4, 3, 2, 1, 6, 5}},
                     {0, 0, 0, 0, 0, 0},
                     [](const Grid& v0, const Grid&) {
                         const At v{v0};
                         Grid e = v0;
                         const cd orbit = v(1, 1) + v(1, 2) + v(1, 3) + v(1, 4);
                         for (int32_t k = 1; k <= 4; ++k) put(e, 1, k, orbit);
                         put(e, 1, 5, 2.0 * (v(1, 5) + v(1, 6)));
                         put(e, 1, 6, 2.0 * (v(1, 5) + v(1, 6)));
                         const cd a = v(2, 1) + v(2, 2), b = v(2, 3) + v(2, 4);
                         const cd node2[6] = {a, a, b, b, 2.0 * v(2, 5), 2.0 * v(2, 6)};
                         const cd node3[6] = {b, b, a, a, 2.0 * v(2, 6), 2.0 * v(2, 5)};
                         for (int32_t k = 1; k <= 6; ++k) {
                             put(e, 2, k, node2[k - 1]);
                             put(e, 3, k, node3[k - 1]);
                         }
                         return e;
                     }});
    return cases;
}

class CompletionRules : public zebtest::FieldLoopSession {
protected:
    CompletionRules() {
        far_diagram(1, 1, 0.0f, {0});
        field_kind(1);
    }

    // The case's blocks, its coefficients V in the storage, its extra terms S in "MTDRSM".
    void set_up(const RuleCase& c, int32_t storage, const Grid& v, const Grid& s) {
        using namespace zeb;
        const auto n = static_cast<int32_t>(c.flag.size());
        const auto np = static_cast<int32_t>(c.ord.size());
        zebct3.n = n;
        zebct3.storage = storage;
        sympb2.nf = c.nop == 1 ? 1 : c.nop == 3 ? 2 : 3;
        sympb2.free_images = c.nop;
        for (int32_t i = 1; i <= n; ++i) {
            sympb2.node_flag(i) = c.flag[i - 1];
            for (int32_t op = 1; op <= c.nop; ++op) sympb2.inod(i, op) = c.inod[i - 1][op - 1];
        }
        dirc7.ndir(1) = np;
        int32_t nmiss = 0;
        for (int32_t k = 1; k <= np; ++k) {
            for (int32_t op = 1; op <= c.nop; ++op) dirc7.img(1, k, op) = c.img[op - 1][k - 1];
            dirc7.ord(1, k) = c.ord[k - 1];
            nmiss = std::max(nmiss, c.ord[k - 1]);
        }
        dirc7.nmiss(1) = nmiss;
        if (storage == kMemory) {
            ASSERT_TRUE(allocate_array("FMAT", dirc1.a(1), int64_t{n} * np));
            for (int32_t i = 1; i <= n; ++i)
                for (int32_t k = 1; k <= np; ++k) dirc1.a(1)(int64_t{k - 1} * n + i) = v[i - 1][k - 1];
        } else {
            write_file("MATDIR", v, np, dirc7.matdir_unit(1));
        }
        if (nmiss != 0)
            write_file("MTDRSM", s, nmiss, dirc7.mtdrsm_unit(1));
        else
            dirc7.mtdrsm_unit(1) = c.extra_file_open ? 0 : kUnopenedUnit;
    }
    static void write_file(const char* stem, const Grid& rows, int32_t values, int32_t& lu) {
        const std::string name = zeb::field_work_file(stem, 1);
        if (zeb::presnt(name) == 1) zeb::del(name);
        lu = 0;
        zeb::opnfd(name, 16 * values, 'U', lu);
        for (std::size_t i = 0; i < rows.size(); ++i)
            zeb::rio::write_direct(lu, static_cast<int64_t>(i + 1),
                                   std::as_bytes(std::span(rows[i].data(), static_cast<std::size_t>(values))));
    }
    static Grid coefficients(int32_t n, int32_t np) {
        Grid v(static_cast<std::size_t>(n), std::vector<cd>(static_cast<std::size_t>(np)));
        for (int32_t i = 1; i <= n; ++i)
            for (int32_t k = 1; k <= np; ++k) v[i - 1][k - 1] = coefficient(1, i, k);
        return v;
    }
    static void tear_down() {
        if (zeb::dirc7.mtdrsm_unit(1) == kUnopenedUnit) zeb::dirc7.mtdrsm_unit(1) = 0;
        release_fields();
    }
};

// Every case in memory ("FMAT") and in the records of both file storages: the same coefficients, exactly
// those of the rules.
TEST_F(CompletionRules, EveryCaseInEveryStorage) {
    using namespace zeb;
    for (const RuleCase& c : rule_cases()) {
        const auto n = static_cast<int32_t>(c.flag.size());
        const auto np = static_cast<int32_t>(c.ord.size());
        const Grid v = powers(n, np);
        const Grid s = imaginary(powers(n, np));
        const Grid expected = c.expected(v, s);
        for (const int32_t storage : {kMemory, kBlocks, kSkyline}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", storage " << storage);
            set_up(c, storage, v, s);
            symdir();
            EXPECT_EQ(coefficients(n, np), expected);
            tear_down();
        }
    }
}

// The banner: message SYMDIR 1 with the time of day, on the terminal and on the listing.
TEST_F(CompletionRules, AnnouncesItselfOnTheTerminalAndTheListing) {
    zeb::dirc7.field_count = 0;
    zeb::symdir();
    const std::string text = zebtest::message_text("SYMDIR", 1, zeb::lvlctr.language);
    EXPECT_EQ(zebtest::occurrences(terminal(), text), 1);
    EXPECT_EQ(zebtest::occurrences(listing(), text), 1);
    EXPECT_NE(listing().find(text + " " + std::string(zeb::timer1.time.view())), std::string::npos) << listing();
}

// The unit sphere of 24 elements, each in one octant, integrated whole and by its generating part with
// geometry-only planes, then completed.
class CompletedSphere : public zebtest::FieldLoopSession {
protected:
    CompletedSphere() : mesh_(sphere(2)) {
        using namespace zeb;
        source_load(1, 1.0f, {{0.1f, 0.2f, 0.3f}});
        // Far field: phi swept at theta 50 (every point paired in XOZ and in YOZ, none in XOY); theta
        // swept at phi 30 (paired in XOY, only the poles in XOZ and YOZ).
        sweep(1, 1, 50.0f, 10.0f, 20.0f, 350.0f);
        sweep(2, 2, 30.0f, 0.0f, 20.0f, 180.0f);
        dirc7.nfar = 2;
        // Near field: the list of 361 points, and a circle at distance 2 in XOY.
        dirc7.form(kMaxDiagrams + 1) = 3;
        dirc7.mode(kMaxDiagrams + 1) = 2;
        dirc7.npoints = kMaxDirections;
        for (int32_t k = 1; k <= kMaxDirections; ++k) {
            const std::array<float, 3> p = list_point(k);
            dirc6.px(k) = p[0];
            dirc6.py(k) = p[1];
            dirc6.pz(k) = p[2];
        }
        sweep(kMaxDiagrams + 2, 1, 90.0f, 0.0f, 30.0f, 330.0f);
        dirc6.distance(2) = 2.0f;
        dirc7.nnear = 2;
    }

    static void sweep(int32_t d, int32_t form, float fixed, float start, float step, float end) {
        using namespace zeb;
        dirc7.form(d) = form;
        dirc7.mode(d) = 2;
        dirc6.fixed(d) = fixed;
        dirc6.start(d) = start;
        dirc6.step(d) = step;
        dirc6.end(d) = end;
    }

    // Point K of the list: points 354-361 the eight mirrors of one point, point 360 the image of point 361
    // in XOY; before them points off every plane but XOY, none of them the image of another.
    static constexpr int32_t kFirstOrbitPoint = 354;
    static std::array<float, 3> list_point(int32_t k) {
        if (k >= kFirstOrbitPoint) {
            const int32_t bits = zeb::kMaxDirections - k;  // 0 for point 361
            return {bits & 4 ? -1.2f : 1.2f, bits & 2 ? -0.7f : 0.7f, bits & 1 ? -0.9f : 0.9f};
        }
        const float t = static_cast<float>(k);
        return {1.5f + 0.004f * t, 0.4f + 0.003f * t, k % 10 == 0 ? 0.0f : 0.6f + 0.002f * t};
    }

    // The geometry-only planes CODES: the sign table, the images of nodes and elements, the generating
    // elements (those on the positive side of every plane) and the flags of their nodes.
    void geometry_planes(const std::vector<int32_t>& codes) {
        using namespace zeb;
        std::array<int32_t, kMaxPlanes> list{};
        std::copy(codes.begin(), codes.end(), list.begin());
        const auto column = [](int32_t c) { return std::span<float, kMaxImages>(sympb1.sgna.column(c), kMaxImages); };
        sympb2.nf = static_cast<int32_t>(codes.size());
        valsym(sympb2.nf, list, column(1), column(2), column(3), sympb2.free_images);
        std::copy(codes.begin(), codes.end(), sympb2.free_planes.begin());
        std::map<std::tuple<long, long, long>, int32_t> at;
        const auto key = [](float x, float y, float z) {
            return std::make_tuple(std::lround(x * 1e4), std::lround(y * 1e4), std::lround(z * 1e4));
        };
        for (std::size_t i = 0; i < mesh_.nodes.size(); ++i)
            at[key(mesh_.nodes[i][0], mesh_.nodes[i][1], mesh_.nodes[i][2])] = static_cast<int32_t>(i + 1);
        const auto n = static_cast<int32_t>(mesh_.nodes.size());
        for (int32_t i = 1; i <= n; ++i) {
            const auto& x = mesh_.nodes[i - 1];
            for (int32_t op = 1; op <= sympb2.free_images; ++op)
                sympb2.inod(i, op) =
                    at.at(key(sympb1.sgna(op, 1) * x[0], sympb1.sgna(op, 2) * x[1], sympb1.sgna(op, 3) * x[2]));
            sympb2.node_flag(i) = 2;
        }
        std::map<std::vector<int32_t>, int32_t> by_nodes;
        for (std::size_t e = 0; e < mesh_.elements.size(); ++e) {
            std::vector<int32_t> nodes(mesh_.elements[e].begin(), mesh_.elements[e].end());
            std::sort(nodes.begin(), nodes.end());
            by_nodes[nodes] = static_cast<int32_t>(e + 1);
        }
        for (int32_t e = 1; e <= static_cast<int32_t>(mesh_.elements.size()); ++e) {
            const auto& element = mesh_.elements[e - 1];
            std::array<double, 3> centre{};
            for (int32_t node : element)
                for (int c = 0; c < 3; ++c) centre[c] += mesh_.nodes[node - 1][c];
            for (int32_t op = 1; op <= sympb2.free_images; ++op) {
                std::vector<int32_t> image;
                for (int32_t node : element) image.push_back(sympb2.inod(node, op));
                std::sort(image.begin(), image.end());
                sympb2.imel(e, op) = by_nodes.at(image);
            }
            bool generating = true;
            for (const int32_t code : codes) generating = generating && centre[3 - code] > 0.0;
            sympb2.elem_flag(e) = generating ? 1 : 2;
            if (generating)
                for (int32_t node : element) sympb2.node_flag(node) = 1;
        }
    }

    // The coefficients of every diagram of the current kind after the element loop (and the completion
    // when there are planes): diagram j at [j - 1], node i, point k at [i - 1][k - 1].
    static std::vector<Grid> coefficients_of_kind(bool complete) {
        using namespace zeb;
        direction_tables();
        predir();
        assdir();
        if (complete) symdir();
        std::vector<Grid> all;
        for (int32_t j = 1; j <= dirc7.field_count; ++j) {
            const int32_t np = dirc7.ndir(dirc7.field_offset + j);
            Grid v(static_cast<std::size_t>(zebct3.n), std::vector<cd>(static_cast<std::size_t>(np)));
            for (int32_t i = 1; i <= zebct3.n; ++i)
                for (int32_t k = 1; k <= np; ++k) v[i - 1][k - 1] = coefficient(j, i, k);
            all.push_back(v);
        }
        release_fields();
        return all;
    }

    QuadMesh mesh_;
};

// The generating part's coefficients completed over one, two or three planes are those of the whole
// sphere, at the points with a mirror in their diagram and at those without, in the far and the near
// field, in memory and in the records; the 361st point of the list is completed like any other.
TEST_F(CompletedSphere, CompletionGivesTheWholeSphere) {
    using namespace zeb;
    const std::vector<std::vector<int32_t>> plane_sets = {
        {kPlaneXOY}, {kPlaneXOZ, kPlaneYOZ}, {kPlaneXOY, kPlaneXOZ, kPlaneYOZ}};
    for (const int32_t kind : {1, 2}) {
        field_kind(kind);
        zebct3.storage = kMemory;
        sympb2.nf = sympb2.free_images = 0;
        const std::vector<Grid> whole = coefficients_of_kind(false);
        for (const std::vector<int32_t>& planes : plane_sets) {
            geometry_planes(planes);
            for (const int32_t storage : {kMemory, kBlocks}) {
                SCOPED_TRACE(::testing::Message() << (kind == 1 ? "far" : "near") << " field, " << planes.size()
                                                  << " planes, storage " << storage);
                zebct3.storage = storage;
                const std::vector<Grid> completed = coefficients_of_kind(true);
                ASSERT_EQ(completed.size(), whole.size());
                for (std::size_t j = 0; j < whole.size(); ++j) {
                    double scale = 0.0, error = 0.0;
                    for (std::size_t i = 0; i < whole[j].size(); ++i)
                        for (std::size_t k = 0; k < whole[j][i].size(); ++k) {
                            scale = std::max(scale, std::abs(whole[j][i][k]));
                            error = std::max(error, std::abs(completed[j][i][k] - whole[j][i][k]));
                        }
                    EXPECT_GT(scale, 0.01) << "diagram " << j + 1;
                    EXPECT_LT(error, 1e-12 * scale) << "diagram " << j + 1;
                }
            }
        }
    }
}

// With three planes the 361st point of the list has an image under each of the seven operations, held
// apart from the images of the other points and from the missing-image numbers.
TEST_F(CompletedSphere, TheLastPointOfAFullListKeepsItsImagesApart) {
    using namespace zeb;
    geometry_planes({kPlaneXOY, kPlaneXOZ, kPlaneYOZ});
    field_kind(2);
    direction_tables();
    const int32_t g = kMaxDiagrams + 1;
    ASSERT_EQ(dirc7.ndir(g), kMaxDirections);
    for (int32_t op = 1; op <= 7; ++op) {
        // Image op negates the coordinates of its planes: the bits (x 4, y 2, z 1) of its point.
        int32_t bits = 0;
        for (int32_t c = 1; c <= 3; ++c)
            if (sympb1.sgna(op, c) < 0.0f) bits |= 1 << (3 - c);
        EXPECT_EQ(dirc7.img(g, kMaxDirections, op), kMaxDirections - bits) << op;
        EXPECT_EQ(dirc7.img(g, kMaxDirections - bits, op), kMaxDirections) << op;
        EXPECT_EQ(dirc7.img(g, 1, op), 0) << op;
        EXPECT_EQ(dirc7.img(g, 10, op), op == 1 ? 10 : 0) << op;  // a point in XOY is its own image there
    }
    EXPECT_EQ(dirc7.ord(g, 1), 1);
    EXPECT_EQ(dirc7.ord(g, kFirstOrbitPoint - 1), kFirstOrbitPoint - 1);
    for (int32_t k = kFirstOrbitPoint; k <= kMaxDirections; ++k) EXPECT_EQ(dirc7.ord(g, k), 0) << k;
}

}  // namespace
