// The interpolation of the bound matrices at the working frequency: hand-made bound files (MATAF1/2 in
// records of at most four columns, the B bound files one column a direct-access record) opened by the
// case set-up, interpolated, and the block files of the interpolated matrices read back byte for byte.
#include "solver/solution/frequency_interpolation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "exchange/blocks.h"
#include "runtime/block_files.h"
#include "runtime/named_arrays.h"
#include "runtime/platform/record_io.h"
#include "runtime/units.h"
#include "solver/solution/solution.h"
#include "solver/state/interpolation_blocks.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/command_session.h"
#include "tests/support/bound_files.h"

namespace {

namespace fs = std::filesystem;
using zebtest::Bytes;
using cd = std::complex<double>;

constexpr float kF1 = 100.0f, kF2 = 200.0f;

using zebtest::read_direct;
using zebtest::write_direct;
using zebtest::write_mataf;

std::vector<cd> values(int count, int seed) { return zebtest::bound_values(count, seed); }

bool same_bits(const std::vector<cd>& a, const std::vector<cd>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(cd)) == 0;
}

const char* const kBound[] = {"mataf", "matbxf", "matbyf", "matbzf"};
fs::path bound_path(int c, int i) { return "case/case." + std::string(kBound[c]) + std::to_string(i); }

// A frequency-phase case of N nodes and load kinds KINDS at frequency F, in a session of its own: NMAT
// matrices per bound file (the ring indices of a meridian when GEOMETRY is 2), written by hand, then
// opened by the case set-up.
class Bounds {
public:
    // The values of component c (0 A, 1 x, 2 y, 3 z) at bound i (0 f1, 1 f2).
    std::vector<cd> bound[4][2];

    Bounds(int32_t n, float f, const std::vector<int32_t>& kinds, int32_t bound_files = 2, int32_t geometry = 1,
           int32_t nmat = 1)
        : session_("END\n", 1) {
        using namespace zeb;
        zebct3.n = zebct3.rows = zebct3.unknowns = n;
        zebct3.terms = n * n;
        zebct3.formulation = kHelmholtz;
        zebct3.storage = kMemory;
        zebct3.load_cases = static_cast<int32_t>(kinds.size());
        zebct3.load_kinds = 0;
        for (std::size_t l = 0; l < kinds.size(); ++l) {
            zebct3.load_kind(int32_t(l) + 1) = kinds[l];
            zebct3.load_kinds |= kinds[l] == 3 ? 2 : 1;
        }
        zebct3.interpolation = 2;
        zebct3.bound_files = bound_files;
        zebct3.geometry = geometry;
        zebct2.f1 = kF1;
        zebct2.f2 = kF2;
        zebct2.f = f;
        getsvm(matri1, int64_t{n} * n, 16);
        getsvm(matri8, 8 * int64_t{n}, 16);
        getsvm(matri9.b, int64_t{n} * std::max<int64_t>(1, zebct3.load_cases), 16);
        std::fill(matri9.b.ptr, matri9.b.ptr + matri9.b.n, cd{});
        matri9.ld = n;
        fs::create_directory("case");
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 2; ++i) {
                bound[c][i] = values(n * n * nmat, 10 * c + i + 1);
                if (c == 2 && geometry == 2) continue;
                if (c == 0)
                    write_mataf(bound_path(c, i + 1), n, bound[c][i]);
                else
                    write_direct(bound_path(c, i + 1), bound[c][i]);
            }
        zebtest::write_file("case/case.vecalp", "");
    }
    ~Bounds() {
        using namespace zeb;
        for (Anchor<dcomplex>* a : {&matri1, &matri8, &matri9.b})
            if (a->allocated()) freevs(*a, a->n, 16);
    }
    static bool present(int c) { return fs::exists(bound_path(c, 1)) && fs::exists(bound_path(c, 2)); }
    std::string listing() const { return session_.listing(); }

private:
    zebtest::CommandSession session_;
};

// f1 and f2 give the bound matrices bit for bit, the midpoint their exact mean (t = 1/2); each of the four
// matrices lands in its block file, one column a record. Five nodes make MATAF's records four columns and
// one; A keeps the last matrix, the z coupling matrix.
TEST(FrequencyInterpolation, BoundsAndMidpoint) {
    struct Case {
        float f;
        const char* what;
    };
    for (const Case& c : {Case{kF1, "f1"}, Case{kF2, "f2"}, Case{0.5f * (kF1 + kF2), "midpoint"}}) {
        SCOPED_TRACE(c.what);
        Bounds b(5, c.f, {2});
        zeb::prepif();
        zeb::intfrq();
        int32_t* units[] = {&zeb::luunit.mata, &zeb::luiff.matbx, &zeb::luiff.matby, &zeb::luiff.matbz};
        const char* files[] = {"case/case.mata", "case/case.matbx", "case/case.matby", "case/case.matbz"};
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(files[k]);
            std::vector<cd> want = b.bound[k][c.f == kF2 ? 1 : 0];
            if (c.f != kF1 && c.f != kF2)
                for (std::size_t i = 0; i < want.size(); ++i) want[i] = (b.bound[k][0][i] + b.bound[k][1][i]) / 2.0;
            if (k == 3) {
                EXPECT_TRUE(same_bits(std::vector<cd>(zeb::matri1.ptr, zeb::matri1.ptr + 25), want));
            }
            ASSERT_NE(*units[k], 0);
            zeb::clsf(*units[k]);
            EXPECT_TRUE(same_bits(read_direct(files[k]), want));
        }
    }
}

// REMOVAL deletes the bound files that were read, KEEPING keeps them; with scattering cases only the B
// bound files are neither read nor deleted, and only MATA is written. The phase runs in a child to the end
// of its process: the bound files go, and what it writes comes, only when it ends with 0; a run that fails
// afterwards keeps its inputs and leaves no MATA.
TEST(FrequencyInterpolation, BoundFilesAfterUse) {
    struct Case {
        const char* what;
        int32_t bound_files;
        int32_t kind;
        int code;  // the end of the run
        bool a_left, b_left, b_written;
    };
    const Case cases[] = {
        {"REMOVAL", 1, 2, 0, false, false, true},
        {"KEEPING", 2, 2, 0, true, true, true},
        {"REMOVAL, scattering only", 1, 3, 0, false, true, false},
        {"REMOVAL, the run failing afterwards", 1, 2, 3, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bounds b(3, 150.0f, {c.kind}, c.bound_files);
        EXPECT_EXIT(
            {
                zeb::prepif();
                zeb::intfrq();
                zeb::rio::end_process(c.code);
            },
            ::testing::ExitedWithCode(c.code), "");
        EXPECT_EQ(Bounds::present(0), c.a_left);
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(Bounds::present(k), c.b_left) << kBound[k];
        EXPECT_EQ(fs::exists("case/case.mata"), c.code == 0);
        for (const char* f : {"case/case.matbx", "case/case.matby", "case/case.matbz"})
            EXPECT_EQ(fs::exists(f), c.b_written) << f;
    }
}

// A bound file of another mesh, or one cut short, stops the run before anything is read from it.
TEST(FrequencyInterpolation, BoundFilesOfAnotherCaseAreRefused) {
    struct Case {
        const char* what;
        int component;  // the file replaced: 0 MATAF2, 3 MATBZF1
        int nodes;      // the node count of the replacement
        int cut;        // bytes cut from its end
        std::string file;
    };
    const Case cases[] = {
        {"MATAF2 of four nodes", 0, 4, 0, "MATAF2"},
        {"MATAF2 one value short", 0, 5, 16, "MATAF2"},
        {"MATBZF1 of six nodes", 3, 6, 0, "MATBZF1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bounds b(5, 150.0f, {2});
        const std::vector<cd> v = values(c.nodes * c.nodes, 99);
        if (c.component == 0) {
            write_mataf(bound_path(0, 2), c.nodes, v);
            fs::resize_file(bound_path(0, 2), fs::file_size(bound_path(0, 2)) - c.cut);
        } else {
            write_direct(bound_path(c.component, 1), v);
        }
        zeb::prepif();
        EXPECT_EXIT(zeb::intfrq(), ::testing::ExitedWithCode(3), "");
        EXPECT_THAT(b.listing(), ::testing::HasSubstr(zebtest::message_text("INTFRQ", 5, 1)));
        // The file's name apart from the text before it (it read "Bound fileMATAF2").
        EXPECT_THAT(b.listing(), ::testing::HasSubstr(zebtest::message_text("INTFRQ", 5, 1) + " " + c.file));
    }
}

// A meridian's bound files hold one matrix per ring index, read in order: ring index M of A and of each
// component comes out of its own records, and the files are released after the last ring index.
TEST(FrequencyInterpolation, RingIndicesInOrder) {
    const int32_t n = 3, nmat = 2;
    Bounds b(n, kF2, {2}, 1, 2, nmat);
    zeb::prepif();
    zeb::check_bound_sizes(nmat);
    for (int32_t m = 1; m <= nmat; ++m) {
        SCOPED_TRACE(m);
        const auto part = [&](int c) {
            const auto first = b.bound[c][1].begin() + (m - 1) * n * n;
            return std::vector<cd>(first, first + n * n);
        };
        zeb::inxfra(m, nmat);
        EXPECT_TRUE(same_bits(std::vector<cd>(zeb::matri1.ptr, zeb::matri1.ptr + n * n), part(0)));
        zeb::inxfrb(m, nmat, 1);
        EXPECT_TRUE(same_bits(std::vector<cd>(zeb::matri1.ptr, zeb::matri1.ptr + n * n), part(1)));
        zeb::inxfrb(m, nmat, 2);
        EXPECT_TRUE(same_bits(std::vector<cd>(zeb::matri1.ptr, zeb::matri1.ptr + n * n), part(3)));
        // Released after the last ring index, and deleted (REMOVAL) only when the run ends with 0.
        EXPECT_TRUE(Bounds::present(0));
        EXPECT_TRUE(Bounds::present(3));
    }
    EXPECT_EQ(zeb::luunit.mataf1, 0);
    EXPECT_EQ(zeb::luunit.matbzf2, 0);
}

// Every radiation case takes the factor of its own kind: rho omega^2 for prescribed displacements, 1 for
// point sources; a scattering case, even after a displacement case, takes nothing. The transfer file is
// deleted afterwards.
TEST(FrequencyInterpolation, ProductsWithTheNodeVectors) {
    using namespace zeb;
    const int32_t n = 3;
    Bounds b(n, 150.0f, {2, 3, 1});
    mater.density = 1000.0f;
    zebct2.omega = 2.0;
    const std::vector<cd> a = values(n * n, 7);
    std::copy(a.begin(), a.end(), matri1.ptr);
    for (int32_t l : {1, 3}) {
        getsvm(depla1.data(l), n, 16);
        const std::vector<cd> d = values(n, 20 + l);
        std::copy(d.begin(), d.end(), depla1.data(l).ptr);
    }
    luiff.matbx = 0;
    taklu(luiff.matbx);
    const cd column[n] = {};
    fwrblk(zebct0.view(), "MATBXF  ", 1, column, 16 * n, luiff.matbx);
    ASSERT_TRUE(fs::exists("case/case.matbxf"));

    multxz(1);
    const double factor[] = {1000.0 * 4.0, 0.0, 1.0};
    for (int32_t l = 1; l <= 3; ++l)
        for (int32_t i = 1; i <= n; ++i) {
            cd want = 0.0;
            if (l != 2)
                for (int32_t j = 1; j <= n; ++j) want += a[std::size_t((j - 1) * n + i - 1)] * depla1.data(l)(j);
            EXPECT_NEAR(std::abs(matri9.b((l - 1) * n + i) - factor[l - 1] * want), 0.0, 1e-12 * 4000.0)
                << "case " << l << " row " << i;
        }
    EXPECT_FALSE(fs::exists("case/case.matbxf"));
    EXPECT_EQ(luiff.matbx, 0);
}

}  // namespace
