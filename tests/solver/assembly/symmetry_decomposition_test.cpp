// The symmetry decomposition of a case: the free planes turned into symmetric or antisymmetric load
// planes case by case, the complete mesh and loads saved to MAIL and CHPB and restored byte for byte,
// the mesh and the displacements compacted to the generating part, and the case tables.
#include "solver/assembly/symmetry_decomposition.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/file_names.h"
#include "runtime/named_arrays.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/command_session.h"
#include "tests/support/load_blocks.h"

using namespace zeb;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// A decomposed problem: nine nodes, of which 1, 3, 4, 6, 7 and 9 belong to the generating part; an
// image element, then a 6-node and an 8-node generating element; the free planes XOZ, YOZ, XOY.
class Decomposition : public ::testing::Test {
protected:
    Decomposition() {
        zebct3 = {};
        zebtest::clear_loads_and_symmetry();
        std::memset(&elemen, 0, sizeof elemen);
        zebct3.n = zebct3.rows = 9;
        for (int32_t i = 1; i <= 9; ++i) {
            xyzpt1.xyz(1, i) = 1.0f * i;
            xyzpt1.xyz(2, i) = -2.0f * i;
            xyzpt1.xyz(3, i) = 0.5f * i;
            sympb2.node_flag(i) = i % 3 == 2 ? 2 : 1;
        }
        const int32_t list[] = {2, 5, 8, 2, 5, 8, 2, 5, 1, 3, 4, 6, 7, 9, 9, 7, 6, 4, 3, 1, 1, 3};
        std::copy(std::begin(list), std::end(list), elemen.list.begin());
        elemen.nl = 22;
        const int32_t ityp[] = {4, 3, 4}, ideb[] = {1, 9, 15}, flag[] = {2, 1, 1};
        for (int32_t e = 1; e <= 3; ++e) {
            elemen.ityp(e) = ityp[e - 1];
            elemen.ideb(e) = ideb[e - 1];
            sympb2.elem_flag(e) = flag[e - 1];
        }
        zebct3.ne = 3;
        sympb2.ng = 3;
        sympb2.nf = 3;
        sympb2.free_images = 7;
        sympb2.cases = 8;
        sympb2.decomposed = 1;
        sympb2.current_case = 1;
        const int32_t planes[] = {2, 3, 1};
        std::copy(std::begin(planes), std::end(planes), sympb2.geom_planes.begin());
        std::copy(std::begin(planes), std::end(planes), sympb2.free_planes.begin());
        // Point sources, a displacement, plane waves and a user incident pressure.
        load(1, 1);
        sourc2(1) = 2;
        for (int32_t s = 1; s <= 2; ++s) {
            const float k = static_cast<float>(s - 1);
            sourc1.qs(s, 1) = 1.5f + k;
            sourc1.xs(s, 1) = 0.25f * k;
            sourc1.ys(s, 1) = -3.0f;
            sourc1.zs(s, 1) = 7.0f + k;
        }
        load(2, 2);
        DisplacementAnchor* components[] = {&depla1, &depla2, &depla3};
        for (int c = 0; c < 3; ++c) {
            getsvm(components[c]->data(2), 9, 16);
            for (int32_t i = 1; i <= 9; ++i) components[c]->data(2)(i) = {100.0 * c + i, -1.0 * i};
        }
        load(3, 3);
        ondpl2(3) = 2;
        ondpl1.amp(1, 3) = 2.0f;
        ondpl1.amp(2, 3) = 3.0f;
        ondpl1.theta(2, 3) = 0.7;
        ondpl1.phi(1, 3) = -0.2;
        load(4, 3);
        ondpl2(4) = -5;
    }
    ~Decomposition() override {
        for (auto* a : {&depla1, &depla2, &depla3})
            for (auto& d : a->data) freevs(d, d.n, 16);
        for (int32_t* lu : {&sympb2.mail_unit, &sympb2.chpb_unit})
            if (*lu != 0) clsf(*lu);
    }

    static void load(int32_t l, int32_t kind) {
        zebct3.load_cases = l;
        zebct3.load_kind(l) = kind;
    }

    zebtest::CommandSession session{"* decomposition\nEND\n", 1};
};

std::string text(const std::string& key, int num) { return zebtest::message_text(key, num, 1); }

// The codes of a plane list.
std::vector<int32_t> codes(const int32_t* list, int32_t count) { return {list, list + count}; }

TEST_F(Decomposition, ThreeFreePlanesGiveTheEightCasesInOrder) {
    // Free planes XOZ (2), YOZ (3), XOY (1), in this order: S symmetric, A antisymmetric.
    const char* expected[] = {"SSS", "SSA", "SAS", "ASS", "SAA", "ASA", "AAS", "AAA"};
    const int32_t free[] = {2, 3, 1};
    for (int32_t c = 1; c <= 8; ++c) {
        SCOPED_TRACE(c);
        sympb2.current_case = c;
        preelm(1);
        std::vector<int32_t> sym, anti;
        for (int j = 0; j < 3; ++j) (expected[c - 1][j] == 'S' ? sym : anti).push_back(free[j]);
        EXPECT_EQ(codes(sympb2.sym_planes.data(), sympb2.ns), sym);
        EXPECT_EQ(codes(sympb2.anti_planes.data(), sympb2.na), anti);
        std::vector<int32_t> both = sym;
        both.insert(both.end(), anti.begin(), anti.end());
        EXPECT_EQ(codes(sympb2.load_planes.data(), 3), both);
        EXPECT_EQ(sympb2.nload, 3);
        EXPECT_EQ(sympb2.load_images, 7);
        EXPECT_EQ(sympb2.nf, 0);
        EXPECT_EQ(sympb2.free_images, 0);
        EXPECT_EQ(codes(sympb2.free_planes.data(), 3), std::vector<int32_t>(free, free + 3));
        // Image 1 mirrors the first load plane, image 7 all three.
        const int axis = both[0] == 1 ? 2 : both[0] == 2 ? 1 : 0;
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(sympb1.sgnb(1, a + 1), a == axis ? -1.0f : 1.0f);
            EXPECT_EQ(sympb1.sgnb(7, a + 1), -1.0f);
        }
    }
    EXPECT_EQ(sympb2.full_nodes, 9);
    EXPECT_EQ(sympb2.full_nf, 3);
    const std::string lst = session.listing();
    EXPECT_THAT(lst, HasSubstr(text("PREELM", 8) + " 8 started at"));
    EXPECT_THAT(lst, HasSubstr(text("PREELM", 2) + " 2 elements and 6 nodes."));
    EXPECT_THAT(session.terminal(), HasSubstr(" " + std::string(71, '*')));
    EXPECT_THAT(session.terminal(), HasSubstr(text("PREELM", 8) + " 5 started at"));
}

TEST_F(Decomposition, OneAndTwoFreePlanes) {
    struct Case {
        int32_t nf, c;
        std::vector<int32_t> sym, anti;
    };
    const Case cases[] = {
        {1, 1, {2}, {}},  {1, 2, {}, {2}},  {1, 3, {}, {2}},  // one plane: every case after the first is A
        {2, 2, {2}, {3}}, {2, 3, {3}, {2}}, {2, 4, {}, {2, 3}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.nf) + " planes, case " + std::to_string(k.c));
        sympb2.nf = k.nf;
        sympb2.ns = sympb2.na = sympb2.nload = 0;
        sympb2.current_case = 1;
        preelm(2);
        if (k.c > 1) {
            sympb2.current_case = k.c;
            preelm(2);
        }
        EXPECT_EQ(codes(sympb2.sym_planes.data(), sympb2.ns), k.sym);
        EXPECT_EQ(codes(sympb2.anti_planes.data(), sympb2.na), k.anti);
        EXPECT_EQ(sympb2.nload, k.nf);
        inielm();
    }
}

// MAIL and CHPB: the complete mesh, the loads and the load-symmetry counts of every load case, saved by
// the first case and read back byte for byte before every later one.
TEST_F(Decomposition, MailAndChpbRestoreTheCompleteMeshAndLoadsByteForByte) {
    // A declared load plane before the decomposition: counts 4, 6, 5, 2, 3 go to CHPB.
    sympb2.ns = 1;
    sympb2.sym_planes(1) = 1;
    sympb2.nf = 2;
    sympb2.free_images = 3;
    sympb2.nload = 1;
    const Xyzpt1 xyz = xyzpt1;
    const auto elem = std::make_unique<Elemen>(elemen);
    const Sourc1 src = sourc1;
    const Ondpl1 waves = ondpl1;
    std::array<int32_t, 10> nsrc, npw;
    std::copy(std::begin(sourc2), std::end(sourc2), nsrc.begin());
    std::copy(std::begin(ondpl2), std::end(ondpl2), npw.begin());
    std::vector<dcomplex> disp[3];
    for (int a = 0; a < 3; ++a) {
        auto& d = (a == 0 ? depla1 : a == 1 ? depla2 : depla3).data(2);
        disp[a].assign(d.ptr, d.ptr + 9);
    }
    std::array<int32_t, 6> counts;
    std::memcpy(counts.data(), &sympb2, sizeof counts);

    auto restored = [&] {
        EXPECT_EQ(zebct3.n, 9);
        EXPECT_EQ(zebct3.ne, 3);
        EXPECT_EQ(zebct3.rows, 9);
        EXPECT_EQ(std::memcmp(&xyzpt1, &xyz, sizeof xyz), 0);
        EXPECT_EQ(std::memcmp(&elemen, elem.get(), sizeof elemen), 0);
        EXPECT_EQ(std::memcmp(&sourc1, &src, sizeof src), 0);
        EXPECT_EQ(std::memcmp(&ondpl1, &waves, sizeof waves), 0);
        EXPECT_TRUE(std::equal(nsrc.begin(), nsrc.end(), sourc2.begin()));
        EXPECT_TRUE(std::equal(npw.begin(), npw.end(), ondpl2.begin()));
        for (int a = 0; a < 3; ++a) {
            auto& d = (a == 0 ? depla1 : a == 1 ? depla2 : depla3).data(2);
            EXPECT_TRUE(std::equal(disp[a].begin(), disp[a].end(), d.ptr));
        }
        EXPECT_EQ(std::memcmp(&sympb2, counts.data(), sizeof counts), 0);
    };

    // Case 1 saves the complete case; a case changes the mesh, the loads and the counts of its planes,
    // and the next one reads them back.
    save_complete_case();
    zebct3.n = zebct3.rows = 6;
    zebct3.ne = 2;
    for (int32_t i = 1; i <= 9; ++i) std::fill_n(xyzpt1.xyz.column(i), 3, 0.0f);
    std::fill(elemen.ideb.begin(), elemen.ideb.end(), 0);
    std::fill(elemen.ityp.begin(), elemen.ityp.end(), 0);
    std::fill(elemen.list.begin(), elemen.list.end(), 0);
    std::memset(&sourc1, 0, sizeof sourc1);
    std::memset(&ondpl1, 0, sizeof ondpl1);
    std::fill(sourc2.begin(), sourc2.end(), 0);
    std::fill(ondpl2.begin(), ondpl2.end(), 0);
    for (auto* a : {&depla1, &depla2, &depla3}) std::fill_n(a->data(2).ptr, 9, dcomplex{});
    sympb2.ns = sympb2.na = sympb2.nf = sympb2.nload = sympb2.free_images = 0;
    inielm();
    restored();
    inielm();
    restored();

    // The head records of both files as they lie on disk.
    rio::flush(sympb2.mail_unit);
    rio::flush(sympb2.chpb_unit);
    modnam("MAIL");
    const auto mail = zebtest::read_bytes(std::string(current_path()));
    int32_t head[5];
    std::memcpy(head, mail.data(), 20);
    EXPECT_THAT(head, ElementsAre(12, 9, 3, 9, 12));
    modnam("CHPB");
    const auto chpb = zebtest::read_bytes(std::string(current_path()));
    int32_t first[7];
    std::memcpy(first, chpb.data(), 28);
    EXPECT_THAT(first, ElementsAre(20, 2, 3, 1, 1, 0, 20));
}

TEST_F(Decomposition, NodesElementsAndDisplacementsAreCompactedToTheGeneratingPart) {
    // Every node its own image with no component turned: the first case (symmetric about every plane)
    // then keeps each displacement as it is, (u + 7 u) / 8, and the compaction shows alone.
    for (int32_t k = 1; k <= kMaxImages; ++k) {
        for (int32_t i = 1; i <= 9; ++i) sympb2.inod(i, k) = i;
        for (int32_t d = 1; d <= 3; ++d) sympb1.sgna(k, d) = 1.0f;
    }
    ctrimp.print_level = 3;
    preelm(1);
    EXPECT_EQ(zebct3.n, 6);
    EXPECT_EQ(zebct3.rows, 6);
    EXPECT_EQ(zebct3.ne, 2);
    EXPECT_THAT(codes(elemen.ityp.data(), 2), ElementsAre(3, 4));
    EXPECT_THAT(codes(elemen.ideb.data(), 2), ElementsAre(1, 7));
    EXPECT_THAT(codes(elemen.list.data(), 14), ElementsAre(1, 2, 3, 4, 5, 6, 6, 5, 4, 3, 2, 1, 1, 2));
    // Kept nodes 1, 3, 4, 6, 7, 9 keep their order.
    const int32_t kept[] = {1, 3, 4, 6, 7, 9};
    for (int32_t k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        const int32_t i = kept[k - 1];
        EXPECT_EQ(xyzpt1.xyz(1, k), 1.0f * i);
        EXPECT_EQ(xyzpt1.xyz(2, k), -2.0f * i);
        EXPECT_EQ(xyzpt1.xyz(3, k), 0.5f * i);
        EXPECT_EQ(depla1.data(2)(k), dcomplex(i, -i));
        EXPECT_EQ(depla3.data(2)(k), dcomplex(200.0 + i, -i));
    }
    const std::string lst = session.listing();
    EXPECT_THAT(lst, HasSubstr(text("PREELM", 1)));
    EXPECT_THAT(lst, HasSubstr("\n  1 3 4 6 7 9\n"));
    EXPECT_THAT(lst, HasSubstr(text("PREELM", 3) + "\n     XOZ\n     YOZ\n     XOY\n"));
}

TEST_F(Decomposition, KeptNodesAreListedTenToALine) {
    ctrimp.print_level = 3;
    zebct3.n = 12;
    for (int32_t i = 1; i <= 12; ++i) sympb2.node_flag(i) = 1;
    zebct3.load_cases = 0;  // no load to decompose; the displacement arrays would hold 9 nodes only
    preelm(1);
    EXPECT_EQ(zebct3.n, 12);
    EXPECT_THAT(session.listing(), HasSubstr("\n  1 2 3 4 5 6 7 8 9 10\n  11 12\n"));
}

TEST_F(Decomposition, ModeTwoPrintsNothing) {
    preelm(1);
    const std::string before = session.listing();
    sympb2.current_case = 2;
    preelm(2);
    EXPECT_EQ(session.listing(), before);
    EXPECT_EQ(zebct3.n, 6);
    EXPECT_EQ(sympb2.na, 1);
}

}  // namespace
