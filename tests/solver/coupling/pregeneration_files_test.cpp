// The files a pre-generation case creates before its assembly: which of them by formulation and load,
// the image-node table on VECS, and the time-domain matrix file pre-sized for any row count.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "exchange/blocks.h"
#include "exchange/exchange_files.h"
#include "runtime/block_files.h"
#include "runtime/units.h"
#include "solver/coupling/coupling.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/stage_session.h"

namespace {

using namespace zeb;
namespace fs = std::filesystem;

void harmonic_case(int32_t formulation) {
    zebtrn1.analysis = 1;
    zebct2.time_sign = 1.0f;
    zebct3.formulation = formulation;
    zebct3.n = zebct3.rows = zebct3.unknowns = 3;
    zebct3.ne = 1;
    zebct3.geometry = kGeometry3D;
}

void close_exchange_units() {
    for (int32_t* u : {&luunit.mata, &luunit.matb, &luunit.vecs, &luunit.presb, &luunit.presm})
        if (*u != 0) clsf(*u);
}

// A rigid baffle has no coupling terms: MATA alone, and VECS for its geometry planes (one free plane,
// node 2 on the plane, nodes 1 and 3 each other's image).
TEST(PreGenerationFiles, RigidBaffleGetsMataAndVecsOnly) {
    zebtest::StageSession s;
    harmonic_case(kRigidBaffle);
    sympb2.nf = 1;
    sympb2.free_images = 1;
    const int32_t codes[3] = {1, 1, 2}, images[3] = {3, 2, 1};
    for (int i = 1; i <= 3; ++i) {
        sympb2.node_flag(i) = codes[i - 1];
        sympb2.inod(i, 1) = images[i - 1];
    }
    preef1();
    EXPECT_NE(luunit.mata, 0);
    EXPECT_EQ(luunit.matb, 0);
    EXPECT_EQ(luunit.presb, 0);
    EXPECT_EQ(luunit.presm, 0);
    ASSERT_NE(luunit.vecs, 0);
    close_exchange_units();
    EXPECT_FALSE(fs::exists("case/case.matb"));
    int32_t lu = 0;
    opnfs("VECS    ", kSequentialRecl, 'U', lu);
    const exchange::Vecs v = exchange::read_vecs(lu);
    clsf(lu);
    EXPECT_EQ(v.n, 3);
    EXPECT_EQ(v.images, 1);
    EXPECT_EQ(v.codes, std::vector<int32_t>(codes, codes + 3));
    EXPECT_EQ(v.image_nodes, std::vector<int32_t>(images, images + 3));
}

// A user-defined incident pressure (negative wave count) opens PRESB; two monostatic diagrams open PRESM
// once, laid out for the n node values.
TEST(PreGenerationFiles, PresbForAnyIncidentWaveAndPresmOnce) {
    zebtest::StageSession s;
    harmonic_case(kHelmholtz);
    zebct3.load_cases = 2;
    zebct3.load_kind(1) = 3;
    zebct3.load_kind(2) = 3;
    ondpl2(1) = 0;
    ondpl2(2) = -1;
    dirc7.nfar = 2;
    dirc7.mode(1) = dirc7.mode(2) = 1;
    preef1();
    EXPECT_NE(luunit.presb, 0);
    EXPECT_NE(luunit.presm, 0);
    EXPECT_EQ(dirc7.mono_records, 1);
    EXPECT_EQ(dirc7.mono_values, 3);
    EXPECT_EQ(dirc7.mono_record_bytes, 48);
    close_exchange_units();
    const std::string lst = s.listing();
    const std::string opening = "Opening the direct-access file PRESM";
    ASSERT_NE(lst.find(opening), std::string::npos) << lst;
    EXPECT_EQ(lst.find(opening, lst.find(opening) + 1), std::string::npos);
}

// The time domain pre-sizes MATH by its last record: as many zeros as rows, beyond the 6144 values of
// the time-domain work block.
TEST(PreGenerationFiles, TimeDomainMatrixFileForAnyRowCount) {
    zebtest::StageSession s;
    zebtrn1.analysis = 2;
    zebtrn1.td_rows = 7000;
    zebtrn1.td_columns = 3;
    preef1();
    ASSERT_NE(zebtrn9.math, 0);
    frdblk(zebct0.view(), "MATH    ", -1, nullptr, 0, zebtrn9.math);
    clsf(zebtrn9.math);
    EXPECT_EQ(fs::file_size("case.math"), 3u * 7000u * 8u);
}

}  // namespace
